/*
 * Turns TIFF files into vtkImageData in two pipeline steps. ExecuteInformation opens the first
 * slice's file and keeps its layout, palette and merged GDAL metadata in Internals, along with the
 * scalar type and component count in members. ExecuteDataWithInformation relies on those to
 * allocate the requested extent, then opens each slice's file again, checks that it fits and
 * decodes its window into place. Failures travel through the error code, which RequestInformation
 * and RequestData clear first and turn into their result. The information step has to succeed
 * before the data step or the pixel conversions give anything.
 */
#include "vtkTIFFReaderX.h"

#include "GdalAuxiliaryMetadata.h"
#include "GeoTiffPlacement.h"
#include "TiffFileHandle.h"
#include "TiffImageDecoder.h"
#include "TiffLayoutNames.h"

#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkUnsignedShortArray.h"
#include "vtkErrorCode.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkInformation.h"
#include "vtkInformationDoubleKey.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkStringArray.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkTIFFReaderX);
vtkInformationKeyMacro(vtkTIFFReaderX, NO_DATA_VALUE, Double);

// What the last information step learnt of the file: its layout and its
// palette as stored.
class vtkTIFFReaderXInternals
{
public:
  // Its Metadata is already merged with GDAL's side file, so the data step can use it for the
  // first slice without reading that file again.
  kartovex::raster::TiffImageLayout Layout;
  kartovex::raster::TiffLayoutNames Names; // of Layout, once the information step has read it
  // The three run in parallel: all empty, or 2^BitsPerSample entries each. They are filled for a
  // palette file whether or not ExpandPalette is on, so GetColor works in both modes.
  std::vector<unsigned short> Red, Green, Blue;
  // Left empty when the palette is expanded, because the pixels are then colours and no longer
  // class codes.
  std::string ClassTables; // of GDAL's side file, for a copy's side file
};

