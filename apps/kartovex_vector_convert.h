// kartovex convert for the vector formats beyond Shapefile to Shapefile or
// VTK XML: any of .shp, .dgn and .vtp to any of them, optionally reprojected.
#ifndef kartovex_vector_convert_h
#define kartovex_vector_convert_h

#include "kartovex_system_text.h"

#include <string>

namespace kartovex
{
class Messages;

struct VectorConvertRequest
{
  std::string Input;
  std::string Output;
  bool ToCode = false; // reproject to the catalogue code Code
  int Code = 0;
  bool ToProj = false; // reproject to the PROJ text Proj
  std::string Proj;
  bool HasFrom = false; // --from: the input's coordinate system in place of its own
  std::string From;
  bool Quiet = false;
  bool Json = false;
  bool Holes = false; // --holes and --2d: Shapefile to Shapefile only
  bool Flat = false;
  std::string Seed;       // --seed: the design file output's seed
  bool SeedUnits = false; // --seed-units: keep its working units and origin
  std::string Layer;      // --layer: the input's layer (name or index)
};

// Whether convert takes this path: a design file or a file of another GDAL
// vector format on either side, or a .vtp input.
bool NeedsVectorConvert(const std::string& input, const std::string& output);

// The error for an OUT that convert cannot write from input: the outputs
// of input's kind first, then those of the other kind, so that every output
// convert writes (.shp, .dgn, .vtp, .tif, .tiff, .vti) is named.
std::string ConvertOutputError(const std::string& input, const std::string& output);

// The checks of every conversion before it reads: OUT of a kind convert
// writes from input (outputFits), OUT sparing input's files and the seed
// file --seed names (when not empty), and the system --from names built
// into given (when hasFrom). False, having said why, to stop.
bool StartConversion(const std::string& input, const std::string& output, bool outputFits,
  bool hasFrom, const std::string& from, NamedSystem& given, Messages& messages,
  const std::string& seed = std::string());

// Runs the conversion; returns the exit status.
int ConvertVector(const VectorConvertRequest& request);
}

#endif
