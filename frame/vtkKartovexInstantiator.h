/**
 * @class   vtkKartovexInstantiator
 * @brief   registers the library's classes by name while any instance lives
 *
 * The library holds one static instance, so its classes are registered with
 * vtkKartovexClassRegistry as soon as it is loaded. Further instances only
 * count: the first one to be built registers every class, in the library's
 * class order, and the last one to go unregisters them.
 */
#ifndef vtkKartovexInstantiator_h
#define vtkKartovexInstantiator_h

#include "vtkKartovexModule.h"

class vtkObject;

class VTKKARTOVEX_EXPORT vtkKartovexInstantiator
{
public:
  vtkKartovexInstantiator();
  ~vtkKartovexInstantiator();
  vtkKartovexInstantiator(const vtkKartovexInstantiator&);
  vtkKartovexInstantiator& operator=(const vtkKartovexInstantiator&);

  /**
   * A new object of the named library class, or null (see vtkKartovexClassRegistry).
   */
  static vtkObject* CreateInstance(const char* className);

  /**
   * Number of live instantiator objects in the process.
   */
  static unsigned int Count;

private:
  static void ClassInitialize();
  static void ClassFinalize();
};

#endif
