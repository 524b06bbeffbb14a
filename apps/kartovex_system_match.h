// Whether two coordinate systems are the same system, by meaning: the same
// catalogue code, or PROJ finding the two definitions equivalent. Two .prj
// files that write one system's numbers differently are the same system.
#ifndef kartovex_system_match_h
#define kartovex_system_match_h

#include "vtkCoordinateSystem.h"

namespace kartovex::apps
{
// True when a and b (neither null) describe the same system. Builds both.
bool SameCoordinateSystem(vtkCoordinateSystem* a, vtkCoordinateSystem* b);
}

#endif
