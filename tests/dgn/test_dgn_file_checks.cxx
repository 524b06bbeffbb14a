// The checks of the seed and target files made before GDAL's DGN library
// sees them: what each refuses, with which message, and that a refused seed
// leaves no file open.
#include "DgnFileStructure.h"
#include "DgnTestFiles.h"
#include "KartovexTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using kartovex::dgn::FileCheck;
using kartovex::test::ReadFile;
using kartovex::test::ScratchDir;
using kartovex::test::WriteFile;

TEST(DgnFileChecks, SeedAndTargetFiles)
{
  ScratchDir dir;
  const std::string seed = dir.File("seed.dgn");
  WriteFile(seed, ReadFile(dgn_test::Seed3D()));
  const std::string link = dir.File("seed-link.dgn");
  // A hard link is a second name for the same file, so comparing paths would not show that it is
  // the seed.
  ASSERT_EQ(::link(seed.c_str(), link.c_str()), 0);
  const std::string fifo = dir.File("fifo.dgn");
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = dir.File("text.dgn");
  WriteFile(text, "not a design file");
  const std::string other = dir.File("other.dgn");
  WriteFile(other, "old");

  struct Case
  {
    std::string Name; // the seed or the target
    FileCheck Check;
    std::string Message;
  };
  // Messages are compared whole, so spaces count: the empty name leaves two spaces before "not
  // found", and the trailing space belongs to the text.
  const std::vector<Case> seeds = {
    { "", FileCheck::CannotOpen, "Seed file  not found " },
    { dir.File("missing.dgn"), FileCheck::CannotOpen, "Seed file " + dir.File("missing.dgn") + " not found " },
    { fifo, FileCheck::CannotOpen, "Seed file " + fifo + " is not a regular file" },
    { dir.GetPath().string(), FileCheck::CannotOpen, "Seed file " + dir.GetPath().string() + " is not a regular file" },
    { text, FileCheck::NotSeedFile, "Seed file " + text + " is not a DGN seed file: its first element is not a TCB" },
    { seed, FileCheck::Ok, "" },
  };
  for (const Case& c : seeds)
  {
    SCOPED_TRACE(c.Name);
    kartovex::dgn::SeedFile opened;
    std::string message;
    EXPECT_EQ(kartovex::dgn::OpenSeedFile(c.Name, opened, message), c.Check);
    EXPECT_EQ(message, c.Message);
    // A file is handed over on Ok alone, and the caller then has to close it; after a refusal the
    // pointer must still be null.
    EXPECT_EQ(opened.File != nullptr, c.Check == FileCheck::Ok);
    if (opened.File)
    {
      std::fclose(opened.File);
    }
  }

  // This seed stays open through all the target cases, because CheckTargetFile takes it to tell
  // whether a target is the seed itself. It is closed after the loop.
  kartovex::dgn::SeedFile opened;
  std::string message;
  ASSERT_EQ(kartovex::dgn::OpenSeedFile(seed, opened, message), FileCheck::Ok);
  // A missing target and an existing regular file both pass. /dev/null exists but is a device, so
  // it is refused like the pipe.
  const std::vector<Case> targets = {
    { "", FileCheck::CannotOpen, "Could not create DGN file : no file name" },
    { dir.File("new.dgn"), FileCheck::Ok, "" },
    { other, FileCheck::Ok, "" },
    { fifo, FileCheck::CannotOpen, "Could not create DGN file " + fifo + ": not a regular file" },
    { "/dev/null", FileCheck::CannotOpen, "Could not create DGN file /dev/null: not a regular file" },
    { seed, FileCheck::CannotOpen, "Could not create DGN file " + seed + ": it is the seed file" },
    { link, FileCheck::CannotOpen, "Could not create DGN file " + link + ": it is the seed file" },
  };
  for (const Case& c : targets)
  {
    SCOPED_TRACE(c.Name);
    // The string is shared by all cases; without this, text from a refused target could remain
    // when an Ok case expects an empty message.
    message.clear();
    EXPECT_EQ(kartovex::dgn::CheckTargetFile(c.Name, opened, message), c.Check);
    EXPECT_EQ(message, c.Message);
  }
  std::fclose(opened.File);
}
