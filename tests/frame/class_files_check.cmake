# A class of cmake/KartovexClassList.cmake whose .h or .cxx is missing stops
# the configuration (instead of building a library without it); a complete
# tree collects every class. Run with -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch>.
# With -DROOT=<tree> it only collects that tree's classes (the case runs).
cmake_minimum_required(VERSION 3.16)
if(DEFINED ROOT)
  include("${SOURCE_DIR}/cmake/KartovexClassList.cmake")
  kartovex_collect_classes("${ROOT}")
  list(LENGTH KARTOVEX_BUILT_CLASSES count)
  message(STATUS "collected ${count} classes")
  return()
endif()

include("${SOURCE_DIR}/cmake/KartovexClassList.cmake")
list(LENGTH KARTOVEX_KIT_CLASSES expected)
list(GET KARTOVEX_KIT_CLASSES 0 first)
list(GET KARTOVEX_KIT_CLASSES -1 last)
string(REPLACE ":" "/" first "${first}")
string(REPLACE ":" "/" last "${last}")

# case name | file left out ("" for none) | expected result
set(cases
  "complete||collected ${expected} classes"
  "no_source|${first}.cxx|lack their files.*${first}.cxx"
  "no_header|${last}.h|lack their files.*${last}.h")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 left_out)
  list(GET fields 2 expected_output)
  set(tree "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${tree}")
  foreach(entry IN LISTS KARTOVEX_KIT_CLASSES)
    string(REPLACE ":" "/" class_path "${entry}")
    foreach(extension IN ITEMS h cxx)
      if(NOT "${class_path}.${extension}" STREQUAL "${left_out}")
        file(WRITE "${tree}/${class_path}.${extension}" "")
      endif()
    endforeach()
  endforeach()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -DROOT=${tree} -P "${CMAKE_CURRENT_LIST_FILE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "\n" " " output "${output}")
  if(left_out AND result EQUAL 0)
    message(FATAL_ERROR "${name}: the classes were collected without ${left_out}: ${output}")
  endif()
  if(NOT left_out AND NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: a complete tree failed: ${output}")
  endif()
  if(NOT output MATCHES "${expected_output}")
    message(FATAL_ERROR "${name}: expected \"${expected_output}\", got: ${output}")
  endif()
endforeach()
