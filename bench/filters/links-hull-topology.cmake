# Peers of the hull and topology benchmarks: boost::geometry (headers only)
# and GEOS's C API.
if(name MATCHES "^(hull|topology)")
  find_package(Boost REQUIRED)
  find_package(GEOS CONFIG REQUIRED)
  target_link_libraries(${target} PRIVATE Boost::headers GEOS::geos_c)
endif()
