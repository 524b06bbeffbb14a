list(APPEND KARTOVEX_NOWRAP_HEADERS
  ${KARTOVEX_DIR}/vtkKartovexErrorCode.h
  ${KARTOVEX_DIR}/vtkKartovexInstantiator.h
  ${KARTOVEX_DIR}/vtkKartovexClassRegistry.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/vtkKartovexErrorCode.cxx
  ${KARTOVEX_DIR}/vtkKartovexInstantiator.cxx
  ${KARTOVEX_DIR}/vtkKartovexClassRegistry.cxx)
