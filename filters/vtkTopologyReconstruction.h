/**
 * @class   vtkTopologyReconstruction
 * @brief   rebuilds polygons, with their holes, from boundary lines
 *
 * The input's line cells are arcs that meet at their end points, as in
 * arc-node boundary data; end points meet where their x and y are equal,
 * whatever their point ids. The output's polygons are the faces the lines
 * bound, over the input's points (the output shares the input's vtkPoints),
 * equal to those of GEOS polygonize (shapely.ops.polygonize) on the same
 * lines:
 *
 * - A connected group of lines whose nodes each join at most two line ends
 *   is chained from its first line: the lines met at the ends of a line being
 *   expanded are joined, in cell order, to whichever end of the growing ring
 *   they continue, until it closes. A chain that never closes is written too.
 * - In a group with a node joining more lines, each bounded face of the plane
 *   graph is one ring: every line bounds at most one face on each side; lines
 *   with a free end or with the same face on both sides are left out.
 * - The outline of each part of a group is a hole of the smallest face
 *   around it: a face inside another face is cut out of that face.
 *
 * Each face is one outer ring, clockwise, followed by its holes,
 * counter-clockwise (the Shapefile rule), one polygon cell per ring. A
 * cell-data vtkIntArray named RecordNumberArrayName numbers the faces from
 * 0, so that the rings of one face share a number and vtkShapefileWriter
 * writes them as one polygon record with holes.
 *
 * Closed rings that cross or touch themselves bound no valid polygon and
 * are left out, with a warning, as GEOS leaves them out.
 *
 * Faces come out in the order of the first line of their group. Lines with
 * fewer than two places or with a non-finite coordinate are left out; other
 * cells are ignored. Every line end that meets no other line end (the
 * boundaries do not close there) is reported on standard output as
 * "Abnormal adjacent cells of cell id " id " at cell point = (" point ")";
 * a valid coverage gives none. A spike (a ring that turns straight back
 * along its own edge), once the rings are cut into shared edges, is such a
 * free end. Lines that repeat a ring give its face, and its hole in the face
 * around it, once for each copy, as GEOS does.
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
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Name of the cell-data vtkIntArray numbering each ring's face (default
   * "vtkRecordNumber", the name vtkShapefileReader and vtkShapefileWriter
   * use); an empty name adds no such array.
   */
  vtkSetStringMacro(RecordNumberArrayName);
  vtkGetStringMacro(RecordNumberArrayName);
  ///@}

protected:
  vtkTopologyReconstruction();
  ~vtkTopologyReconstruction() override;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* RecordNumberArrayName = nullptr;

private:
  vtkTopologyReconstruction(const vtkTopologyReconstruction&) = delete;
  void operator=(const vtkTopologyReconstruction&) = delete;
};

#endif
