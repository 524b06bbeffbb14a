// The state behind a vtkCoordinateSystem: its PROJ parameters (the map itself,
// ordered by byte-wise comparison of the names), its own PROJ context and the
// projection of the last successful build. Internal to the library, not wrapped.
#ifndef CoordinateSystemInternals_h
#define CoordinateSystemInternals_h

#include <map>
#include <string>
#include <vector>

#include <proj.h>

class vtkCoordinateSystemInternals : public std::map<std::string, std::string>
{
public:
  vtkCoordinateSystemInternals();
  virtual ~vtkCoordinateSystemInternals();
  vtkCoordinateSystemInternals(const vtkCoordinateSystemInternals&) = delete;
  vtkCoordinateSystemInternals& operator=(const vtkCoordinateSystemInternals&) = delete;

  /**
   * Stores one property (replacing an entry of that name); marks the set as
   * changed only when the stored value really differs.
   */
  void Set(const std::string& name, const std::string& value);

  /** Removes the property of that name, if any. */
  void Remove(const std::string& name);

  /** Removes every property. */
  void Clear();

  /**
   * The PROJ parameter text of the properties in map order, each ending in one
   * blank. "+init" properties are left out and give the catalogue id (else -1),
   * "+no_defs" properties are left out, a missing leading "+" is added, and a
   * property with an empty value is written as a bare flag ("+south"), because
   * PROJ reads "+south= +zone=15" as south taking the value "zone=15".
   */
  std::string ComposeText(int* id) const;

  /**
   * The text ComposeText() gives for a set of properties made from the PROJ
   * parameter text definition alone (as SetPropertyString() reads it).
   */
  static std::string ComposeDefinition(const std::string& definition);

  /**
   * Names a PROJ definition (an authority code such as "EPSG:27700", a
   * well-known text, or a full PROJ text) that Build() creates instead of the
   * composed text for as long as the properties still compose exactly
   * forText. Several candidates are tried in order until one gives a CRS; an
   * empty list (or changed properties) builds from the composed text.
   */
  void SetSource(std::vector<std::string> candidates, const std::string& forText);

  /** Forgets the source, so that the composed text is built. */
  void ClearSource();

  /** Releases the projection, if any. */
  void ReleaseProjection();

  /** True when the projection is a geocentric system. */
  bool IsGeocentric() const;

  /**
   * True when PROJ knows the projection name: one of its operations
   * (proj_list_operations) or one of the geodetic names its parser accepts.
   */
  static bool IsKnownProjectionName(const std::string& name);

  PJ_CONTEXT* Context = nullptr;
  PJ* Projection = nullptr;
  int Id = -1;

  // The composed text of the current projection (followed by the source it
  // was created from, if any) and the id read with it, so that a build of
  // unchanged properties keeps the same projection.
  std::string BuiltText;
  int BuiltId = -1;
  // The definition that stands for the properties while they compose
  // SourceFor (see SetSource).
  std::vector<std::string> Sources;
  std::string SourceFor;
  // Set whenever a property is added, changed or removed.
  bool Changed = true;
};

#endif
