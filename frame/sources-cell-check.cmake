# The cell size check of poly data inputs, shared by the filters and writers.
list(APPEND KARTOVEX_PRIVATE_SOURCES ${KARTOVEX_DIR}/PolyDataCellSizeCheck.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/PolyDataCellSizeCheck.h)
