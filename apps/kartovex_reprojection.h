// The reprojection step of kartovex convert, whatever the formats: poly data
// run through vtkCoordinateSystemTransform, refused whole when any point
// cannot be placed.
#ifndef kartovex_reprojection_h
#define kartovex_reprojection_h

#include "kartovex_system_text.h"

#include "vtkCoordinateSystem.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <string>

namespace kartovex::apps
{
class Messages;
class Progress;

// A system to reproject to, and how messages name it.
using ReprojectionTarget = NamedSystem;

// Where the first point of data lies that cannot be reprojected from from
// to target (PROJ refuses it, or gives no finite coordinates), in words:
// "record 4 (GDAL's feature 3)" when data's cells carry record numbers,
// else "cell 3"; "" when every point can be placed. PROJ's messages about
// the points tried are not shown again.
std::string FirstUnplacedFeature(vtkPolyData* data, vtkCoordinateSystem* from,
  vtkCoordinateSystem* target, Messages& messages);

// The feature of data that uses point (see FirstUnplacedFeature), "" when
// no cell uses it.
std::string FeatureOfPoint(vtkPolyData* data, vtkIdType point);

// The start of the transform's message for points PROJ refuses; commands
// that reproject keep these back (Messages::Capture) and tell them with the
// feature they are about (ReprojectionFailure).
constexpr const char* ProjectionFailureMessage = "Bad Projection :";

// The error for a reprojection of input to target that failed, "" when
// there is nothing to tell: the feature holding the first point PROJ cannot
// place (feature, from FirstUnplacedFeature; "" when unknown) with PROJ's
// reason, else PROJ's own messages kept back in messages.
std::string ReprojectionFailure(const std::string& input, const std::string& feature,
  const ReprojectionTarget& target, Messages& messages);

// data (read from input) reprojected from from to target, or null (with a
// message) when the transform fails or leaves points it cannot place.
vtkSmartPointer<vtkPolyData> ReprojectPolyData(vtkPolyData* data, vtkCoordinateSystem* from,
  const ReprojectionTarget& target, const std::string& input, Messages& messages,
  Progress& progress);
}

#endif
