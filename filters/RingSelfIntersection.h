// Whether a polygon ring is simple: no two of its edges share a point other
// than the vertex between neighbours, and neighbours do not fold back over
// each other. A ring that crosses or touches itself bounds no valid polygon
// (GEOS leaves such rings out of its polygonizer's faces). Free of VTK types.
#ifndef RingSelfIntersection_h
#define RingSelfIntersection_h

#include <cstddef>

namespace kartovex::filters
{
/**
 * True when the ring of n points (x0,y0,x1,y1,...; edges from point i to
 * point (i + 1) mod n, the closing point not repeated) has at least three
 * points and neither crosses nor touches itself. Decided with exact
 * orientation signs; edges are compared only where their boxes overlap.
 */
bool RingIsSimple(const double* xy, std::size_t n);
}

#endif
