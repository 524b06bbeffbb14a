/**
 * @class   vtkStrArray
 * @brief   a character array holding one fixed-width string per tuple
 *
 * The number of components is the width: every string occupies exactly that
 * many characters of its tuple, zero-filled after its end. A string of exactly
 * the width has no terminator inside the array. The width starts at 8 and
 * grows in powers of two as longer strings are inserted; strings longer than
 * MaximumStringLength are cut to it. The data type stays VTK_CHAR, so every
 * vtkDataArray operation keeps working on the raw characters; consumers tell a
 * text column by IsA("vtkStrArray").
 */
#ifndef vtkStrArray_h
#define vtkStrArray_h

#include "vtkCharArray.h"
#include "vtkKartovexModule.h"

#include <string>
#include <vector>

class vtkString;
class vtkUnsignedCharArray;

class VTKKARTOVEX_EXPORT vtkStrArray : public vtkCharArray
{
public:
  static vtkStrArray* New();
  vtkTypeMacro(vtkStrArray, vtkCharArray);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The longest string stored whole (default 8192). Setting it does not mark
   * the array modified.
   */
  void SetMaximumStringLength(vtkIdType len) { this->MaximumStringLength = len; }
  virtual vtkIdType GetMaximumStringLength() { return this->MaximumStringLength; }
  ///@}

  /**
   * Append a string as a new last tuple.
   */
  void InsertNextStringValue(const char* s);

  /**
   * Store a string in tuple index, replacing what was there; the array grows
   * when index lies past its end.
   */
  void InsertStringValue(vtkIdType index, const char* s);

  ///@{
  /**
   * String index. The first form sets out's text; the second fills the array's
   * own scratch vtkString, which the next call overwrites.
   */
  void GetStringValue(vtkIdType index, vtkString* out);
  vtkString* GetStringValue(vtkIdType index);
  ///@}

  /**
   * The text of string index, held by the scratch vtkString.
   */
  const char* GetString(vtkIdType index);

  /**
   * Index of the first string equal to target (compared lower-cased when
   * ignoreCase is non-zero), or -1.
   */
  int IndexOf(const char* target, int ignoreCase);

  /**
   * Change the width to the smallest power of two of at least maxLength (and
   * at least 2), keeping every string (cut to the new width).
   */
  void ReallocateArray(int maxLength);

  ///@{
  /**
   * Convert an ordinary character array, read as one string per tuple.
   */
  static void CharArrayToStringArray(vtkCharArray* in, vtkStrArray* out);
  static void UnsignedCharArrayToStringArray(vtkUnsignedCharArray* in, vtkStrArray* out);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkStrArray();
  ~vtkStrArray() override;

  // The string held by tuple index, up to its first zero or the width.
  std::string StringAt(vtkIdType index);

  vtkIdType MaximumStringLength = 8192;
  vtkString* Scratch = nullptr;
  std::vector<char> Buffer;

private:
  vtkStrArray(const vtkStrArray&) = delete;
  void operator=(const vtkStrArray&) = delete;
};

#endif
