// Labels of a vtkLabeledDataMapper as text elements: which array, which
// component, which format, and the failures.
#include "SvgTestScenes.h"

#include "vtkActor2D.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkLabeledDataMapper.h"
#include "vtkPointData.h"
#include "vtkStrArray.h"
#include "vtkStringArray.h"
#include "vtkTextProperty.h"
#include "vtkTypeInt64Array.h"

#include <regex>

using namespace svg_test;

namespace
{
// Wires points, label mapper, 2D actor and renderer together. The points have no cells, so the
// labels are the one source of elements. Tests attach their arrays to Points afterwards, which
// works because VTK pulls the data at export time. The renderer keeps the actor alive after the
// constructor ends.
struct LabelScene
{
  Scene View{ 400, 300 };
  vtkSmartPointer<vtkPolyData> Points;
  vtkNew<vtkLabeledDataMapper> Mapper;

  explicit LabelScene(int points = 2)
  {
    std::vector<Point> xy;
    for (int i = 0; i < points; ++i)
    {
      xy.emplace_back(10.0 * i, 5.0 * i);
    }
    this->Points = MakePolyData(xy, {});
    this->Mapper->SetInputData(this->Points);
    vtkNew<vtkActor2D> actor;
    actor->SetMapper(this->Mapper);
    this->View.Renderer->AddActor2D(actor);
  }
};

// The texts of the document's text elements, in order.
std::vector<std::string> Texts(const std::string& doc)
{
  // The pattern stops at the next '<', which works because text content is escaped; entities are
  // returned as written, not decoded.
  std::vector<std::string> texts;
  std::regex text("<text [^>]*>([^<]*)</text>");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), text); it != std::sregex_iterator();
       ++it)
  {
    texts.push_back((*it)[1]);
  }
  return texts;
}

// Values fill the tuples in turn: 1.5, 2.5, 3.5, 4.5 with two components makes (1.5, 2.5) and
// (3.5, 4.5). They pass through double, so integers beyond 2^53 may be rounded.
template<class A>
vtkSmartPointer<A> MakeArray(const char* name, int components, std::initializer_list<double> values)
{
  auto array = vtkSmartPointer<A>::New();
  array->SetName(name);
  array->SetNumberOfComponents(components);
  for (double v : values)
  {
    array->InsertNextValue(static_cast<typename A::ValueType>(v));
  }
  return array;
}
}

TEST(SvgLabels, DefaultMapperOverIntScalars)
{
  LabelScene scene;
  scene.Mapper->SetLabelModeToLabelScalars();
  ASSERT_EQ(scene.Mapper->GetLabelFormat(), nullptr);
  scene.Points->GetPointData()->SetScalars(MakeArray<vtkIntArray>("n", 1, { 7, 42 }));
  const std::string doc = ExportToString(scene.View);
  EXPECT_EQ(Texts(doc), (std::vector<std::string>{ "7", "42" })) << doc;
  // Points (0,0) and (10,5) fitted into 400 x 300: x 0..400, y centred.
  EXPECT_NE(
    doc.find("<text x=\"0\" y=\"250\" fill=\"rgb(255,255,255)\" text-anchor=\"start\" >7</text>"),
    std::string::npos)
    << doc;
  // At scale 40 the points cover 400 x 200, leaving 50 above and below: (0,0) gives y 250 and
  // (10,5) gives 400,50.
  EXPECT_NE(doc.find("<text x=\"400\" y=\"50\" "), std::string::npos) << doc;
}

