# The .dbf byte-level codec (no VTK), driven by vtkDBaseReader and vtkDBaseWriter.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/DBaseTableCodec.cxx
  ${KARTOVEX_DIR}/DBaseFieldText.cxx
  ${KARTOVEX_DIR}/DBaseTextEncoding.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/DBaseTableCodec.h
  ${KARTOVEX_DIR}/DBaseFieldText.h
  ${KARTOVEX_DIR}/DBaseTextEncoding.h)
