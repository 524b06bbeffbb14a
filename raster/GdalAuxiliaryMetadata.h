// GDAL keeps what a TIFF's own tags cannot hold, or what it learnt of a file
// it did not write (statistics, band descriptions), in the side file
// <image>.aux.xml (a PAMDataset), and shows its items over those of the
// GDAL_METADATA tag. These merge the side file's metadata items, band
// descriptions, offsets, scales and units into GDAL_METADATA's XML, and keep
// its class tables for a side file of the copy, so that the copy shows what
// GDAL showed of the original.
#ifndef GdalAuxiliaryMetadata_h
#define GdalAuxiliaryMetadata_h

#include <string>

namespace kartovex::raster
{
/** The side file GDAL reads beside an image: the image's name with ".aux.xml" added. */
std::string AuxiliaryFileName(const std::string& imagePath);

/** What of GDAL's side file a copy of the image keeps. */
struct GdalAuxiliary
{
  /**
   * GDAL_METADATA's XML with the side file's items merged in: an item of
   * the side file replaces the tag's item of the same name, band, domain and
   * role, others are added. The tag's XML as it was when the side file adds
   * nothing.
   */
  std::string Metadata;
  /**
   * The parts no TIFF tag holds and that hold for any window of the pixels:
   * each band's category names and raster attribute table (class names of
   * a land-cover image), as a side file of their own for the copy; empty
   * when there are none.
   */
  std::string ClassTables;
};

/**
 * Reads the side file of imagePath, if any, over the GDAL_METADATA XML of
 * the image (tagXml, may be empty). A side file that cannot be read (larger
 * than 16 MiB, not XML, or beside tag XML that does not parse) is left aside
 * with the reason in warning.
 */
GdalAuxiliary ReadGdalAuxiliary(
  const std::string& tagXml, const std::string& imagePath, std::string& warning);
}

#endif
