# The DGN tests build their fixtures and check what the writer wrote with
# GDAL's DGN library itself (declared in dgn/DgnLibrary.h).
find_package(GDAL CONFIG REQUIRED)
target_link_libraries(${target} PRIVATE GDAL::GDAL)
