/**
 * @class   vtkStatePlaneCoordinateSystem
 * @brief   a zone of the US State Plane Coordinate System
 *
 * The caller picks a zone by its State Plane zone code (state number and zone
 * within the state, such as 101 for Alabama East or 1702 for Louisiana South),
 * the datum (NAD 1927 or NAD 1983) and the unit (feet or meters). The PROJ
 * parameters come from built-in zone tables (PROJ's nad27 and nad83 init
 * files); every setter rebuilds the projection at once.
 *
 * A setter replaces the parameters of the previous zone with those of the new
 * one, so nothing of an earlier zone reaches PROJ. A zone code that the
 * datum's table does not hold leaves no projection parameters: the build
 * fails ("projection not named") until a known zone or datum is chosen.
 *
 * A new object is zone 1702 on NAD 1983 in feet, built.
 */
#ifndef vtkStatePlaneCoordinateSystem_h
#define vtkStatePlaneCoordinateSystem_h

#include "vtkCoordinateSystem.h"
#include "vtkKartovexModule.h"

#include <string>

class VTKKARTOVEX_EXPORT vtkStatePlaneCoordinateSystem : public vtkCoordinateSystem
{
public:
  static vtkStatePlaneCoordinateSystem* New();
  vtkTypeMacro(vtkStatePlaneCoordinateSystem, vtkCoordinateSystem);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * Choose the zone by its State Plane zone code, with the current datum, and
   * build. Default 1702.
   */
  virtual void SetZone(int zone);

  /**
   * The State Plane zone code.
   */
  virtual int GetZone() { return this->Zone; }

  /**
   * "nad83" or "nad27". Default "nad83".
   */
  virtual char* GetDatum() { return this->Datum; }

  /**
   * "ft" or "m". Default "ft". Feet are US survey feet (PROJ's us-ft), as
   * in the published State Plane definitions and ESRI's "_Feet" systems.
   */
  virtual char* GetUnits() { return this->Units; }

  ///@{
  /**
   * Switch the zone to the NAD 1983 or NAD 1927 table, keeping zone and unit,
   * and build.
   */
  void SetDatumToNAD83() override;
  void SetDatumToNAD27() override;
  ///@}

  ///@{
  /**
   * Switch the unit (property +units) to feet or meters and build.
   */
  void SetUnitsToFeet();
  void SetUnitsToMeters();
  ///@}

  /**
   * Builds the projection. The property +units keeps the value "ft"; PROJ is
   * given +units=us-ft for it.
   */
  int Build() override;

  /**
   * Write this class's source revision line.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkStatePlaneCoordinateSystem();
  ~vtkStatePlaneCoordinateSystem() override;

  int Zone;
  char Datum[6];
  char Units[6];

private:
  vtkStatePlaneCoordinateSystem(const vtkStatePlaneCoordinateSystem&) = delete;
  void operator=(const vtkStatePlaneCoordinateSystem&) = delete;

  // The zone text of the current datum's table, or the table's "unknown" text.
  const char* ZoneText(bool nad27) const;
  // Replaces the parameters of the previous zone text with those of text,
  // then sets +units when units is given.
  void ApplyZoneText(const char* text, const char* units);
  void SetUnits(const char* units);

  std::string AppliedZoneText;
};

#endif