TEST(SvgLabels, FormatsByTypeAndCallersFormat)
{
  struct Case
  {
    const char* Format; // null: chosen by the array's type
    char Type;          // 'i' int, 'd' double, 'l' 64-bit
    std::vector<std::string> Expected;
  };
  // An integer conversion truncates a real value, 1234.5678 to 1234, and a real conversion accepts
  // an integer one. Markup characters in the format are escaped along with the number.
  const std::vector<Case> cases = {
    { nullptr, 'd', { "0.5", "1234.57" } },
    { nullptr, 'l', { "-9007199254740993", "9007199254740993" } },
    { "%.2f m", 'd', { "0.50 m", "1234.57 m" } },
    { "%5.1e", 'd', { "5.0e-01", "1.2e+03" } },
    { "%d%%", 'd', { "0%", "1234%" } },
    { "%03ld", 'i', { "007", "042" } },
    { "%x", 'i', { "7", "2a" } },
    { "<%g>", 'i', { "&lt;7&gt;", "&lt;42&gt;" } },
  };
  for (const Case& c : cases)
  {
    LabelScene scene;
    scene.Mapper->SetLabelModeToLabelScalars();
    scene.Mapper->SetLabelFormat(c.Format);
    vtkPointData* pd = scene.Points->GetPointData();
    if (c.Type == 'd')
    {
      pd->SetScalars(MakeArray<vtkDoubleArray>("v", 1, { 0.5, 1234.5678 }));
    }
    else if (c.Type == 'i')
    {
      pd->SetScalars(MakeArray<vtkIntArray>("v", 1, { 7, 42 }));
    }
    else
    {
      // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992, so this case
      // fails if a value passes through double. MakeArray takes doubles, hence the direct inserts.
      auto big = vtkSmartPointer<vtkTypeInt64Array>::New();
      big->InsertNextValue(-9007199254740993LL);
      big->InsertNextValue(9007199254740993LL);
      pd->SetScalars(big);
    }
    EXPECT_EQ(Texts(ExportToString(scene.View)), c.Expected) << (c.Format ? c.Format : "(null)");
  }
}

TEST(SvgLabels, UnsafeOrAmbiguousFormatsAreRefused)
{
  // Refused are formats with no conversion, with two, with arguments chosen by * or by position,
  // with a non-numeric conversion or with too large a width: a label has just one number to offer.
  for (const char* format : { "%s", "%n", "%d %d", "%*d", "%1$d", "text", "%c", "%p", "%99999d" })
  {
    LabelScene scene;
    scene.Mapper->SetLabelModeToLabelScalars();
    scene.Mapper->SetLabelFormat(format);
    scene.Points->GetPointData()->SetScalars(MakeArray<vtkIntArray>("n", 1, { 7, 42 }));
    vtkNew<vtkSVGExporterX> exporter;
    ErrorWatch errors(exporter);
    const std::string doc = ExportToString(exporter, scene.View);
    EXPECT_TRUE(Texts(doc).empty()) << format << doc;
    // One message per export, not one per label: the scene has two points.
    ASSERT_EQ(errors.Messages.size(), 1u) << format;
    EXPECT_EQ(errors.Messages[0],
      std::string("Label format must hold exactly one numeric conversion: ") + format);
  }
}

