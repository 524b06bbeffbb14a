# `cmake --build build --target docs`: the API reference from the public
# headers, made by Doxygen into build/docs/api/html.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(KARTOVEX_DOC_INPUTS)
  foreach(folder IN LISTS KARTOVEX_FOLDERS)
    if(EXISTS "${CMAKE_SOURCE_DIR}/${folder}")
      string(APPEND KARTOVEX_DOC_INPUTS " \"${CMAKE_SOURCE_DIR}/${folder}\"")
    endif()
  endforeach()
  if(EXISTS "${CMAKE_SOURCE_DIR}/docs")
    string(APPEND KARTOVEX_DOC_INPUTS " \"${CMAKE_SOURCE_DIR}/docs\"")
  endif()
  configure_file("${CMAKE_SOURCE_DIR}/docs/Doxyfile.in" "${CMAKE_BINARY_DIR}/docs/Doxyfile" @ONLY)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} "${CMAKE_BINARY_DIR}/docs/Doxyfile"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/docs"
    COMMENT "API reference into ${CMAKE_BINARY_DIR}/docs/api/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen not found (apt-get install doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
