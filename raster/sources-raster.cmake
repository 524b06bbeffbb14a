# TIFF and GeoTIFF: libtiff and libgeotiff, and the VTK-free codecs the
# readers and writers drive (file handles with their own message sinks,
# strip/tile decoding into bottom-up rows, encoding, placement, world files).
find_package(TIFF REQUIRED)
# GDAL's translation between GeoTIFF keys and WKT (GdalGeoTiffSrs.h) is called
# through frame/GdalLibraryLoad.h: libgdal is loaded when first needed, not linked.
find_path(GEOTIFF_INCLUDE_DIR geotiff/geotiff.h)
find_library(GEOTIFF_LIBRARY NAMES geotiff)
if(NOT GEOTIFF_INCLUDE_DIR OR NOT GEOTIFF_LIBRARY)
  message(FATAL_ERROR "libgeotiff not found (Debian: libgeotiff-dev)")
endif()
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/TiffFileHandle.cxx
  ${KARTOVEX_DIR}/GdalTiffTags.cxx
  ${KARTOVEX_DIR}/TiffImageDecoder.cxx
  ${KARTOVEX_DIR}/TiffImageEncoder.cxx
  ${KARTOVEX_DIR}/GeoTiffPlacement.cxx
  ${KARTOVEX_DIR}/WorldFileText.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR} ${TIFF_INCLUDE_DIRS} ${GEOTIFF_INCLUDE_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/TiffFileHandle.h
  ${KARTOVEX_DIR}/GdalTiffTags.h
  ${KARTOVEX_DIR}/TiffImageDecoder.h
  ${KARTOVEX_DIR}/TiffImageEncoder.h
  ${KARTOVEX_DIR}/GeoTiffPlacement.h
  ${KARTOVEX_DIR}/WorldFileText.h
  ${KARTOVEX_DIR}/GdalGeoTiffSrs.h)
list(APPEND KARTOVEX_PRIVATE_LIBRARIES TIFF::TIFF ${GEOTIFF_LIBRARY})
# The codecs call libtiff, libgeotiff and PROJ themselves: whoever links them
# (the library, tests, benchmarks, fuzzers) links these after them.
list(APPEND KARTOVEX_CODEC_LIBRARIES TIFF::TIFF ${GEOTIFF_LIBRARY} PROJ::proj)
