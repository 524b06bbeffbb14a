// vtkSVGExporterX: the document's elements for each kind of prop and cell,
// the coordinates, the per-cell events and string/file output.
#include "SvgTestScenes.h"

#include "vtkActor2D.h"
#include "vtkCamera.h"
#include "vtkPolyDataMapper2D.h"
#include "vtkProperty2D.h"
#include "vtkTextActor.h"
#include "vtkTextProperty.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>

using namespace svg_test;

namespace
{
// Numbers out of a points="x,y x,y " attribute.
std::vector<double> PointsOf(const std::string& element)
{
  // Reads the first points attribute in the text, even when a whole document is passed; without
  // one the result is empty, so callers compare or check the size.
  std::smatch m;
  std::vector<double> values;
  if (!std::regex_search(element, m, std::regex("points=\"([^\"]*)\"")))
  {
    return values;
  }
  // A named copy is needed: the regex iterators below point into this string and must not outlive
  // it.
  const std::string list = m[1];
  // The regex is also a named object because the iterator keeps a pointer to it. Words such as nan
  // do not match and are passed over without a trace.
  std::regex number("-?[0-9.e+]+");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
       it != std::sregex_iterator();
       ++it)
  {
    values.push_back(std::stod(it->str()));
  }
  return values;
}

// The exact text expected before the first element, down to the space after the svg tag. Tests
// append the rest and compare whole documents, so a change of a single space here matters.
std::string Head(int width, int height)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?> "
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\" "
         "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\"> \n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"" +
    std::to_string(width) + "px\" height=\"" + std::to_string(height) + "px\" > ";
}
}

// Scene(0, 0) never calls SetSize, so the second window has no size of its own and the document is
// expected to fall back to 300 x 300.
TEST(SvgExporter, EmptyWindowIsHeadAndEndAndZeroSizeIs300)
{
  Scene sized(400, 300);
  EXPECT_EQ(ExportToString(sized), Head(400, 300) + "</svg>");
  Scene unsized(0, 0);
  EXPECT_EQ(ExportToString(unsized), Head(300, 300) + "</svg>");
}

TEST(SvgExporter, SquareFillsTheWindowAsOnePolygon)
{
  // A 100 m square seen by a reset camera fills a 400 x 400 window.
  Scene scene(400, 400);
  // World y grows upwards and SVG y downwards, so the lower left corner (1000, 5000) becomes 0,400
  // and the upper right (1100, 5100) becomes 400,0.
  auto square = MakePolyData({ { 1000, 5000 }, { 1100, 5000 }, { 1100, 5100 }, { 1000, 5100 } },
    { { 'p', { 0, 1, 2, 3 } } });
  AddActor(scene, square, 1, 0.5, 0);
  const std::string doc = ExportToString(scene);
  EXPECT_EQ(CountOf(doc, "<polygon "), 1) << doc;
  // Colour parts are cut, not rounded: 0.5 * 255 = 127.5 is written as 127.
  EXPECT_NE(doc.find("<polygon fill=\"rgb(255,127,0)\" stroke=\"rgb(0,0,0)\" opacity=\"1\" "
                     "points=\"0,400 400,400 400,0 0,0 \" id=\"0\">\n</polygon>\n"),
    std::string::npos)
    << doc;
}

TEST(SvgExporter, AspectIsKeptAndContentCentred)
{
  // 200 x 100 units in a 400 x 400 window: scale 2, centred vertically.
  Scene scene(400, 400);
  AddActor(scene, MakePolyData({ { 0, 0 }, { 200, 0 }, { 200, 100 } }, { { 'p', { 0, 1, 2 } } }));
  const std::vector<double> p = PointsOf(ExportToString(scene));
  ASSERT_EQ(p.size(), 6u);
  // The smaller of 400/200 and 400/100 is the scale, 2. The content is then 200 pixels high with
  // (400 - 200) / 2 = 100 above and below, so world y 0 lands at 300 and y 100 at 100.
  EXPECT_EQ(p, (std::vector<double>{ 0, 300, 400, 300, 400, 100 }));
}

