// kartovex convert for the vector formats beyond Shapefile to Shapefile or
// VTK XML: any of .shp, .dgn and .vtp to any of them, optionally reprojected.
#ifndef kartovex_vector_convert_h
#define kartovex_vector_convert_h

#include <string>

namespace kartovex
{
struct VectorConvertRequest
{
  std::string Input;
  std::string Output;
  bool ToCode = false; // reproject to the catalogue code Code
  int Code = 0;
  bool ToProj = false; // reproject to the PROJ text Proj
  std::string Proj;
  bool Quiet = false;
  bool Holes = false; // --holes and --2d: Shapefile to Shapefile only
  bool Flat = false;
  std::string Seed;       // --seed: the design file output's seed
  bool SeedUnits = false; // --seed-units: keep its working units and origin
};

// Whether convert takes this path: a design file on either side, or a
// .vtp input.
bool NeedsVectorConvert(const std::string& input, const std::string& output);

// Runs the conversion; returns the exit status.
int ConvertVector(const VectorConvertRequest& request);
}

#endif
