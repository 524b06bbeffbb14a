/**
 * @class   vtkTIFFReaderX
 * @brief   reads TIFF images into image data
 *
 * Reads one TIFF file, or a series of files as slices through
 * vtkImageReader2's file prefix and pattern. Samples keep their stored type:
 * 8, 16, 32 and 64-bit integers (signed when SampleFormat says so) and
 * 32 and 64-bit floats, with every sample of a pixel as a component (alpha
 * as stored); planar-separate files come out interleaved. Palette images
 * give the palette's colours (1 component when all of them are gray, else
 * 3; or their indices, see ExpandPalette), min-is-white 8-bit gray is inverted, 1, 2 and 4-bit gray images give
 * one byte per pixel, and other colour models (CIE Lab, raw YCbCr, ...) give
 * 4 RGBA components through libtiff's RGBA decoder. Strips and tiles of any
 * compression libtiff knows are decoded whole; the first output row is the
 * file's last row.
 *
 * Beside the pixels, the output's field data tells what the file says of
 * them (arrays absent when the file says nothing):
 * - "NoDataValue": the no-data value of GDAL's GDAL_NODATA tag (one double;
 *   also under NO_DATA_VALUE() in the information of the scalars array);
 * - "Photometric": TIFF's photometric interpretation of the decoded samples
 *   (1 gray, 2 RGB, 3 palette indices; min-is-white gray comes inverted, as
 *   1) and "ExtraSamples": the ExtraSamples codes of the samples beyond the
 *   colour ones (0 unspecified, 1 associated alpha, 2 unassociated alpha);
 * - "BitsPerSample": the bits of 1, 2 or 4-bit samples (which come as a
 *   byte each);
 * - "GDALMetadata": GDAL's metadata XML (GDAL_METADATA tag: band
 *   descriptions, scales and offsets, statistics), as stored, with the
 *   items of GDAL's side file <file>.aux.xml (statistics GDAL computed,
 *   descriptions, offsets, scales, units) merged in over those of the tag,
 *   as GDAL shows them;
 * - "GDALAuxiliary": what else of that side file holds for the stored
 *   values: each band's category names and raster attribute table (class
 *   names of a land-cover image), as a side file (PAMDataset XML) for a
 *   copy; not for an expanded palette;
 * - "ColorMap": with ExpandPalette off, the palette of a palette image as
 *   TIFF stores it (3 components of 16 bits per entry, 2^bits entries).
 * The TIFF writers write them back.
 *
 * ExpandPalette (on by default) gives a palette image as its colours; off,
 * it gives the palette indices (8-bit, or 16-bit for 16-bit palettes) and
 * the "ColorMap" array, so that class codes of, say, a land-cover image
 * stay codes.
 *
 * Only the strips or tiles that meet the requested update extent are read
 * and decoded, and the output holds only that extent, so
 * vtkImageDataStreamer streams a large image through memory bounded by the
 * piece (plus one strip or tile).
 *
 * A file that cannot be opened, that holds an image too large or damaged,
 * or that fails to decode makes the pipeline request fail with an error
 * and an error code (vtkErrorCode::CannotOpenFileError,
 * UnrecognizedFileTypeError or FileFormatError). libtiff's own messages for
 * the file become this reader's errors; nothing is printed. A compressed
 * image is refused when it would decode to more than its stored strips or
 * tiles can give: at most 65536 times the bytes they cover (shared bytes
 * counted once), and at most the larger of 1 GiB and covered^2 / 1024 bytes,
 * so that a damaged file of up to 1 MiB never costs more than 1 GiB.
 */
#ifndef vtkTIFFReaderX_h
#define vtkTIFFReaderX_h

#include "vtkImageReader2.h"
#include "vtkKartovexModule.h"

class vtkInformationDoubleKey;

class vtkTIFFReaderXInternals;

