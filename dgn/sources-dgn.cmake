# DGN design files through GDAL's DGN library (dgnlib), which libgdal exports
# without installing a header: DgnLibrary.h declares what the reader and writer
# use (called through frame/GdalLibraryLoad.h: libgdal is loaded, not linked),
# and DgnLayoutCheck.cxx checks those declarations against the installed
# libgdal now, on copies of GDAL's seed files, before anything is built on them.
find_package(GDAL CONFIG REQUIRED)

set(KARTOVEX_DGN_SEED_DIR "/usr/share/gdal" CACHE PATH
  "Folder of GDAL's seed_2d.dgn and seed_3d.dgn")
set(dgn_check_dir "${CMAKE_BINARY_DIR}/dgn-layout-check")
file(MAKE_DIRECTORY "${dgn_check_dir}")
foreach(seed_dimension IN ITEMS 3 2)
  set(seed "${KARTOVEX_DGN_SEED_DIR}/seed_${seed_dimension}d.dgn")
  if(NOT EXISTS "${seed}")
    message(FATAL_ERROR "GDAL's seed file ${seed} is missing (Debian package gdal-data); "
      "the DGN library's layout cannot be checked.")
  endif()
  try_run(dgn_check_run dgn_check_compiled
    "${dgn_check_dir}/build-${seed_dimension}d"
    "${KARTOVEX_DIR}/DgnLayoutCheck.cxx"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${KARTOVEX_DIR}" "-DCMAKE_CXX_STANDARD=17"
    LINK_LIBRARIES GDAL::GDAL
    COMPILE_OUTPUT_VARIABLE dgn_check_compile_output
    RUN_OUTPUT_VARIABLE dgn_check_output
    ARGS "${seed}" ${seed_dimension} "${dgn_check_dir}")
  if(NOT dgn_check_compiled)
    message(FATAL_ERROR "The DGN layout check (dgn/DgnLayoutCheck.cxx) does not build against "
      "the installed GDAL:\n${dgn_check_compile_output}")
  endif()
  if(NOT dgn_check_run EQUAL 0)
    message(FATAL_ERROR "The installed libgdal's DGN library disagrees with dgn/DgnLibrary.h "
      "(checked on a copy of ${seed}):\n${dgn_check_output}"
      "Fix the declarations in dgn/DgnLibrary.h for this GDAL (${GDAL_VERSION}).")
  endif()
  unset(dgn_check_run CACHE)
  unset(dgn_check_compiled CACHE)
endforeach()
message(STATUS "DGN library layout checked against libgdal ${GDAL_VERSION} (seed_3d, seed_2d): ok")

list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/DgnLibrary.h
  ${KARTOVEX_DIR}/DgnMessageScope.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/DgnMessageScope.cxx)
# Byte-level checks of seed and design files (no VTK, no GDAL).
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/DgnFileStructure.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/DgnFileStructure.h)
# Working units and global origin: read from a TCB, chosen for an extent.
list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/DgnWorkingUnits.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/DgnWorkingUnits.h)
