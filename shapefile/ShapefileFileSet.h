// Replacing a set of files (.shp, .shx, .dbf, .prj) as a whole: each file is
// written under a temporary name beside its target, and the targets are
// replaced only once every file is complete. If a rename fails, the targets
// already replaced get their earlier contents back, so a failed write never
// leaves a mixed or damaged set. The temporaries are noted in the process's
// list of pending temporary files, which a program stopped by a signal
// removes. Plain C++, free of VTK types.
#ifndef ShapefileFileSet_h
#define ShapefileFileSet_h

#include <string>
#include <vector>

namespace kartovex
{
namespace shp
{
class FileSetReplacement
{
public:
  FileSetReplacement() = default;
  /** Removes every temporary file (and backup) left behind. */
  ~FileSetReplacement();
  FileSetReplacement(const FileSetReplacement&) = delete;
  FileSetReplacement& operator=(const FileSetReplacement&) = delete;

  /**
   * Registers a target; returns the temporary path to write it to. A target
   * that is a symbolic link stands for the file it points to: that file is
   * replaced and the link kept.
   */
  std::string Add(const std::string& target);

  /**
   * Renames every temporary onto its target; a new file takes the
   * permission bits of the regular file it replaces. Returns 0, or the errno of the
   * failure, with the target that failed in failedTarget; the targets are
   * then as they were before.
   */
  int Commit(std::string& failedTarget);

private:
  struct Entry
  {
    std::string Target;
    std::string Temporary;
    std::string Backup; // hard link to the earlier target, empty when none
    bool HadTarget = false;
    bool Replaced = false;
    int NotedTemporary = -1; // its place in the list a signal handler empties
  };
  std::vector<Entry> Entries;
  bool Committed = false;
};
}
}

#endif