// A width or height of zero must not be divided by. The other extent sets the scale, and the flat
// direction is centred: the vertical line of 10 units in 300 pixels has scale 30 and sits at x =
// 200.
TEST(SvgExporter, ZeroExtentsGiveFiniteCoordinates)
{
  struct Case
  {
    const char* Name;
    std::vector<Point> Points;
    std::vector<std::pair<char, std::vector<vtkIdType>>> Cells;
    std::vector<double> Expected; // x,y of the element's points
  };
  const std::vector<Case> cases = {
    { "vertical line",
      { { 0, 0 }, { 0, 5 }, { 0, 10 } },
      { { 'l', { 0, 1, 2 } } },
      { 200, 300, 200, 150, 200, 0 } },
    { "horizontal line",
      { { 3, 7 }, { 13, 7 }, { 23, 7 } },
      { { 'l', { 0, 1, 2 } } },
      { 0, 150, 200, 150, 400, 150 } },
    { "one point", { { 5, 5 } }, { { 'v', { 0 } } }, { 200, 150 } },
    // A point with no place (NaN) is left out of its outline, never written.
    { "vertical line through a NaN point",
      { { 0, 0 }, { 0, 5 }, { std::nan(""), std::nan("") }, { 0, 10 } },
      { { 'l', { 0, 1, 2, 3 } } },
      { 200, 300, 200, 150, 200, 0 } },
  };
  for (const Case& c : cases)
  {
    Scene scene(400, 300);
    AddActor(scene, MakePolyData(c.Points, c.Cells));
    const std::string doc = ExportToString(scene);
    // The raw text is searched because PointsOf skips nan and inf: a NaN written among the points
    // of the last case would still give the expected list.
    EXPECT_EQ(doc.find("nan"), std::string::npos) << c.Name << doc;
    EXPECT_EQ(doc.find("inf"), std::string::npos) << c.Name << doc;
    std::vector<double> got = PointsOf(doc);
    // A vertex becomes a circle, which has no points attribute, so its centre is read from cx and
    // cy. The pattern allows for the space written after the cy value.
    if (c.Points.size() == 1)
    {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(doc, m, std::regex("cx=\"([^\"]*)\" cy=\"([^\" ]*) \"")))
        << doc;
      got = { std::stod(m[1]), std::stod(m[2]) };
    }
    EXPECT_EQ(got, c.Expected) << c.Name << "\n" << doc;
  }
}

TEST(SvgExporter, CellKindsAndIds)
{
  // A vertex, a two-point line, a polyline, a triangle and a triangle strip
  // (which gives no element).
  Scene scene(400, 300);
  // The 10 x 10 content in 400 x 300 gets scale 30 and is 300 pixels wide, so it starts at x = 50.
  // Point 3 at (0, 10) is therefore expected at 50,0.
  AddActor(scene,
    MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } },
      { { 'v', { 3 } },
        { 'l', { 0, 1 } },
        { 'l', { 0, 1, 2 } },
        { 'p', { 0, 1, 2 } },
        { 's', { 0, 1, 2, 3 } } }),
    0,
    0,
    1,
    0.5);
  vtkNew<vtkSVGExporterX> exporter;
  std::vector<std::pair<unsigned long, int>> events;
  vtkNew<vtkCallbackCommand> record;
  record->SetClientData(&events);
  // The cell index is read inside the callback, while the exporter is at that cell. The cast of
  // caller holds because this command observes nothing but the exporter.
  record->SetCallback(
    [](vtkObject* caller, unsigned long event, void* client, void*)
    {
      static_cast<std::vector<std::pair<unsigned long, int>>*>(client)->emplace_back(
        event, static_cast<vtkSVGExporterX*>(caller)->GetCellIndex());
    });
  // Three named events are observed instead of any event, so that unrelated ones, such as
  // ModifiedEvent, stay out of the list.
  for (unsigned long event :
    { vtkCommand::StartEvent, vtkCommand::UserEvent, vtkCommand::EndEvent })
  {
    exporter->AddObserver(event, record);
  }
  const std::string doc = ExportToString(exporter, scene);
  EXPECT_NE(doc.find("<circle fill=\"rgb(0,0,255)\" opacity=\"0.5\"  cx=\"50\" cy=\"0 \" r=\"1%\" "
                     "id=\"0\">\n</circle>\n"),
    std::string::npos)
    << doc;
  EXPECT_NE(doc.find("<polyline fill=\"none\" stroke=\"rgb(0,0,255)\" opacity=\"0.5\" points=\""),
    std::string::npos);
  EXPECT_NE(doc.find("points=\"50,300 350,300 \" id=\"1\">\n</polyline>\n"), std::string::npos)
    << doc;
  EXPECT_NE(
    doc.find("points=\"50,300 350,300 350,0 \" id=\"2\">\n</polyline>\n"), std::string::npos)
    << doc;
  EXPECT_NE(doc.find("\" id=\"3\">\n</polygon>\n"), std::string::npos) << doc;
  EXPECT_EQ(CountOf(doc, "id=\"4\""), 0);
  // UserEvent comes between StartEvent and EndEvent for a cell that has an element. The strip
  // still uses up index 4 but raises no UserEvent.
  const std::vector<std::pair<unsigned long, int>> expected = { { vtkCommand::StartEvent, 0 },
    { vtkCommand::UserEvent, 0 },
    { vtkCommand::EndEvent, 0 },
    { vtkCommand::StartEvent, 1 },
    { vtkCommand::UserEvent, 1 },
    { vtkCommand::EndEvent, 1 },
    { vtkCommand::StartEvent, 2 },
    { vtkCommand::UserEvent, 2 },
    { vtkCommand::EndEvent, 2 },
    { vtkCommand::StartEvent, 3 },
    { vtkCommand::UserEvent, 3 },
    { vtkCommand::EndEvent, 3 },
    { vtkCommand::StartEvent, 4 },
    { vtkCommand::EndEvent, 4 } };
  EXPECT_EQ(events, expected);
  // The transformed points can still be read after the export has ended.
  EXPECT_EQ(exporter->GetTransformedInput()->GetNumberOfPoints(), 4);
}

