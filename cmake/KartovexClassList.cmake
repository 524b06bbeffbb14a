# The library's public classes in registration order, each with its folder
# (which holds its <name>.h and <name>.cxx); the registry, the Python module
# and the class-order test all follow this order.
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
  filters:vtkImageReprojection
  ogr:vtkVectorLayerReader
  ogr:vtkVectorLayerWriter
)

set(KARTOVEX_FOLDERS frame geometry dbase shapefile coords raster filters dgn svg ogr)

# Fills KARTOVEX_BUILT_CLASSES (names, kit order), KARTOVEX_CLASS_SOURCES and
# KARTOVEX_CLASS_HEADERS (absolute paths, kit order). A listed class whose
# files are not all there stops the configuration: the library would
# otherwise build without it.
function(kartovex_collect_classes root)
  set(names)
  set(sources)
  set(headers)
  set(missing)
  foreach(entry IN LISTS KARTOVEX_KIT_CLASSES)
    string(REPLACE ":" ";" fields "${entry}")
    list(GET fields 0 folder)
    list(GET fields 1 name)
    foreach(file IN ITEMS "${folder}/${name}.h" "${folder}/${name}.cxx")
      if(NOT EXISTS "${root}/${file}")
        list(APPEND missing "${file}")
      endif()
    endforeach()
    list(APPEND names ${name})
    list(APPEND sources "${root}/${folder}/${name}.cxx")
    list(APPEND headers "${root}/${folder}/${name}.h")
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "Classes listed in cmake/KartovexClassList.cmake lack their files "
      "under ${root}: ${missing}")
  endif()
  set(KARTOVEX_BUILT_CLASSES "${names}" PARENT_SCOPE)
  set(KARTOVEX_CLASS_SOURCES "${sources}" PARENT_SCOPE)
  set(KARTOVEX_CLASS_HEADERS "${headers}" PARENT_SCOPE)
endfunction()
