# A Debian package of the library, its headers and CMake package, the Python
# module and the kartovex tool: `cpack -G DEB` in a build configured for the
# /usr prefix (scripts/package does both). Dependencies come from the shared
# libraries the package links (dpkg-shlibdeps) plus the Python and data
# packages that are loaded rather than linked.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vtkkartovex")
set(CPACK_PACKAGE_VENDOR "vtkKartovex")
set(CPACK_PACKAGE_CONTACT "vtkKartovex developers <kartovex@localhost>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Geographic data in VTK pipelines (C++ library, Python module, kartovex tool)")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-vtk9, libvtk9-dev, proj-data, gdal-data")
# What the Python package's numpy, GeoDataFrame and CRS functions import when called.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-numpy, python3-geopandas, python3-shapely, python3-pyproj")
# libgdal is loaded when first needed rather than linked, so dpkg-shlibdeps
# does not see it: the package that ships the loaded file is named here.
if(KARTOVEX_GDAL_LIBRARY_FILE)
  execute_process(COMMAND dpkg-query -S "${KARTOVEX_GDAL_LIBRARY_FILE}"
    OUTPUT_VARIABLE gdal_owner RESULT_VARIABLE gdal_owner_result ERROR_QUIET)
  if(gdal_owner_result EQUAL 0 AND gdal_owner MATCHES "^([^:, ]+)(:[^: ]+)?: ")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
  else()
    message(WARNING "No Debian package ships ${KARTOVEX_GDAL_LIBRARY_FILE}: "
      "the package's dependency on GDAL's library is left out")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "vtkKartovex reads and writes Shapefiles, dBASE tables, GeoTIFF images and DGN\n drawings in VTK 9 pipelines, reprojects them with PROJ, filters them by place\n and attribute and exports SVG; with a Python module and the kartovex tool.")
include(CPack)