// UserEvent is raised after an element's opening tag and before its closing tag, so what the
// observer writes becomes a child of the circle, polyline or polygon.
TEST(SvgExporter, ObserverContentGoesInsideEachElement)
{
  Scene scene(400, 300);
  AddActor(scene,
    MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 } },
      { { 'v', { 0 } }, { 'l', { 0, 1, 2 } }, { 'p', { 0, 1, 2 } } }));
  vtkNew<vtkSVGExporterX> exporter;
  vtkNew<vtkCallbackCommand> title;
  title->SetCallback([](vtkObject* caller, unsigned long, void*, void*)
    { static_cast<vtkSVGExporterX*>(caller)->WriteToStream("<title>t</title>"); });
  exporter->AddObserver(vtkCommand::UserEvent, title);
  const std::string doc = ExportToString(exporter, scene);
  EXPECT_NE(doc.find("\">\n<title>t</title></circle>\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\">\n<title>t</title></polyline>\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("\">\n<title>t</title></polygon>\n"), std::string::npos) << doc;
  // Outside an export WriteToStream does nothing.
  exporter->WriteToStream("<late/>");
  // String output is still on from ExportToString, so this second export renews the string; text
  // passed in between must not have been held back for it.
  exporter->Write();
  EXPECT_EQ(std::string(exporter->GetStringOutput()).find("<late/>"), std::string::npos);
}

// Three actors share one triangle and differ in opacity, visibility and colour, so the blue
// polygon shows which of them was written.
TEST(SvgExporter, HiddenAndTransparentPropsAreSkippedButCounted)
{
  Scene scene(400, 300);
  auto triangle = MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, { { 'p', { 0, 1, 2 } } });
  AddActor(scene, triangle, 1, 0, 0, 0.0);             // opacity 0
  AddActor(scene, triangle, 0, 1, 0)->VisibilityOff(); // invisible
  AddActor(scene, triangle, 0, 0, 1);
  vtkNew<vtkSVGExporterX> exporter;
  std::vector<int> actors;
  vtkNew<vtkCallbackCommand> record;
  record->SetClientData(&actors);
  record->SetCallback(
    [](vtkObject* caller, unsigned long, void* client, void*)
    {
      static_cast<std::vector<int>*>(client)->push_back(
        static_cast<vtkSVGExporterX*>(caller)->GetActorIndex());
    });
  exporter->AddObserver(vtkCommand::StartEvent, record);
  const std::string doc = ExportToString(exporter, scene);
  EXPECT_EQ(CountOf(doc, "<polygon "), 1);
  EXPECT_NE(doc.find("rgb(0,0,255)"), std::string::npos);
  // One entry, for the single cell of the third actor. The two skipped actors raise no StartEvent,
  // yet each takes an index, so the value is 2 and not 0.
  EXPECT_EQ(actors, std::vector<int>{ 2 });
}

