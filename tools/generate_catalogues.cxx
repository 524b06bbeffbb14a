// generate_catalogues: writes the coordinate system catalogue and the State Plane
// zone tables under coords/data/ from the PROJ data that the proj-data package
// installs (proj.db and the nad27/nad83 init files beside it), through PROJ's
// C API. The tables are committed; rerun this program after a PROJ update and
// commit its output (tools/README.md):
//
//   cmake -S tools -B build-tools && cmake --build build-tools
//   build-tools/generate_catalogues [--proj-data DIR] [--out DIR] [--verbose]
//
// DIR defaults: /usr/share/proj and coords/data. Notes about rows that were
// left out or replaced go to standard error (--verbose lists the codes); the
// exit status is non-zero when a check fails, and nothing is written then.
//
// Rows: each code of the bands below is looked up under EPSG, then ESRI, as a
// geographic 2D or projected system. Its definition is PROJ's parameter text
// in the catalogue's style (plus signs, +ellps beside +datum, no +no_defs or
// +type=crs; a southern UTM zone as its transverse Mercator); a definition
// that needs another flag parameter gets no row. Its text is PROJ's
// PJ_WKT1_ESRI text with ESRI's unit names. Every row is checked with PROJ
// before anything is written.
//
// The State Plane index names, for each zone, the text row of the zone's
// name whose parameters are the zone's definition in the nad27/nad83 init
// file, preferring systems the database has not deprecated: EPSG keeps
// deprecated zones with wrong parameters under the same ESRI names.

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// ---------------------------------------------------------------- settings

// Code bands of the two catalogue tables (inclusive ranges).
struct Band
{
  int First;
  int Last;
};
const std::vector<Band> DefinitionBands = { { 2000, 3992 }, { 4001, 4904 }, { 20002, 32766 },
  { 37001, 37260 }, { 53004, 54032 }, { 65061, 65061 }, { 65161, 65161 }, { 102001, 103300 },
  { 104000, 104305 } };
const std::vector<Band> TextBands = { { 2000, 3992 }, { 4001, 4903 }, { 20002, 32766 },
  { 37001, 37260 }, { 53001, 54049 }, { 65061, 65163 }, { 102001, 103300 },
  { 104000, 104305 } };

// Definition rows that are fixed whatever the database says. 102766 (State
// Plane Guam, NAD 1983, feet) carries Guam's own, eastern, central meridian.
const std::map<int, std::string> FixedDefinitions = {
  { 2000, "+proj=tmerc +lat_0=0 +lon_0=-62 +k=0.999500 +x_0=400000 +y_0=0 +ellps=clrk80 +units=m" },
  { 4001, "+proj=longlat +ellps=airy" },
  { 4269, "+proj=longlat +ellps=GRS80 +datum=NAD83" },
  { 4326, "+proj=longlat +ellps=WGS84 +datum=WGS84" },
  { 26915, "+proj=utm +zone=15 +ellps=GRS80 +datum=NAD83 +units=m" },
  { 32633, "+proj=utm +zone=33 +ellps=WGS84 +datum=WGS84 +units=m" },
  { 102766,
    "+proj=poly +lat_0=13.47246635277778 +lon_0=144.7487507055556 +x_0=49999.99999999999 "
    "+y_0=49999.99999999999 +ellps=GRS80 +datum=NAD83 +to_meter=0.3048006096012192" },
};

// Codes whose rows come from another database object, because the database
// has since given the number to another system. Both rows of the code are
// taken from that object; its ESRI name must be the one given.
struct Renumbered
{
  int Code;
  const char* Authority;
  const char* SourceCode;
  const char* Name;
  const char* GeographicName;
};
const std::vector<Renumbered> RenumberedCodes = {
  { 103300, "EPSG", "31370", "Belge_Lambert_1972", "GCS_Belge_1972" },
};

// Codes that have no row in one of the tables.
bool DefinitionLeftOut(int code)
{
  return code >= 32701 && code <= 32760;
}
bool TextLeftOut(int code)
{
  return code == 2163;
}

// The geographic rows of the text table start at this code.
const int FirstGeographicTextCode = 4001;

// Text rows whose names are fixed.
const std::map<int, std::string> FixedTextNames = {
  { 4001, "GCS_Airy_1830" },
  { 4326, "GCS_WGS_1984" },
  { 26915, "NAD_1983_UTM_Zone_15N" },
  { 103300, "Belge_Lambert_1972" },
};

// PROJ's built-in datums and their ellipsoids: a definition that names a
// datum also names its ellipsoid.
const std::map<std::string, std::string> DatumEllipsoids = { { "WGS84", "WGS84" },
  { "GGRS87", "GRS80" }, { "NAD83", "GRS80" }, { "NAD27", "clrk66" }, { "potsdam", "bessel" },
  { "carthage", "clrk80ign" }, { "hermannskogel", "bessel" }, { "ire65", "mod_airy" },
  { "nzgd49", "intl" }, { "OSGB36", "airy" } };

