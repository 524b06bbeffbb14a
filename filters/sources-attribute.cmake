# Attribute filter and join: the query values and the key hash join are plain
# C++ (no VTK), built into kartovex_codecs so that fuzzers can drive them; the
# cell copy that they share with the spatial filter and the duplicate-cell
# removal is an internal VTK helper.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/AttributeQueryValue.cxx
  ${KARTOVEX_DIR}/AttributeKeyJoin.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/AttributeQueryValue.h
  ${KARTOVEX_DIR}/AttributeKeyJoin.h
  ${KARTOVEX_DIR}/CellCopyWithFreshPoints.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/CellCopyWithFreshPoints.cxx)
