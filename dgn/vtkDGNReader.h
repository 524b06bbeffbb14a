/**
 * @class   vtkDGNReader
 * @brief   reads the line work of a MicroStation DGN design file into poly data
 *
 * Elements are decoded by GDAL's DGN library. Lines, line strings and shapes
 * become line cells, one per element with one point per vertex (a shape's
 * closing vertex is kept, so it is a closed polyline; an element of one
 * vertex names its point twice, as VTK has no line of one point); every
 * other element is skipped. ActiveLevel and ActiveColor select elements; deleted elements are
 * skipped. Points are double precision; z is the elements' own only when
 * the reader is set to 3D and the file is a 3D design file, else
 * DefaultZValue.
 *
 * A file that stops anywhere else than at its end or at its 0xFFFF end word
 * is damaged: the read fails with "Damaged element N (byte offset X)" (code
 * vtkErrorCode::FileFormatError), N counting the file's elements from 0 as
 * GDAL does (the TCB is element 0), and the cells read before stay in the
 * output. A complex chain or complex shape (a header followed by its
 * members) becomes one cell: the vertices of its line work members one after
 * another, a joint two members share kept once (a shape stays closed); the
 * header's level, color and deleted flag select it, not the members'. A
 * member that is not line work (an arc, say) ends the cell, and the line
 * work after it starts another. KeepComplexMembersOn() reads every member
 * as a cell of its own instead, judged by its own level and color. GDAL's
 * messages become warnings and errors of the reader.
 *
 * Pieces: the reader answers piece requests of the streaming pipeline
 * (UPDATE_PIECE_NUMBER p of UPDATE_NUMBER_OF_PIECES n). Of the E lines, line
 * strings, shapes and complex chains and shapes on ActiveLevel that are not
 * deleted (counted from the element headers; with KeepComplexMembers the
 * members instead of the complex headers), piece p holds the cells of the elements
 * [floor(p E / n), floor((p + 1) E / n)) that ActiveColor selects, so that
 * pieces 0 to n - 1 one after another hold the cells and points of the whole
 * read, in order; a piece may be empty. Every piece decodes the whole file
 * (a damaged element fails each piece as it fails the whole read) but keeps
 * only its own cells.
 */
#ifndef vtkDGNReader_h
#define vtkDGNReader_h

#include "vtkKartovexModule.h"
#include "vtkPolyDataAlgorithm.h"

#include <map> // for std::map

class VTKKARTOVEX_EXPORT vtkDGNReader : public vtkPolyDataAlgorithm
{
public:
  static vtkDGNReader* New();
  vtkTypeMacro(vtkDGNReader, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Path of the design file.
   */
  vtkSetStringMacro(FileName);
  vtkGetStringMacro(FileName);
  ///@}

  ///@{
  /**
   * Z of every point unless the reader is 3D and the file too (default 0).
   */
  vtkSetMacro(DefaultZValue, double);
  vtkGetMacro(DefaultZValue, double);
  ///@}

  ///@{
  /**
   * Only elements on this level (0 to 63) are read; -1 (the default) reads
   * every level.
   */
  vtkSetMacro(ActiveLevel, short);
  vtkGetMacro(ActiveLevel, short);
  ///@}

  ///@{
  /**
   * Only elements of this color index (0 to 255) are read; -1 (the default)
   * reads every color.
   */
  vtkSetMacro(ActiveColor, short);
  vtkGetMacro(ActiveColor, short);
  ///@}

  ///@{
  /**
   * 2D (the default) gives every point DefaultZValue; 3D keeps the elements'
   * z when the file is a 3D design file.
   */
  virtual void SetDimensionTo2D();
  virtual void SetDimensionTo3D();
  ///@}

  ///@{
  /**
   * Read the members of complex chains and shapes as cells of their own
   * (off by default: each chain or shape is one cell).
   */
  vtkSetMacro(KeepComplexMembers, vtkTypeBool);
  vtkGetMacro(KeepComplexMembers, vtkTypeBool);
  vtkBooleanMacro(KeepComplexMembers, vtkTypeBool);
  ///@}

  ///@{
  /**
   * What the last read found in the file, element by element, whatever
   * ActiveLevel, ActiveColor and the piece select: the file's dimension (2
   * or 3; 0 before a read and after one that could not open the file), its
   * elements (the TCB and deleted ones included), the deleted ones, the
   * elements not deleted of element type `type`, and the drawn ones among
   * them (all but the TCB, digitizer setup, level symbology, group data,
   * cell libraries and application elements) on level `level` and of color
   * index `color`.
   */
  vtkGetMacro(FileDimension, int);
  vtkGetMacro(NumberOfElements, vtkIdType);
  vtkGetMacro(NumberOfDeletedElements, vtkIdType);
  vtkIdType GetNumberOfElementsOfType(int type);
  vtkIdType GetNumberOfElementsOnLevel(int level);
  vtkIdType GetNumberOfElementsOfColor(int color);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkDGNReader();
  ~vtkDGNReader() override;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;

  char* FileName;
  double DefaultZValue;
  short ActiveLevel;
  short ActiveColor;
  short Dimension;
  vtkTypeBool KeepComplexMembers;
  int FileDimension;
  vtkIdType NumberOfElements;
  vtkIdType NumberOfDeletedElements;
  std::map<int, vtkIdType> ElementsOfType;
  std::map<int, vtkIdType> ElementsOnLevel;
  std::map<int, vtkIdType> ElementsOfColor;

private:
  vtkDGNReader(const vtkDGNReader&) = delete;
  void operator=(const vtkDGNReader&) = delete;
};

#endif
