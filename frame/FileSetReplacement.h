// Writing a set of files all or nothing, as every writer of the library does:
// each file is written under a temporary name beside its target, and the
// targets are replaced only once every file is complete. If a rename fails,
// the targets already replaced get their earlier contents back, so a failed
// write never leaves a mixed or damaged set, nor a cut file under a target's
// name. The temporaries of a failed or abandoned write are removed; while
// they exist they are noted in the process's list of pending temporary files,
// which a program stopped by a signal removes. Plain C++, free of VTK types.
#ifndef FileSetReplacement_h
#define FileSetReplacement_h

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kartovex::frame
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
   * Registers a target and creates its temporary file beside it (a name of
   * its own, never an existing file; mode 0666 less the umask). Returns the
   * temporary's path, to be written by any means; empty (errno set) when it
   * cannot be created (or target is empty), and Commit then fails with that
   * errno.
   * A target that is a symbolic link stands for the file it points to: that
   * file is replaced and the link kept. A target that exists and is neither
   * a regular file nor a folder (a device, a FIFO) cannot be replaced and is
   * written in place: its own name is returned and Commit leaves it.
   */
  std::string Add(const std::string& target);

  /**
   * Renames every temporary onto its target; a new file takes the permission
   * bits of the regular file it replaces. Returns 0, or the errno of the
   * failure with the target that failed in failedTarget; the targets are
   * then as they were before. A set already committed or discarded commits
   * nothing and returns EINVAL.
   */
  int Commit(std::string& failedTarget);

  /** Removes the temporary files now; the targets stay as they were. */
  void Discard();

private:
  struct Entry
  {
    std::string Target;
    std::string Temporary;
    std::string Backup; // a second name of the earlier target, empty when none
    bool InPlace = false; // written straight to the target
    bool HadTarget = false;
    bool Replaced = false;
    int NotedTemporary = -1; // its place in the list a signal handler empties
  };
  void RollBack(std::size_t count);

  std::vector<Entry> Entries;
  int AddError = 0; // the errno of the first Add that failed
  std::string AddFailedTarget;
  bool Finished = false; // committed or discarded
};

/**
 * Writes contents to path (created with mode 0666 less the umask, or
 * truncated) and closes it. Returns 0 or the errno of the failure;
 * failedAtClose, when given, tells a failed close (data the system could
 * not store in the end) from a failed write.
 */
int WriteWholeFile(
  const std::string& path, std::string_view contents, bool* failedAtClose = nullptr);

/**
 * Whether the errno of a failed write means that no more fits: the disk is
 * full (ENOSPC), the user's quota used up (EDQUOT) or the largest file
 * allowed reached (EFBIG). Writers report these as a full disk.
 */
bool IsDiskFull(int error);
}

#endif
