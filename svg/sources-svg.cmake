# The SVG exporter's VTK-free helpers: XML text escaping, locale-independent
# numbers and label formats, and the temporary-name-then-rename file writer.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/SvgXmlEscape.cxx
  ${KARTOVEX_DIR}/SvgNumberFormat.cxx
  ${KARTOVEX_DIR}/ReplacingFileWriter.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/SvgXmlEscape.h
  ${KARTOVEX_DIR}/SvgNumberFormat.h
  ${KARTOVEX_DIR}/ReplacingFileWriter.h)
