/**
 * @class   vtkESRICoordinateSystem
 * @brief   a coordinate system named by an ESRI code or ESRI well-known text
 *
 * A built-in catalogue maps coordinate system codes (EPSG codes and ESRI's
 * own) to PROJ parameters and to ESRI's one-line well-known text, the text of
 * .prj files. Two ways in:
 *
 * - by code: SetESRICoordinateSystemId() then Build() takes both the PROJ
 *   parameters and the ESRI text from the catalogue; a code without a
 *   definition row takes its parameters from PROJ's database, a code without
 *   a text row the ESRI text PROJ writes for it, and a code neither knows
 *   gets "BAD CODE";
 * - by text: SetESRICoordinateSystemString() (or Copy()) keeps the text as
 *   given; Build() finds the code by the text's name (the quoted name after
 *   PROJCS, else GEOGCS): the row with exactly that name, else the first row
 *   whose text contains it. A name no row holds lets PROJ read the text
 *   itself (ESRI or OGC well-known text); the code is then -999, or the EPSG
 *   (else ESRI) code PROJ identifies the text with at full confidence. Every
 *   later Build() derives the code from that text again and never replaces
 *   the text, until the caller sets a code of its own.
 *
 * While the properties are exactly the catalogue's (or PROJ's) definition of
 * the code, the system is built from PROJ's database by that code (EPSG,
 * else ESRI), so that reprojection to another datum takes the datum
 * transformation PROJ's operation factory picks, as GDAL does; a text PROJ
 * read is built from that text. Properties set by hand make it build from
 * the composed parameters instead.
 *
 * Each Build() replaces the parameters of the previous catalogue build, so an
 * unknown code or name fails to build instead of keeping an old projection.
 * A Build() with the code, the text and the properties unchanged since the
 * last successful one keeps its projection without consulting the catalogue.
 */
#ifndef vtkESRICoordinateSystem_h
#define vtkESRICoordinateSystem_h

#include "vtkCoordinateSystem.h"
#include "vtkKartovexModule.h"

#include <string>

class VTKKARTOVEX_EXPORT vtkESRICoordinateSystem : public vtkCoordinateSystem
{
public:
  static vtkESRICoordinateSystem* New();
  vtkTypeMacro(vtkESRICoordinateSystem, vtkCoordinateSystem);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The ESRI well-known text. Setting it (at most 2047 characters are kept)
   * also sets the code to 0, so that the next Build() finds the code by the
   * text's name.
   */
  virtual char* GetESRICoordinateSystemString();
  virtual void SetESRICoordinateSystemString(const char* str);
  ///@}

  ///@{
  /**
   * The catalogue code: 0 until a code is chosen or found, -999 when the ESRI
   * text names no catalogue entry. Setting a code (Modified() when it changes)
   * makes the next Build() take the ESRI text from the catalogue.
   */
  virtual void SetESRICoordinateSystemId(int code);
  vtkGetMacro(ESRICoordinateSystemId, int);
  ///@}

  /**
   * Describe cs in ESRI terms: its ESRI text (for a State Plane system the
   * catalogue's text of its zone, datum and unit, or "BAD Coordinate System")
   * and the code of that text's name. Neither copies properties nor builds;
   * a later Build() keeps the copied text.
   */
  virtual void Copy(vtkCoordinateSystem* cs);

  /**
   * The same buffer as GetESRICoordinateSystemString().
   */
  const char* GetESRIString() override;

  /**
   * Resolve code and text through the catalogue, replace the PROJ parameters
   * of the previous build by the catalogue's and build. Returns 1 or 0.
   */
  int Build() override;

  /**
   * Write this class's source revision line.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkESRICoordinateSystem();
  ~vtkESRICoordinateSystem() override;

  char* ESRICoordinateSystemString; // ESRIStringSize characters
  int ESRICoordinateSystemId;

private:
  vtkESRICoordinateSystem(const vtkESRICoordinateSystem&) = delete;
  void operator=(const vtkESRICoordinateSystem&) = delete;

  void StoreText(const char* text);

  // True while the code is the one found from the caller's text (or 0): a
  // build then derives it from the text again and leaves the text alone.
  bool CodeFromText;

  // The parameter text of the last catalogue build, removed again by the next.
  std::string AppliedDefinition;

  // The code, the text and the way in of the last successful build; a build
  // that finds all three unchanged and the properties untouched keeps it.
  bool Built;
  int BuiltCode;
  bool BuiltCodeFromText;
  std::string BuiltText;
};

#endif
