/**
 * @class   vtkUTMCoordinateSystem
 * @brief   a Universal Transverse Mercator zone
 *
 * A new object holds the built PROJ system
 * +datum=NAD83 +north=1 +proj=utm +zone=15. Zone and hemisphere live in the
 * properties +zone and +north; a southern zone also carries PROJ's +south
 * flag. The setters change only the properties: build again (or let the
 * transform do it) for PROJ to follow.
 *
 * GetESRIString() gives the ESRI PROJCS text of the zone: the NAD 1983
 * geographic part (NAD 1927 when +datum is NAD27), the zone's ESRI name
 * (NAD_1983_UTM_Zone_<z>N for zones 3 to 24, NAD_1927_UTM_Zone_<z>N for zones
 * 3 to 22, empty otherwise and for southern zones) and a false northing of
 * 10000000 in the south. With +datum WGS84 it is ESRI's WGS_1984_UTM_Zone
 * text of the zone and hemisphere. Numbers are written in ESRI's own form
 * (500000.0, -93.0, 0.9996), so the NAD 1983 zone 15 north text is exactly
 * ESRI's text of code 26915.
 */
#ifndef vtkUTMCoordinateSystem_h
#define vtkUTMCoordinateSystem_h

#include "vtkCoordinateSystem.h"
#include "vtkKartovexModule.h"

class VTKKARTOVEX_EXPORT vtkUTMCoordinateSystem : public vtkCoordinateSystem
{
public:
  static vtkUTMCoordinateSystem* New();
  vtkTypeMacro(vtkUTMCoordinateSystem, vtkCoordinateSystem);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * The UTM zone number (property +zone). Default 15.
   */
  virtual void SetZone(int zoneNumber);
  virtual int GetZone();
  ///@}

  ///@{
  /**
   * 1 for the northern hemisphere, 0 for the southern (property +north; the
   * south also sets PROJ's +south flag). Default 1.
   */
  virtual void SetNorth(int north);
  virtual int GetNorth();
  virtual void NorthOn();
  virtual void NorthOff();
  ///@}

  /**
   * The ESRI PROJCS text of the current zone, hemisphere and datum.
   */
  const char* GetESRIString() override;

  /**
   * Builds the projection. While the properties are exactly those of a zone
   * (+proj utm, +zone, +datum NAD83, NAD27 or WGS84, +north, and +south in
   * the south) and EPSG has that zone (NAD 1983: 269zz, 3372-3373; NAD 1927:
   * 267zz, 3370-3371; WGS 84: 326zz, 327zz), the system is built from that
   * EPSG code, so that reprojection to other datums takes the datum
   * transformation PROJ's database gives (as GDAL does).
   */
  int Build() override;

  /**
   * Write this class's source revision line.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkUTMCoordinateSystem();
  ~vtkUTMCoordinateSystem() override;

private:
  vtkUTMCoordinateSystem(const vtkUTMCoordinateSystem&) = delete;
  void operator=(const vtkUTMCoordinateSystem&) = delete;

  struct ZoneData;
  ZoneData* Zones;
};

#endif