// Comparing the whole document proves both that the text appears a single time and that the hidden
// actor leaves nothing behind.
TEST(SvgExporter, TextActorIsExportedOnceAsFilledText)
{
  Scene scene(400, 300);
  vtkNew<vtkTextActor> text;
  text->SetInput("Ghent");
  text->SetPosition(10.5, 20);
  text->GetTextProperty()->SetColor(1, 0, 0);
  scene.Renderer->AddActor2D(text);
  vtkNew<vtkTextActor> hidden;
  hidden->SetInput("hidden");
  hidden->VisibilityOff();
  scene.Renderer->AddActor2D(hidden);
  const std::string doc = ExportToString(scene);
  // The text position is measured from the bottom of the window, so y = 20 becomes 300 - 20 = 280,
  // while x keeps its fraction.
  EXPECT_EQ(doc,
    Head(400, 300) +
      "<text x=\"10.5\" y=\"280\" fill=\"rgb(255,0,0)\" "
      "text-anchor=\"start\" >Ghent</text></svg>");
}

TEST(SvgExporter, JustificationGivesTextAnchor)
{
  const std::vector<std::pair<int, std::string>> cases = {
    { VTK_TEXT_LEFT, "start" }, { VTK_TEXT_CENTERED, "middle" }, { VTK_TEXT_RIGHT, "end" }
  };
  for (const auto& c : cases)
  {
    Scene scene(400, 300);
    vtkNew<vtkTextActor> text;
    text->SetInput("x");
    text->GetTextProperty()->SetJustification(c.first);
    scene.Renderer->AddActor2D(text);
    // The label is part of the searched text, which ties the anchor to this very text element.
    EXPECT_NE(
      ExportToString(scene).find("text-anchor=\"" + c.second + "\" >x</text>"), std::string::npos);
  }
}

// Two shadowed texts share one filter definition. The same exporter is used for two rounds because
// the second document needs a definition of its own: a mark kept from the first round would leave
// it out.
TEST(SvgExporter, ShadowDefinitionOncePerDocument)
{
  Scene scene(400, 300);
  for (const char* label : { "a", "b" })
  {
    vtkNew<vtkTextActor> text;
    text->SetInput(label);
    text->GetTextProperty()->ShadowOn();
    scene.Renderer->AddActor2D(text);
  }
  vtkNew<vtkSVGExporterX> exporter;
  for (int round = 0; round < 2; ++round)
  {
    const std::string doc = ExportToString(exporter, scene);
    EXPECT_EQ(CountOf(doc, "<filter id=\"shadow\" >"), 1) << doc;
    const size_t defs = doc.find("<defs> <filter id=\"shadow\" >");
    // A missing definition fails here too, since npos is larger than any position found.
    EXPECT_LT(defs, doc.find("<text"));
    const std::string definition =
      "<defs> <filter id=\"shadow\" > <feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"4\" "
      "result=\"blur\"/> <feOffset in=\"blur\" dx=\"4\" dy=\"4\" result=\"blurredOffset\"/> "
      "<feComposite in=\"blur\" in2=\"SourceAlpha\" operator=\"in\" result=\"composited\"/> "
      "<feComposite in=\"SourceGraphic\" in2=\"composited\" operator=\"arithmetic\" k1=\"0\" "
      "k2=\"1\" k3=\"1\" k4=\"0\" result=\"composited2\"/> <feMerge> <feMergeNode "
      "in=\"blurredOffset\"/> <feMergeNode in=\"composited2\"/> </feMerge> </filter> </defs> ";
    // A position equal to the length of the head means the definition comes directly after the svg
    // tag, with the first text's group directly behind it.
    EXPECT_EQ(doc.find(definition + "\n<g filter=\"url(#shadow)\"><text"), Head(400, 300).size())
      << doc;
    EXPECT_EQ(CountOf(doc, "<g filter=\"url(#shadow)\"><text"), 2) << doc;
    EXPECT_EQ(CountOf(doc, ">a</text></g>") + CountOf(doc, ">b</text></g>"), 2) << doc;
  }
}

TEST(SvgExporter, PolyData2DActorIsExported)
{
  Scene scene(400, 300);
  vtkNew<vtkPolyDataMapper2D> mapper;
  // Poly data drawn through a 2D mapper and a vtkActor2D takes its colour from the vtkProperty2D,
  // here green, and is added with AddActor2D.
  mapper->SetInputData(MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, { { 'l', { 0, 1, 2 } } }));
  vtkNew<vtkActor2D> actor;
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(0, 1, 0);
  scene.Renderer->AddActor2D(actor);
  const std::string doc = ExportToString(scene);
  EXPECT_EQ(CountOf(doc, "<polyline fill=\"none\" stroke=\"rgb(0,255,0)\""), 1) << doc;
}

