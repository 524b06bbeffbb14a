# The image clip tests stream the clip's output with vtkImageDataStreamer.
find_package(VTK COMPONENTS ImagingCore REQUIRED)
target_link_libraries(${target} PRIVATE VTK::ImagingCore)
