# Finding the records of one piece of a Shapefile (plain C++).
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/ShapefilePieceRange.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/ShapefilePieceRange.h)
