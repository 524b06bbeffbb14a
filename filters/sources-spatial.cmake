# Geometry kernels of the spatial index, the spatial filter and the
# duplicate-cell removal: VTK-free, built into kartovex_codecs (they use the
# ring geometry and indexes of shapefile/).
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/PackedBoxTree.cxx
  ${KARTOVEX_DIR}/SegmentGeometry.cxx
  ${KARTOVEX_DIR}/ShapeRelation.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/PackedBoxTree.h
  ${KARTOVEX_DIR}/SegmentGeometry.h
  ${KARTOVEX_DIR}/ShapeRelation.h
  ${KARTOVEX_DIR}/CoordinateSequenceHash.h
  ${KARTOVEX_DIR}/PolyDataCellWalk.h
  ${KARTOVEX_DIR}/PolyDataOutputPort.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/PolyDataCellWalk.cxx)
