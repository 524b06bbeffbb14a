// Scenes for the SVG exporter tests: render windows built without rendering,
// poly data from point lists, and an export to a string that is also checked
// to be well-formed XML by Python's xml.etree.
#ifndef SvgTestScenes_h
#define SvgTestScenes_h

#include "KartovexTestSupport.h"

#include "vtkActor.h"
#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSVGExporterX.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace svg_test
{
using Point = std::pair<double, double>;

struct Scene
{
  vtkSmartPointer<vtkRenderWindow> Window = vtkSmartPointer<vtkRenderWindow>::New();
  vtkSmartPointer<vtkRenderer> Renderer = vtkSmartPointer<vtkRenderer>::New();

  Scene(int width = 400, int height = 300)
  {
    if (width > 0 || height > 0)
    {
      this->Window->SetSize(width, height);
    }
    this->Window->AddRenderer(this->Renderer);
  }
};

// A poly data with the given points (z = 0) and cells: each cell a point index
// list, put into verts, lines, polys or strips by `kind` ('v', 'l', 'p', 's').
inline vtkSmartPointer<vtkPolyData> MakePolyData(const std::vector<Point>& points,
  const std::vector<std::pair<char, std::vector<vtkIdType>>>& cells)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  for (const auto& p : points)
  {
    pts->InsertNextPoint(p.first, p.second, 0.0);
  }
  data->SetPoints(pts);
  vtkNew<vtkCellArray> verts, lines, polys, strips;
  for (const auto& cell : cells)
  {
    vtkCellArray* target = cell.first == 'v' ? verts.Get()
      : cell.first == 'l'                    ? lines.Get()
      : cell.first == 's'                    ? strips.Get()
                                             : polys.Get();
    target->InsertNextCell(static_cast<vtkIdType>(cell.second.size()), cell.second.data());
  }
  data->SetVerts(verts);
  data->SetLines(lines);
  data->SetPolys(polys);
  data->SetStrips(strips);
  return data;
}

inline vtkSmartPointer<vtkActor> AddActor(Scene& scene,
  vtkPolyData* data,
  double r = 0,
  double g = 0,
  double b = 1,
  double opacity = 1)
{
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(data);
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(r, g, b);
  actor->GetProperty()->SetOpacity(opacity);
  scene.Renderer->AddActor(actor);
  return actor;
}

// Whether Python's xml.etree parses the document.
inline bool ParsesAsXml(const std::string& document)
{
  kartovex::test::ScratchDir dir;
  const std::string path = dir.File("doc.svg");
  kartovex::test::WriteFile(path, document);
  int status = -1;
  kartovex::test::RunCommand("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; "
                            "E.parse(sys.argv[1])\" '" +
      path + "' 2>&1",
    &status);
  return status == 0;
}

// Exports the scene's window to a string and checks it is well-formed.
inline std::string ExportToString(vtkSVGExporterX* exporter, Scene& scene)
{
  exporter->SetRenderWindow(scene.Window);
  exporter->GenerateStringOutputOn();
  exporter->Write();
  const std::string document = exporter->GetStringOutput() ? exporter->GetStringOutput() : "";
  EXPECT_TRUE(ParsesAsXml(document)) << document;
  return document;
}

inline std::string ExportToString(Scene& scene)
{
  vtkNew<vtkSVGExporterX> exporter;
  return ExportToString(exporter, scene);
}

inline int CountOf(const std::string& text, const std::string& piece)
{
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
  {
    ++count;
  }
  return count;
}

// Collects the error messages an object raises (the part after "): ").
class ErrorWatch
{
public:
  explicit ErrorWatch(vtkObject* object)
  {
    this->Callback->SetClientData(this);
    this->Callback->SetCallback(
      [](vtkObject*, unsigned long, void* client, void* call)
      {
        std::string text = call ? static_cast<const char*>(call) : "";
        const size_t at = text.find("): ");
        static_cast<ErrorWatch*>(client)->Messages.push_back(
          at == std::string::npos ? text : text.substr(at + 3));
        auto& last = static_cast<ErrorWatch*>(client)->Messages.back();
        while (!last.empty() && last.back() == '\n')
        {
          last.pop_back();
        }
      });
    object->AddObserver(vtkCommand::ErrorEvent, this->Callback);
  }
  std::vector<std::string> Messages;

private:
  vtkNew<vtkCallbackCommand> Callback;
};
}

#endif
