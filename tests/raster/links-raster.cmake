# The raster tests call libtiff (tag checks) and zlib (deflated fixtures)
# themselves.
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE TIFF::TIFF ZLIB::ZLIB)