// The State Plane zone codes of the two zone tables, in table order.
const std::vector<int> Nad27Zones = { 101, 102, 5010, 5300, 201, 202, 203, 301, 302, 401, 402,
  403, 404, 405, 406, 407, 501, 502, 503, 600, 700, 901, 902, 903, 1001, 1002, 5101, 5102, 5103,
  5104, 5105, 1101, 1102, 1103, 1201, 1202, 1301, 1302, 1401, 1402, 1501, 1502, 1601, 1602, 1701,
  1702, 1703, 1801, 1802, 1900, 2001, 2002, 2101, 2102, 2103, 2111, 2112, 2113, 2201, 2202, 2203,
  2301, 2302, 2401, 2402, 2403, 2501, 2502, 2503, 2601, 2602, 2701, 2702, 2703, 2800, 2900, 3001,
  3002, 3003, 3101, 3102, 3103, 3104, 3200, 3301, 3302, 3401, 3402, 3501, 3502, 3601, 3602, 3701,
  3702, 3800, 3901, 3902, 4001, 4002, 4100, 4201, 4202, 4203, 4204, 4205, 4301, 4302, 4303, 4400,
  4501, 4502, 4601, 4602, 4701, 4702, 4801, 4802, 4803, 4901, 4902, 4903, 4904, 5001, 5002, 5003,
  5004, 5005, 5006, 5007, 5008, 5009, 5201, 5202, 5400 };
const std::vector<int> Nad83Zones = { 101, 102, 5010, 201, 202, 203, 301, 302, 401, 402, 403, 404,
  405, 406, 501, 502, 503, 600, 700, 901, 902, 903, 1001, 1002, 5101, 5102, 5103, 5104, 5105,
  1101, 1102, 1103, 1201, 1202, 1301, 1302, 1401, 1402, 1501, 1502, 1601, 1602, 1701, 1702, 1703,
  1801, 1802, 1900, 2001, 2002, 2111, 2112, 2113, 2201, 2202, 2203, 2301, 2302, 2401, 2402, 2403,
  2500, 2600, 2701, 2702, 2703, 2800, 2900, 3001, 3002, 3003, 3101, 3102, 3103, 3104, 3200, 3301,
  3302, 3401, 3402, 3501, 3502, 3601, 3602, 3701, 3702, 3800, 3900, 4001, 4002, 4100, 4201, 4202,
  4203, 4204, 4205, 4301, 4302, 4303, 4400, 4501, 4502, 4601, 4602, 4701, 4702, 4801, 4802, 4803,
  4901, 4902, 4903, 4904, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5200 };

// Zone texts that are fixed.
const std::map<std::pair<std::string, int>, std::string> FixedZoneTexts = {
  { { "nad27", 101 },
    "proj=tmerc  datum=NAD27 lon_0=-85d50 lat_0=30d30 k=.99996 x_0=152400.3048006096 y_0=0 " },
  { { "nad83", 101 }, "proj=tmerc  datum=NAD83 lon_0=-85d50 lat_0=30d30 k=.99996 x_0=200000 y_0=0 " },
  { { "nad83", 1702 },
    "proj=lcc  datum=NAD83 lon_0=-91d20 lat_1=30d42 lat_2=29d18 lat_0=28d30 x_0=1000000 y_0=0 " },
};

// Limits of what the library stores: the PROJ text it parses, the ESRI text
// buffer, and a zone text.
const size_t MaxDefinitionLength = 1023;
const size_t MaxTextLength = 2047;
const size_t MaxZoneTextLength = 124;

// ---------------------------------------------------------------- PROJ handles

