// Writing a set of files all or nothing: wherever one file of the set fails
// (its temporary cannot be made, its write fails, its rename fails), none of
// the targets changes and no temporary stays; otherwise every target is
// replaced. Links, permission bits, FIFOs, the signal cleanup list, the
// disk-full errnos and the two side-file naming rules.
#include "FileSetReplacement.h"
#include "KartovexTestSupport.h"
#include "PendingTemporaryFiles.h"
#include "SideFileNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using kartovex::frame::FileSetReplacement;
using kartovex::frame::WriteWholeFile;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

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

// Every entry below dir by its relative name: a regular file's contents,
// else "<folder>" or "<other>".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir)
{
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
  {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    entries[name] = entry.is_directory() ? "<folder>"
      : entry.is_regular_file()          ? ReadFile(entry.path().string())
                                         : "<other>";
  }
  return entries;
}

// Writes contents to path while the process may not write files larger than
// limit bytes (a full disk as the write sees it).
int WriteUnderSizeLimit(const std::string& path, const std::string& contents, rlim_t limit)
{
  int error = 0;
  kartovex::test::UnderFileSizeLimit(limit, [&]() { error = WriteWholeFile(path, contents); });
  return error;
}
}

TEST(FileSetReplacement, NoTargetChangesWhereverOneFileOfTheSetFails)
{
  enum class Fault
  {
    None,
    Create, // the temporary cannot be made (its folder does not exist)
    Write,  // writing the temporary fails (no more fits)
    Rename  // a folder stands where the file should go
  };
  struct Case
  {
    const char* Name;
    Fault What;
    int File; // which of the three files fails
  };
  const std::vector<Case> cases = {
    { "success", Fault::None, -1 },
    { "first temporary", Fault::Create, 0 },
    { "last temporary", Fault::Create, 2 },
    { "first write", Fault::Write, 0 },
    { "middle write", Fault::Write, 1 },
    { "first rename", Fault::Rename, 0 },
    { "middle rename", Fault::Rename, 1 },
    { "last rename, a new file", Fault::Rename, 2 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    // Two files replaced (one of unusual permission bits) and one new.
    std::vector<std::string> targets = { dir.File("a.shp"), dir.File("a.dbf"), dir.File("a.prj") };
    WriteFile(targets[0], "old shp");
    WriteFile(targets[1], "old dbf");
    chmod(targets[1].c_str(), 0604);
    if (c.What == Fault::Rename)
    {
      std::filesystem::remove(targets[c.File]);
      std::filesystem::create_directories(targets[c.File] + "/inside");
    }
    if (c.What == Fault::Create)
    {
      targets[c.File] = dir.File("missing/a.cpg");
    }
    const auto before = Snapshot(dir.GetPath());
    const std::vector<std::string> contents = { "new shp", std::string(8192, 'd'), "new prj" };

    int error = 0;
    std::string failedTarget;
    {
      FileSetReplacement files;
      bool written = true;
      for (std::size_t i = 0; i < targets.size(); ++i)
      {
        const std::string temporary = files.Add(targets[i]);
        if (c.What == Fault::Create && static_cast<int>(i) == c.File)
        {
          EXPECT_TRUE(temporary.empty());
          EXPECT_EQ(errno, ENOENT);
          continue;
        }
        ASSERT_FALSE(temporary.empty()) << targets[i];
        EXPECT_NE(temporary, targets[i]);
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(),
          std::filesystem::path(targets[i]).parent_path());
        if (c.What == Fault::Write && static_cast<int>(i) == c.File)
        {
          const int writeError = WriteUnderSizeLimit(temporary, std::string(16384, 'w'), 4096);
          EXPECT_EQ(writeError, EFBIG);
          EXPECT_TRUE(kartovex::frame::IsDiskFull(writeError));
          written = false; // a writer gives up: the set is not committed
        }
        else
        {
          ASSERT_EQ(WriteWholeFile(temporary, contents[i]), 0);
        }
      }
      // Nothing reaches a target before the commit.
      const auto pending = Snapshot(dir.GetPath());
      for (const auto& [name, bytes] : before)
      {
        EXPECT_EQ(pending.at(name), bytes) << name;
      }
      EXPECT_EQ(pending.count("a.prj"), before.count("a.prj"));
      if (written)
      {
        error = files.Commit(failedTarget);
      }
    }

    const auto after = Snapshot(dir.GetPath());
    if (c.What == Fault::None)
    {
      EXPECT_EQ(error, 0) << failedTarget;
      EXPECT_EQ(after.size(), 3u);
      for (std::size_t i = 0; i < targets.size(); ++i)
      {
        EXPECT_EQ(ReadFile(targets[i]), contents[i]);
      }
      EXPECT_EQ(Permissions(targets[1]), 0604u);
      continue;
    }
    if (c.What == Fault::Create)
    {
      EXPECT_EQ(error, ENOENT);
      EXPECT_EQ(failedTarget, targets[c.File]);
    }
    if (c.What == Fault::Rename)
    {
      EXPECT_NE(error, 0);
      EXPECT_EQ(failedTarget, targets[c.File]);
    }
    // The targets as they were, and no temporary or second name left.
    EXPECT_EQ(after, before);
    if (!(c.What == Fault::Rename && c.File == 1))
    {
      EXPECT_EQ(Permissions(dir.File("a.dbf")), 0604u);
    }
  }
}

