list(APPEND KARTOVEX_NOWRAP_HEADERS
  ${KARTOVEX_DIR}/vtkKartovexErrorCode.h
  ${KARTOVEX_DIR}/vtkKartovexInstantiator.h
  ${KARTOVEX_DIR}/vtkKartovexClassRegistry.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/vtkKartovexErrorCode.cxx
  ${KARTOVEX_DIR}/vtkKartovexInstantiator.cxx
  ${KARTOVEX_DIR}/vtkKartovexClassRegistry.cxx)
# Safe opening of input files, shared by the VTK-free format codecs.
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/RegularFileOpen.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/RegularFileOpen.h)
