# Polygon ring grouping of the Shapefile writer and the ring geometry it
# shares with the spatial filter: VTK-free, built into kartovex_codecs.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/RingGeometry.cxx
  ${KARTOVEX_DIR}/RingEdgeIndex.cxx
  ${KARTOVEX_DIR}/RingBoxIndex.cxx
  ${KARTOVEX_DIR}/ShapefileRingGrouping.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
