# The cell walk of the spatial filter and the duplicate-cell removal, an
# internal VTK helper over the shape relations of geometry/.
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/PolyDataCellWalk.h
  ${KARTOVEX_DIR}/PolyDataOutputPort.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/PolyDataCellWalk.cxx)
