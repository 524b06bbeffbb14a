// The check every filter and writer makes of its poly data input: VTK
// cannot index a vertex cell without points, a line cell of fewer than 2
// points or a polygon or strip of fewer than 3 (its cell map fails and
// later cell lookups dereference nothing), so such input is refused with a
// message naming the first such cell instead of being handed on.
#ifndef PolyDataCellSizeCheck_h
#define PolyDataCellSizeCheck_h

#include <string>

class vtkPolyData;

namespace kartovex::frame
{
/**
 * A description of the first cell of data too small for its kind, such as
 * "line cell 4 has 1 point; a line needs at least 2", or an empty text when
 * every cell is sound (also for null data). Cell ids count vertices, then
 * lines, polygons and strips, as vtkPolyData numbers them.
 */
std::string DescribeUndersizedCell(vtkPolyData* data);
}

#endif