// Only the exact word noimage turns the background off; an empty name and NOIMAGE in capitals both
// give the filter and the rectangle.
TEST(SvgExporter, BackgroundOnlyWhenNotNoimage)
{
  const std::vector<std::pair<const char*, bool>> cases = {
    { "noimage", false }, { "", true }, { "map.png", true }, { "NOIMAGE", true }
  };
  for (const auto& c : cases)
  {
    Scene scene(200, 100);
    vtkNew<vtkSVGExporterX> exporter;
    exporter->SetBackgroundImageUrl(c.first);
    const std::string doc = ExportToString(exporter, scene);
    const std::string expected =
      std::string("<defs><filter id=\"backid\"> <feImage xlink:href=\"") + c.first +
      "\" result=\"BackgroundImage\" /></filter></defs>\n<g style=\"filter:url(#backid)\"><rect "
      "width=\"200\" height=\"100\" style=\"filter:url(#backid);\"/> </g>\n</svg>";
    // The two comparisons together demand exactly one of two whole documents, so a document that
    // matches neither fails whichever case it is. The rectangle has the size of the window, 200 x
    // 100.
    EXPECT_EQ(doc == Head(200, 100) + expected, c.second) << c.first << "\n" << doc;
    EXPECT_EQ(doc == Head(200, 100) + "</svg>", !c.second) << c.first;
  }
}

TEST(SvgExporter, StringOutputTouchesNoFile)
{
  kartovex::test::ScratchDir dir;
  Scene scene(400, 300);
  vtkNew<vtkSVGExporterX> exporter;
  ErrorWatch errors(exporter);
  // The folder does not exist, so an attempt to open the file would raise an error, and creating
  // the folder would be seen by the last check.
  exporter->SetFileName(dir.File("missing/folder/out.svg").c_str());
  const std::string doc = ExportToString(exporter, scene);
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_EQ(doc, Head(400, 300) + "</svg>");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(SvgExporter, FileIsWrittenWholeUnderItsName)
{
  kartovex::test::ScratchDir dir;
  Scene scene(400, 300);
  AddActor(scene, MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, { { 'p', { 0, 1, 2 } } }));
  vtkNew<vtkSVGExporterX> exporter;
  ErrorWatch errors(exporter);
  // The string export gives the reference text and also sets the render window, which the later
  // Write to a file relies on.
  const std::string doc = ExportToString(exporter, scene);
  const std::string path = dir.File("out.svg");
  // An earlier file at the name shows that its contents are replaced as a whole, not appended to
  // or partly kept.
  kartovex::test::WriteFile(path, "old contents");
  exporter->GenerateStringOutputOff();
  exporter->SetFileName(path.c_str());
  exporter->Write();
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_EQ(kartovex::test::ReadFile(path), doc);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.GetPath()),
              std::filesystem::directory_iterator()),
    1); // no temporary file left
}

TEST(SvgExporter, ALinkedFileIsReplacedThroughTheLinkKeepingItsPermissions)
{
  kartovex::test::ScratchDir dir;
  Scene scene(400, 300);
  vtkNew<vtkSVGExporterX> exporter;
  ErrorWatch errors(exporter);
  const std::string doc = ExportToString(exporter, scene);
  std::filesystem::create_directory(dir.File("maps"));
  const std::string linked = dir.File("maps/map.svg");
  kartovex::test::WriteFile(linked, "old contents");
  // The mode is set explicitly because the one a new file gets depends on the umask; a replacement
  // file that did not take it over would differ from 0640.
  ASSERT_EQ(chmod(linked.c_str(), 0640), 0);
  const std::string path = dir.File("map.svg");
  // A relative link target is resolved from the folder that holds the link, so this reaches
  // maps/map.svg whatever the working directory is.
  std::filesystem::create_symlink("maps/map.svg", path);
  exporter->GenerateStringOutputOff();
  exporter->SetFileName(path.c_str());
  exporter->Write();
  EXPECT_TRUE(errors.Messages.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  // Read at the target's own path: together with the link check above, this shows that the link
  // was followed and not replaced by a regular file.
  EXPECT_EQ(kartovex::test::ReadFile(linked), doc);
  struct stat info;
  ASSERT_EQ(stat(linked.c_str(), &info), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits and the set-id
  // and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("maps")),
              std::filesystem::directory_iterator()),
    1); // no temporary file left
}

