#include "ShapefileFileSet.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kartovex
{
namespace shp
{
namespace
{
std::string UniqueSuffix(const char* what)
{
  static std::atomic<unsigned> counter{ 0 };
  return std::string(".") + what + "-" + std::to_string(static_cast<long>(getpid())) + "-" +
    std::to_string(counter++);
}
}

FileSetReplacement::~FileSetReplacement()
{
  for (const Entry& entry : this->Entries)
  {
    if (!entry.Replaced)
    {
      std::remove(entry.Temporary.c_str());
    }
    if (!entry.Backup.empty())
    {
      std::remove(entry.Backup.c_str());
    }
  }
}

std::string FileSetReplacement::Add(const std::string& target)
{
  Entry entry;
  entry.Target = target;
  entry.Temporary = target + UniqueSuffix("partial");
  this->Entries.push_back(entry);
  return this->Entries.back().Temporary;
}

int FileSetReplacement::Commit(std::string& failedTarget)
{
  // Keep the earlier files reachable under a second name until the new set
  // is complete.
  for (Entry& entry : this->Entries)
  {
    struct stat info;
    entry.HadTarget = lstat(entry.Target.c_str(), &info) == 0;
    if (entry.HadTarget && S_ISREG(info.st_mode))
    {
      const std::string backup = entry.Target + UniqueSuffix("previous");
      if (link(entry.Target.c_str(), backup.c_str()) == 0)
      {
        entry.Backup = backup;
      }
    }
  }
  for (std::size_t i = 0; i < this->Entries.size(); ++i)
  {
    Entry& entry = this->Entries[i];
    if (std::rename(entry.Temporary.c_str(), entry.Target.c_str()) != 0)
    {
      const int error = errno != 0 ? errno : EIO;
      failedTarget = entry.Target;
      for (std::size_t j = 0; j < i; ++j)
      {
        Entry& done = this->Entries[j];
        if (!done.Backup.empty())
        {
          if (std::rename(done.Backup.c_str(), done.Target.c_str()) == 0)
          {
            done.Backup.clear();
          }
        }
        else if (!done.HadTarget)
        {
          std::remove(done.Target.c_str());
        }
        done.Replaced = true;
      }
      return error;
    }
    entry.Replaced = true;
  }
  this->Committed = true;
  return 0;
}
}
}
