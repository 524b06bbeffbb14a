// The document does not depend on the global C++ or C locale: a locale with
// ',' decimals and '.' thousands gives byte for byte the same document.
#include "SvgTestScenes.h"

#include "vtkActor2D.h"
#include "vtkDoubleArray.h"
#include "vtkLabeledDataMapper.h"
#include "vtkPointData.h"
#include "vtkTextActor.h"
#include "vtkTextProperty.h"

#include <clocale>
#include <locale>

using namespace svg_test;

namespace
{
// German-style numbers, available whatever locales the host has.
struct CommaDecimals : std::numpunct<char>
{
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

std::string ExportScene()
{
  Scene scene(1234, 567);
  AddActor(scene,
    MakePolyData({ { 0, 0 }, { 1000.5, 0 }, { 1000.5, 2000.25 } },
      { { 'v', { 0 } }, { 'l', { 0, 1, 2 } }, { 'p', { 0, 1, 2 } } }),
    0.3,
    0.6,
    0.9,
    0.25);
  vtkNew<vtkTextActor> text;
  text->SetInput("1234.5");
  text->SetPosition(12.75, 1000.5);
  scene.Renderer->AddActor2D(text);
  vtkNew<vtkDoubleArray> values;
  values->InsertNextValue(1234.5678);
  values->InsertNextValue(0.125);
  auto points = MakePolyData({ { 1, 1 }, { 2, 3 } }, {});
  points->GetPointData()->SetScalars(values);
  for (const char* format : { static_cast<const char*>(nullptr), "%.3f" })
  {
    vtkNew<vtkLabeledDataMapper> labels;
    labels->SetInputData(points);
    labels->SetLabelModeToLabelScalars();
    labels->SetLabelFormat(format);
    vtkNew<vtkActor2D> actor;
    actor->SetMapper(labels);
    scene.Renderer->AddActor2D(actor);
  }
  return ExportToString(scene);
}

class RestoreLocales
{
public:
  RestoreLocales()
    : Cpp(std::locale())
    , C(std::setlocale(LC_ALL, nullptr))
  {
  }
  ~RestoreLocales()
  {
    std::locale::global(this->Cpp);
    std::setlocale(LC_ALL, this->C.c_str());
  }

private:
  std::locale Cpp;
  std::string C;
};
}

TEST(SvgLocale, CommaDecimalLocaleGivesTheSameDocument)
{
  const std::string classic = ExportScene();
  ASSERT_NE(classic.find("1234.57"), std::string::npos) << classic;
  ASSERT_NE(classic.find("1234.568"), std::string::npos) << classic;
  ASSERT_NE(classic.find("opacity=\"0.25\""), std::string::npos) << classic;
  ASSERT_NE(classic.find("width=\"1234px\""), std::string::npos) << classic;

  RestoreLocales restore;
  std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  EXPECT_EQ(ExportScene(), classic);

  // The C locale too, when the host has a German one (the Python tests make
  // one of their own).
  bool german = false;
  for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" })
  {
    if (std::setlocale(LC_ALL, name))
    {
      german = true;
      break;
    }
  }
  if (german)
  {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    EXPECT_EQ(ExportScene(), classic);
  }
}
