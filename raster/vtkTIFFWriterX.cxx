/*
 * Writes image data as TIFF through three steps: WriteFileHeader opens an encoder on a temporary
 * file, WriteFile feeds it rows from the top down, and WriteFileTrailer finishes it and puts it in
 * place of the target. The steps share Internals and must run in that order for each file.
 * RequestData drives them, either through WriteInBands, which pulls one image piece by piece from
 * its source, or in a loop over the slices. A step that fails sets Failed, which makes the later
 * steps do nothing but discard the temporary files.
 */
#include "vtkTIFFWriterX.h"

#include "FileSetReplacement.h"
#include "GdalAuxiliaryMetadata.h"
#include "GeoTiffPlacement.h"
#include "TiffImageEncoder.h"

#include "vtkDataArray.h"
#include "vtkErrorCode.h"
#include "vtkKartovexErrorCode.h"
#include "vtkFieldData.h"
#include "vtkImageData.h"
#include "vtkInformationDoubleKey.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkMatrix3x3.h"
#include "vtkDataSetAttributes.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkSmartPointer.h"
#include "vtkNew.h"
#include "vtkStringArray.h"
#include "vtkTIFFReaderX.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

vtkStandardNewMacro(vtkTIFFWriterX);

namespace kt = kartovex::raster;

// The file being written: its encoder, and its temporary names until it is
// complete.
class vtkTIFFWriterXInternals
{
public:
  // Null until the header step has got as far as opening the file, and null again after Reset. The
  // later steps take a null encoder without Failed as a header step that never ran.
  std::unique_ptr<kt::TiffImageEncoder> Encoder;
  // Holds the image and its side files under temporary names, so that they take their final names
  // together in Commit.
  std::unique_ptr<kartovex::frame::FileSetReplacement> Files;
  // The final name, set by the caller before WriteFileHeader.
  std::string Name;
  // Set beside the error code. The code tells the pipeline what happened; this flag tells the
  // remaining steps to stop.
  bool Failed = false;
  // Tells the trailer that the GDAL side file belongs to this image and must not be removed as
  // stale.
  bool WroteAuxiliary = false;

  // Name is left as it is, because WriteFileHeader calls this after its caller has set the name.
  // The encoder goes before the replacement that holds the temporary name it writes to.
  void Reset()
  {
    this->Encoder.reset();
    this->Files.reset();
    this->Failed = false;
    this->WroteAuxiliary = false;
  }
};

