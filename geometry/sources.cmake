# Plane geometry shared by the Shapefile writer and the filters: ring
# orientation and point location, segment predicates, the box trees, shape
# relations and coordinate hashing. VTK-free, built into kartovex_codecs.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/RingGeometry.cxx
  ${KARTOVEX_DIR}/RingEdgeIndex.cxx
  ${KARTOVEX_DIR}/RingBoxIndex.cxx
  ${KARTOVEX_DIR}/PackedBoxTree.cxx
  ${KARTOVEX_DIR}/SegmentGeometry.cxx
  ${KARTOVEX_DIR}/ShapeRelation.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/RingGeometry.h
  ${KARTOVEX_DIR}/RingEdgeIndex.h
  ${KARTOVEX_DIR}/RingBoxIndex.h
  ${KARTOVEX_DIR}/PackedBoxTree.h
  ${KARTOVEX_DIR}/SegmentGeometry.h
  ${KARTOVEX_DIR}/ShapeRelation.h
  ${KARTOVEX_DIR}/CoordinateSequenceHash.h
  ${KARTOVEX_DIR}/HashMix64.h)
