# The raster benchmarks run raw libtiff loops as peers: libtiff and libgeotiff.
find_package(TIFF REQUIRED)
find_library(GEOTIFF_LIBRARY NAMES geotiff)
target_link_libraries(${target} PRIVATE TIFF::TIFF ${GEOTIFF_LIBRARY})
