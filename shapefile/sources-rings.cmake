# Polygon ring grouping of the Shapefile writer (over the ring geometry of
# geometry/): VTK-free, built into kartovex_codecs.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/ShapefileRingGrouping.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
