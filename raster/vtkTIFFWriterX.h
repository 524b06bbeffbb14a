/**
 * @class   vtkTIFFWriterX
 * @brief   writes image data as TIFF files
 *
 * Writes images of 8, 16, 32 and 64-bit integers (signed or not) and 32 or
 * 64-bit floats, of any number of components (the first image row written
 * is the top one, Orientation 1); other scalar types (bit, string) are
 * refused with an error naming the type. What a TIFF reader found of the
 * samples' meaning (the field data arrays "Photometric", "ExtraSamples",
 * "ColorMap", "BitsPerSample", "NoDataValue" and "GDALMetadata" of
 * vtkTIFFReaderX) is
 * written back: an image
 * is RGB only when it was RGB when read (or, of unknown origin, has 3 or
 * 4 unsigned char components), one with a colour map a palette image, and
 * any other min-is-black with its extra samples as they were (unspecified
 * when unknown); the no-data value goes to GDAL's GDAL_NODATA tag and the
 * metadata to GDAL_METADATA; "GDALAuxiliary" (class tables) becomes GDAL's
 * side file <file>.aux.xml, and a side file of that name left from an
 * earlier image is removed. One file from FileName, or one file per slice
 * from FilePrefix and FilePattern. Compression is chosen per file from the
 * Compression property: PackBits (the default), JPEG (8-bit images of 1 or
 * 3 components only; others are written uncompressed with a warning),
 * Deflate and LZW (with the horizontal predictor, or the floating-point
 * predictor for float images), or none.
 *
 * Each file is written under a temporary name and takes its real name only
 * when complete: a failed write reports an error (vtkErrorCode
 * CannotOpenFileError, OutOfDiskSpaceError or FileFormatError) and leaves an
 * earlier file of that name as it was. The input image is never changed.
 */
#ifndef vtkTIFFWriterX_h
#define vtkTIFFWriterX_h

#include "vtkImageWriter.h"
#include "vtkKartovexModule.h"

class vtkTIFFWriterXInternals;

class VTKKARTOVEX_EXPORT vtkTIFFWriterX : public vtkImageWriter
{
public:
  static vtkTIFFWriterX* New();
  vtkTypeMacro(vtkTIFFWriterX, vtkImageWriter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum
  {
    NoCompression = 0,
    PackBits = 1,
    JPEG = 2,
    Deflate = 3,
    LZW = 4
  };

  ///@{
  /**
   * Compression of the files written: 0 none, 1 PackBits (default), 2 JPEG,
   * 3 Deflate, 4 LZW; clamped to 0..4.
   */
  vtkSetClampMacro(Compression, int, NoCompression, LZW);
  vtkGetMacro(Compression, int);
  void SetCompressionToNoCompression() { this->SetCompression(NoCompression); }
  void SetCompressionToPackBits() { this->SetCompression(PackBits); }
  void SetCompressionToJPEG() { this->SetCompression(JPEG); }
  void SetCompressionToDeflate() { this->SetCompression(Deflate); }
  void SetCompressionToLZW() { this->SetCompression(LZW); }
  ///@}

  /**
   * Writes the input now (always, even when nothing changed). An earlier
   * file of the same name stays as it was when the write fails.
   */
  void Write() override;

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkTIFFWriterX();
  ~vtkTIFFWriterX() override;

  // A single file is written in bands of rows, each asked of the input on
  // its own, so that a source that reads only what is asked (the TIFF
  // readers) keeps a band in memory, not the image.
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

  ///@{
  /**
   * The three steps of one file: create it (under a temporary name) with
   * its tags, write the rows of the extent, finish it and give it its name.
   * The stream arguments are not used: libtiff writes the file itself.
   */
  void WriteFileHeader(ostream* file, vtkImageData* data, int wExt[6]) override;
  void WriteFile(ostream* file, vtkImageData* data, int extent[6], int wExtent[6]) override;
  void WriteFileTrailer(ostream* file, vtkImageData* data) override;
  ///@}

  /**
   * Called between the tags and the first row with the open file (a
   * kartovex::tiff::TiffFileHandle) and the name it will get; subclasses add
   * tags of their own here. Returns 0 to abandon the file.
   */
  virtual int WriteExtraTags(void* file, vtkImageData* data, const char* fileName);

  // Writes FileName from the input's bands of rows, first holding the first.
  int WriteInBands(vtkImageData* first, vtkInformation* inInfo);

  /**
   * Adds a text file that is written beside the current image and takes its
   * name together with it.
   */
  void AddSideFile(const char* fileName, const char* contents);

  int Compression;
  // Bytes of pixels in one band of rows of a single-file write (64 MiB).
  long long BandBytes;
  vtkTIFFWriterXInternals* Internals;

private:
  vtkTIFFWriterX(const vtkTIFFWriterX&) = delete;
  void operator=(const vtkTIFFWriterX&) = delete;
};

#endif
