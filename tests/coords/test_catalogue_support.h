// Helpers of the catalogue tests: the property set of a coordinate system as
// a map, the map a PROJ parameter text gives, and the rows of a generated
// table under coords/data/.
#ifndef test_catalogue_support_h
#define test_catalogue_support_h

#include "KartovexTestSupport.h"
#include "vtkCoordinateSystem.h"

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace catalogue_test
{
using PropertyMap = std::map<std::string, std::string>;

// The "Property: name = value" lines of the printout.
inline PropertyMap Properties(vtkCoordinateSystem* cs)
{
  std::ostringstream os;
  cs->Print(os);
  PropertyMap properties;
  std::istringstream in(os.str());
  std::string line;
  while (std::getline(in, line))
  {
    const auto at = line.find("Property: ");
    const auto equal = line.find(" = ");
    if (at != std::string::npos && equal != std::string::npos)
    {
      properties[line.substr(at + 10, equal - at - 10)] = line.substr(equal + 3);
    }
  }
  return properties;
}

// The properties that a parameter text sets: name before the first "=",
// value after it.
inline PropertyMap Parameters(const std::string& text)
{
  PropertyMap parameters;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
  {
    const auto equal = word.find('=');
    parameters[word.substr(0, equal)] = equal == std::string::npos ? "" : word.substr(equal + 1);
  }
  return parameters;
}

// The { code, "text" } rows of a generated table (text unescaped).
inline std::vector<std::pair<int, std::string>> TableRows(const std::string& file)
{
  const std::string content =
    kartovex::test::ReadFile(std::string(KARTOVEX_SOURCE_DIR) + "/coords/data/" + file);
  static const std::regex row("^\\{ (-?[0-9]+), \"(.*)\" \\},$");
  std::vector<std::pair<int, std::string>> rows;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line))
  {
    std::smatch m;
    if (std::regex_match(line, m, row))
    {
      std::string text;
      const std::string quoted = m[2].str();
      for (size_t i = 0; i < quoted.size(); ++i)
      {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
        {
          ++i;
        }
        text += quoted[i];
      }
      rows.emplace_back(std::stoi(m[1].str()), text);
    }
  }
  return rows;
}
}

#endif
