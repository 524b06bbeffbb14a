// Fixtures shared by the attribute filter and join tests: poly data of
// vertex cells with attribute columns, and a recorder of the error and
// warning messages an object reports.
#ifndef AttributeTestSupport_h
#define AttributeTestSupport_h

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCommand.h"
#include "vtkIntArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <string>
#include <vector>

namespace attribute_test
{
// n vertex cells, cell i on its own point (i + 0.25, -i, 0) in double
// precision, with the column ORIG holding i.
inline vtkSmartPointer<vtkPolyData> Vertices(int n)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  vtkNew<vtkCellArray> verts;
  vtkNew<vtkIntArray> orig;
  orig->SetName("ORIG");
  for (int i = 0; i < n; ++i)
  {
    const vtkIdType id = points->InsertNextPoint(i + 0.25, -i, 0);
    verts->InsertNextCell(1, &id);
    orig->InsertNextValue(i);
  }
  data->SetPoints(points);
  data->SetVerts(verts);
  data->GetCellData()->AddArray(orig);
  return data;
}

// A new column of class A named name in data's cell data.
template <class A>
A* AddColumn(vtkPolyData* data, const char* name)
{
  vtkNew<A> column;
  column->SetName(name);
  data->GetCellData()->AddArray(column);
  return column;
}

// The values of the int column name of data's cell data.
inline std::vector<int> IntColumn(vtkPolyData* data, const char* name)
{
  std::vector<int> values;
  auto* column = vtkIntArray::SafeDownCast(data->GetCellData()->GetAbstractArray(name));
  for (vtkIdType i = 0; column && i < column->GetNumberOfTuples(); ++i)
  {
    values.push_back(column->GetValue(i));
  }
  return values;
}

// Records the messages of the error and warning events of one object.
class Messages : public vtkCommand
{
public:
  static Messages* New() { return new Messages; }
  void Watch(vtkObject* object)
  {
    object->AddObserver(vtkCommand::ErrorEvent, this);
    object->AddObserver(vtkCommand::WarningEvent, this);
  }
  void Execute(vtkObject*, unsigned long event, void* callData) override
  {
    const std::string text = callData ? static_cast<const char*>(callData) : "";
    (event == vtkCommand::ErrorEvent ? this->Errors : this->Warnings).push_back(text);
  }
  // How many recorded messages of list contain text.
  static int Count(const std::vector<std::string>& list, const std::string& text)
  {
    int n = 0;
    for (const std::string& message : list)
    {
      n += message.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};
}

#endif
