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
 * 3), min-is-white 8-bit gray is inverted, 1, 2 and 4-bit gray images give
 * one byte per pixel, and other colour models (CIE Lab, raw YCbCr, ...) give
 * 4 RGBA components through libtiff's RGBA decoder. Strips and tiles of any
 * compression libtiff knows are decoded whole; the first output row is the
 * file's last row.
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