class VTKKARTOVEX_EXPORT vtkTIFFReaderX : public vtkImageReader2
{
public:
  static vtkTIFFReaderX* New();
  vtkTypeMacro(vtkTIFFReaderX, vtkImageReader2);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * 3 when the file opens as a TIFF and has a width and a length, else 0.
   */
  int CanReadFile(VTK_FILEPATH const char* fname) override;

  ///@{
  /**
   * ".tif .tiff" and "TIFF".
   */
  const char* GetFileExtensions() override { return ".tif .tiff"; }
  const char* GetDescriptiveName() override { return "TIFF"; }
  ///@}

  ///@{
  /**
   * On (the default): palette images give their colours (3 components, or 1
   * for an all-gray palette). Off: their indices and the "ColorMap" array.
   */
  vtkSetMacro(ExpandPalette, vtkTypeBool);
  vtkGetMacro(ExpandPalette, vtkTypeBool);
  vtkBooleanMacro(ExpandPalette, vtkTypeBool);
  ///@}

  ///@{
  /**
   * The no-data value of the last file whose information was read (GDAL's
   * GDAL_NODATA tag); HasNoDataValue is 0 when it has none.
   */
  vtkGetMacro(HasNoDataValue, int);
  vtkGetMacro(NoDataValue, double);
  ///@}

  ///@{
  /**
   * What the last information step read of the file's first image, in
   * GDAL's terms (as gdalinfo names them): the bands (samples per pixel),
   * their type ("Byte", "UInt16", "Int16", "Float32", ...), the compression
   * ("NONE", "LZW", "DEFLATE", ...), the interleave ("PIXEL" for samples
   * stored together, else "BAND"), whether it is tiled, the colour
   * interpretation of band b from 0 ("Gray", "Palette", "Red", "Green",
   * "Blue", "Alpha", "Undefined", ...; null outside the bands) and the
   * entries of its colour table (0 without one). 0 bands and empty names
   * before an information step and after a failed one.
   */
  int GetNumberOfBands();
  const char* GetBandTypeName();
  const char* GetCompressionName();
  const char* GetInterleaveName();
  int GetTiled();
  const char* GetColorInterpretation(int band);
  int GetNumberOfColorTableEntries();
  ///@}

  /**
   * The key under which the scalars array's information holds the no-data
   * value of the file it was read from.
   */
  static vtkInformationDoubleKey* NO_DATA_VALUE();

  /**
   * Forget what was learnt of the last file's palette and layout.
   */
  virtual void InitializeColors();

  ///@{
  /**
   * Convert one stored pixel of the last file whose information was read
   * and return the number of bytes written: an 8-bit gray sample (inverted
   * for min-is-white), the samples of an 8-bit RGB(A) pixel as stored, or
   * the palette colour (3 bytes, or 1 for an all-gray palette) of an 8-bit
   * index; 0 for other layouts. The float form copies the value of a
   * single-channel 32-bit float image and returns 4, else 0.
   */
  virtual int EvaluateImageAt(void* out, void* in);
  virtual int EvaluateImageAt(float* out, float* in);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkTIFFReaderX();
  ~vtkTIFFReaderX() override;

  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  void ExecuteInformation() override;
  void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

  /**
   * The palette entry of the last file read (16-bit values); 0 with an
   * error when the file has no palette or the index lies outside it.
   */
  int GetColor(int index, unsigned short* red, unsigned short* green, unsigned short* blue);

  /**
   * Called during the information step with the first slice's file open
   * (a kartovex::tiff::TiffFileHandle); subclasses read more of it here.
   */
  virtual void ReadFileInformation(void* file);

  vtkTypeBool ExpandPalette;
  int HasNoDataValue;
  double NoDataValue;

  // The image layout of the last information step.
  int FileComponents;
  int FileScalarType;
  int FileFormatKnown;
  vtkTIFFReaderXInternals* Internals;

private:
  vtkTIFFReaderX(const vtkTIFFReaderX&) = delete;
  void operator=(const vtkTIFFReaderX&) = delete;
};

#endif
