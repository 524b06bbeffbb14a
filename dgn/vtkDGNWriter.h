/**
 * @class   vtkDGNWriter
 * @brief   writes the cells of poly data into a new MicroStation DGN design file
 *
 * The design file is made from a seed file (SeedFileName) through GDAL's DGN
 * library; the seed gives the dimension (a 3D seed keeps every point's z),
 * the unit names and the elements it holds.
 *
 * Working units: a design file holds coordinates as 32-bit integers of a
 * resolution unit. The writer chooses the units (sub units per master unit,
 * resolution units per sub unit) and the global origin for the extent of
 * the points the cells use: the middle of the extent at 0 and the finest
 * resolution that keeps the extent inside the 32-bit range, rounded down to
 * its leading decimal digit (so that decimal coordinates stay exact); the
 * seed's sub units per master unit are kept where they fit. Every
 * coordinate is stored as the nearest resolution unit, so a round trip moves
 * it by at most half a unit. GetResolution() and the unit getters tell what
 * a write used. UseSeedWorkingUnitsOn() keeps the seed's own units and
 * origin instead, as earlier versions always did (a departure from the
 * original design, where the seed's units were the only ones); a point
 * outside them then fails the write. Every cell (vertex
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
 * place only when complete: a failed Write() (an extent wider than 32 bits
 * of whole master units, a point outside the seed's working units when they
 * are kept, a seed that is not a design file, FileName being the seed
 * itself or not a regular file, a write error) leaves what FileName held
 * before. GDAL's messages become warnings and errors of the writer.
 */
#ifndef vtkDGNWriter_h
#define vtkDGNWriter_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <string>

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

  ///@{
  /**
   * Keep the seed's own working units and global origin (off by default:
   * the writer chooses them for the data's extent).
   */
  vtkSetMacro(UseSeedWorkingUnits, vtkTypeBool);
  vtkGetMacro(UseSeedWorkingUnits, vtkTypeBool);
  vtkBooleanMacro(UseSeedWorkingUnits, vtkTypeBool);
  ///@}

  ///@{
  /**
   * After a successful Write(): the size of one resolution unit in master
   * units (the units of the coordinates written), the sub units per master
   * unit, the resolution units per sub unit and the two-letter unit names
   * the file holds (the seed's names). 0 or empty before a successful write.
   */
  vtkGetMacro(Resolution, double);
  vtkGetMacro(SubUnitsPerMasterUnit, int);
  vtkGetMacro(ResolutionUnitsPerSubUnit, int);
  const char* GetMasterUnitName() const { return this->MasterUnitName.c_str(); }
  const char* GetSubUnitName() const { return this->SubUnitName.c_str(); }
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
  vtkTypeBool UseSeedWorkingUnits;

private:
  vtkDGNWriter(const vtkDGNWriter&) = delete;
  void operator=(const vtkDGNWriter&) = delete;

  int Written;
  double Resolution = 0.0;
  int SubUnitsPerMasterUnit = 0;
  int ResolutionUnitsPerSubUnit = 0;
  std::string MasterUnitName;
  std::string SubUnitName;
};

#endif
