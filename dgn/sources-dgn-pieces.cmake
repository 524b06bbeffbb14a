# The count of line work elements the DGN reader divides into pieces (no VTK,
# no GDAL).
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/DgnLineWorkCount.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/DgnLineWorkCount.h)
