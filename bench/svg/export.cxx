// Exporting a scene of 100,000 polylines (8 points each) as SVG:
// vtkSVGExporterX building the document as a string, against VTK's own
// vtkGL2PSExporter writing SVG of the same scene (sort off, uncompressed,
// after one warm render). The peer needs an X display: without DISPLAY the
// program runs itself again under xvfb-run when that is installed
// (bench/svg/setup installs it); otherwise only our time is reported.
#include "BenchTiming.h"

#include "vtkActor.h"
#include "vtkCellArray.h"
#include "vtkGL2PSExporter.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSVGExporterX.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The notes and the report name spell out 100k, so a new count here means changing those texts
// too.
constexpr int Polylines = 100000;
constexpr int PointsPerLine = 8;

// Builds the scene as random walks from a fixed seed, so each call gives the same geometry and
// timings of different runs can be compared.
vtkSmartPointer<vtkPolyData> MakeLines()
{
  std::uint64_t state = 12345;
  auto draw = [&state]()
  {
    // The unsigned product wraps modulo 2^64, which is the generator's own modulus. The shift
    // keeps the upper 53 bits, and dividing by 2^53 gives a double in [0, 1) with no rounding.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  // Sizing the array up front (100000 x 8 = 800000 points) is what lets SetPoint below write by
  // index, since it does not grow the array.
  points->SetNumberOfPoints(static_cast<vtkIdType>(Polylines) * PointsPerLine);
  vtkNew<vtkCellArray> lines;
  lines->AllocateExact(Polylines, static_cast<vtkIdType>(Polylines) * PointsPerLine);
  vtkIdType id = 0;
  std::vector<vtkIdType> cell(PointsPerLine);
  for (int l = 0; l < Polylines; ++l)
  {
    // The order of the draws is part of the scene: x is drawn before y, here and in each step. A
    // step is within 1000 units either way, so a line may leave the starting area.
    double x = draw() * 100000.0;
    double y = draw() * 80000.0;
    for (int p = 0; p < PointsPerLine; ++p)
    {
      points->SetPoint(id, x, y, 0.0);
      cell[p] = id++;
      x += (draw() - 0.5) * 2000.0;
      y += (draw() - 0.5) * 2000.0;
    }
    lines->InsertNextCell(PointsPerLine, cell.data());
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetLines(lines);
  return data;
}

// Looks through PATH as execlp would, so that main only attempts the restart when the program can
// be found. An empty entry stands for the current directory.
bool HaveProgram(const char* name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The test is <= so that an empty last entry still counts: in "/bin:" the second round starts at
  // 5, the size, and looks in ".".
  while (start <= dirs.size())
  {
    const size_t end = dirs.find(':', start);
    const std::string dir =
      dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
    {
      return true;
    }
    if (end == std::string::npos)
    {
      break;
    }
    start = end + 1;
  }
  return false;
}
}

int main(int argc, char** argv)
{
  const char* display = std::getenv("DISPLAY");
  // The marker argument keeps the restarted program from starting itself again if DISPLAY is still
  // unset there.
  const bool underXvfb = argc > 1 && std::strcmp(argv[1], "--under-xvfb") == 0;
  if ((!display || !*display) && !underXvfb && HaveProgram("xvfb-run"))
  {
    // A successful exec drops whatever stdio still holds in its buffer, so it is written out
    // first.
    std::fflush(stdout);
    // The first argument is the program to search for, the second its argv[0]. With -a xvfb-run
    // picks a free display number. On success nothing after this call runs.
    execlp("xvfb-run",
      "xvfb-run",
      "-a",
      "-s",
      "-screen 0 1280x1024x24",
      argv[0],
      "--under-xvfb",
      static_cast<char*>(nullptr));
    // exec failed: go on without the peer.
  }
  display = std::getenv("DISPLAY");
  const bool peer = display && *display;

  auto data = MakeLines();
  vtkNew<vtkRenderWindow> window;
  window->SetSize(1000, 800);
  window->SetOffScreenRendering(0);
  vtkNew<vtkRenderer> renderer;
  window->AddRenderer(renderer);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(data);
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(0.1, 0.3, 0.8);
  renderer->AddActor(actor);
  renderer->SetBackground(1, 1, 1);
  // Fits the camera to the lines before either exporter runs, so both export the same view.
  renderer->ResetCamera();

  size_t ourBytes = 0;
  const double ours = bench::BestSeconds(
    [&]
    {
      vtkNew<vtkSVGExporterX> exporter;
      exporter->SetRenderWindow(window);
      exporter->GenerateStringOutputOn();
      exporter->Write();
      // The string belongs to the exporter, which dies with this lambda, so its length is taken
      // here. A null output counts as 0 bytes.
      ourBytes = exporter->GetStringOutput() ? std::strlen(exporter->GetStringOutput()) : 0;
    });

  char notes[256];
  std::vector<std::pair<std::string, double>> peers;
  if (peer)
  {
    window->Render(); // the warm render
    const char* work = std::getenv("KARTOVEX_BENCH_WORK_DIR");
    // The exporter appends ".svg" to this prefix; the reading and the removal below rely on the
    // same name.
    const std::string prefix = std::string(work ? work : "/tmp") + "/bench_svg_gl2ps";
    // Writes to disk, while our exporter builds a string in memory.
    const double gl2ps = bench::BestSeconds(
      [&]
      {
        vtkNew<vtkGL2PSExporter> exporter;
        exporter->SetRenderWindow(window);
        exporter->SetFileFormatToSVG();
        exporter->SetSortToOff();
        exporter->CompressOff();
        exporter->SilentOn();
        exporter->SetFilePrefix(prefix.c_str());
        exporter->Write();
      },
      2);
    peers.emplace_back("gl2ps", gl2ps);
    // What GL2PS wrote: its size and how many drawing elements it holds
    // (Debian's VTK under Xvfb/Mesa captures no 3D geometry, only text).
    long long gl2psBytes = 0;
    long long gl2psShapes = 0;
    // If the file cannot be opened both counts stay 0, and the notes then say that no geometry was
    // captured.
    if (FILE* f = std::fopen((prefix + ".svg").c_str(), "rb"))
    {
      std::string text;
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      {
        text.append(buffer, n);
      }
      std::fclose(f);
      gl2psBytes = static_cast<long long>(text.size());
      for (const char* tag : { "<polyline", "<polygon", "<path", "<line" })
      {
        // Searching on from at + 1 counts each occurrence once. The leading '<' keeps a polyline
        // from being counted again as a line.
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
        {
          ++gl2psShapes;
        }
      }
    }
    std::remove((prefix + ".svg").c_str());
    std::snprintf(notes,
      sizeof notes,
      "100k polylines x %d points; ours %.1f MB, gl2ps %.2f MB with %lld shapes%s; targets: "
      "ours <= 1.5 s, ratio <= 0.25",
      PointsPerLine,
      ourBytes / 1e6,
      gl2psBytes / 1e6,
      gl2psShapes,
      gl2psShapes == 0 ? " (captured no geometry: not like for like)" : "");
  }
  else
  {
    std::snprintf(notes,
      sizeof notes,
      "100k polylines x %d points; ours %.1f MB; target ours <= 1.5 s; gl2ps skipped: no display "
      "and no xvfb-run (bench/svg/setup installs xvfb)",
      PointsPerLine,
      ourBytes / 1e6);
  }
  // Without a display peers is empty, and only our time goes into the report.
  bench::Report("svg_export_100k_polylines", ours, peers, notes);
  return 0;
}
