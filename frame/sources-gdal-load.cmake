# GDAL's shared library is loaded when a DGN file or a GeoTIFF coordinate
# system first needs it (GdalLibraryLoad.h), not linked: the library only uses
# GDAL's headers and opens libgdal by the SONAME of the installed GDAL.
find_package(GDAL CONFIG REQUIRED)
set(gdal_soname "")
set(gdal_file "")
get_target_property(gdal_configurations GDAL::GDAL IMPORTED_CONFIGURATIONS)
foreach(suffix IN ITEMS "" ${gdal_configurations})
  if(suffix)
    set(suffix "_${suffix}")
  endif()
  get_target_property(gdal_soname_candidate GDAL::GDAL IMPORTED_SONAME${suffix})
  get_target_property(gdal_location_candidate GDAL::GDAL IMPORTED_LOCATION${suffix})
  if(gdal_location_candidate AND NOT gdal_file)
    set(gdal_file "${gdal_location_candidate}")
  endif()
  if(gdal_soname_candidate AND NOT gdal_soname)
    set(gdal_soname "${gdal_soname_candidate}")
    get_filename_component(gdal_library_dir "${gdal_location_candidate}" DIRECTORY)
  endif()
endforeach()
# A GDAL::GDAL made by a find module (as ParaView's VTK makes it) names the
# file only: its SONAME is then read from the file.
if(NOT gdal_soname)
  if(NOT gdal_file AND GDAL_LIBRARY)
    set(gdal_file "${GDAL_LIBRARY}")
  endif()
  find_program(KARTOVEX_OBJDUMP NAMES objdump)
  if(gdal_file AND KARTOVEX_OBJDUMP)
    execute_process(COMMAND "${KARTOVEX_OBJDUMP}" -p "${gdal_file}"
      OUTPUT_VARIABLE gdal_headers ERROR_QUIET)
    if(gdal_headers MATCHES "SONAME +([^ \n]+)")
      set(gdal_soname "${CMAKE_MATCH_1}")
      get_filename_component(gdal_library_dir "${gdal_file}" DIRECTORY)
    endif()
  endif()
endif()
if(NOT gdal_soname)
  message(FATAL_ERROR "The SONAME of GDAL's library is not known from its CMake package (GDAL::GDAL)")
endif()
# The loaded file, for the package's dependency on it (cmake/KartovexPackaging.cmake).
set(KARTOVEX_GDAL_LIBRARY_FILE "${gdal_library_dir}/${gdal_soname}" CACHE INTERNAL
  "GDAL's shared library as the library loads it")
message(STATUS "GDAL is loaded on first use from ${gdal_soname}")

list(APPEND KARTOVEX_CODEC_SOURCES ${KARTOVEX_DIR}/GdalLibraryLoad.cxx)
list(APPEND KARTOVEX_PRIVATE_HEADERS ${KARTOVEX_DIR}/GdalLibraryLoad.h)
set_source_files_properties(${KARTOVEX_DIR}/GdalLibraryLoad.cxx PROPERTIES
  COMPILE_DEFINITIONS "KARTOVEX_GDAL_SONAME=\"${gdal_soname}\"")
get_target_property(gdal_include_dirs GDAL::GDAL INTERFACE_INCLUDE_DIRECTORIES)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR} ${gdal_include_dirs}
  ${kartovex_root}/dgn ${kartovex_root}/raster)
list(APPEND KARTOVEX_CODEC_LIBRARIES ${CMAKE_DL_LIBS})
