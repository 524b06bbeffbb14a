/**
 * @class   vtkString
 * @brief   a VTK object owning one text value
 *
 * A new vtkString holds the empty string; SetString(nullptr) clears it to null.
 */
#ifndef vtkString_h
#define vtkString_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class VTKKARTOVEX_EXPORT vtkString : public vtkObject
{
public:
  static vtkString* New();
  vtkTypeMacro(vtkString, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The text. Set copies it; setting the current text again changes nothing.
   */
  vtkSetStringMacro(String);
  vtkGetStringMacro(String);
  ///@}

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkString();
  ~vtkString() override;

  char* String = nullptr;

private:
  vtkString(const vtkString&) = delete;
  void operator=(const vtkString&) = delete;
};

#endif
