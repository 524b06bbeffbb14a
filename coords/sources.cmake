list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/vtkCoordinateSystemInternals.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/vtkCoordinateSystemInternals.cxx)
