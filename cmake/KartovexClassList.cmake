# The library's public classes in registration order, each with its folder.
# A class takes part in the build as soon as its folder holds <name>.h and <name>.cxx;
# the registry, the Python module and the class-order test all follow this order.
set(KARTOVEX_KIT_CLASSES
  shapefile:vtkShapefileReader
  shapefile:vtkShapefileWriter
  raster:vtkGeoTIFFReader
  raster:vtkGeoTIFFWriter
  raster:vtkTIFFReaderX
  raster:vtkTIFFWriterX
  coords:vtkCoordinateSystem
  coords:vtkGeographicCoordinateSystem
  coords:vtkUTMCoordinateSystem
  coords:vtkStatePlaneCoordinateSystem
  coords:vtkCoordinateSystemTransform
  dgn:vtkDGNReader
  frame:vtkString
  frame:vtkStrArray
  frame:vtkDate
  frame:vtkDateArray
  coords:vtkESRICoordinateSystem
  svg:vtkSVGExporterX
  dgn:vtkDGNWriter
  filters:vtkSpatialFilter
  filters:vtkAttributeFilter
  filters:vtkSpatialIndex
  frame:vtkMonitor
  dbase:vtkDBaseReader
  dbase:vtkDBaseWriter
  filters:vtkHull2D
  filters:vtkExtractVertices
  filters:vtkImageSpatialClip
  filters:vtkAttributeJoin
  filters:vtkRemoveDuplicateCells
  filters:vtkTopologyReconstruction
  frame:vtkKartovexVersion
)

set(KARTOVEX_FOLDERS frame geometry dbase shapefile coords raster filters dgn svg)

# Fills KARTOVEX_BUILT_CLASSES (names, kit order), KARTOVEX_CLASS_SOURCES and
# KARTOVEX_CLASS_HEADERS (absolute paths, kit order) from what the tree holds.
function(kartovex_collect_classes root)
  set(names)
  set(sources)
  set(headers)
  foreach(entry IN LISTS KARTOVEX_KIT_CLASSES)
    string(REPLACE ":" ";" fields "${entry}")
    list(GET fields 0 folder)
    list(GET fields 1 name)
    if(EXISTS "${root}/${folder}/${name}.h" AND EXISTS "${root}/${folder}/${name}.cxx")
      list(APPEND names ${name})
      list(APPEND sources "${root}/${folder}/${name}.cxx")
      list(APPEND headers "${root}/${folder}/${name}.h")
    endif()
  endforeach()
  set(KARTOVEX_BUILT_CLASSES "${names}" PARENT_SCOPE)
  set(KARTOVEX_CLASS_SOURCES "${sources}" PARENT_SCOPE)
  set(KARTOVEX_CLASS_HEADERS "${headers}" PARENT_SCOPE)
endfunction()