TEST(FileSetReplacement, LinksAreFollowedAndPermissionsKept)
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
    FileSetReplacement files;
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

TEST(FileSetReplacement, WritesWholeFileOrNothing)
{
  ScratchDir dir;
  const std::string path = dir.File("out.svg");
  WriteFile(path, "old");
  {
    FileSetReplacement file;
    const std::string temporary = file.Add(path);
    ASSERT_FALSE(temporary.empty());
    ASSERT_EQ(WriteWholeFile(temporary, "new "), 0);
    EXPECT_EQ(ReadFile(path), "old"); // not yet in place
    // Abandoned: the old file stays, the temporary one goes.
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.GetPath()),
              std::filesystem::directory_iterator()),
    1);
  FileSetReplacement file;
  const std::string temporary = file.Add(path);
  ASSERT_EQ(WriteWholeFile(temporary, "new contents"), 0);
  std::string failed;
  ASSERT_EQ(file.Commit(failed), 0);
  EXPECT_EQ(ReadFile(path), "new contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.GetPath()),
              std::filesystem::directory_iterator()),
    1);
  EXPECT_EQ(file.Commit(failed), EINVAL); // nothing open any more
  EXPECT_TRUE(file.Add(path).empty());
  EXPECT_EQ(ReadFile(path), "new contents");

  // Discarded: the same as abandoned, and nothing to commit afterwards.
  FileSetReplacement discarded;
  ASSERT_EQ(WriteWholeFile(discarded.Add(path), "other"), 0);
  discarded.Discard();
  EXPECT_EQ(discarded.Commit(failed), EINVAL);
  EXPECT_EQ(ReadFile(path), "new contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.GetPath()),
              std::filesystem::directory_iterator()),
    1);

  FileSetReplacement unnamed;
  EXPECT_TRUE(unnamed.Add("").empty());
  EXPECT_EQ(unnamed.Commit(failed), ENOENT);

  FileSetReplacement nowhere;
  EXPECT_TRUE(nowhere.Add(dir.File("missing/out.svg")).empty());
  EXPECT_NE(WriteWholeFile(dir.File("missing/out.svg"), "x"), 0);
  EXPECT_EQ(nowhere.Commit(failed), ENOENT);
  EXPECT_EQ(failed, dir.File("missing/out.svg"));
}