namespace
{
namespace kt = kartovex::raster;

// The information step stores this result as FileScalarType and the data step compares each slice
// against it, so both have to use the same mapping. The return after the switch covers only a
// value outside the listed types.
int VTKTypeOf(kt::SampleType type)
{
  switch (type)
  {
    case kt::SampleType::UInt8: return VTK_UNSIGNED_CHAR;
    case kt::SampleType::Int8: return VTK_SIGNED_CHAR;
    case kt::SampleType::UInt16: return VTK_UNSIGNED_SHORT;
    case kt::SampleType::Int16: return VTK_SHORT;
    case kt::SampleType::UInt32: return VTK_UNSIGNED_INT;
    case kt::SampleType::Int32: return VTK_INT;
    case kt::SampleType::UInt64: return VTK_UNSIGNED_LONG_LONG;
    case kt::SampleType::Int64: return VTK_LONG_LONG;
    case kt::SampleType::Float32: return VTK_FLOAT;
    case kt::SampleType::Float64: return VTK_DOUBLE;
  }
  return VTK_UNSIGNED_CHAR;
}

// The field data that tells what the decoded samples stand for.
void AddSampleMeaning(vtkImageData* image, vtkDataArray* scalars, const kt::TiffImageLayout& layout,
  const vtkTIFFReaderXInternals& in, bool palette)
{
  vtkFieldData* fields = image->GetFieldData();
  // The output object can still carry arrays of an earlier update, and those the new file lacks
  // would otherwise stay and describe the wrong pixels. An array newly added below belongs in this
  // list too.
  for (const char* name :
    { "NoDataValue", "Photometric", "ExtraSamples", "ColorMap", "GDALMetadata", "GDALAuxiliary",
      "BitsPerSample" })
  {
    fields->RemoveArray(name);
  }
  if (layout.HasNoData)
  {
    vtkNew<vtkDoubleArray> noData;
    noData->SetName("NoDataValue");
    noData->InsertNextValue(layout.NoData);
    fields->AddArray(noData);
    // An empty piece has no scalars; its no-data value then goes into the field data alone.
    if (scalars)
    {
      // The second copy travels with the array itself. The TIFF writer falls back on it when the
      // field data no longer has the value.
      scalars->GetInformation()->Set(vtkTIFFReaderX::NO_DATA_VALUE(), layout.NoData);
    }
  }
  if (!layout.Metadata.empty())
  {
    vtkNew<vtkStringArray> metadata;
    metadata->SetName("GDALMetadata");
    metadata->InsertNextValue(layout.Metadata);
    fields->AddArray(metadata);
  }
  if (!in.ClassTables.empty())
  {
    vtkNew<vtkStringArray> tables;
    tables->SetName("GDALAuxiliary");
    tables->InsertNextValue(in.ClassTables);
    fields->AddArray(tables);
  }
  // Direct mode also covers palette indices that were not expanded, so a 4-bit class image records
  // its 4 bits here although each index now fills a byte.
  if (layout.Mode == kt::DecodeMode::Direct && layout.BitsPerSample < 8)
  {
    // 1, 2 or 4-bit samples, unpacked to a byte each.
    vtkNew<vtkIntArray> bits;
    bits->SetName("BitsPerSample");
    bits->InsertNextValue(layout.BitsPerSample);
    fields->AddArray(bits);
  }
  vtkNew<vtkIntArray> photometric;
  photometric->SetName("Photometric");
  photometric->InsertNextValue(kt::DecodedPhotometric(layout));
  fields->AddArray(photometric);
  // These codes belong to the samples as decoded, which can differ from the stored ones, so they
  // are asked of the decoder's helper and not taken from the layout as it stands.
  const std::vector<std::uint16_t> extra = kt::DecodedExtraSamples(layout);
  if (!extra.empty())
  {
    vtkNew<vtkIntArray> codes;
    codes->SetName("ExtraSamples");
    for (std::uint16_t code : extra)
    {
      codes->InsertNextValue(code);
    }
    fields->AddArray(codes);
  }
  // The caller sets palette only when the samples are still indices; a table beside expanded
  // colours would make a reader of the field data look them up a second time.
  if (palette && !in.Red.empty())
  {
    vtkNew<vtkUnsignedShortArray> map;
    map->SetName("ColorMap");
    map->SetNumberOfComponents(3);
    // One tuple for each entry: a 4-bit palette gives 16 tuples, an 8-bit one 256.
    map->SetNumberOfTuples(static_cast<vtkIdType>(in.Red.size()));
    for (std::size_t i = 0; i < in.Red.size(); ++i)
    {
      map->SetTypedComponent(static_cast<vtkIdType>(i), 0, in.Red[i]);
      map->SetTypedComponent(static_cast<vtkIdType>(i), 1, in.Green[i]);
      map->SetTypedComponent(static_cast<vtkIdType>(i), 2, in.Blue[i]);
    }
    fields->AddArray(map);
  }
}

// Gives ": " and the last message, or nothing at all, so that callers can append it to an error
// text without a dangling colon.
std::string Reason(const kt::TiffFileHandle& file)
{
  const std::string last = file.LastError();
  return last.empty() ? std::string() : ": " + last;
}
}

// Starts in the state InitializeColors restores. Internals exists from here until the destructor,
// so the getters can be called before any file has been read.
vtkTIFFReaderX::vtkTIFFReaderX()
  : ExpandPalette(1)
  , HasNoDataValue(0)
  , NoDataValue(0)
  , FileComponents(0)
  , FileScalarType(VTK_UNSIGNED_CHAR)
  , FileFormatKnown(0)
  , Internals(new vtkTIFFReaderXInternals)
{
}

// Internals has this object as its one owner; copying is deleted in the class, so no second object
// can delete it.
vtkTIFFReaderX::~vtkTIFFReaderX()
{
  delete this->Internals;
}

// Puts back the "no file known" state. ExecuteInformation calls it before anything else, so a
// failed step leaves nothing of the previous file behind. ExpandPalette is the user's setting and
// is left alone.
void vtkTIFFReaderX::InitializeColors()
{
  this->FileComponents = 0;
  this->FileScalarType = VTK_UNSIGNED_CHAR;
  this->FileFormatKnown = 0;
  this->HasNoDataValue = 0;
  this->NoDataValue = 0;
  *this->Internals = vtkTIFFReaderXInternals();
}

