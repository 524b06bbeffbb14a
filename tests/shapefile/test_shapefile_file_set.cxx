// Replacing an existing file set: a symbolic link keeps pointing to the file
// it names, which gets the new contents, and a replaced file keeps its
// permission bits.
#include "KartovexTestSupport.h"
#include "ShapefileFileSet.h"
#include "vtkShapefileReader.h"
#include "vtkShapefileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>

using kartovex_test::ReadFile;
using kartovex_test::ScratchDir;
using kartovex_test::WriteFile;

namespace
{
mode_t Permissions(const std::string& path)
{
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

bool IsLink(const std::string& path)
{
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
}

TEST(ShapefileFileSet, LinksAreFollowedAndPermissionsKept)
{
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("data"));
  // x.shp is a link to data/x.shp; x.dbf a plain file of unusual mode; x.prj new.
  WriteFile(dir.File("data/x.shp"), "old shp");
  chmod(dir.File("data/x.shp").c_str(), 0640);
  std::filesystem::create_symlink("data/x.shp", dir.File("x.shp"));
  WriteFile(dir.File("x.dbf"), "old dbf");
  chmod(dir.File("x.dbf").c_str(), 0604);

  {
    kartovex::shp::FileSetReplacement files;
    const std::string shp = files.Add(dir.File("x.shp"));
    const std::string dbf = files.Add(dir.File("x.dbf"));
    const std::string prj = files.Add(dir.File("x.prj"));
    // The temporary of a linked target lies beside the file linked to.
    EXPECT_EQ(std::filesystem::path(shp).parent_path(),
      std::filesystem::canonical(dir.File("data")));
    WriteFile(shp, "new shp");
    WriteFile(dbf, "new dbf");
    WriteFile(prj, "new prj");
    std::string failed;
    ASSERT_EQ(files.Commit(failed), 0) << failed;
  }

  EXPECT_TRUE(IsLink(dir.File("x.shp")));
  EXPECT_EQ(ReadFile(dir.File("data/x.shp")), "new shp");
  EXPECT_EQ(Permissions(dir.File("data/x.shp")), 0640u);
  EXPECT_EQ(ReadFile(dir.File("x.dbf")), "new dbf");
  EXPECT_EQ(Permissions(dir.File("x.dbf")), 0604u);
  EXPECT_EQ(ReadFile(dir.File("x.prj")), "new prj");
  // Nothing left behind: no temporaries, no backups.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.GetPath()))
  {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 4u); // data, x.shp, x.dbf, x.prj
  entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("data")))
  {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(ShapefileFileSet, SideFilesAreFoundInAnyCaseTheShpsOwnFirst)
{
  // Which .dbf a read of each .shp name takes, given the files in a folder;
  // a write names its side files in the case of the .shp's extension.
  struct Case
  {
    std::vector<std::string> Files;
    const char* Shp;
    const char* Found;
  };
  const std::vector<Case> cases = {
    { { "NC.DBF" }, "NC.SHP", "NC.DBF" },
    { { "NC.DBF", "NC.dbf" }, "NC.SHP", "NC.DBF" },
    { { "NC.DBF", "NC.dbf" }, "NC.shp", "NC.dbf" },
    { { "NC.dbf" }, "NC.SHP", "NC.dbf" },
    { { "nc.DBF" }, "nc.shp", "nc.DBF" },
    { { "nc.Dbf" }, "nc.shp", "nc.Dbf" },
    { {}, "NC.SHP", "NC.DBF" },  // none: the name a write gives
    { {}, "nc.Shp", "nc.dbf" },
  };
  for (const Case& c : cases)
  {
    kartovex_test::ScratchDir dir;
    for (const std::string& name : c.Files)
    {
      kartovex_test::WriteFile(dir.File(name), name);
    }
    SCOPED_TRACE(c.Shp);
    EXPECT_EQ(vtkShapefileReader::FindSideFile(dir.File(c.Shp), ".dbf"), dir.File(c.Found));
  }
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/NC.SHP", ".prj"), "a/NC.PRJ");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/nc.shp", ".cpg"), "a/nc.cpg");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a/nc.Shp", ".shx"), "a/nc.shx");
  EXPECT_EQ(vtkShapefileWriter::GetSideFileName("a.b/nc", ".dbf"), "a.dbf");
}
