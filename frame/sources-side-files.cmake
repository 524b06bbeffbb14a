# Side files of a file set found in any letter case, named in the main file's.
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/SideFileLookup.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/SideFileLookup.h)