namespace
{
// Returns false for a type TIFF samples cannot take, such as VTK_BIT, and then leaves type unset.
// Plain char is stored as signed.
bool SampleTypeOf(int vtkType, kt::SampleType& type)
{
  switch (vtkType)
  {
    case VTK_UNSIGNED_CHAR: type = kt::SampleType::UInt8; return true;
    case VTK_CHAR:
    case VTK_SIGNED_CHAR: type = kt::SampleType::Int8; return true;
    case VTK_SHORT: type = kt::SampleType::Int16; return true;
    case VTK_UNSIGNED_SHORT: type = kt::SampleType::UInt16; return true;
    case VTK_INT: type = kt::SampleType::Int32; return true;
    case VTK_UNSIGNED_INT: type = kt::SampleType::UInt32; return true;
    case VTK_FLOAT: type = kt::SampleType::Float32; return true;
    case VTK_DOUBLE: type = kt::SampleType::Float64; return true;
    case VTK_LONG_LONG:
    case VTK_ID_TYPE: type = kt::SampleType::Int64; return true;
    case VTK_UNSIGNED_LONG_LONG: type = kt::SampleType::UInt64; return true;
    // The size of long depends on the platform: 8 bytes on 64-bit Linux, 4 on 64-bit Windows.
    case VTK_LONG:
      type = sizeof(long) == 8 ? kt::SampleType::Int64 : kt::SampleType::Int32;
      return true;
    case VTK_UNSIGNED_LONG:
      type = sizeof(long) == 8 ? kt::SampleType::UInt64 : kt::SampleType::UInt32;
      return true;
    default: return false;
  }
}

// Rows of one band: about bandBytes of pixels, in whole blocks of 256 rows
// when a band holds that many (tiles of GDAL's files are 256 rows high), so
// that a source's strips and tiles are decoded about once.
int BandRows(const int whole[6], std::int64_t pixelBytes, std::int64_t bandBytes)
{
  const std::int64_t width = std::int64_t(whole[1]) - whole[0] + 1;
  // Kept at 1 or more, as it is the divisor of the next line.
  const std::int64_t rowBytes = std::max<std::int64_t>(1, width * std::max<std::int64_t>(1, pixelBytes));
  // A row larger than bandBytes still gives a band of one row. With 10000 pixels of 3 bytes and 64
  // MiB, 67108864 / 30000 gives 2236 rows, which the step below cuts to 2048.
  std::int64_t rows = std::max<std::int64_t>(1, bandBytes / rowBytes);
  if (rows >= 256)
  {
    rows -= rows % 256;
  }
  // A band is never taller than the image: 1000 rows that fit the budget are written as one band
  // of 1000.
  return static_cast<int>(std::min<std::int64_t>(rows, std::int64_t(whole[3]) - whole[2] + 1));
}

// Bytes of one pixel as the input's information announces them (a guess of
// 32 when it announces nothing).
std::int64_t AnnouncedPixelBytes(vtkInformation* inInfo)
{
  // This sizes only the first request. WriteInBands counts again from the scalars it really gets,
  // so a wrong guess costs an extra request or some memory but changes no pixel.
  vtkInformation* scalars = vtkDataObject::GetActiveFieldInformation(
    inInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
  if (!scalars || !scalars->Has(vtkDataObject::FIELD_ARRAY_TYPE()))
  {
    return 32;
  }
  const int components = scalars->Has(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS())
    ? scalars->Get(vtkDataObject::FIELD_NUMBER_OF_COMPONENTS())
    : 1;
  const int type = scalars->Get(vtkDataObject::FIELD_ARRAY_TYPE());
  return std::int64_t(vtkDataArray::GetDataTypeSize(type)) * std::max(1, components);
}

// The band of rows ending at row top (rows run downward in the file).
void BandOf(const int whole[6], int top, int rows, int band[6])
{
  band[0] = whole[0];
  band[1] = whole[1];
  band[3] = top;
  // With rows 0 to 999 and bands of 256, the tops 999, 743, 487 and 231 give 744-999, 488-743,
  // 232-487 and, cut off at the first row, 0-231.
  band[2] = std::max(whole[2], top - rows + 1);
  // A band lies in the first slice only, since one file takes one slice.
  band[4] = band[5] = whole[4];
}

// What the input's samples stand for, from the field data a TIFF reader
// gave them (see vtkTIFFReaderX); unknown when it has none.
kt::SampleMeaning MeaningOf(vtkImageData* data)
{
  kt::SampleMeaning meaning;
  vtkFieldData* fields = data->GetFieldData();
  auto* photometric = vtkDataArray::SafeDownCast(fields->GetAbstractArray("Photometric"));
  // An array without exactly one value is ignored, and the meaning keeps its default. The same
  // test guards the bits, the metadata and the no-data value below.
  if (photometric && photometric->GetNumberOfValues() == 1)
  {
    meaning.Photometric = static_cast<int>(photometric->GetComponent(0, 0));
  }
  auto* extra = vtkDataArray::SafeDownCast(fields->GetAbstractArray("ExtraSamples"));
  // The null test sits in the loop condition, so a missing array simply gives no codes.
  for (vtkIdType i = 0; extra && i < extra->GetNumberOfValues(); ++i)
  {
    meaning.ExtraSamples.push_back(static_cast<std::uint16_t>(extra->GetComponent(i, 0)));
  }
  auto* map = vtkDataArray::SafeDownCast(fields->GetAbstractArray("ColorMap"));
  // Any other number of components is not a palette as the TIFF reader gives it, and the three
  // lists then stay empty.
  if (map && map->GetNumberOfComponents() == 3)
  {
    for (vtkIdType i = 0; i < map->GetNumberOfTuples(); ++i)
    {
      meaning.Red.push_back(static_cast<std::uint16_t>(map->GetComponent(i, 0)));
      meaning.Green.push_back(static_cast<std::uint16_t>(map->GetComponent(i, 1)));
      meaning.Blue.push_back(static_cast<std::uint16_t>(map->GetComponent(i, 2)));
    }
  }
  auto* bits = vtkDataArray::SafeDownCast(fields->GetAbstractArray("BitsPerSample"));
  if (bits && bits->GetNumberOfValues() == 1)
  {
    meaning.Bits = static_cast<int>(bits->GetComponent(0, 0));
  }
  auto* metadata = vtkStringArray::SafeDownCast(fields->GetAbstractArray("GDALMetadata"));
  if (metadata && metadata->GetNumberOfValues() == 1)
  {
    meaning.Metadata = metadata->GetValue(0);
  }
  auto* noData = vtkDataArray::SafeDownCast(fields->GetAbstractArray("NoDataValue"));
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  // The field data comes first. The value on the scalars' information is used when a filter
  // between reader and writer has passed the array on but not the field data.
  if (noData && noData->GetNumberOfValues() == 1)
  {
    meaning.HasNoData = true;
    meaning.NoData = noData->GetComponent(0, 0);
  }
  else if (scalars && scalars->GetInformation()->Has(vtkTIFFReaderX::NO_DATA_VALUE()))
  {
    meaning.HasNoData = true;
    meaning.NoData = scalars->GetInformation()->Get(vtkTIFFReaderX::NO_DATA_VALUE());
  }
  return meaning;
}

// The pattern has to take a string and then an integer, in that order. Prefix "slice" and number 7
// give "slice.7" with the default pattern. A null prefix counts as empty.
std::string FileNameFromPattern(const char* prefix, const char* pattern, int number)
{
  const char* format = pattern && *pattern ? pattern : "%s.%d";
  // Room for the prefix, the pattern's own text and 64 more characters for the number; snprintf
  // cuts off what goes beyond that.
  std::vector<char> name(std::strlen(prefix ? prefix : "") + std::strlen(format) + 64);
  std::snprintf(name.data(), name.size(), format, prefix ? prefix : "", number);
  return name.data();
}
}

// BandBytes starts at 64 MiB (67108864 bytes), the amount of pixels aimed at for one band.
vtkTIFFWriterX::vtkTIFFWriterX()
  : Compression(PackBits)
  , BandBytes(64LL << 20)
  , Internals(new vtkTIFFWriterXInternals)
{
}

vtkTIFFWriterX::~vtkTIFFWriterX()
{
  delete this->Internals;
}

void vtkTIFFWriterX::Write()
{
  if (this->GetNumberOfInputConnections(0) < 1)
  {
    vtkErrorMacro(<< "Write:Please specify an input!");
    return;
  }
  if (!this->FileName && !this->FilePrefix)
  {
    vtkErrorMacro(<< "Write:Please specify either a FileName or a file prefix and pattern");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return;
  }
  // Always write, even when nothing changed. A failed file has already been
  // discarded, so nothing of an earlier file is deleted here.
  this->Modified();
  // Runs the pipeline, which calls RequestUpdateExtent and then RequestData. Write returns
  // nothing, so callers learn of a failure from the error code.
  this->UpdateWholeExtent();
}

// With a FileName, only the top band is requested, so a streaming source never has to hold the
// whole image. A file series is written from a single input and needs the whole extent.
int vtkTIFFWriterX::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  if (!inInfo || !inInfo->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
  {
    return 1;
  }
  int whole[6];
  inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  if (this->FileName && whole[0] <= whole[1] && whole[2] <= whole[3] && whole[4] <= whole[5])
  {
    // The first band only: RequestData asks for the others. A type the
    // header step refuses needs no more than a row to be refused.
    vtkInformation* scalars = vtkDataObject::GetActiveFieldInformation(
      inInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
    kt::SampleType type;
    // Refused only when a type is announced and unsupported; with no announcement the band is
    // requested as usual and the header step decides.
    const bool refused = scalars && scalars->Has(vtkDataObject::FIELD_ARRAY_TYPE()) &&
      !SampleTypeOf(scalars->Get(vtkDataObject::FIELD_ARRAY_TYPE()), type);
    int band[6];
    const int rows = refused ? 1 : BandRows(whole, AnnouncedPixelBytes(inInfo), this->BandBytes);
    // The first band ends at the highest row, because the file's first row is the image's top row.
    BandOf(whole, whole[3], rows, band);
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), band, 6);
  }
  else
  {
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), whole, 6);
  }
  return 1;
}