TEST(FileSetReplacement, FifosAreWrittenInPlaceAndKept)
{
  // Renaming onto a FIFO or device would replace the node itself.
  ScratchDir dir;
  const std::string fifo = dir.File("pipe.svg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir.File("side.txt"), "old");
  {
    FileSetReplacement files;
    EXPECT_EQ(files.Add(fifo), fifo);
    WriteFile(files.Add(dir.File("side.txt")), "new");
    std::string failed;
    EXPECT_EQ(files.Commit(failed), 0) << failed;
  }
  {
    FileSetReplacement abandoned;
    EXPECT_EQ(abandoned.Add(fifo), fifo);
  }
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(ReadFile(dir.File("side.txt")), "new");
  EXPECT_EQ(Snapshot(dir.GetPath()).size(), 2u);
}

TEST(FileSetReplacement, PendingTemporariesGoOnASignalAndCommittedFilesStay)
{
  ScratchDir dir;
  WriteFile(dir.File("kept.dbf"), "old");
  FileSetReplacement stopped;
  const std::string shp = stopped.Add(dir.File("stopped.shp"));
  const std::string dbf = stopped.Add(dir.File("kept.dbf"));
  WriteFile(shp, "new");
  WriteFile(dbf, "new");
  {
    FileSetReplacement done;
    WriteFile(done.Add(dir.File("done.shp")), "done");
    std::string failed;
    ASSERT_EQ(done.Commit(failed), 0);
  }
  // What the handler of SIGINT and SIGTERM does before the process ends.
  kartovex::frame::RemoveTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists(shp));
  EXPECT_FALSE(std::filesystem::exists(dbf));
  EXPECT_EQ(ReadFile(dir.File("done.shp")), "done");
  std::string failed;
  EXPECT_NE(stopped.Commit(failed), 0);
  EXPECT_EQ(ReadFile(dir.File("kept.dbf")), "old");
  EXPECT_FALSE(std::filesystem::exists(dir.File("stopped.shp")));
}

TEST(FileSetReplacement, DiskFullErrnos)
{
  const std::vector<std::pair<int, bool>> cases = {
    { ENOSPC, true },
    { EDQUOT, true },
    { EFBIG, true },
    { 0, false },
    { EIO, false },
    { EACCES, false },
    { EROFS, false },
    { ENOENT, false },
    { EISDIR, false },
  };
  for (const auto& [error, full] : cases)
  {
    EXPECT_EQ(kartovex::frame::IsDiskFull(error), full) << error;
  }
}

TEST(SideFileNames, TwoRulesOfWhereTheNameIsCut)
{
  using kartovex::frame::SideFileBase;
  struct Case
  {
    const char* Main;
    const char* Extension;
    SideFileBase Rule;
    const char* Base;
    const char* Named;
  };
  const std::vector<Case> cases = {
    // A Shapefile's side files: the last "." of the path, the .shp's case.
    { "a/NC.SHP", ".dbf", SideFileBase::LastDotInPath, "a/NC", "a/NC.DBF" },
    { "a/nc.Shp", ".shx", SideFileBase::LastDotInPath, "a/nc", "a/nc.shx" },
    { "roads.txt", ".prj", SideFileBase::LastDotInPath, "roads", "roads.prj" },
    { "data.old/roads", ".dbf", SideFileBase::LastDotInPath, "data", "data.dbf" },
    { "roads", ".cpg", SideFileBase::LastDotInPath, "roads", "roads.cpg" },
    // A single file's side file: the last "." of the name, else the whole path.
    { "T.DBF", ".cpg", SideFileBase::LastDotInName, "T", "T.CPG" },
    { "data.old/table", ".cpg", SideFileBase::LastDotInName, "data.old/table",
      "data.old/table.cpg" },
    { "x/img.v2.tif", ".tfw", SideFileBase::LastDotInName, "x/img.v2", "x/img.v2.tfw" },
    { "x.y/img", ".tfw", SideFileBase::LastDotInName, "x.y/img", "x.y/img.tfw" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Main);
    EXPECT_EQ(kartovex::frame::SideFileBaseName(c.Main, c.Rule), c.Base);
    EXPECT_EQ(kartovex::frame::SideFileName(c.Main, c.Extension, c.Rule), c.Named);
  }
}
