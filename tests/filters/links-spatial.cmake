# Peers of the spatial index and spatial filter tests: GEOS's C API
# (prepared predicates, distances). boost::geometry is header-only.
find_package(GEOS CONFIG REQUIRED)
target_link_libraries(${target} PRIVATE GEOS::geos_c)
