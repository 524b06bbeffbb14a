# Plane geometry of vtkHull2D and vtkTopologyReconstruction: the Graham scan
# and the arc network's ring builder, VTK-free, built into kartovex_codecs.
list(APPEND KARTOVEX_CODEC_SOURCES
  ${KARTOVEX_DIR}/PlanarConvexHull.cxx
  ${KARTOVEX_DIR}/ArcNetworkRings.cxx
  ${KARTOVEX_DIR}/RingSelfIntersection.cxx)
list(APPEND KARTOVEX_CODEC_INCLUDE_DIRS ${KARTOVEX_DIR})
list(APPEND KARTOVEX_PRIVATE_HEADERS
  ${KARTOVEX_DIR}/PlanarConvexHull.h
  ${KARTOVEX_DIR}/ArcNetworkRings.h
  ${KARTOVEX_DIR}/RingSelfIntersection.h)
