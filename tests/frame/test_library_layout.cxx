// The library's layout: its folders include each other one way only, and a
// process holds one copy of the VTK-free codecs, the shared library's.
//
// Which folder may include which. Derived from the folders' real use, with
// frame/ at the bottom and a folder only ever including folders below it:
//   frame      (nothing: files and file sets, GDAL loading and messages, value
//              types, the class registry)
//   geometry   (nothing: plane geometry, box trees, coordinate hashing)
//   dbase      frame
//   coords     (nothing: PROJ and the catalogues)
//   shapefile  frame, geometry (ring orientation and grouping), dbase (the
//              attribute table), coords (the .prj)
//   raster     frame, coords (image systems)
//   filters    frame, geometry (shape relations, box trees, hashing), dbase
//              (the field types it reads), coords and raster (the image
//              reprojection's systems, no-data key and GDAL metadata)
//   dgn        frame, shapefile (piece ranges)
//   svg        frame
//   ogr        frame, geometry (ring nesting), dbase (field definitions),
//              coords (layer systems), shapefile (piece ranges, the M key)
// GDAL's functions are looked up by frame/GdalLibraryLoad.h; the tables of
// what is called belong to dgn/, raster/ and ogr/. The one file above every folder
// is generated: frame/'s class registration list (KitClassList.h, in
// the build tree) includes every public class.
#include "DBaseTextEncoding.h"
#include "DgnFileStructure.h"
#include "PositionedFileRead.h"
#include "RegularFileOpen.h"
#include "RingGeometry.h"
#include "ShapefileCodec.h"
#include "SvgXmlEscape.h"
#include "WorldFileText.h"
#include "vtkKartovexVersion.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
struct FolderRule
{
  std::string Folder;
  std::set<std::string> MayInclude;
};

// Bottom to top: a folder may include only folders listed before it.
const std::vector<FolderRule>& Rules()
{
  static const std::vector<FolderRule> rules = {
    { "frame", {} },
    { "geometry", {} },
    { "dbase", { "frame" } },
    { "coords", {} },
    { "shapefile", { "frame", "geometry", "dbase", "coords" } },
    { "raster", { "frame", "coords" } },
    { "filters", { "frame", "geometry", "dbase", "coords", "raster" } },
    { "dgn", { "frame", "shapefile" } },
    { "svg", { "frame" } },
    { "ogr", { "frame", "geometry", "dbase", "coords", "shapefile" } },
  };
  return rules;
}

bool IsSourceFile(const std::filesystem::path& path)
{
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".cxx" || extension == ".in";
}

// Every source file of the library's folders, by folder.
std::map<std::string, std::vector<std::filesystem::path>> LibraryFiles()
{
  std::map<std::string, std::vector<std::filesystem::path>> files;
  for (const FolderRule& rule : Rules())
  {
    for (const auto& entry :
      std::filesystem::directory_iterator(std::filesystem::path(KARTOVEX_SOURCE_DIR) / rule.Folder))
    {
      if (entry.is_regular_file() && IsSourceFile(entry.path()))
      {
        files[rule.Folder].push_back(entry.path());
      }
    }
  }
  return files;
}

// The header names a file includes, in either form.
std::vector<std::string> IncludedNames(const std::filesystem::path& file)
{
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
  {
    if (std::regex_search(line, match, include))
    {
      names.push_back(std::filesystem::path(match[1].str()).filename().string());
    }
  }
  return names;
}
}

TEST(FolderIncludes, RulesPointDownTheLayers)
{
  std::set<std::string> below;
  for (const FolderRule& rule : Rules())
  {
    for (const std::string& included : rule.MayInclude)
    {
      EXPECT_TRUE(below.count(included))
        << rule.Folder << " may include " << included << ", which is not below it";
    }
    below.insert(rule.Folder);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(KARTOVEX_SOURCE_DIR) / rule.Folder))
      << rule.Folder;
  }
}

TEST(FolderIncludes, EachFolderIncludesOnlyTheFoldersItMay)
{
  const auto files = LibraryFiles();
  // Which folder holds each header; a name held twice could not be told apart.
  std::map<std::string, std::string> home;
  for (const auto& [folder, paths] : files)
  {
    for (const auto& path : paths)
    {
      if (path.extension() == ".h")
      {
        const auto [at, fresh] = home.emplace(path.filename().string(), folder);
        EXPECT_TRUE(fresh) << path.filename() << " is in both " << at->second << "/ and "
                           << folder << "/";
      }
    }
  }
  std::vector<std::string> crossings;
  for (const FolderRule& rule : Rules())
  {
    const auto found = files.find(rule.Folder);
    ASSERT_NE(found, files.end()) << rule.Folder << "/ holds no sources";
    for (const auto& path : found->second)
    {
      for (const std::string& name : IncludedNames(path))
      {
        const auto held = home.find(name);
        if (held != home.end() && held->second != rule.Folder &&
          !rule.MayInclude.count(held->second))
        {
          crossings.push_back(
            rule.Folder + "/" + path.filename().string() + " includes " + held->second + "/" + name);
        }
      }
    }
  }
  std::string listed;
  for (const std::string& crossing : crossings)
  {
    listed += "\n  " + crossing;
  }
  EXPECT_TRUE(crossings.empty()) << "includes the folder rules do not allow:" << listed;
}

