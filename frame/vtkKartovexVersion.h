/**
 * @class   vtkKartovexVersion
 * @brief   version of the vtkKartovex library
 */
#ifndef vtkKartovexVersion_h
#define vtkKartovexVersion_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

/* The numbers and the text are separate literals, so a version change must edit them together or
   GetVersion will disagree with the numeric getters. */
#define VTKKARTOVEX_MAJOR_VERSION 0
#define VTKKARTOVEX_MINOR_VERSION 8
#define VTKKARTOVEX_BUILD_VERSION 0
#define VTKKARTOVEX_VERSION "0.8.0"

class VTKKARTOVEX_EXPORT vtkKartovexVersion : public vtkObject
{
public:
  static vtkKartovexVersion* New();
  vtkTypeMacro(vtkKartovexVersion, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * The version as text, "major.minor.build".
   */
  static const char* GetVersion() { return VTKKARTOVEX_VERSION; }
  /* Static, so no object is needed, and inline, so calling code may carry the values of the header
     it was compiled with. */
  static int GetMajorVersion() { return VTKKARTOVEX_MAJOR_VERSION; }
  static int GetMinorVersion() { return VTKKARTOVEX_MINOR_VERSION; }
  static int GetBuildVersion() { return VTKKARTOVEX_BUILD_VERSION; }

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkKartovexVersion() = default;
  ~vtkKartovexVersion() override = default;

private:
  /* Copying is ruled out because VTK objects are reference counted and shared by pointer. */
  vtkKartovexVersion(const vtkKartovexVersion&) = delete;
  void operator=(const vtkKartovexVersion&) = delete;
};

#endif
