// The reprojection step of kartovex convert, whatever the formats: the target
// system from --to CODE or --to-proj TEXT, checked before anything is read,
// and poly data run through vtkCoordinateSystemTransform, refused whole when
// any point cannot be placed.
#ifndef kartovex_reprojection_h
#define kartovex_reprojection_h

#include "vtkCoordinateSystem.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <string>

namespace kartovex
{
class Messages;
class Progress;

// A system to reproject to, and how messages name it ("NAME (code N)",
// "code N", or the PROJ text in quotes).
struct ReprojectionTarget
{
  vtkSmartPointer<vtkCoordinateSystem> System;
  std::string Description;
};

// The catalogue's system of code when byCode, else the system of the PROJ
// text proj; false (with a message) when it does not build.
bool MakeReprojectionTarget(
  bool byCode, int code, const std::string& proj, ReprojectionTarget& target, Messages& messages);

// data (read from input) reprojected from from to target, or null (with a
// message) when the transform fails or leaves points it cannot place.
vtkSmartPointer<vtkPolyData> ReprojectPolyData(vtkPolyData* data, vtkCoordinateSystem* from,
  const ReprojectionTarget& target, const std::string& input, Messages& messages,
  Progress& progress);
}

#endif
