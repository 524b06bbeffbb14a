// Images for the commands that read and write rasters: GeoTIFF (.tif,
// .tiff) through the library's GeoTIFF reader and writer, and VTK XML image
// data (.vti), whose field data carries the coordinate system as PROJ text
// ("CoordinateSystem"). Reads and writes are watched for messages and
// progress; a failed one has said why by the time it returns.
#ifndef kartovex_image_io_h
#define kartovex_image_io_h

#include "vtkAlgorithm.h"
#include "vtkCoordinateSystem.h"
#include "vtkImageData.h"
#include "vtkSmartPointer.h"

#include <string>

class vtkAlgorithm;

namespace kartovex::apps
{
class Messages;
class Progress;

struct ImageInput
{
  vtkSmartPointer<vtkImageData> Image;         // null when the read failed
  vtkSmartPointer<vtkCoordinateSystem> System; // null when the file names none
};

// An image to be read by extent (a GeoTIFF reader whose information has been
// read, or a .vti image read whole) with what is known of it beforehand.
struct ImageSource
{
  vtkSmartPointer<vtkAlgorithm> Algorithm;     // null when the file cannot be read
  vtkSmartPointer<vtkCoordinateSystem> System; // null when the file names none
  bool HasNoData = false;
  double NoData = 0;
};

// Whether path ends in .tif, .tiff or .vti.
bool IsImageFile(const std::string& path);

// The PROJ text of a built system ("" when it has none).
std::string ProjText(vtkCoordinateSystem* system);

ImageInput ReadImage(const std::string& path, Messages& messages, Progress& progress);

// The image at path ready to be read by extent: a GeoTIFF reads only the
// strips or tiles of what is asked of its output port.
ImageSource OpenImage(const std::string& path, Messages& messages, Progress& progress);

// The image commands' output check: output ends in an image file's
// extension and replaces no input (named label on the command line), else
// false after a message.
bool CheckImageOutput(const std::string& output, const std::string& input, const char* label,
  Messages& messages);

// OpenImage, with the system given (by --from) in place of the file's own
// when given holds one.
ImageSource OpenImageAs(const std::string& path, vtkCoordinateSystem* given, Messages& messages,
  Progress& progress);

// Writes image to path by its extension (a GeoTIFF gets its .tfw too);
// nothing is left at path when the write fails. Returns success.
bool WriteImage(vtkImageData* image, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress);

// Writes the image producer makes to path by its extension: a GeoTIFF band
// by band of rows as the writer asks producer for them (memory bounded by a
// band), a .vti whole. Nothing is left at path when it fails.
bool WriteImageFrom(vtkAlgorithm* producer, vtkCoordinateSystem* system, const std::string& path,
  Messages& messages, Progress& progress);

// What an image convert wrote: the image's geometry without its pixels,
// its bands and its coordinate system (null for none).
struct ImageSummary
{
  vtkSmartPointer<vtkImageData> Shape;
  int Bands = 0;
  vtkSmartPointer<vtkCoordinateSystem> System;
};

// The size and samples an image reader announces after its information step.
struct AnnouncedImage
{
  bool Known = false; // false when the reader announces no extent
  int Size[3] = { 0, 0, 0 };
  int Components = 1;
  int SampleBytes = 1;
};
AnnouncedImage AnnouncedImageOf(vtkAlgorithm* reader);

/**
 * Converts the TIFF input to the TIFF output band by band of rows, so that
 * memory does not grow with the image, in the system given (null: the
 * input's own). False on failure (with a message).
 */
bool ConvertTiffInBands(const std::string& input, const std::string& output,
  vtkCoordinateSystem* given, Messages& messages, Progress& progress, ImageSummary& summary);

/**
 * False (with a message naming what) when an image of this many bytes
 * cannot be held in the memory the machine has available now.
 */
bool FitsInMemory(double bytes, const std::string& what, Messages& messages);
}

#endif
