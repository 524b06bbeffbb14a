# The SVG benchmark builds a render window and compares with VTK's GL2PS
# exporter, which needs the OpenGL render window and GL2PS modules.
if(NOT TARGET VTK::IOExportGL2PS)
  find_package(VTK REQUIRED COMPONENTS IOExportGL2PS RenderingGL2PSOpenGL2 RenderingOpenGL2)
endif()
target_link_libraries(${target} PRIVATE VTK::IOExportGL2PS VTK::RenderingGL2PSOpenGL2
  VTK::RenderingOpenGL2)
vtk_module_autoinit(TARGETS ${target}
  MODULES VTK::IOExportGL2PS VTK::RenderingGL2PSOpenGL2 VTK::RenderingOpenGL2)
