/**
 * @class   vtkDGNWriter
 * @brief   writes the cells of poly data into a new MicroStation DGN design file
 *
 * The design file is made from a seed file (SeedFileName), whose TCB gives
 * its units, origin and dimension, through GDAL's DGN library. Every cell (vertex
 * cells, then lines, polygons and strips) becomes line work on level 15,
 * color 0, weight 1, style 0: a cell of up to 38 points one line string, a
 * longer cell one complex chain of line strings of at most 38 new points each
 * that share their end points, a cell of one point a zero-length line (the
 * point twice). Polygon cells keep their closing edge. Cells without points
 * are skipped with a warning. (A cell of more than about 7600 points becomes
 * several chains in a row, sharing their end points: a chain header counts
 * its members' size in 16 bits.)
 *
 * The file is written under a temporary name beside FileName and takes its
 * place only when complete: a failed Write() (a point outside the seed's
 * working units, a seed that is not a design file, FileName being the seed
 * itself or not a regular file, a write error) leaves what FileName held
 * before. GDAL's messages become warnings and errors of the writer.
 */
#ifndef vtkDGNWriter_h
#define vtkDGNWriter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

class VTKKARTOVEX_EXPORT vtkDGNWriter : public vtkPolyDataAlgorithm
{
public:
  static vtkDGNWriter* New();
  vtkTypeMacro(vtkDGNWriter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Path of the design file to create.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * Path of an existing design file used as seed (for instance GDAL's
   * seed_2d.dgn or seed_3d.dgn); it must start with a TCB.
   */
  vtkSetStringMacro(SeedFileName);
  vtkGetStringMacro(SeedFileName);
  ///@}

  /**
   * Write the input now. Returns 1 when the file was written, else 0
   * (GetErrorCode() tells why).
   */
  virtual int Write();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDGNWriter();
  ~vtkDGNWriter() override;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName;
  char* SeedFileName;

private:
  vtkDGNWriter(const vtkDGNWriter&) = delete;
  void operator=(const vtkDGNWriter&) = delete;

  int Written;
};

#endif
