/**
 * @class   vtkKartovexDGNReader
 * @brief   vtkDGNReader with its level, colour and dimension as int settings
 *
 * ParaView's client-server layer passes integers as int, which does not reach
 * vtkDGNReader's short setters, and has no call for SetDimensionTo2D/3D. This
 * subclass adds Level (-1 every level, else 0 to 63), Color (-1 every colour,
 * else 0 to 255) and Dimension (2, the default, or 3); values outside those
 * ranges are clamped.
 */
#ifndef vtkKartovexDGNReader_h
#define vtkKartovexDGNReader_h

#include "vtkDGNReader.h"
#include "vtkKartovexParaViewModule.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexDGNReader : public vtkDGNReader
{
public:
  static vtkKartovexDGNReader* New();
  vtkTypeMacro(vtkKartovexDGNReader, vtkDGNReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The level read (-1, the default: every level).
   */
  void SetLevel(int level);
  int GetLevel() { return this->GetActiveLevel(); }
  ///@}

  ///@{
  /**
   * The colour index read (-1, the default: every colour).
   */
  void SetColor(int color);
  int GetColor() { return this->GetActiveColor(); }
  ///@}

  ///@{
  /**
   * 2 (the default): every point gets DefaultZValue; 3: the elements' z of a
   * 3D design file is kept.
   */
  void SetDimension(int dimension);
  int GetDimension() { return this->Dimension; }
  ///@}

protected:
  vtkKartovexDGNReader() = default;
  ~vtkKartovexDGNReader() override = default;

private:
  vtkKartovexDGNReader(const vtkKartovexDGNReader&) = delete;
  void operator=(const vtkKartovexDGNReader&) = delete;
};

#endif