int vtkTIFFReaderX::GetNumberOfBands()
{
  return this->Internals->Names.Bands;
}

// The pointer looks into a string held by Internals and goes stale when InitializeColors replaces
// the contents, that is, at the next information step. The compression, interleave and colour
// names behave the same way.
const char* vtkTIFFReaderX::GetBandTypeName()
{
  return this->Internals->Names.BandType.c_str();
}

const char* vtkTIFFReaderX::GetCompressionName()
{
  return this->Internals->Names.Compression.c_str();
}

const char* vtkTIFFReaderX::GetInterleaveName()
{
  return this->Internals->Names.Interleave.c_str();
}

int vtkTIFFReaderX::GetTiled()
{
  return this->Internals->Names.Tiled ? 1 : 0;
}

const char* vtkTIFFReaderX::GetColorInterpretation(int band)
{
  const std::vector<std::string>& names = this->Internals->Names.ColorInterpretation;
  // The sign is tested before the cast; a negative band would otherwise become a huge index.
  return band >= 0 && static_cast<std::size_t>(band) < names.size()
    ? names[static_cast<std::size_t>(band)].c_str()
    : nullptr;
}

int vtkTIFFReaderX::GetNumberOfColorTableEntries()
{
  return this->Internals->Names.ColorTableEntries;
}

int vtkTIFFReaderX::EvaluateImageAt(void* out, void* in)
{
  const kt::TiffImageLayout& layout = this->Internals->Layout;
  // Type is that of the decoded sample, so BitsPerSample is tested as well: packed 1, 2 or 4-bit
  // samples also decode to bytes but cannot be taken one byte at a time from in.
  if (!this->FileFormatKnown || !out || !in || layout.Type != kt::SampleType::UInt8 ||
    layout.BitsPerSample != 8)
  {
    return 0;
  }
  auto* target = static_cast<unsigned char*>(out);
  const auto* source = static_cast<const unsigned char*>(in);
  if (layout.Mode == kt::DecodeMode::Palette)
  {
    const int comps = layout.Components;
    // Colors holds Components bytes for each index. With 3 components, index 5 copies bytes 15 to
    // 17; with an all-gray palette, the single byte 5.
    std::memcpy(target, layout.Colors.data() + std::size_t(source[0]) * comps, comps);
    return comps;
  }
  if (layout.Mode != kt::DecodeMode::Direct)
  {
    return 0;
  }
  if (layout.SamplesPerPixel == 1 &&
    (layout.Photometric == 0 || layout.Photometric == 1))
  {
    // For min-is-white gray, a stored 10 becomes 245 and a stored 255 becomes 0.
    target[0] = layout.InvertGray ? static_cast<unsigned char>(255 - source[0]) : source[0];
    return 1;
  }
  if (layout.Photometric == 2)
  {
    // Samples beyond the three colours are copied too, so out needs room for SamplesPerPixel
    // bytes, such as 4 for RGB with alpha.
    std::memcpy(target, source, layout.SamplesPerPixel);
    return layout.SamplesPerPixel;
  }
  return 0;
}

int vtkTIFFReaderX::EvaluateImageAt(float* out, float* in)
{
  const kt::TiffImageLayout& layout = this->Internals->Layout;
  if (!this->FileFormatKnown || !out || !in || layout.Type != kt::SampleType::Float32 ||
    layout.Components != 1)
  {
    return 0;
  }
  *out = *in;
  // The count is in bytes, as in the other overload, and not in values.
  return 4;
}

// The three outputs are zeroed before any test, so they must not be null, and a failed call leaves
// black in them.
int vtkTIFFReaderX::GetColor(int index, unsigned short* red, unsigned short* green, unsigned short* blue)
{
  *red = *green = *blue = 0;
  if (index < 0)
  {
    vtkErrorMacro(<< "Color index has to be greater than 0");
    return 0;
  }
  const vtkTIFFReaderXInternals& in = *this->Internals;
  if (in.Red.empty())
  {
    vtkErrorMacro(<< "You can only access colors for palette images");
    return 0;
  }
  if (static_cast<std::size_t>(index) >= in.Red.size())
  {
    vtkErrorMacro(<< "Color index has to be less than number of colors (" << in.Red.size() << ")");
    return 0;
  }
  *red = in.Red[index];
  *green = in.Green[index];
  *blue = in.Blue[index];
  return 1;
}

