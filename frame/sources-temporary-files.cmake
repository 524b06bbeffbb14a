# The temporary files of writes in progress, removed when the process is stopped by a signal.
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/PendingTemporaryFiles.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/PendingTemporaryFiles.h)