TEST(SvgLabels, FieldDataArraysByNameOrIndex)
{
  LabelScene scene;
  vtkPointData* pd = scene.Points->GetPointData();
  // The order of adding fixes the indices: first is 0, names 1, fixed 2, pairs 3.
  pd->AddArray(MakeArray<vtkIntArray>("first", 1, { 1, 2 }));
  auto names = vtkSmartPointer<vtkStringArray>::New();
  names->SetName("names");
  names->InsertNextValue("Gent & Brugge");
  names->InsertNextValue("Liège");
  pd->AddArray(names);
  auto fixed = vtkSmartPointer<vtkStrArray>::New();
  fixed->SetName("fixed");
  fixed->InsertNextStringValue("alpha");
  fixed->InsertNextStringValue("b");
  pd->AddArray(fixed);
  pd->AddArray(MakeArray<vtkDoubleArray>("pairs", 2, { 1.5, 2.5, 3.5, 4.5 }));

  scene.Mapper->SetLabelModeToLabelFieldData();
  struct Case
  {
    const char* Name; // null: by index
    int Index;
    int Component;
    std::vector<std::string> Expected;
  };
  // Component -1 gives the first one, so pairs yields 1.5 and 3.5, while component 1 yields 2.5
  // and 4.5. A string array yields whole strings even when component 0 is asked for.
  const std::vector<Case> cases = {
    { nullptr, 0, -1, { "1", "2" } },
    { nullptr, 2, -1, { "alpha", "b" } },
    { "names", 0, -1, { "Gent &amp; Brugge", "Liège" } },
    { "fixed", 0, 0, { "alpha", "b" } },
    { "pairs", 0, -1, { "1.5", "3.5" } },
    { "pairs", 0, 1, { "2.5", "4.5" } },
  };
  for (const Case& c : cases)
  {
    // VTK's SetFieldDataName/SetFieldDataArray clear each other.
    scene.Mapper->SetFieldDataArray(c.Index);
    // The name is set last because it must win; in the other order setting the index would clear
    // it.
    if (c.Name)
    {
      scene.Mapper->SetFieldDataName(c.Name);
    }
    scene.Mapper->SetLabeledComponent(c.Component);
    EXPECT_EQ(Texts(ExportToString(scene.View)), c.Expected) << (c.Name ? c.Name : "index");
  }
}

TEST(SvgLabels, MissingArraysAndComponentsAreReported)
{
  struct Case
  {
    const char* What;
    int Mode;
    const char* Name;
    int Component;
    bool Shadow;
  };
  // The array named values is added as a plain array, not as the active scalars, so scalar mode
  // finds nothing. Its one component is number 0, which puts 1 out of range.
  const std::vector<Case> cases = {
    { "ids", VTK_LABEL_IDS, nullptr, -1, true },
    { "vectors", VTK_LABEL_VECTORS, nullptr, -1, false },
    { "no scalars", VTK_LABEL_SCALARS, nullptr, -1, false },
    { "no such name", VTK_LABEL_FIELD_DATA, "nothing", -1, true },
    { "component out of range", VTK_LABEL_FIELD_DATA, "values", 1, false },
  };
  for (const Case& c : cases)
  {
    LabelScene scene;
    scene.Points->GetPointData()->AddArray(MakeArray<vtkIntArray>("values", 1, { 7, 42 }));
    scene.Mapper->SetLabelMode(c.Mode);
    scene.Mapper->SetFieldDataName(c.Name);
    scene.Mapper->SetLabeledComponent(c.Component);
    scene.Mapper->GetLabelTextProperty()->SetShadow(c.Shadow);
    vtkNew<vtkSVGExporterX> exporter;
    ErrorWatch errors(exporter);
    const std::string doc = ExportToString(exporter, scene.View);
    EXPECT_TRUE(Texts(doc).empty()) << c.What;
    EXPECT_EQ(errors.Messages, std::vector<std::string>{ "No valid data array for labeling" })
      << c.What;
    // The shadow group is written even when no label follows, and it must be closed on failure as
    // well, or the document would no longer be well-formed XML.
    EXPECT_EQ(CountOf(doc, "<g filter=\"url(#shadow)\"></g>"), c.Shadow ? 1 : 0) << c.What << doc;
  }
}

TEST(SvgLabels, FewerPointsThanTuplesAndLongLabels)
{
  LabelScene scene(1);
  // The cut is at 511 characters, so the final '<' is lost and leaves no trace. The second string
  // has no point to stand at and is left out.
  auto names = vtkSmartPointer<vtkStringArray>::New();
  names->SetName("names");
  names->InsertNextValue(std::string(600, 'x') + "<");
  names->InsertNextValue("no point for this one");
  scene.Points->GetPointData()->AddArray(names);
  scene.Mapper->SetLabelModeToLabelFieldData();
  scene.Mapper->SetFieldDataName("names");
  EXPECT_EQ(Texts(ExportToString(scene.View)), std::vector<std::string>{ std::string(511, 'x') });
}
