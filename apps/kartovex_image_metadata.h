// What of an image's metadata no longer holds once its pixels change (a
// part cut out, a reprojection): GDAL's statistics of the whole image.
#ifndef kartovex_image_metadata_h
#define kartovex_image_metadata_h

class vtkImageData;

namespace kartovex::apps
{
// Leaves GDAL's statistics items (STATISTICS_MEAN, ...) out of the image's
// "GDALMetadata", as gdal_translate leaves them out of a window; the image
// gets field data of its own, since it may share it with a filter's output.
void DropWholeImageStatistics(vtkImageData* image);
}

#endif
