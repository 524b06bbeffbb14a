/**
 * @class   vtkTopologyReconstruction
 * @brief   rebuilds polygon rings from boundary lines
 *
 * The input's line cells are arcs that meet at their end points, as in
 * arc-node boundary data; end points meet where their x and y are equal,
 * whatever their point ids. Each polygon of the output is one ring over the
 * input's points (the output shares the input's vtkPoints):
 *
 * - A connected group of lines whose nodes each join at most two line ends
 *   is chained from its first line: the lines met at the ends of a line being
 *   expanded are joined, in cell order, to whichever end of the growing ring
 *   they continue, until it closes. A chain that never closes is written too.
 * - In a group with a node joining more lines, each bounded face of the plane
 *   graph becomes one clockwise ring: every line bounds at most one face on
 *   each side; lines with a free end or with the same face on both sides are
 *   left out. The faces are those GEOS polygonize finds on the same lines;
 *   holes cut into a face are the outlines of the groups inside it, whose
 *   own faces are polygons of the output.
 *
 * Rings come out in the order of the first line of their group. Lines with
 * fewer than two places or with a non-finite coordinate are left out; other
 * cells are ignored. While chaining, every point of an expanded line that is
 * not shared by exactly two line ends is reported on standard output as
 * "Abnormal adjacent cells of cell id " id " at cell point = (" point ")".
 */
#ifndef vtkTopologyReconstruction_h
#define vtkTopologyReconstruction_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEX_EXPORT vtkTopologyReconstruction : public vtkPolyDataAlgorithm
{
public:
  static vtkTopologyReconstruction* New();
  vtkTypeMacro(vtkTopologyReconstruction, vtkPolyDataAlgorithm);

protected:
  vtkTopologyReconstruction() = default;
  ~vtkTopologyReconstruction() override = default;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

private:
  vtkTopologyReconstruction(const vtkTopologyReconstruction&) = delete;
  void operator=(const vtkTopologyReconstruction&) = delete;
};

#endif
