/*
 * Flattens the side file's XML and the tag's XML into lists of Item, lays the side file's values
 * over the tag's where SameKey matches, and prints the result with TagXml. ReadGdalAuxiliary
 * drives this and starts from the unchanged tag, so a failure on the way returns the tag as it
 * came, with a warning. Class tables take another path: ClassTables copies their elements from the
 * parsed tree as text, without making items. Each tree belongs to its parser, so it is read while
 * that parser is in scope.
 */
#include "GdalAuxiliaryMetadata.h"

#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkNew.h"
#include "vtkXMLDataElement.h"
#include "vtkXMLDataParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace kartovex::raster
{
namespace
{
// Far beyond any side file GDAL writes (histograms and attribute tables of a
// few hundred kilobytes), so that a hostile one costs no more than this.
constexpr long long MaxAuxiliaryBytes = 16LL << 20;

// One item of GDAL_METADATA: sample is the band's index from 0, -1 for the
// image; role names what GDAL keeps apart from the items (a band's
// description, offset, scale, unit type); Value is XML-escaped once.
struct Item
{
  std::string Name;
  int Sample = -1;
  std::string Domain;
  std::string Role;
  std::string Value;
  // Value is left out of the comparison: two items with the same key are the same entry, and the
  // merge then decides whose value stays.
  bool SameKey(const Item& other) const
  {
    return this->Sample == other.Sample && this->Name == other.Name &&
      this->Domain == other.Domain && this->Role == other.Role;
  }
};

std::string Attribute(vtkXMLDataElement* element, const char* name)
{
  const char* value = element->GetAttribute(name);
  return value ? value : "";
}

std::string Text(vtkXMLDataElement* element)
{
  const char* value = element->GetCharacterData();
  return value ? value : "";
}

// Observer for VTK's error and warning events; callData is the message text and clientData the
// caller's string. Only the first message is kept, since later ones tend to follow from it.
void RecordError(vtkObject*, unsigned long, void* clientData, void* callData)
{
  std::string& error = *static_cast<std::string*>(clientData);
  if (error.empty() && callData)
  {
    error = static_cast<const char*>(callData);
    // VTK's message starts with the reporting object: keep the reason.
    const std::size_t at = error.rfind("): ");
    // For a message such as "... vtkXMLDataParser (0x55d0): Error parsing XML" the text up to and
    // including "): " goes, and "Error parsing XML" stays. A message without that mark is kept
    // whole.
    if (at != std::string::npos)
    {
      error.erase(0, at + 3);
    }
    while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
    {
      error.pop_back();
    }
  }
}

// GDAL's side files nest a few elements deep (a table's rows and fields).
// The parsed tree is freed recursively, so a text nested deeper than this
// is refused before it is parsed (an estimate from the tags: one that nests
// less is never refused).
constexpr int MaxNesting = 64;

// Counts depth by scanning for "<" alone, with no parser: an opening tag adds one, a closing tag
// takes one off, and declarations, comments and self-closing tags leave it as it is.
bool ShallowEnough(const std::string& text)
{
  int depth = 0;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
  {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next == '/')
    {
      --depth;
    }
    else if (next != '?' && next != '!')
    {
      const std::size_t end = text.find('>', at);
      const bool empty = end != std::string::npos && end > at && text[end - 1] == '/';
      // The order of the test matters: a self-closing tag stops it before the increment. With the
      // limit at 64, the 64th open element passes and the 65th is refused.
      if (!empty && ++depth > MaxNesting)
      {
        return false;
      }
    }
  }
  return true;
}

// The root element of an XML text; null with the reason in error.
vtkXMLDataElement* ParseXml(const std::string& text, std::string& error, vtkXMLDataParser* parser)
{
  if (!ShallowEnough(text))
  {
    error = "nested more than " + std::to_string(MaxNesting) + " elements deep";
    return nullptr;
  }
  // The observers write to the caller's error string, so that string must outlive the parser. With
  // them in place the parser's messages become the reason in the warning.
  vtkNew<vtkCallbackCommand> onError;
  onError->SetCallback(&RecordError);
  onError->SetClientData(&error);
  parser->AddObserver(vtkCommand::ErrorEvent, onError);
  parser->AddObserver(vtkCommand::WarningEvent, onError);
  std::istringstream stream(text);
  parser->SetStream(&stream);
  // The items' values are element text, which Text can return only if the parser keeps character
  // data.
  parser->SetIgnoreCharacterData(0);
  const int parsed = parser->Parse();
  // The stream is local to this function while the parser lives on in the caller, so the pointer
  // is taken back before it dangles.
  parser->SetStream(nullptr);
  if (!parsed || !parser->GetRootElement())
  {
    if (error.empty())
    {
      error = "not XML";
    }
    return nullptr;
  }
  // The element is owned by the parser, not by the caller: it must not be deleted, and it is gone
  // once the parser is.
  return parser->GetRootElement();
}

// GDAL escapes each value for XML before the tag's XML escapes it again
// (and unescapes it twice on reading): an item's Value is kept in the
// once-escaped form the tag's XML parser gives.
std::string Escaped(const std::string& text)
{
  std::string out;
  for (char c : text)
  {
    switch (c)
    {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// GDAL's domains that do not go into GDAL_METADATA (they describe the file's
// own layout, or are written elsewhere).
bool KeptOutOfTheTag(const std::string& domain, const std::string& format)
{
  // An empty domain, GDAL's default one, matches none of these and is kept. compare() clips to the
  // domain's length, so one shorter than four characters is simply unequal.
  return format == "xml" || domain.compare(0, 4, "xml:") == 0 || domain == "IMAGE_STRUCTURE" ||
    domain == "DERIVED_SUBDATASETS" || domain == "COLOR_PROFILE" || domain == "RPC";
}

void AddMetadataItems(vtkXMLDataElement* metadata, int sample, std::vector<Item>& items)
{
  const std::string domain = Attribute(metadata, "domain");
  if (KeptOutOfTheTag(domain, Attribute(metadata, "format")))
  {
    return;
  }
  for (int i = 0; i < metadata->GetNumberOfNestedElements(); ++i)
  {
    vtkXMLDataElement* entry = metadata->GetNestedElement(i);
    const char* key = entry->GetAttribute("key");
    if (!entry->GetName() || std::strcmp(entry->GetName(), "MDI") != 0 || !key || !*key)
    {
      continue;
    }
    // The parser has already undone the side file's own escaping, so the text is escaped once here
    // to match what TagItems reads. "a & b" is stored as "a &amp; b", and TagXml later writes it
    // as "a &amp;amp; b".
    items.push_back({ key, sample, domain, "", Escaped(Text(entry)) });
  }
}

// The side file's items, in its order: the image's, then each band's.
std::vector<Item> AuxiliaryItems(vtkXMLDataElement* root)
{
  std::vector<Item> items;
  if (!root->GetName() || std::strcmp(root->GetName(), "PAMDataset") != 0)
  {
    return items;
  }
  // Maps an element of a band to the item name and role it takes in the tag. An Offset inside band
  // 2 becomes the item OFFSET with sample 1 and role "offset".
  static const struct
  {
    const char* Element;
    const char* Name;
    const char* Role;
  } roles[] = { { "Description", "DESCRIPTION", "description" },
    { "Offset", "OFFSET", "offset" }, { "Scale", "SCALE", "scale" },
    { "UnitType", "UNITTYPE", "unittype" } };
  for (int i = 0; i < root->GetNumberOfNestedElements(); ++i)
  {
    vtkXMLDataElement* child = root->GetNestedElement(i);
    const char* name = child->GetName() ? child->GetName() : "";
    if (std::strcmp(name, "Metadata") == 0)
    {
      AddMetadataItems(child, -1, items);
      continue;
    }
    if (std::strcmp(name, "PAMRasterBand") != 0)
    {
      continue;
    }
    const std::string band = Attribute(child, "band");
    char* end = nullptr;
    const long number = std::strtol(band.c_str(), &end, 10);
    // The whole attribute must be a number from 1 to 65535: "3" gives sample 2, while "", "0" and
    // "3x" make the band be skipped. *end is nonzero when strtol stopped before the end of the
    // text.
    if (band.empty() || *end || number < 1 || number > 65535)
    {
      continue;
    }
    const int sample = static_cast<int>(number - 1);
    for (int j = 0; j < child->GetNumberOfNestedElements(); ++j)
    {
      vtkXMLDataElement* part = child->GetNestedElement(j);
      const char* partName = part->GetName() ? part->GetName() : "";
      if (std::strcmp(partName, "Metadata") == 0)
      {
        AddMetadataItems(part, sample, items);
        continue;
      }
      for (const auto& role : roles)
      {
        if (std::strcmp(partName, role.Element) == 0)
        {
          items.push_back({ role.Name, sample, "", role.Role, Escaped(Text(part)) });
        }
      }
    }
  }
  return items;
}

// Reads the tag's items in document order. Values are taken as parsed, without Escaped, because
// the tag holds them escaped twice and the parser has removed one layer.
std::vector<Item> TagItems(vtkXMLDataElement* root)
{
  std::vector<Item> items;
  for (int i = 0; i < root->GetNumberOfNestedElements(); ++i)
  {
    vtkXMLDataElement* element = root->GetNestedElement(i);
    if (!element->GetName() || std::strcmp(element->GetName(), "Item") != 0)
    {
      continue;
    }
    Item item{ Attribute(element, "name"), -1, Attribute(element, "domain"),
      Attribute(element, "role"), Text(element) };
    const std::string sample = Attribute(element, "sample");
    if (!sample.empty())
    {
      // Without a sample attribute the item keeps -1 and so belongs to the image.
      item.Sample = std::atoi(sample.c_str());
    }
    items.push_back(item);
  }
  return items;
}

// GDAL's form of the tag: the image's items first, then the bands' in order.
std::string TagXml(const std::vector<Item>& items)
{
  std::vector<const Item*> ordered;
  for (const Item& item : items)
  {
    if (item.Sample < 0)
    {
      ordered.push_back(&item);
    }
  }
  // Stays -1 when there are no band items, and the loop over samples then does not run. Items with
  // samples 1, -1, 0 come out as -1, 0, 1, and those of one sample keep their relative order.
  int last = -1;
  for (const Item& item : items)
  {
    last = std::max(last, item.Sample);
  }
  for (int sample = 0; sample <= last; ++sample)
  {
    for (const Item& item : items)
    {
      if (item.Sample == sample)
      {
        ordered.push_back(&item);
      }
    }
  }
  std::string xml = "<GDALMetadata>\n";
  for (const Item* item : ordered)
  {
    xml += "  <Item name=\"" + Escaped(item->Name) + "\"";
    if (!item->Domain.empty())
    {
      xml += " domain=\"" + Escaped(item->Domain) + "\"";
    }
    if (item->Sample >= 0)
    {
      xml += " sample=\"" + std::to_string(item->Sample) + "\"";
    }
    if (!item->Role.empty())
    {
      xml += " role=\"" + Escaped(item->Role) + "\"";
    }
    // This is the second escaping of the value; names, domains and roles are held unescaped and
    // get only one.
    xml += ">" + Escaped(item->Value) + "</Item>\n";
  }
  return xml + "</GDALMetadata>\n";
}

// An element and what it holds, as GDAL writes it.
void PrintElement(vtkXMLDataElement* element, const std::string& indent, std::string& out)
{
  out += indent + "<" + element->GetName();
  for (int i = 0; i < element->GetNumberOfAttributes(); ++i)
  {
    out += std::string(" ") + element->GetAttributeName(i) + "=\"" +
      Escaped(element->GetAttributeValue(i)) + "\"";
  }
  // A leaf is written on one line, because added line breaks or indentation would become part of
  // its text. For an element with children only the children are written, not text standing
  // between them.
  if (element->GetNumberOfNestedElements() == 0)
  {
    out += ">" + Escaped(Text(element)) + "</" + element->GetName() + ">\n";
    return;
  }
  out += ">\n";
  for (int i = 0; i < element->GetNumberOfNestedElements(); ++i)
  {
    // The recursion goes as deep as the tree, which ShallowEnough has bounded before parsing.
    PrintElement(element->GetNestedElement(i), indent + "  ", out);
  }
  out += indent + "</" + element->GetName() + ">\n";
}

// Builds a side file holding only the bands that have category names or an attribute table; other
// bands get no element. The band number is copied as text, so it stays counted from 1, unlike
// Item's Sample.
std::string ClassTables(vtkXMLDataElement* root)
{
  std::string bands;
  if (!root->GetName() || std::strcmp(root->GetName(), "PAMDataset") != 0)
  {
    return bands;
  }
  for (int i = 0; i < root->GetNumberOfNestedElements(); ++i)
  {
    vtkXMLDataElement* band = root->GetNestedElement(i);
    const char* bandNumber = band->GetAttribute("band");
    if (!band->GetName() || std::strcmp(band->GetName(), "PAMRasterBand") != 0 || !bandNumber)
    {
      continue;
    }
    std::string parts;
    for (int j = 0; j < band->GetNumberOfNestedElements(); ++j)
    {
      vtkXMLDataElement* part = band->GetNestedElement(j);
      const char* name = part->GetName() ? part->GetName() : "";
      if (std::strcmp(name, "CategoryNames") == 0 ||
        std::strcmp(name, "GDALRasterAttributeTable") == 0)
      {
        PrintElement(part, "    ", parts);
      }
    }
    if (!parts.empty())
    {
      bands += "  <PAMRasterBand band=\"" + Escaped(bandNumber) + "\">\n" + parts +
        "  </PAMRasterBand>\n";
    }
  }
  return bands.empty() ? bands : "<PAMDataset>\n" + bands + "</PAMDataset>\n";
}
}

std::string AuxiliaryFileName(const std::string& imagePath)
{
  return imagePath + ".aux.xml";
}

GdalAuxiliary ReadGdalAuxiliary(
  const std::string& tagXml, const std::string& imagePath, std::string& warning)
{
  GdalAuxiliary result;
  // Set first, so that each early return below hands back the tag's XML unchanged.
  result.Metadata = tagXml;
  const std::string auxPath = AuxiliaryFileName(imagePath);
  struct stat info;
  // Having no side file is the normal case and gives no warning. Directories and other special
  // files are passed over the same way.
  if (::stat(auxPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
  {
    return result;
  }
  if (info.st_size > MaxAuxiliaryBytes)
  {
    warning = auxPath + " is larger than 16 MiB; it is left aside";
    return result;
  }
  std::ifstream file(auxPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that could not be opened has its fail bit set without the end-of-file bit, which tells
  // it apart from one read to its end.
  if (!file && !file.eof())
  {
    warning = auxPath + " cannot be read; it is left aside";
    return result;
  }
  std::string error;
  vtkNew<vtkXMLDataParser> auxParser;
  vtkXMLDataElement* auxRoot = ParseXml(text, error, auxParser);
  if (!auxRoot)
  {
    warning = auxPath + " is no GDAL side file (" + error + "); it is left aside";
    return result;
  }
  // Filled before the tag is parsed, so the class tables are returned even if the tag's XML is
  // then refused.
  result.ClassTables = ClassTables(auxRoot);
  const std::vector<Item> added = AuxiliaryItems(auxRoot);
  // With nothing to add, the tag is returned byte for byte instead of being printed anew by
  // TagXml.
  if (added.empty())
  {
    return result;
  }
  std::vector<Item> items;
  if (!tagXml.empty())
  {
    vtkNew<vtkXMLDataParser> tagParser;
    vtkXMLDataElement* tagRoot = ParseXml(tagXml, error, tagParser);
    if (!tagRoot)
    {
      warning = "the GDAL_METADATA tag is no XML (" + error + "); the items of " + auxPath +
        " are left aside";
      return result;
    }
    items = TagItems(tagRoot);
  }
  for (const Item& item : added)
  {
    bool replaced = false;
    // The search goes on after a match, so repeated items in the tag all get the new value, each
    // in its old place. Items appended earlier in this merge are searched too: if the side file
    // repeats a key, its last value wins.
    for (Item& old : items)
    {
      if (old.SameKey(item))
      {
        old.Value = item.Value;
        replaced = true;
      }
    }
    if (!replaced)
    {
      items.push_back(item);
    }
  }
  result.Metadata = TagXml(items);
  return result;
}
}
