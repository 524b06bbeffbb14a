// Writing a GDAL dataset all or nothing: GDAL writes it under its own name
// inside a fresh folder beside the target (so drivers that go by the
// extension, or write side files, see the names they expect), and the files
// it made then replace their targets as one file set (frame/'s
// FileSetReplacement). A dataset that gets a further layer is first copied
// into the folder. Plain C++, free of VTK and GDAL types.
#ifndef DatasetStaging_h
#define DatasetStaging_h

#include <string>

namespace kartovex::ogr
{
class DatasetStaging
{
public:
  DatasetStaging() = default;
  /** Removes the folder and whatever is left in it. */
  ~DatasetStaging();
  DatasetStaging(const DatasetStaging&) = delete;
  DatasetStaging& operator=(const DatasetStaging&) = delete;

  /**
   * Makes the folder beside target; with copyTarget, copies target (and
   * its side files: the files of the same name up to the extension) into
   * it. Returns 0, or the errno of the failure.
   */
  int Begin(const std::string& target, bool copyTarget);

  /** Where GDAL writes the dataset: the target's name inside the folder. */
  const std::string& Path() const { return this->Staged; }

  /**
   * Moves every file of the folder onto its namesake beside the target, all
   * or none. Returns 0, or the errno of the failure with the target that
   * failed in failedTarget.
   */
  int Commit(std::string& failedTarget);

private:
  std::string Folder;
  std::string Staged;
  std::string TargetFolder;
};
}

#endif
