# Included by the top-level CMakeLists.txt when KARTOVEX_BUILD_PARAVIEW_PLUGIN is on.
# Prepares the private ParaView 5.11 (scripts/setup-paraview: unpacked Debian
# packages, so python3-vtk9 and libvtk9-dev stay installed), builds paraview/ as
# an external project against it, and registers the plugin's pvpython and
# mpirun pvbatch tests.
include(ExternalProject)

set(KARTOVEX_PARAVIEW_ROOT "${CMAKE_BINARY_DIR}/paraview-root" CACHE PATH
  "Private ParaView root made by scripts/setup-paraview")
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(kartovex_pv_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(kartovex_pv_multiarch "x86_64-linux-gnu")
endif()
set(kartovex_pv_dir "${KARTOVEX_PARAVIEW_ROOT}/usr/lib/${kartovex_pv_multiarch}/cmake/paraview-5.11")
set(kartovex_pv_build "${CMAKE_BINARY_DIR}/paraview-plugin")
set(KARTOVEX_PARAVIEW_PLUGIN "${kartovex_pv_build}/lib/Kartovex/Kartovex/Kartovex.so")

# Idempotent: a prepared root costs a stamp check per build.
add_custom_target(kartovex_paraview_setup
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/setup-paraview" "${KARTOVEX_PARAVIEW_ROOT}"
  COMMENT "Private ParaView 5.11 in ${KARTOVEX_PARAVIEW_ROOT}"
  VERBATIM)

ExternalProject_Add(kartovex_paraview_plugin
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/paraview"
  BINARY_DIR "${kartovex_pv_build}"
  CMAKE_ARGS
    "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
    "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}"
    "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
    "-DParaView_DIR=${kartovex_pv_dir}"
    "-DKARTOVEX_WARNINGS_AS_ERRORS=${KARTOVEX_WARNINGS_AS_ERRORS}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS kartovex_paraview_setup)

if(KARTOVEX_BUILD_TESTS)
  find_program(KARTOVEX_MPIEXEC NAMES mpirun mpiexec)
  set(pv_tests "${CMAKE_BINARY_DIR}/tests/paraview")
  set(pv_check "${CMAKE_SOURCE_DIR}/tests/paraview/check_plugin.py")
  set(pv_data "${CMAKE_SOURCE_DIR}/examples/data")
  add_test(NAME paraview.plugin
    COMMAND "${CMAKE_COMMAND}" -E env "KARTOVEX_TOOL=$<TARGET_FILE:kartovex>"
      "${KARTOVEX_PARAVIEW_ROOT}/bin/pvpython" "${pv_check}" "${KARTOVEX_PARAVIEW_PLUGIN}"
      "${pv_data}" "${pv_tests}/serial" "${pv_tests}/serial.json")
  set_tests_properties(paraview.plugin PROPERTIES
    FIXTURES_SETUP kartovex_paraview_serial TIMEOUT 300)
  add_test(NAME paraview.example
    COMMAND "${KARTOVEX_PARAVIEW_ROOT}/bin/pvpython"
      "${CMAKE_SOURCE_DIR}/examples/paraview/reproject_and_filter.py"
      --plugin "${KARTOVEX_PARAVIEW_PLUGIN}" --data "${pv_data}" --out "${pv_tests}/example")
  set_tests_properties(paraview.example PROPERTIES TIMEOUT 300)
  if(KARTOVEX_MPIEXEC)
    # The same checks under two ranks must give the serial run's summary.
    add_test(NAME paraview.plugin_mpi2
      COMMAND "${KARTOVEX_MPIEXEC}" --oversubscribe -n 2 "${KARTOVEX_PARAVIEW_ROOT}/bin/pvbatch"
        "${pv_check}" "${KARTOVEX_PARAVIEW_PLUGIN}" "${pv_data}" "${pv_tests}/mpi2"
        "${pv_tests}/mpi2.json" "${pv_tests}/serial.json")
    set_tests_properties(paraview.plugin_mpi2 PROPERTIES
      FIXTURES_REQUIRED kartovex_paraview_serial TIMEOUT 300 PROCESSORS 2
      ENVIRONMENT "OMPI_ALLOW_RUN_AS_ROOT=1;OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1")
  endif()
endif()