// Checks no more than that the file opens and has both size tags. A file accepted here can still
// be refused by ExecuteInformation, which examines the whole layout.
int vtkTIFFReaderX::CanReadFile(const char* fname)
{
  if (!fname)
  {
    return 0;
  }
  kt::TiffFileHandle file;
  if (!file.OpenForReading(fname))
  {
    return 0;
  }
  std::uint32_t width = 0, height = 0;
  return TIFFGetField(file.Get(), TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(file.Get(), TIFFTAG_IMAGELENGTH, &height)
    ? 3
    : 0;
}

// This reader needs nothing more. An override runs once extent, scalar type and Internals are set,
// but before the superclass's ExecuteInformation; the handle it gets is a local of the caller and
// must not be kept.
void vtkTIFFReaderX::ReadFileInformation(void*) {}

int vtkTIFFReaderX::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  // Each request tells its own outcome.
  this->SetErrorCode(vtkErrorCode::NoError);
  const int result = this->Superclass::RequestInformation(request, inputVector, outputVector);
  // ExecuteInformation returns nothing, so a failure inside it shows only in the error code, which
  // is therefore tested beside the superclass's own result.
  return result && this->GetErrorCode() == vtkErrorCode::NoError ? 1 : 0;
}

void vtkTIFFReaderX::ExecuteInformation()
{
  this->InitializeColors();
  // The file of the first slice speaks for the whole series; the data step compares the other
  // slices with what is learnt here.
  this->ComputeInternalFileName(this->DataExtent[4]);
  if (!this->InternalFileName || !*this->InternalFileName)
  {
    vtkErrorMacro("Either a FileName or FilePrefix must be specified.");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return;
  }
  kt::TiffFileHandle file;
  kt::TiffImageLayout layout;
  std::string error;
  const bool opened = file.OpenForReading(this->InternalFileName);
  // ExpandPalette takes part in reading the layout because it decides the component count. The
  // data step passes the same flag, so both steps arrive at the same pixel type.
  const bool known = opened && kt::ReadLayout(file.Get(), layout, error, this->ExpandPalette != 0) &&
    kt::CheckPlausible(file, layout, error);
  if (!known)
  {
    if (!opened)
    {
      vtkErrorMacro("Unable to open file " << this->InternalFileName << Reason(file));
      // A file with bytes in it that libtiff will not open counts as an unrecognized type; one
      // without a positive size counts as one that cannot be opened.
      this->SetErrorCode(file.GetFileSize() > 0 ? vtkErrorCode::UnrecognizedFileTypeError
                                                : vtkErrorCode::CannotOpenFileError);
    }
    else
    {
      vtkErrorMacro("Cannot read " << this->InternalFileName << ": " << error);
      this->SetErrorCode(vtkErrorCode::FileFormatError);
    }
    // The extent shrinks to a single pixel of one component instead of keeping the previous file's
    // size. FileFormatKnown is still 0, so the data step gives no pixels for it.
    this->DataExtent[0] = this->DataExtent[1] = this->DataExtent[2] = this->DataExtent[3] = 0;
    this->DataExtent[4] = this->DataExtent[5] = 0;
    this->SetNumberOfScalarComponents(1);
    this->Superclass::ExecuteInformation();
    return;
  }
  this->DataExtent[0] = 0;
  // Extents are inclusive: a width of 100 gives 0 to 99. The slice range in entries 4 and 5 stays
  // as it was set.
  this->DataExtent[1] = static_cast<int>(layout.Width) - 1;
  this->DataExtent[2] = 0;
  this->DataExtent[3] = static_cast<int>(layout.Height) - 1;
  this->FileScalarType = VTKTypeOf(layout.Type);
  this->FileComponents = layout.Components;
  this->FileFormatKnown = 1;
  this->HasNoDataValue = layout.HasNoData ? 1 : 0;
  this->NoDataValue = layout.NoData;
  std::string auxWarning;
  const kt::GdalAuxiliary aux =
    kt::ReadGdalAuxiliary(layout.Metadata, this->InternalFileName, auxWarning);
  if (!auxWarning.empty())
  {
    vtkWarningMacro(<< auxWarning);
  }
  // Has to come before the copy into Internals, or the data step would hand out the tag's metadata
  // without the side file's items.
  layout.Metadata = aux.Metadata;
  this->Internals->Layout = layout;
  // Class tables describe the stored values, not the colours of an
  // expanded palette.
  this->Internals->ClassTables = layout.Mode == kt::DecodeMode::Palette ? "" : aux.ClassTables;
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  // The limit of 16 bits keeps the table within 65536 entries and the shift below in range.
  if (layout.Photometric == PHOTOMETRIC_PALETTE && layout.BitsPerSample <= 16 &&
    TIFFGetField(file.Get(), TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue)
  {
    const std::size_t entries = std::size_t(1) << layout.BitsPerSample;
    // The pointers lead into memory libtiff owns for the open file, so the entries are copied
    // while the file is still open.
    this->Internals->Red.assign(red, red + entries);
    this->Internals->Green.assign(green, green + entries);
    this->Internals->Blue.assign(blue, blue + entries);
  }
  // Comes after the palette has been copied, because its size is passed as the number of colour
  // table entries, 0 without a palette.
  this->Internals->Names =
    kartovex::raster::NameLayout(this->Internals->Layout, static_cast<int>(this->Internals->Red.size()));
  this->SetDataScalarType(this->FileScalarType);
  this->SetNumberOfScalarComponents(layout.Components);
  this->ReadFileInformation(&file);
  // vtkDebugMacro can expand to nothing in release builds, which would leave warning unused.
  for ([[maybe_unused]] const std::string& warning : file.Warnings())
  {
    vtkDebugMacro(<< this->InternalFileName << ": " << warning);
  }
  this->Superclass::ExecuteInformation();
}

// Passes the output on to ExecuteDataWithInformation, which returns nothing; the error code
// cleared here is how a failure comes back.
int vtkTIFFReaderX::RequestData(
  vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  this->SetErrorCode(vtkErrorCode::NoError);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  this->ExecuteDataWithInformation(outInfo->Get(vtkDataObject::DATA_OBJECT()), outInfo);
  return this->GetErrorCode() == vtkErrorCode::NoError ? 1 : 0;
}

void vtkTIFFReaderX::ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo)
{
  vtkImageData* image = vtkImageData::SafeDownCast(output);
  if (!image)
  {
    return;
  }
  if (!this->FileName && !this->FilePrefix && !this->FileNames)
  {
    vtkErrorMacro("Either a FileName or FilePrefix must be specified.");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return;
  }
  if (!this->FileFormatKnown)
  {
    // The information step failed; its error has been reported.
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return;
  }
  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent);
  // Counted in 64 bits because their product is used below: 50000 x 50000 pixels is 2500000000,
  // more than an int holds. An extent of 0 to -1 gives 0.
  const std::int64_t width = std::int64_t(extent[1]) - extent[0] + 1;
  const std::int64_t height = std::int64_t(extent[3]) - extent[2] + 1;
  const std::int64_t depth = std::int64_t(extent[5]) - extent[4] + 1;
  // True only when the output holds indices; an expanded palette has the Palette mode and fails
  // the first test.
  const bool palette = this->Internals->Layout.Mode == kt::DecodeMode::Direct &&
    this->Internals->Layout.Photometric == PHOTOMETRIC_PALETTE;
  if (width <= 0 || height <= 0 || depth <= 0)
  {
    // Nothing asked: no pixels, but what the file says of them all the same
    // (an empty piece of a streamed image is written with the others).
    image->Initialize();
    AddSampleMeaning(image, nullptr, this->Internals->Layout, *this->Internals, palette);
    return;
  }

  // The output covers just the requested piece. Origin and spacing stay those of the whole image,
  // and the extent's indices put the piece in its proper place.
  image->SetExtent(extent);
  try
  {
    image->AllocateScalars(this->FileScalarType, this->FileComponents);
  }
  catch (const std::bad_alloc&)
  {
    vtkErrorMacro("Not enough memory for an image of " << width << " x " << height << " x "
                                                        << depth << " pixels");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return;
  }
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  // A failed allocation need not throw; it can also show as a missing array or one with too few
  // tuples.
  if (!scalars || scalars->GetNumberOfTuples() != width * height * depth)
  {
    vtkErrorMacro("Not enough memory for an image of " << width << " x " << height << " x "
                                                        << depth << " pixels");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return;
  }
  scalars->SetName("ImageFile");
  image->SetOrigin(this->DataOrigin);
  image->SetSpacing(this->DataSpacing);
  image->SetDirectionMatrix(this->DataDirection);

  // Three components of 16 bits make 6 bytes.
  const std::int64_t pixelBytes = scalars->GetDataTypeSize() * this->FileComponents;
  std::uint8_t* base = static_cast<std::uint8_t*>(scalars->GetVoidPointer(0));
  for (int z = extent[4]; z <= extent[5]; ++z)
  {
    this->ComputeInternalFileName(z);
    const std::string name = this->InternalFileName ? this->InternalFileName : "";
    kt::TiffFileHandle file;
    kt::TiffImageLayout layout;
    std::string error;
    if (!file.OpenForReading(name))
    {
      vtkErrorMacro("Unable to open file " << name << Reason(file));
      this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
      image->Initialize();
      return;
    }
    // Each slice's layout is read afresh, since the information step saw only the first slice.
    if (!kt::ReadLayout(file.Get(), layout, error, this->ExpandPalette != 0) ||
      !kt::CheckPlausible(file, layout, error))
    {
      vtkErrorMacro("Cannot read " << name << ": " << error);
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      image->Initialize();
      return;
    }
    // Type and component count must match exactly because the buffer's strides depend on them. The
    // size need only cover the requested extent: a column extent ending at 99 needs a width of at
    // least 100, and a larger slice is accepted.
    if (VTKTypeOf(layout.Type) != this->FileScalarType || layout.Components != this->FileComponents ||
      extent[1] >= static_cast<std::int64_t>(layout.Width) ||
      extent[3] >= static_cast<std::int64_t>(layout.Height) || extent[0] < 0 || extent[2] < 0)
    {
      vtkErrorMacro("Cannot read " << name
                                   << ": its size or pixel type differs from the first slice");
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      image->Initialize();
      return;
    }
    kt::OutputWindow window;
    // Slices lie one after another in the buffer: with 100 x 50 pixels of 3 bytes, the second
    // requested slice starts at byte 15000 and its rows are 300 bytes apart.
    window.Data = base + (z - extent[4]) * width * height * pixelBytes;
    window.X0 = extent[0];
    window.X1 = extent[1];
    window.Y0 = extent[2];
    window.Y1 = extent[3];
    window.RowStride = width * pixelBytes;
    if (!kt::DecodeBottomUp(file, layout, window, error))
    {
      vtkErrorMacro("Cannot read " << name << ": " << error);
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      // No partly decoded image is handed on as if it were one.
      image->Initialize();
      return;
    }
    if (z == extent[4])
    {
      // GDAL's side file of the slice, read (and reported) once for the
      // first slice by the information step.
      std::string auxWarning;
      // The information step has merged the side file for the first slice of the series only. A
      // streamed piece that begins at a later slice reads the side file of that slice.
      layout.Metadata = z == this->DataExtent[4]
        ? this->Internals->Layout.Metadata
        : kt::ReadGdalAuxiliary(layout.Metadata, name, auxWarning).Metadata;
      AddSampleMeaning(image, scalars, layout, *this->Internals, palette);
    }
    // Counted in whole slices: after the first of four, 0.25.
    this->UpdateProgress(static_cast<double>(z - extent[4] + 1) / static_cast<double>(depth));
  }
}

void vtkTIFFReaderX::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "ExpandPalette: " << (this->ExpandPalette ? "On" : "Off") << "\n";
}

void vtkTIFFReaderX::CollectRevisions(ostream& os)
{
  os << "vtkTIFFReaderX $Revision: 2912 $\n";
}
