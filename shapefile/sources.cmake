# The .shp/.shx codec and the .prj file are plain C++ (no VTK types), built
# into kartovex_codecs.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/ShapefileCodec.cxx
  ${KARTOVEX_DIR}/ShapefileProjectionFile.cxx
  ${KARTOVEX_DIR}/ShapefileFileSet.cxx
  ${KARTOVEX_DIR}/ShapefileRecordCounts.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/ShapefileCodec.h
  ${KARTOVEX_DIR}/ShapefileProjectionFile.h
  ${KARTOVEX_DIR}/ShapefileFileSet.h
  ${KARTOVEX_DIR}/ShapefileRecordCounts.h)
# The rows of records without geometry, carried in a poly data's field data
# (the Shapefile reader and writer and the attribute filters use them).
list(APPEND KARTOVEX_PRIVATE_SOURCES ${KARTOVEX_DIR}/ShapefileNullRecords.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/ShapefileNullRecords.h)