TEST(FileNames, OnlyPublicClassesCarryTheVtkPrefix)
{
  // A vtkName.h declares the exported class vtkName, and a vtkName.cxx (or a
  // generated vtkName.h.in) stands beside such a header; private helpers
  // have plain names.
  std::vector<std::string> misnamed;
  for (const auto& [folder, paths] : LibraryFiles())
  {
    for (const auto& path : paths)
    {
      const std::string file = path.filename().string();
      if (file.size() < 4 || file.compare(0, 3, "vtk") != 0 || !std::isupper(static_cast<unsigned char>(file[3])))
      {
        continue;
      }
      const std::string name = file.substr(0, file.find('.'));
      const std::filesystem::path header = path.parent_path() / (name + ".h");
      std::ifstream in(header);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::regex declared("class\\s+VTKKARTOVEX_EXPORT\\s+" + name + "\\b");
      if (!std::regex_search(text, declared))
      {
        misnamed.push_back(folder + "/" + file);
      }
    }
  }
  std::string listed;
  for (const std::string& file : misnamed)
  {
    listed += "\n  " + file;
  }
  EXPECT_TRUE(misnamed.empty()) << "vtk-prefixed files that are no public class's:" << listed;
}

// Internal code lives in one namespace per folder, kartovex::<folder>, and in
// unnamed namespaces; aliases (namespace x = ...) are free, and a folder may
// open the namespace of a folder it may include (to declare one of its names).
TEST(FolderNamespaces, EachFolderDeclaresOnlyItsOwnNamespace)
{
  static const std::regex declaration(R"(^\s*namespace\s+([A-Za-z_][A-Za-z0-9_:]*)\s*(\{.*)?$)");
  auto files = LibraryFiles();
  for (const auto& entry :
    std::filesystem::directory_iterator(std::filesystem::path(KARTOVEX_SOURCE_DIR) / "apps"))
  {
    if (entry.is_regular_file() && IsSourceFile(entry.path()))
    {
      files["apps"].push_back(entry.path());
    }
  }
  ASSERT_FALSE(files["apps"].empty());
  const auto mayOpen = [](const std::string& folder, const std::string& name) {
    for (const FolderRule& rule : Rules())
    {
      // The tool may name any folder's namespace.
      if ((folder == "apps" || rule.Folder == folder) && name == "kartovex::" + rule.Folder)
      {
        return true;
      }
      if (rule.Folder == folder)
      {
        for (const std::string& below : rule.MayInclude)
        {
          if (name == "kartovex::" + below)
          {
            return true;
          }
        }
      }
    }
    return false;
  };
  std::vector<std::string> strays;
  for (const auto& [folder, paths] : files)
  {
    for (const auto& path : paths)
    {
      std::ifstream in(path);
      std::string line;
      std::smatch match;
      // Public headers spell kartovex::<folder> as two nested blocks (VTK's
      // wrapping tools read them).
      bool outer = false;
      while (std::getline(in, line))
      {
        if (!std::regex_match(line, match, declaration))
        {
          continue;
        }
        std::string name = match[1].str();
        if (name == "kartovex" && !outer)
        {
          outer = true;
          continue;
        }
        if (outer)
        {
          name = "kartovex::" + name;
          outer = false;
        }
        if (name != "kartovex::" + folder && !mayOpen(folder, name))
        {
          strays.push_back(folder + "/" + path.filename().string() + ": namespace " + name);
        }
      }
      if (outer)
      {
        strays.push_back(folder + "/" + path.filename().string() + ": namespace kartovex");
      }
    }
  }
  std::string listed;
  for (const std::string& stray : strays)
  {
    listed += "\n  " + stray;
  }
  EXPECT_TRUE(strays.empty()) << "namespaces outside the scheme:" << listed;
}

TEST(CodecCopies, TheProgramCallsTheSharedLibrarysCodecs)
{
  // The file that holds an address of this process.
  const auto fileOf = [](const void* address) {
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? std::string(info.dli_fname) : std::string();
  };
  const std::string library = fileOf(reinterpret_cast<const void*>(&vtkKartovexVersion::New));
  ASSERT_NE(library.find("libvtkKartovex"), std::string::npos) << library;

  // One codec function of each folder that has codecs.
  const std::vector<std::pair<const char*, const void*>> codecs = {
    { "frame", reinterpret_cast<const void*>(&kartovex::frame::OpenRegularFileForReading) },
    { "frame", reinterpret_cast<const void*>(&kartovex::frame::ReadFileAt) },
    { "dbase", reinterpret_cast<const void*>(&kartovex::dbase::IsValidUtf8) },
    { "geometry", reinterpret_cast<const void*>(&kartovex::geometry::PointInRing) },
    { "shapefile", reinterpret_cast<const void*>(&kartovex::shapefile::ShapeTypeName) },
    { "raster", reinterpret_cast<const void*>(&kartovex::raster::ParseWorldFile) },
    { "dgn", reinterpret_cast<const void*>(&kartovex::dgn::IsSoundEnd) },
    { "svg", reinterpret_cast<const void*>(&kartovex::svg::EscapeXml) },
  };
  for (const auto& [folder, address] : codecs)
  {
    EXPECT_EQ(fileOf(address), library) << "a codec of " << folder << "/";
  }
}
