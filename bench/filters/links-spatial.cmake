# Peers of the spatial benchmarks: GEOS's C API (STRtree, prepared
# geometry); boost::geometry::index::rtree is header-only.
find_package(GEOS CONFIG REQUIRED)
target_link_libraries(${target} PRIVATE GEOS::geos_c)
