# Positioned reads of open files, for the codecs that read one file on several threads.
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/PositionedFileRead.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/PositionedFileRead.h)
