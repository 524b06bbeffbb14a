/**
 * @class   vtkCoordinateSystem
 * @brief   a coordinate system described by PROJ parameters
 *
 * A coordinate system holds a set of PROJ parameters ("properties" such as
 * +proj = utm or +datum = NAD83), turns them into a PROJ coordinate reference
 * system on Build() and keeps the outcome as ErrorCode and ErrorStatus. The
 * properties are kept in byte order of their names, exactly as they were
 * passed ("proj" and "+proj" are different names); a "+no_defs" property is
 * never stored and "+init" properties never reach PROJ (an "+init=esri:<n>"
 * value gives GetId()).
 *
 * Each object owns its own PROJ context and projection, so builds of
 * different objects may run on different threads at the same time.
 * Subclasses add the ESRI well-known text of the system (GetESRIString()).
 */
#ifndef vtkCoordinateSystem_h
#define vtkCoordinateSystem_h

#include "vtkKartovexModule.h"
#include "vtkObject.h"

class vtkCoordinateSystemInternals;

class VTKKARTOVEX_EXPORT vtkCoordinateSystem : public vtkObject
{
public:
  static vtkCoordinateSystem* New();
  vtkTypeMacro(vtkCoordinateSystem, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * The ESRI catalogue number named by an "+init=esri:<n>" property at the
   * last Build(), else -1.
   */
  virtual int GetId();

  /**
   * The ESRI well-known text of the system; empty for a plain coordinate
   * system.
   */
  virtual const char* GetESRIString();

  /**
   * Builds the PROJ projection from the properties. Returns 1 on success and
   * 0 on failure (see ErrorCode and ErrorStatus). A build releases the
   * projection of the previous one; a build of unchanged properties keeps it.
   */
  virtual int Build();

  ///@{
  /**
   * The outcome of the last Build(): 0 after a success; -1 (no properties),
   * -4 (no proj property), -5 (unknown projection name), or PROJ's own error
   * number. ErrorStatus holds the text of the last failure ("No Error" before
   * any) and is left unchanged by a successful build.
   */
  vtkGetMacro(ErrorCode, int);
  vtkGetStringMacro(ErrorStatus);
  ///@}

  ///@{
  /**
   * Set the property +datum to NAD83 or NAD27. The system is not rebuilt.
   */
  virtual void SetDatumToNAD83();
  virtual void SetDatumToNAD27();
  ///@}

  /**
   * Set one property; a repeated name replaces the earlier value. The name
   * "+no_defs" is ignored. Does not build; marks the system modified when the
   * value changes.
   */
  void SetProperty(const char* propName, const char* propValue);

  ///@{
  /**
   * Remove one property, or all of them (a reader refilling a system from a
   * new file, a subclass replacing a whole group of parameters). Like
   * SetProperty, does not build and marks the system modified when something
   * was removed.
   */
  void RemoveProperty(const char* propName);
  void ClearProperties();
  ///@}

  /**
   * The value stored under exactly that name, or null.
   */
  const char* GetProperty(const char* propName);

  /**
   * Set several properties from a PROJ-style parameter text: each word
   * name=value (split at its first "=") or a bare flag (empty value).
   */
  void SetPropertyString(const char* argBuffer);

  /**
   * Names the authority code (such as "EPSG:31985") of the system that the
   * current properties describe: while they stay as they are, Build()
   * creates the system from the code, so that it carries the code's name,
   * datum and identifier (a reader that found the code in a file keeps it
   * this way). A code PROJ does not know builds the properties; null or ""
   * forgets the code. Marks the system modified.
   */
  void SetAuthoritySource(const char* code);

  /**
   * Build() and return the PROJ projection (a PJ*), null when the build failed.
   * The handle stays owned by this object.
   */
  void* GetInternalCS();

  /**
   * Build() and return the system as PROJ writes it in OGC well-known text
   * (WKT 2, one line, with the authority code of a system built from one),
   * the form pyproj and GDAL read; null when the build failed. The text
   * stays owned by this object until its next build.
   */
  const char* GetWellKnownText();

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkCoordinateSystem();
  ~vtkCoordinateSystem() override;

  // Records a failure detected before PROJ is asked (the classic PROJ.4
  // numbers -1, -4 and -5) or reported by PROJ.
  void SetError(int code, const char* text);

  char* ESRIString;     // ESRI text buffer of ESRIStringSize characters
  int ErrorCode;
  char* ErrorStatus;    // ErrorStatusSize characters
  vtkCoordinateSystemInternals* Internals;

  static constexpr int ESRIStringSize = 2048;
  static constexpr int ErrorStatusSize = 128;

  friend class vtkCoordinateSystemTransform;

private:
  vtkCoordinateSystem(const vtkCoordinateSystem&) = delete;
  void operator=(const vtkCoordinateSystem&) = delete;
};

#endif
