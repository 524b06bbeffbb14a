# The coordinate system catalogues: the ESRI catalogue and State Plane tables,
# whose rows (coords/data/) are compiled into the library.
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/CatalogueTables.h
  ${KARTOVEX_DIR}/StatePlaneZoneTables.h)
list(APPEND KARTOVEX_PRIVATE_SOURCES
  ${KARTOVEX_DIR}/CatalogueTables.cxx
  ${KARTOVEX_DIR}/StatePlaneZoneTables.cxx)