struct PjDeleter
{
  void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct ContextDeleter
{
  void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
using ContextPtr = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;

int Failures = 0;
void Fail(const std::string& message)
{
  std::cerr << "error: " << message << "\n";
  ++Failures;
}
void Note(const std::string& message)
{
  std::cerr << "note: " << message << "\n";
}

bool InBands(const std::vector<Band>& bands, int code)
{
  for (const Band& b : bands)
  {
    if (code >= b.First && code <= b.Last)
    {
      return true;
    }
  }
  return false;
}

// The name of an ESRI text: the quoted name after PROJCS, else after GEOGCS.
std::string NameOfText(const std::string& text)
{
  size_t key = text.find("PROJCS");
  if (key == std::string::npos)
  {
    key = text.find("GEOGCS");
  }
  if (key == std::string::npos)
  {
    return std::string();
  }
  size_t open = text.find('"', key);
  if (open == std::string::npos)
  {
    return std::string();
  }
  size_t close = text.find('"', open + 1);
  if (close == std::string::npos)
  {
    return std::string();
  }
  return text.substr(open + 1, close - open - 1);
}

std::vector<std::string> SplitWords(const std::string& text)
{
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w)
  {
    words.push_back(w);
  }
  return words;
}

std::string Join(const std::vector<std::string>& words)
{
  std::string out;
  for (const std::string& w : words)
  {
    if (!out.empty())
    {
      out += ' ';
    }
    out += w;
  }
  return out;
}

// Linear units the database names with EPSG's words get ESRI's names.
const std::map<std::string, std::string> EsriLinearUnits = { { "US survey foot", "Foot_US" },
  { "foot", "Foot" }, { "chain", "Chain" }, { "link", "Link" }, { "kilometre", "Kilometer" },
  { "German legal metre", "Meter_German" }, { "Indian yard", "Yard_Indian" },
  { "Indian yard (1937)", "Yard_Indian_1937" }, { "Gold Coast foot", "Foot_Gold_Coast" },
  { "Clarke's foot", "Foot_Clarke" }, { "Clarke's link", "Link_Clarke" },
  { "British yard (Sears 1922)", "Yard_Sears" }, { "British foot (Sears 1922)", "Foot_Sears" },
  { "British chain (Sears 1922)", "Chain_Sears" },
  { "British chain (Sears 1922 truncated)", "Chain_Sears_1922_Truncated" },
  { "British chain (Benoit 1895 B)", "Chain_Benoit_1895_B" } };

// Units as ESRI writes them: the degree as "Degree", whatever alias the
// database carries, and the linear units above under ESRI's names.
std::string NormaliseUnits(const std::string& text)
{
  static const std::regex degree("UNIT\\[\"[^\"]*\",0\\.0174532925199433\\]");
  std::string out = std::regex_replace(text, degree, "UNIT[\"Degree\",0.0174532925199433]");
  for (const auto& [epsgName, esriName] : EsriLinearUnits)
  {
    const std::string from = "UNIT[\"" + epsgName + "\",";
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at))
    {
      out.replace(at, from.size(), "UNIT[\"" + esriName + "\",");
    }
  }
  return out;
}

struct Source
{
  PjPtr Crs;
  std::string Authority;
  std::string Code;
};

// The CRS codes the database holds under an authority, deprecated ones included.
std::set<std::string> CrsCodes(PJ_CONTEXT* ctx, const char* authority)
{
  std::set<std::string> codes;
  PROJ_STRING_LIST list = proj_get_codes_from_database(ctx, authority, PJ_TYPE_CRS, 1);
  for (PROJ_STRING_LIST p = list; p && *p; ++p)
  {
    codes.insert(*p);
  }
  proj_string_list_destroy(list);
  return codes;
}

// A geographic 2D or projected CRS under EPSG, else under ESRI.
Source LookUp(PJ_CONTEXT* ctx, const std::string& code)
{
  static const std::set<std::string> epsg = CrsCodes(ctx, "EPSG");
  static const std::set<std::string> esri = CrsCodes(ctx, "ESRI");
  for (const char* authority : { "EPSG", "ESRI" })
  {
    if (!(std::strcmp(authority, "EPSG") == 0 ? epsg : esri).count(code))
    {
      continue;
    }
    PjPtr crs(proj_create_from_database(ctx, authority, code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs)
    {
      continue;
    }
    PJ_TYPE type = proj_get_type(crs.get());
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_PROJECTED_CRS)
    {
      return Source{ std::move(crs), authority, code };
    }
  }
  return Source{};
}

Source LookUp(PJ_CONTEXT* ctx, const char* authority, const char* code)
{
  PjPtr crs(proj_create_from_database(ctx, authority, code, PJ_CATEGORY_CRS, 0, nullptr));
  return Source{ std::move(crs), authority, code };
}

enum class DefinitionOutcome
{
  Written,
  NoProjString,
  HasFlag,
  TooLong,
  Rejected
};

// The PROJ parameter text of a CRS in the catalogue's style: plus signs, an
// explicit +ellps beside +datum, no +no_defs and no +type=crs. Definitions
// that need a flag parameter (a word without "=") get no row.
DefinitionOutcome MakeDefinition(PJ_CONTEXT* ctx, PJ* crs, std::string& out)
{
  const char* proj = proj_as_proj_string(ctx, crs, PJ_PROJ_5, nullptr);
  if (!proj)
  {
    return DefinitionOutcome::NoProjString;
  }
  std::vector<std::string> source = SplitWords(proj);
  // A southern UTM zone is written as its transverse Mercator, which needs no
  // +south flag; +wktext is a hint that PROJ no longer reads.
  auto south = std::find(source.begin(), source.end(), "+south");
  if (south != source.end() && !source.empty() && source[0] == "+proj=utm" && source.size() > 1 &&
    source[1].compare(0, 6, "+zone=") == 0)
  {
    int zone = std::atoi(source[1].c_str() + 6);
    source.erase(south);
    source.erase(source.begin(), source.begin() + 2);
    source.insert(source.begin(),
      { "+proj=tmerc", "+lat_0=0", "+lon_0=" + std::to_string(6 * zone - 183), "+k=0.9996",
        "+x_0=500000", "+y_0=10000000" });
  }
  std::vector<std::string> words;
  for (const std::string& w : source)
  {
    if (w == "+no_defs" || w == "+type=crs" || w == "+wktext")
    {
      continue;
    }
    if (w.find('=') == std::string::npos)
    {
      return DefinitionOutcome::HasFlag;
    }
    if (w.compare(0, 7, "+datum=") == 0)
    {
      auto it = DatumEllipsoids.find(w.substr(7));
      if (it == DatumEllipsoids.end())
      {
        Fail("no ellipsoid known for " + w);
        return DefinitionOutcome::Rejected;
      }
      words.push_back("+ellps=" + it->second);
    }
    words.push_back(w);
  }
  out = Join(words);
  if (out.size() > MaxDefinitionLength)
  {
    return DefinitionOutcome::TooLong;
  }
  return DefinitionOutcome::Written;
}

