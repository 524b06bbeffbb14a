// For point-set filters whose output is poly data whatever point set comes
// in (vtkPointSetAlgorithm would make the output the input's type): the
// output port's type, and the poly data object made for it.
#ifndef PolyDataOutputPort_h
#define PolyDataOutputPort_h

#include "vtkDataObject.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkPolyData.h"

namespace kartovex::filters
{
inline int DeclarePolyDataOutput(vtkInformation* info)
{
  info->Set(vtkDataObject::DATA_TYPE_NAME(), "vtkPolyData");
  return 1;
}

inline int MakePolyDataOutput(vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  if (!vtkPolyData::SafeDownCast(outInfo->Get(vtkDataObject::DATA_OBJECT())))
  {
    vtkNew<vtkPolyData> output;
    outInfo->Set(vtkDataObject::DATA_OBJECT(), output);
  }
  return 1;
}
}

#endif
