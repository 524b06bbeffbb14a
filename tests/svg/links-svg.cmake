# The SVG tests build render windows (without rendering): VTK's OpenGL
# render window and renderer classes must be registered as the factories
# behind vtkRenderWindow::New() and vtkRenderer::New().
target_link_libraries(${target} PRIVATE VTK::RenderingOpenGL2 VTK::RenderingLabel)
vtk_module_autoinit(TARGETS ${target} MODULES VTK::RenderingOpenGL2)
