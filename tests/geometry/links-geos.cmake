# The segment tests compare with GEOS (its C API).
find_package(GEOS CONFIG REQUIRED)
target_link_libraries(${target} PRIVATE GEOS::geos_c)