std::string MakeText(PJ_CONTEXT* ctx, PJ* crs)
{
  const char* const options[] = { "MULTILINE=NO", nullptr };
  const char* wkt = proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, options);
  return wkt ? NormaliseUnits(wkt) : std::string();
}

bool AcceptedDefinition(PJ_CONTEXT* ctx, const std::string& definition)
{
  PjPtr crs(proj_create(ctx, (definition + " +type=crs").c_str()));
  return crs && proj_is_crs(crs.get());
}

// The definition describes the same system as the database's own PROJ string.
bool SameAsDatabase(PJ_CONTEXT* ctx, PJ* crs, const std::string& definition)
{
  const char* proj = proj_as_proj_string(ctx, crs, PJ_PROJ_5, nullptr);
  if (!proj)
  {
    return false;
  }
  PjPtr theirs(proj_create(ctx, proj));
  PjPtr ours(proj_create(ctx, (definition + " +type=crs").c_str()));
  return theirs && ours &&
    proj_is_equivalent_to_with_ctx(ctx, ours.get(), theirs.get(), PJ_COMP_EQUIVALENT);
}

bool ParsedText(PJ_CONTEXT* ctx, const std::string& text)
{
  PjPtr crs(proj_create(ctx, text.c_str()));
  return crs && proj_is_crs(crs.get());
}

// What the State Plane index needs to know of a text row's system: whether
// the database deprecates it, and the middle of its area of use.
struct TextFacts
{
  bool Deprecated = false;
  bool HasArea = false;
  double West = 0;
  double South = 0;
  double East = 0;
  double North = 0;
};

TextFacts FactsOf(PJ_CONTEXT* ctx, PJ* crs)
{
  TextFacts facts;
  facts.Deprecated = proj_is_deprecated(crs) != 0;
  facts.HasArea = proj_get_area_of_use(
                    ctx, crs, &facts.West, &facts.South, &facts.East, &facts.North, nullptr) &&
    facts.West > -1000;
  return facts;
}

// How far apart, in the unit of the two systems, an ESRI text and the zone's
// published definition (a PROJ text with the same unit) place two points of
// the row's area of use, given as longitude and latitude on the
// definition's own datum. HUGE_VAL when either cannot place them.
double ZoneOffset(PJ_CONTEXT* ctx, const std::string& text, const std::string& definition,
  const TextFacts& facts)
{
  const double failed = HUGE_VAL;
  if (!facts.HasArea)
  {
    return failed;
  }
  PjPtr row(proj_create(ctx, text.c_str()));
  PjPtr zone(proj_create(ctx, (definition + " +type=crs").c_str()));
  if (!row || !zone)
  {
    return failed;
  }
  PjPtr geographic(proj_crs_get_geodetic_crs(ctx, zone.get()));
  if (!geographic)
  {
    return failed;
  }
  auto normalised = [&](PJ* target) {
    PjPtr raw(proj_create_crs_to_crs_from_pj(ctx, geographic.get(), target, nullptr, nullptr));
    return PjPtr(raw ? proj_normalize_for_visualization(ctx, raw.get()) : nullptr);
  };
  PjPtr toRow = normalised(row.get());
  PjPtr toZone = normalised(zone.get());
  if (!toRow || !toZone)
  {
    return failed;
  }
  double offset = 0;
  double east = facts.East < facts.West ? facts.East + 360 : facts.East;
  for (double f : { 0.5, 0.2 })
  {
    double lon = facts.West + f * (east - facts.West);
    lon = lon > 180 ? lon - 360 : lon;
    const PJ_COORD at = proj_coord(lon, facts.South + f * (facts.North - facts.South), 0, 0);
    const PJ_COORD a = proj_trans(toRow.get(), PJ_FWD, at);
    const PJ_COORD b = proj_trans(toZone.get(), PJ_FWD, at);
    const double d = std::hypot(a.xy.x - b.xy.x, a.xy.y - b.xy.y);
    offset = std::isfinite(d) ? std::max(offset, d) : failed;
  }
  return offset;
}

// ---------------------------------------------------------------- zone tables

