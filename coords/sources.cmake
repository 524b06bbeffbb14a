list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/vtkCoordinateSystemInternals.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/vtkCoordinateSystemInternals.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/ProjDatabase.h
  ${KARTOVEX_DIR}/EsriNumberText.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/ProjDatabase.cxx
  ${KARTOVEX_DIR}/EsriNumberText.cxx)