// An input with a FileName and a known whole extent goes to WriteInBands. What is left is a file
// series, or an input whose pipeline information has no whole extent, and that is written from the
// pixels already at hand.
int vtkTIFFWriterX::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  this->SetErrorCode(vtkErrorCode::NoError);
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  if (this->FileName && input && input->GetPointData()->GetScalars() && inInfo &&
    inInfo->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
  {
    return this->WriteInBands(input, inInfo);
  }
  if (!input || !input->GetPointData()->GetScalars())
  {
    vtkErrorMacro("Could not get data from input.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return 0;
  }
  if (!this->FileName && !this->FilePrefix)
  {
    vtkErrorMacro("Either a FileName or FilePrefix must be specified.");
    this->SetErrorCode(vtkErrorCode::NoFileNameError);
    return 0;
  }
  int whole[6];
  // Here the range is that of the data the input holds, not one announced by the pipeline.
  input->GetExtent(whole);
  if (whole[0] > whole[1] || whole[2] > whole[3] || whole[4] > whole[5])
  {
    vtkErrorMacro("Could not get data from input.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return 0;
  }
  // One file for each slice needs a prefix and a FileDimensionality of 2. Otherwise the loop below
  // runs once, for the first slice.
  const bool perSlice = !this->FileName && this->FileDimensionality == 2;
  if (this->FileName && whole[5] > whole[4])
  {
    vtkWarningMacro("The image has " << whole[5] - whole[4] + 1 << " slices; " << this->FileName
                                     << " gets the first; use FilePrefix for one file per slice");
  }
  const int lastSlice = perSlice ? whole[5] : whole[4];
  for (int z = whole[4]; z <= lastSlice; ++z)
  {
    // The file number is the slice's own index, so slices 5 to 7 get the numbers 5, 6 and 7 and
    // not 0, 1 and 2.
    this->Internals->Name = this->FileName
      ? std::string(this->FileName)
      : FileNameFromPattern(this->FilePrefix, this->FilePattern, z);
    int extent[6] = { whole[0], whole[1], whole[2], whole[3], z, z };
    // All three steps are called even if the header fails: WriteFile then returns at once, and the
    // trailer discards the temporary files.
    this->WriteFileHeader(nullptr, input, extent);
    this->WriteFile(nullptr, input, extent, whole);
    this->WriteFileTrailer(nullptr, input);
    // The first failing slice ends the series. Files of earlier slices have already been put in
    // place by their own trailers and stay there.
    if (this->GetErrorCode() != vtkErrorCode::NoError)
    {
      return 0;
    }
    this->UpdateProgress(static_cast<double>(z - whole[4] + 1) / (lastSlice - whole[4] + 1));
  }
  return 1;
}

// Writes the first slice of the input to FileName, starting with the band already delivered and
// asking the source for each further band as it is needed. The header is set up once from that
// first band, so every later band has to match its scalar type and component count.
int vtkTIFFWriterX::WriteInBands(vtkImageData* first, vtkInformation* inInfo)
{
  int whole[6];
  inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  if (whole[0] > whole[1] || whole[2] > whole[3] || whole[4] > whole[5])
  {
    vtkErrorMacro("Could not get data from input.");
    this->SetErrorCode(vtkKartovexErrorCode::EmptyInputDatasetError);
    return 0;
  }
  if (whole[5] > whole[4])
  {
    vtkWarningMacro("The image has " << whole[5] - whole[4] + 1 << " slices; " << this->FileName
                                     << " gets the first; use FilePrefix for one file per slice");
  }
  // Kept: a source may give each band an array of its own, releasing this one.
  vtkSmartPointer<vtkDataArray> scalars = first->GetPointData()->GetScalars();
  // The header and the placement describe the whole image: an image of the
  // whole extent, placed as the first band and with its field data and
  // scalar information, with no pixels of its own.
  vtkNew<vtkImageData> header;
  header->SetExtent(whole);
  header->SetOrigin(first->GetOrigin());
  header->SetSpacing(first->GetSpacing());
  header->SetDirectionMatrix(first->GetDirectionMatrix());
  vtkSmartPointer<vtkDataArray> noPixels;
  // NewInstance returns an object that already carries a reference; taking it over, where an
  // assignment would add another, lets the array be freed at the end.
  noPixels.TakeReference(scalars->NewInstance());
  // Type and component count are what the header step reads from this array. It has no tuples, so
  // nothing may ask it for a pixel.
  noPixels->SetNumberOfComponents(scalars->GetNumberOfComponents());
  noPixels->SetName(scalars->GetName());
  noPixels->CopyInformation(scalars->GetInformation()); // the no-data value among it
  header->GetPointData()->SetScalars(noPixels);
  header->GetFieldData()->ShallowCopy(first->GetFieldData()); // what the samples stand for
  this->Internals->Name = this->FileName;
  int extent[6] = { whole[0], whole[1], whole[2], whole[3], whole[4], whole[4] };
  this->WriteFileHeader(nullptr, header, extent);

  // Counted from the real scalars, so it can differ from the height RequestUpdateExtent asked for;
  // the test for held rows below copes with either.
  const int rows =
    BandRows(whole, scalars->GetDataTypeSize() * scalars->GetNumberOfComponents(), this->BandBytes);
  int algorithmPort = 0;
  vtkAlgorithm* producer = this->GetInputAlgorithm(0, 0, algorithmPort);
  vtkImageData* data = first;
  // Goes down from the top row in steps of rows and stops as soon as a step has failed. The last
  // band may be shorter than the others.
  for (int top = whole[3]; top >= whole[2] && !this->Internals->Failed; top -= rows)
  {
    int band[6];
    BandOf(whole, top, rows, band);
    const int* got = data ? data->GetExtent() : nullptr;
    // An input that gave more than was asked, up to the whole image, serves several bands without
    // a new request.
    const bool held = got && got[0] <= band[0] && got[1] >= band[1] && got[2] <= band[2] &&
      got[3] >= band[3] && got[4] <= band[4] && got[5] >= band[4];
    if (!held)
    {
      // The next band, asked of the source alone (an input that came whole,
      // as a parallel pipeline gives it to its first process, is not asked).
      const bool updated = algorithmPort == 0 && producer && producer->UpdateExtent(band);
      data = updated ? vtkImageData::SafeDownCast(producer->GetOutputDataObject(0)) : nullptr;
      got = data ? data->GetExtent() : nullptr;
    }
    vtkDataArray* pixels = data ? data->GetPointData()->GetScalars() : nullptr;
    // The answer is checked, not taken on trust: the source may give fewer rows than asked, or
    // another pixel type, and rows go to the encoder as plain bytes laid out for the header's
    // type. got is read only once pixels shows that data exists.
    if (!pixels || got[0] > band[0] || got[1] < band[1] || got[2] > band[2] ||
      got[3] < band[3] || got[4] > band[4] || got[5] < band[4] ||
      pixels->GetDataType() != scalars->GetDataType() ||
      pixels->GetNumberOfComponents() != scalars->GetNumberOfComponents())
    {
      vtkErrorMacro("Cannot write " << this->FileName << ": the input gave no rows " << band[2]
                                    << " to " << band[3]);
      this->SetErrorCode(vtkErrorCode::FileFormatError);
      this->Internals->Failed = true;
      break;
    }
    this->WriteFile(nullptr, data, band, whole);
    // Counts rows from the top: after 744-999 of 0-999 it reports 0.256.
    this->UpdateProgress(static_cast<double>(whole[3] - band[2] + 1) / (whole[3] - whole[2] + 1));
  }
  // Runs after a failure too, since it is the step that drops the temporary files.
  this->WriteFileTrailer(nullptr, header);
  return this->GetErrorCode() == vtkErrorCode::NoError ? 1 : 0;
}

// Chooses the encoding, opens the encoder on a temporary file and adds tags and side files. It
// returns nothing: each failure sets Failed, and the steps after it look there. The caller must
// have set Internals->Name.
void vtkTIFFWriterX::WriteFileHeader(ostream*, vtkImageData* data, int wExt[6])
{
  vtkTIFFWriterXInternals& in = *this->Internals;
  in.Reset();
  const std::string& name = in.Name;
  kt::SampleType type;
  const int scalarType = data->GetScalarType();
  if (!SampleTypeOf(scalarType, type))
  {
    vtkErrorMacro("Unsupported data type: "
      << vtkImageScalarTypeNameMacro(scalarType)
      << " (TIFF holds 8 to 64-bit integer and 32 or 64-bit float samples)");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    in.Failed = true;
    return;
  }
  const int components = data->GetNumberOfScalarComponents();
  // The count is passed on as 16 bits; 65536 would turn into 0 there.
  if (components < 1 || components > 65535)
  {
    vtkErrorMacro("Cannot write " << name << ": " << components << " components per pixel");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    in.Failed = true;
    return;
  }
  std::string warning, error;
  const kt::EncodeSettings settings = kt::ChooseEncoding(static_cast<std::uint32_t>(wExt[1] - wExt[0] + 1),
    static_cast<std::uint32_t>(wExt[3] - wExt[2] + 1), static_cast<std::uint16_t>(components), type,
    static_cast<kt::WishedCompression>(this->Compression), MeaningOf(data), warning);
  if (!warning.empty())
  {
    vtkWarningMacro(<< name << ": " << warning);
  }
  in.Files.reset(new kartovex::frame::FileSetReplacement);
  // The final name goes in and a temporary one comes out, so an existing file of that name stays
  // untouched until Commit. An empty result means failure, with the reason in errno.
  const std::string temporary = in.Files->Add(name);
  if (temporary.empty())
  {
    vtkErrorMacro("Cannot create " << name << ": " << std::strerror(errno));
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    in.Failed = true;
    return;
  }
  in.Encoder.reset(new kt::TiffImageEncoder);
  if (!in.Encoder->Open(temporary, settings, error))
  {
    vtkErrorMacro("Cannot create " << name << ": " << error);
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
    in.Failed = true;
    return;
  }
  // Tags go in before the first row. Only Failed is set here, so an override that returns 0 has to
  // set the error code itself, or the pipeline would report success.
  if (!this->WriteExtraTags(&in.Encoder->File(), data, name.c_str()))
  {
    in.Failed = true;
    return;
  }
  // GDAL's side file of what no tag holds (class tables) goes beside the copy.
  auto* aux = vtkStringArray::SafeDownCast(data->GetFieldData()->GetAbstractArray("GDALAuxiliary"));
  if (aux && aux->GetNumberOfValues() == 1 && !aux->GetValue(0).empty())
  {
    this->AddSideFile(kt::AuxiliaryFileName(name).c_str(), aux->GetValue(0).c_str());
    // AddSideFile reports through Failed, so the flag is set only when the side file has really
    // joined the set.
    in.WroteAuxiliary = !in.Failed;
  }
}

// Adds nothing by itself. An override gets the encoder's open file and the final name of the
// image, from which it can make the names of side files; AddSideFile is already usable at that
// point.
int vtkTIFFWriterX::WriteExtraTags(void*, vtkImageData*, const char*)
{
  return 1;
}

// Writes a text file under a temporary name in the image's own set, so that both appear together
// or not at all. Before the header step has made the set, or after a failure, the call does
// nothing.
void vtkTIFFWriterX::AddSideFile(const char* fileName, const char* contents)
{
  vtkTIFFWriterXInternals& in = *this->Internals;
  if (!in.Files || in.Failed)
  {
    return;
  }
  const std::string temporary = in.Files->Add(fileName);
  // errno is read directly after Add, before another call can change it; WriteWholeFile gives its
  // error code as its result, 0 for success.
  const int error = temporary.empty() ? errno : kartovex::frame::WriteWholeFile(temporary, contents);
  if (error != 0)
  {
    vtkErrorMacro("Cannot write " << fileName << ": " << std::strerror(error));
    this->SetErrorCode(kartovex::frame::IsDiskFull(error) ? vtkErrorCode::OutOfDiskSpaceError
                                                          : vtkErrorCode::CannotOpenFileError);
    in.Failed = true;
  }
}

// Appends the rows of one extent to the file. The encoder is given no row numbers, so successive
// calls have to go down the image without gap or overlap: 744-999, then 488-743.
void vtkTIFFWriterX::WriteFile(ostream*, vtkImageData* data, int extent[6], int*)
{
  vtkTIFFWriterXInternals& in = *this->Internals;
  if (in.Failed)
  {
    return;
  }
  // Reached when no header step has opened a file and none has failed.
  if (!in.Encoder)
  {
    vtkErrorMacro("Problem writting trailer.");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    in.Failed = true;
    return;
  }
  if (!data->GetPointData()->GetScalars())
  {
    vtkErrorMacro("Could not get data from input.");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    in.Failed = true;
    return;
  }
  std::string error;
  // The top row first; each row is copied by the encoder before libtiff
  // sees it, so the image stays as it is.
  for (int y = extent[3]; y >= extent[2]; --y)
  {
    // data may be larger than the extent; the pointer is looked up for each row, so rows need not
    // follow one another in memory.
    const void* row = data->GetScalarPointer(extent[0], y, extent[4]);
    if (!row || !in.Encoder->WriteRow(row, error))
    {
      vtkErrorMacro("Cannot write " << in.Name << ": " << error);
      // A sample value the encoder refuses is a matter of format; any other failed row is reported
      // as a lack of disk space.
      this->SetErrorCode(in.Encoder->ValueRefused() ? vtkErrorCode::FileFormatError
                                                    : vtkErrorCode::OutOfDiskSpaceError);
      in.Failed = true;
      return;
    }
  }
}

// Completes the file or drops it. Whatever the outcome, Internals is empty afterwards or was so
// before, ready for the header step of the next slice.
void vtkTIFFWriterX::WriteFileTrailer(ostream*, vtkImageData*)
{
  vtkTIFFWriterXInternals& in = *this->Internals;
  if (!in.Encoder && !in.Failed)
  {
    vtkErrorMacro("Problem writting trailer.");
    this->SetErrorCode(vtkErrorCode::FileFormatError);
    return;
  }
  if (in.Failed)
  {
    // The temporary files go with the replacement; the earlier file stays.
    in.Reset();
    return;
  }
  std::string error;
  // The encoder has to finish before Commit, as what is put in place must be a complete file. If
  // it fails, Reset drops the temporary file and the earlier one stays.
  if (!in.Encoder->Finish(error))
  {
    vtkErrorMacro("Cannot write " << in.Name << ": " << error);
    this->SetErrorCode(vtkErrorCode::OutOfDiskSpaceError);
    in.Reset();
    return;
  }
  std::string failed;
  // Commit gives 0 or an errno value, and names in failed the file it could not replace.
  if (const int code = in.Files->Commit(failed))
  {
    vtkErrorMacro("Cannot replace " << failed << ": " << std::strerror(code));
    this->SetErrorCode(vtkErrorCode::CannotOpenFileError);
  }
  else if (!in.WroteAuxiliary)
  {
    // A side file of an earlier image of that name would be read with the
    // new one (by GDAL and by the TIFF reader): it goes, as GDAL removes it.
    const std::string stale = kt::AuxiliaryFileName(in.Name);
    struct stat info;
    // lstat looks at the name itself and does not follow a link, so a symbolic link or a directory
    // of that name is left alone. This runs only after a successful Commit, so a failed write
    // costs the earlier image nothing.
    if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    {
      std::remove(stale.c_str());
    }
  }
  in.Reset();
}

void vtkTIFFWriterX::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Compression: ";
  switch (this->Compression)
  {
    case PackBits: os << "Pack Bits\n"; break;
    case JPEG: os << "JPEG\n"; break;
    case Deflate: os << "Deflate\n"; break;
    case LZW: os << "LZW\n"; break;
    // Takes in every value without a case of its own, not just the one for uncompressed files.
    default: os << "No Compression\n"; break;
  }
}

void vtkTIFFWriterX::CollectRevisions(ostream& os)
{
  os << "vtkTIFFWriterX $Revision$\n";
}