// The entries of a PROJ init file: code -> the entry's text joined into one
// line, each line trimmed and followed by one blank, without no_defs.
std::map<int, std::string> ReadInitFile(const std::string& path)
{
  std::map<int, std::string> entries;
  std::ifstream in(path);
  if (!in)
  {
    Fail("cannot read " + path);
    return entries;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string all = buffer.str();

  std::string current;
  int code = -1;
  std::istringstream lines(all);
  std::string line;
  auto trim = [](std::string s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  while (std::getline(lines, line))
  {
    size_t hash = line.find('#');
    if (hash != std::string::npos)
    {
      line.erase(hash);
    }
    line = trim(line);
    if (code < 0)
    {
      static const std::regex start("^<([0-9]+)>(.*)$");
      std::smatch m;
      if (!std::regex_match(line, m, start))
      {
        continue;
      }
      code = std::stoi(m[1].str());
      current.clear();
      line = trim(m[2].str());
    }
    bool last = false;
    size_t end = line.find("<>");
    if (end != std::string::npos)
    {
      line = trim(line.substr(0, end));
      last = true;
    }
    // Drop no_defs wherever it stands; keep the spacing of the other words.
    std::string rebuilt;
    size_t pos = 0;
    while (pos <= line.size())
    {
      size_t next = line.find(' ', pos);
      std::string word = line.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
      if (word != "no_defs" && word != "+no_defs")
      {
        rebuilt += word;
        if (next != std::string::npos)
        {
          rebuilt += ' ';
        }
      }
      if (next == std::string::npos)
      {
        break;
      }
      pos = next + 1;
    }
    rebuilt = trim(rebuilt);
    if (!rebuilt.empty())
    {
      current += rebuilt + " ";
    }
    if (last)
    {
      if (!entries.emplace(code, current).second)
      {
        Fail(path + ": zone " + std::to_string(code) + " appears twice");
      }
      code = -1;
    }
  }
  return entries;
}

// ---------------------------------------------------------------- output

std::string Quote(const std::string& text)
{
  std::string out = "\"";
  for (unsigned char c : text)
  {
    if (c == '"' || c == '\\')
    {
      out += '\\';
      out += static_cast<char>(c);
    }
    else if (c < 0x20 || c >= 0x7f)
    {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
    else
    {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct Row
{
  int Code;
  std::string Text;
};

bool WriteFileText(const std::string& path, const std::string& content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

std::string CodeRows(const std::string& header, const std::vector<Row>& rows)
{
  std::string out = header;
  for (const Row& r : rows)
  {
    out += "{ " + std::to_string(r.Code) + ", " + Quote(r.Text) + " },\n";
  }
  return out;
}
} // namespace

int main(int argc, char** argv)
{
  std::string dataDir = "/usr/share/proj";
  std::string outDir = "coords/data";
  bool verbose = false;
  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i];
    if (arg == "--proj-data" && i + 1 < argc)
    {
      dataDir = argv[++i];
    }
    else if (arg == "--verbose")
    {
      verbose = true;
    }
    else if (arg == "--out" && i + 1 < argc)
    {
      outDir = argv[++i];
    }
    else
    {
      std::cerr << "usage: " << argv[0] << " [--proj-data DIR] [--out DIR] [--verbose]\n";
      return 2;
    }
  }

  ContextPtr context(proj_context_create());
  PJ_CONTEXT* ctx = context.get();
  proj_log_level(ctx, PJ_LOG_NONE);
  const char* searchPath = dataDir.c_str();
  proj_context_set_search_paths(ctx, 1, &searchPath);
  if (!proj_context_set_database_path(ctx, (dataDir + "/proj.db").c_str(), nullptr, nullptr))
  {
    std::cerr << "error: cannot open " << dataDir << "/proj.db\n";
    return 1;
  }
  auto meta = [&](const char* key) {
    const char* v = proj_context_get_database_metadata(ctx, key);
    return std::string(v ? v : "?");
  };
  const std::string release = "PROJ " + meta("PROJ.VERSION") + ", EPSG " + meta("EPSG.VERSION") +
    ", ESRI " + meta("ESRI.VERSION");
  const std::string header = "// Generated by tools/generate_catalogues from the PROJ database (" +
    release + ").\n// Do not edit: rerun the generator (tools/README.md).\n";

  // -------------------------------------------------- catalogue rows
  std::map<int, const Renumbered*> renumbered;
  for (const Renumbered& r : RenumberedCodes)
  {
    renumbered[r.Code] = &r;
  }

  std::vector<Row> definitions;
  std::map<int, TextFacts> textFacts;
  std::vector<Row> geographicTexts;
  std::vector<Row> projectedTexts;
  std::map<std::string, std::vector<int>> leftOut;

  int lastCode = 0;
  for (const Band& b : DefinitionBands)
  {
    lastCode = std::max(lastCode, b.Last);
  }
  for (const Band& b : TextBands)
  {
    lastCode = std::max(lastCode, b.Last);
  }

  for (int code = 2000; code <= lastCode; ++code)
  {
    bool wantDefinition = InBands(DefinitionBands, code);
    bool wantText = InBands(TextBands, code);
    if (!wantDefinition && !wantText)
    {
      continue;
    }
    Source source;
    auto moved = renumbered.find(code);
    if (moved != renumbered.end())
    {
      source = LookUp(ctx, moved->second->Authority, moved->second->SourceCode);
      if (!source.Crs)
      {
        Fail("renumbered source " + std::string(moved->second->Authority) + ":" +
          moved->second->SourceCode + " not found");
        continue;
      }
      Note("code " + std::to_string(code) + " is taken from " + source.Authority + ":" +
        source.Code);
    }
    else
    {
      source = LookUp(ctx, std::to_string(code));
    }
    if (!source.Crs)
    {
      continue;
    }
    PJ* crs = source.Crs.get();
    bool geographic = proj_get_type(crs) == PJ_TYPE_GEOGRAPHIC_2D_CRS;

    if (wantDefinition && !DefinitionLeftOut(code))
    {
      std::string definition;
      DefinitionOutcome outcome = MakeDefinition(ctx, crs, definition);
      auto fixed = FixedDefinitions.find(code);
      if (fixed != FixedDefinitions.end())
      {
        if (outcome != DefinitionOutcome::Written || definition != fixed->second)
        {
          Note("definition " + std::to_string(code) + " kept as \"" + fixed->second +
            "\"; the database gives \"" + definition + "\"");
        }
        definition = fixed->second;
        outcome = DefinitionOutcome::Written;
      }
      if (outcome == DefinitionOutcome::Written && !AcceptedDefinition(ctx, definition))
      {
        outcome = DefinitionOutcome::Rejected;
      }
      if (outcome == DefinitionOutcome::Written && fixed == FixedDefinitions.end() &&
        !SameAsDatabase(ctx, crs, definition))
      {
        Fail("definition " + std::to_string(code) + " \"" + definition +
          "\" differs from the database's system");
      }
      switch (outcome)
      {
        case DefinitionOutcome::Written:
          definitions.push_back({ code, definition });
          break;
        case DefinitionOutcome::NoProjString:
          leftOut["definition: no PROJ string"].push_back(code);
          break;
        case DefinitionOutcome::HasFlag:
          leftOut["definition: needs a flag parameter"].push_back(code);
          break;
        case DefinitionOutcome::TooLong:
          leftOut["definition: longer than the library keeps"].push_back(code);
          break;
        case DefinitionOutcome::Rejected:
          leftOut["definition: not accepted by PROJ"].push_back(code);
          break;
      }
    }
    else if (wantDefinition)
    {
      leftOut["definition: named gap"].push_back(code);
    }

    if (wantText && !TextLeftOut(code))
    {
      if (geographic && code < FirstGeographicTextCode)
      {
        leftOut["text: geographic below 4001"].push_back(code);
        continue;
      }
      std::string text = MakeText(ctx, crs);
      if (text.empty())
      {
        leftOut["text: no ESRI text"].push_back(code);
        continue;
      }
      if (text.compare(0, 7, geographic ? "GEOGCS[" : "PROJCS[") != 0)
      {
        leftOut["text: not a one-line GEOGCS/PROJCS text"].push_back(code);
        continue;
      }
      if (text.size() > MaxTextLength)
      {
        leftOut["text: longer than the library keeps"].push_back(code);
        continue;
      }
      if (!ParsedText(ctx, text))
      {
        leftOut["text: not parsed by PROJ"].push_back(code);
        continue;
      }
      if (moved != renumbered.end())
      {
        if (NameOfText(text) != moved->second->Name ||
          text.find(std::string("GEOGCS[\"") + moved->second->GeographicName + "\"") ==
            std::string::npos)
        {
          Fail("renumbered code " + std::to_string(code) + " gives " + NameOfText(text));
        }
      }
      (geographic ? geographicTexts : projectedTexts).push_back({ code, text });
      textFacts[code] = FactsOf(ctx, crs);
    }
    else if (wantText)
    {
      leftOut["text: named gap"].push_back(code);
    }
  }

  std::vector<Row> texts = geographicTexts;
  texts.insert(texts.end(), projectedTexts.begin(), projectedTexts.end());
  std::map<int, std::string> textByCode;
  for (const Row& r : texts)
  {
    textByCode[r.Code] = r.Text;
  }
  for (const auto& [code, name] : FixedTextNames)
  {
    auto it = textByCode.find(code);
    if (it == textByCode.end() || NameOfText(it->second) != name)
    {
      Fail("text row " + std::to_string(code) + " is not named " + name);
    }
  }
  if (texts.empty() || texts.front().Code != 4001 || texts.back().Code != 103300)
  {
    Fail("the text table does not run from 4001 to 103300");
  }
  if (definitions.empty() || definitions.front().Code != 2000)
  {
    Fail("the definition table does not start with 2000");
  }

  // -------------------------------------------------- zone tables
  struct ZoneTable
  {
    std::string Datum;
    const std::vector<int>* Zones;
    std::vector<Row> Rows;
  };
  std::vector<ZoneTable> zoneTables = { { "nad27", &Nad27Zones, {} },
    { "nad83", &Nad83Zones, {} } };
  for (ZoneTable& table : zoneTables)
  {
    std::map<int, std::string> entries = ReadInitFile(dataDir + "/" + table.Datum);
    for (int zone : *table.Zones)
    {
      auto it = entries.find(zone);
      if (it == entries.end())
      {
        Note(table.Datum + " has no zone " + std::to_string(zone) + "; the zone gets no row");
        continue;
      }
      const std::string& text = it->second;
      auto fixed = FixedZoneTexts.find({ table.Datum, zone });
      if (fixed != FixedZoneTexts.end() && fixed->second != text)
      {
        Fail(table.Datum + " zone " + std::to_string(zone) + " reads \"" + text + "\"");
      }
      if (text.size() > MaxZoneTextLength)
      {
        Note(table.Datum + " zone " + std::to_string(zone) + " text is " +
          std::to_string(text.size()) + " characters long");
      }
      // The joined text must be what PROJ itself reads from the init file.
      std::string plus;
      for (const std::string& w : SplitWords(text))
      {
        plus += "+" + w + " ";
      }
      PjPtr ours(proj_create(ctx, (plus + "+type=crs").c_str()));
      PjPtr theirs(proj_create(
        ctx, ("+init=" + table.Datum + ":" + std::to_string(zone) + " +type=crs").c_str()));
      if (!ours || !theirs ||
        !proj_is_equivalent_to(ours.get(), theirs.get(), PJ_COMP_EQUIVALENT))
      {
        Fail(table.Datum + " zone " + std::to_string(zone) + " does not match PROJ's own reading");
      }
      table.Rows.push_back({ zone, text });
    }
  }

  // -------------------------------------------------- State Plane index
  // One row per (datum, unit, zone). Several text rows can carry a zone's
  // name: EPSG has deprecated systems whose parameters were wrong (and ESRI's
  // own numbers for zones EPSG now holds), so the row chosen is the first one
  // whose parameters are the zone's published definition, preferring systems
  // the database has not deprecated; without a zone text, the first
  // system that is not deprecated; else the first row of that name.
  struct IndexRow
  {
    size_t TextRow;
    int Zone;
    int Datum;
    int Feet;
  };
  std::map<std::tuple<int, int, int>, std::vector<size_t>> candidates;
  static const std::regex nad27("^NAD_1927_StatePlane_.+_FIPS_([0-9]{4})$");
  static const std::regex nad83("^NAD_1983_StatePlane_.+_FIPS_([0-9]{4})(_Feet)?$");
  for (size_t i = 0; i < texts.size(); ++i)
  {
    std::string name = NameOfText(texts[i].Text);
    std::smatch m;
    int datum = 0;
    int feet = 0;
    if (std::regex_match(name, m, nad27))
    {
      datum = 27;
      feet = 1;
    }
    else if (std::regex_match(name, m, nad83))
    {
      datum = 83;
      feet = m[2].matched ? 1 : 0;
    }
    else
    {
      continue;
    }
    candidates[{ datum, feet, std::stoi(m[1].str()) }].push_back(i);
  }
  std::map<std::string, const std::vector<Row>*> zoneRows;
  for (const ZoneTable& table : zoneTables)
  {
    zoneRows[table.Datum] = &table.Rows;
  }
  std::vector<IndexRow> index;
  for (const auto& [key, rows] : candidates)
  {
    const auto [datum, feet, zone] = key;
    const std::vector<Row>& zones = *zoneRows[datum == 27 ? "nad27" : "nad83"];
    auto zoneRow = std::find_if(
      zones.begin(), zones.end(), [zone = zone](const Row& r) { return r.Code == zone; });
    std::string zoneDefinition;
    if (zoneRow != zones.end())
    {
      for (const std::string& w : SplitWords(zoneRow->Text))
      {
        zoneDefinition += "+" + w + " ";
      }
      zoneDefinition += feet ? "+units=us-ft" : "+units=m";
    }
    // A row "has the zone's parameters" when it places points within 5 mm of
    // the definition: published values differ by rounding (North Carolina's
    // false easting is 609601.22 m, EPSG's 2000000 US feet), wrong ones by
    // hundreds of meters.
    const double unit = feet ? 1200.0 / 3937.0 : 1.0;
    size_t chosen = rows.front();
    int best = -1;
    double chosenOffset = HUGE_VAL;
    for (size_t row : rows)
    {
      const TextFacts& facts = textFacts[texts[row].Code];
      const double offset = zoneDefinition.empty()
        ? HUGE_VAL
        : ZoneOffset(ctx, texts[row].Text, zoneDefinition, facts) * unit;
      const int rank = (offset < 0.005 ? 2 : 0) + (facts.Deprecated ? 0 : 1);
      if (rank > best)
      {
        best = rank;
        chosen = row;
        chosenOffset = offset;
      }
    }
    if (!zoneDefinition.empty() && best < 2)
    {
      char meters[32];
      std::snprintf(meters, sizeof meters, "%.3f", chosenOffset);
      Note("State Plane " + std::string(datum == 27 ? "NAD 1927" : "NAD 1983") + " zone " +
        std::to_string(zone) + (feet ? " feet" : " meters") + ": no text row of its name has " +
        "the zone's parameters; the index names " + std::to_string(texts[chosen].Code) + ", " +
        meters + " m from the zone's definition");
    }
    if (verbose && rows.size() > 1)
    {
      std::string others;
      for (size_t row : rows)
      {
        if (row != chosen)
        {
          others += " " + std::to_string(texts[row].Code);
        }
      }
      Note("State Plane " + NameOfText(texts[chosen].Text) + ": " +
        std::to_string(texts[chosen].Code) + " rather than" + others);
    }
    index.push_back({ chosen, zone, datum, feet });
  }
  std::sort(index.begin(), index.end(),
    [](const IndexRow& x, const IndexRow& y) { return x.TextRow < y.TextRow; });

  if (Failures)
  {
    std::cerr << Failures << " check(s) failed; nothing written\n";
    return 1;
  }

  // -------------------------------------------------- write
  bool ok = true;
  ok &= WriteFileText(outDir + "/CatalogueDefinitions.inc",
    CodeRows(header + "// Definition table: { code, PROJ parameter text }, ascending code.\n",
      definitions));
  ok &= WriteFileText(outDir + "/CatalogueTexts.inc",
    CodeRows(header +
        "// Text table: { code, ESRI well-known text }, geographic rows then projected rows,\n"
        "// each in ascending code.\n",
      texts));
  std::string indexText = header +
    "// State Plane index: { text table row, zone, datum, feet }, in text table order.\n";
  for (const IndexRow& r : index)
  {
    indexText += "{ " + std::to_string(r.TextRow) + ", " + std::to_string(r.Zone) + ", " +
      std::to_string(r.Datum) + ", " + std::to_string(r.Feet) + " }, // " +
      NameOfText(texts[r.TextRow].Text) + "\n";
  }
  ok &= WriteFileText(outDir + "/StatePlaneIndex.inc", indexText);
  for (const ZoneTable& table : zoneTables)
  {
    std::string name = table.Datum == "nad27" ? "StatePlaneZonesNAD27.inc" : "StatePlaneZonesNAD83.inc";
    ok &= WriteFileText(outDir + "/" + name,
      CodeRows(header + "// State Plane zones from PROJ's " + table.Datum +
          " init file: { zone, PROJ text }, in table order.\n",
        table.Rows));
  }
  if (!ok)
  {
    std::cerr << "error: cannot write into " << outDir << "\n";
    return 1;
  }

  // -------------------------------------------------- summary
  auto countIn = [](const std::vector<Row>& rows, int first, int last) {
    return std::count_if(
      rows.begin(), rows.end(), [&](const Row& r) { return r.Code >= first && r.Code <= last; });
  };
  std::cerr << "source: " << release << "\n";
  std::cerr << "definition rows: " << definitions.size() << " (";
  for (const Band& b : DefinitionBands)
  {
    std::cerr << " " << b.First << "-" << b.Last << ":" << countIn(definitions, b.First, b.Last);
  }
  std::cerr << " )\ntext rows: " << texts.size() << " (geographic " << geographicTexts.size()
            << ", projected " << projectedTexts.size() << ";";
  for (const Band& b : TextBands)
  {
    std::cerr << " " << b.First << "-" << b.Last << ":" << countIn(texts, b.First, b.Last);
  }
  std::cerr << " )\n";
  std::map<std::pair<int, int>, int> groups;
  for (const IndexRow& r : index)
  {
    ++groups[{ r.Datum, r.Feet }];
  }
  std::cerr << "State Plane index rows: " << index.size() << " (NAD 1927 feet "
            << groups[{ 27, 1 }] << ", NAD 1983 meters " << groups[{ 83, 0 }]
            << ", NAD 1983 feet " << groups[{ 83, 1 }] << ")\n";
  for (const ZoneTable& table : zoneTables)
  {
    std::cerr << table.Datum << " zone rows: " << table.Rows.size() << "\n";
  }
  for (const auto& [reason, codes] : leftOut)
  {
    std::cerr << "left out, " << reason << ": " << codes.size();
    if (verbose)
    {
      std::cerr << " (";
      for (int code : codes)
      {
        std::cerr << " " << code;
      }
      std::cerr << " )";
    }
    std::cerr << "\n";
  }
  return 0;
}