TEST(SvgExporter, UnopenableFileIsReported)
{
  kartovex::test::ScratchDir dir;
  Scene scene(400, 300);
  vtkNew<vtkSVGExporterX> exporter;
  ErrorWatch errors(exporter);
  ExportToString(exporter, scene);
  // Copied into a std::string so that the comparison at the end does not depend on memory the
  // exporter owns.
  const std::string before = exporter->GetStringOutput();
  const std::string path = dir.File("missing/out.svg");
  exporter->GenerateStringOutputOff();
  exporter->SetFileName(path.c_str());
  exporter->Write();
  // An ASSERT, because the next line reads Messages[0]. ErrorWatch has already cut the text up to
  // "): " and the trailing newlines, so the message can be compared exactly.
  ASSERT_EQ(errors.Messages.size(), 1u);
  EXPECT_EQ(errors.Messages[0], "Could not open file : " + path);
  // The failed file export must leave the string of the earlier export as it was.
  EXPECT_EQ(exporter->GetStringOutput(), before);
}

TEST(SvgExporter, PrintSelfAndRevision)
{
  vtkNew<vtkSVGExporterX> exporter;
  exporter->SetFileName("map.svg");
  std::ostringstream printed, revisions;
  exporter->Print(printed);
  exporter->CollectRevisions(revisions);
  EXPECT_NE(printed.str().find("FileName : map.svg\n"), std::string::npos);
  EXPECT_NE(printed.str().find("BackgroundImageUrl: noimage\n"), std::string::npos);
  EXPECT_EQ(revisions.str(), "vtkSVGExporterX $Revision: 2325 $\n");
  // The remaining checks pin the state before any export: the background is noimage, the string
  // output is null, and the transformed input exists but has no points.
  EXPECT_STREQ(exporter->GetBackgroundImageUrl(), "noimage");
  EXPECT_EQ(exporter->GetStringOutput(), nullptr);
  EXPECT_EQ(exporter->GetTransformedInput()->GetNumberOfPoints(), 0);
}

TEST(SvgExporter, CallersCameraIsAppliedFirstAndKept)
{
  // Screen up is world -x: a line along x runs down the window.
  Scene scene(400, 300);
  AddActor(scene, MakePolyData({ { 0, 0 }, { 10, 0 }, { 20, 0 } }, { { 'l', { 0, 1, 2 } } }));
  vtkCamera* camera = scene.Renderer->GetActiveCamera();
  // The camera looks down the z axis with -x as up, which puts world +y to the right. The line's
  // 20 units then run over the 300 pixels of height at scale 15, from x = 0 at the top to x = 20
  // at the bottom, centred at 200.
  camera->SetFocalPoint(10, 0, 0);
  camera->SetPosition(10, 0, 50);
  camera->SetViewUp(-1, 0, 0);
  const std::string doc = ExportToString(scene);
  EXPECT_EQ(PointsOf(doc), (std::vector<double>{ 200, 0, 200, 150, 200, 300 })) << doc;
  double position[3];
  camera->GetPosition(position);
  EXPECT_EQ(position[2], 50.0); // not reset
}

TEST(SvgExporter, EveryRendererIsExportedInOrder)
{
  Scene scene(400, 300);
  vtkNew<vtkRenderer> second;
  scene.Window->AddRenderer(second);
  auto triangle = MakePolyData({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, { { 'p', { 0, 1, 2 } } });
  AddActor(scene, triangle, 1, 0, 0);
  // AddActor puts its actor into the scene's first renderer, so the actor of the second one is put
  // together by hand.
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(triangle);
  vtkNew<vtkActor> actor;
  actor->SetMapper(mapper);
  second->AddActor(actor);
  vtkNew<vtkSVGExporterX> exporter;
  std::vector<std::pair<int, int>> seen;
  vtkNew<vtkCallbackCommand> record;
  record->SetClientData(&seen);
  record->SetCallback([](vtkObject* caller, unsigned long, void* client, void*) {
    auto* self = static_cast<vtkSVGExporterX*>(caller);
    static_cast<std::vector<std::pair<int, int>>*>(client)->emplace_back(
      self->GetRendererIndex(), self->GetActorIndex());
  });
  exporter->AddObserver(vtkCommand::StartEvent, record);
  const std::string doc = ExportToString(exporter, scene);
  EXPECT_EQ(CountOf(doc, "<polygon "), 2) << doc;
  // The actor index starts again at 0 in the second renderer, so an actor is identified by both
  // indices together.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 } }));
}
