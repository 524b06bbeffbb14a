/**
 * @class   vtkGeographicCoordinateSystem
 * @brief   longitude/latitude on a North American datum
 *
 * A new object holds the built PROJ system +datum=NAD83 +proj=latlong.
 * SetDatumToNAD27() and SetDatumToNAD83() change only the +datum property;
 * build again for PROJ to follow. GetESRIString() gives the ESRI GEOGCS text
 * of the current datum (NAD83 or NAD27); any other +datum value is reported
 * as an error and gives an empty text.
 */
#ifndef vtkGeographicCoordinateSystem_h
#define vtkGeographicCoordinateSystem_h

#include "vtkCoordinateSystem.h"
#include "vtkKartovexModule.h"

class VTKKARTOVEX_EXPORT vtkGeographicCoordinateSystem : public vtkCoordinateSystem
{
public:
  static vtkGeographicCoordinateSystem* New();
  vtkTypeMacro(vtkGeographicCoordinateSystem, vtkCoordinateSystem);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  /**
   * The ESRI GEOGCS text of the datum named by the +datum property.
   */
  const char* GetESRIString() override;

  /**
   * Builds the projection. While the properties are exactly +proj (latlong
   * or longlat) and +datum NAD83, NAD27 or WGS84, the system is built from
   * PROJ's EPSG:4269, 4267 or 4326, so that reprojection to other datums
   * takes the datum transformation PROJ's database gives (as GDAL does).
   */
  int Build() override;

  /**
   * Write this class's source revision line.
   */
  void CollectRevisions(ostream& os) override;

protected:
  vtkGeographicCoordinateSystem();
  ~vtkGeographicCoordinateSystem() override;

private:
  vtkGeographicCoordinateSystem(const vtkGeographicCoordinateSystem&) = delete;
  void operator=(const vtkGeographicCoordinateSystem&) = delete;

  struct DatumTable;
  DatumTable* Datums;
};

#endif
