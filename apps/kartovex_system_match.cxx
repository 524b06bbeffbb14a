#include "kartovex_system_match.h"

#include "ProjDatabase.h"
#include "vtkESRICoordinateSystem.h"

#include <proj.h>

#include <cstring>

namespace kartovex::apps
{
namespace
{
// The catalogue code of a system, or 0 when it has none.
int CodeOf(vtkCoordinateSystem* system)
{
  if (auto* esri = vtkESRICoordinateSystem::SafeDownCast(system))
  {
    const int code = esri->GetESRICoordinateSystemId();
    return code > 0 ? code : 0;
  }
  const int id = system->GetId();
  return id > 0 ? id : 0;
}
}

bool SameCoordinateSystem(vtkCoordinateSystem* a, vtkCoordinateSystem* b)
{
  // GetInternalCS() builds, which also settles the codes.
  auto* pa = static_cast<PJ*>(a->GetInternalCS());
  auto* pb = static_cast<PJ*>(b->GetInternalCS());
  const int codeA = CodeOf(a);
  if (codeA != 0 && codeA == CodeOf(b))
  {
    return true;
  }
  if (pa && pb)
  {
    // Geographic systems given as latitude, longitude or the other way are
    // one system to the tool, which always works in longitude, latitude.
    kartovex::coords::ContextOrOwn context(nullptr);
    return proj_is_equivalent_to_with_ctx(
             context.Get(), pa, pb, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
  }
  // Neither PROJ nor the catalogue can tell: the texts decide.
  const char* ta = a->GetESRIString();
  const char* tb = b->GetESRIString();
  return ta && tb && std::strcmp(ta, tb) == 0;
}
}
