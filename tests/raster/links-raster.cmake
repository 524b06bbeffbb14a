# The raster tests drive the TIFF codecs directly: libtiff and libgeotiff.
find_package(TIFF REQUIRED)
find_library(GEOTIFF_LIBRARY NAMES geotiff)
target_link_libraries(${target} PRIVATE TIFF::TIFF ${GEOTIFF_LIBRARY})
