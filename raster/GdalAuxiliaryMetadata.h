// GDAL keeps what a TIFF's own tags cannot hold, or what it learnt of a file
// it did not write (statistics, band descriptions), in the side file
// <image>.aux.xml (a PAMDataset), and shows its items over those of the
// GDAL_METADATA tag. These merge the side file's metadata items, band
// descriptions, offsets, scales and units into GDAL_METADATA's XML, so that a
// copy written with that tag shows what GDAL showed of the original.
#ifndef GdalAuxiliaryMetadata_h
#define GdalAuxiliaryMetadata_h

#include <string>

namespace kartovex
{
namespace tiff
{
/** The side file GDAL reads beside an image: the image's name with ".aux.xml" added. */
std::string AuxiliaryFileName(const std::string& imagePath);

/**
 * GDAL_METADATA's XML (tagXml, may be empty) with the items of the side file
 * of imagePath merged in: a side-file item replaces the tag's item of the same
 * name, band, domain and role, others are added. tagXml comes back unchanged
 * when there is no side file or it adds nothing. A side file that cannot be
 * read (larger than 16 MiB, not XML, tag XML that does not parse) is left
 * aside with the reason in warning.
 */
std::string MergeAuxiliaryMetadata(
  const std::string& tagXml, const std::string& imagePath, std::string& warning);
}
}

#endif
