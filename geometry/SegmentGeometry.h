// Plane segment predicates of the filters: an exact closed
// segment-segment intersection test (touching and collinear overlap count)
// built on the exact orientation sign of RingGeometry.h, and the distance from
// a point to a segment. Free of VTK types.
#ifndef SegmentGeometry_h
#define SegmentGeometry_h

namespace kartovex::geometry
{
/**
 * Whether the closed segments a-b and c-d share a point: crossing, touching at
 * an end or a vertex, or overlapping along a common line. Segments of zero
 * length are points. Decided with exact orientation signs; any NaN gives
 * false.
 */
bool SegmentsIntersect(double ax, double ay, double bx, double by, double cx, double cy,
  double dx, double dy);

/**
 * Euclidean distance in x-y from p to the closed segment a-b (to a when a and
 * b coincide), evaluated as GEOS evaluates it, so that a point at distance d
 * compares against a tolerance exactly as GEOS's distance does.
 */
double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by);
}

#endif
