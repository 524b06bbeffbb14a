/**
 * @class   vtkKartovexClassRegistry
 * @brief   creates objects of registered classes by name
 *
 * A small stand-in for the class-name instantiator VTK used to have: pairs of
 * (class name, creation function) are registered and unregistered, and
 * CreateInstance(name) returns a new object of the named class, or null.
 * A name registered more than once resolves to its earliest live registration.
 */
#ifndef vtkKartovexClassRegistry_h
#define vtkKartovexClassRegistry_h

#include "vtkKartovexModule.h"

#include <string>
#include <vector>

class vtkObject;

class VTKKARTOVEX_EXPORT vtkKartovexClassRegistry
{
public:
  typedef vtkObject* (*CreateFunction)();

  /**
   * Register a creation function under a class name.
   */
  static void RegisterInstantiator(const char* className, CreateFunction createFunction);

  /**
   * Remove one registration of exactly this pair; other pairs stay.
   */
  static void UnRegisterInstantiator(const char* className, CreateFunction createFunction);

  /**
   * A new object of the named class (the caller owns it), or null when the
   * name is not registered.
   */
  static vtkObject* CreateInstance(const char* className);

  /**
   * The registered class names, in registration order.
   */
  static std::vector<std::string> GetRegisteredClassNames();
};

#endif
