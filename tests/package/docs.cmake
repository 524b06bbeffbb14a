# Makes the API reference and checks that every built public class has a page.
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" --target docs
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "docs target failed (${rc}): ${out}${err}")
endif()
file(STRINGS "${BINARY_DIR}/kartovex_kit_classes.txt" classes)
foreach(name IN LISTS classes)
  if(NOT EXISTS "${BINARY_DIR}/docs/api/html/class${name}.html")
    message(FATAL_ERROR "no API page for ${name}")
  endif()
endforeach()
