// Small helpers shared by the C++ tests: a scratch folder removed at the end
// of a test, folder listings, whole-file reads and writes, running a command,
// and a full disk stood in for by a file size limit.
#ifndef KartovexTestSupport_h
#define KartovexTestSupport_h

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace kartovex::test
{
// A fresh folder under the system's temporary folder, removed with its contents.
class ScratchDir
{
public:
  ScratchDir()
  {
    std::string pattern =
      (std::filesystem::temp_directory_path() / "kartovex-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    this->Path = made ? made : "";
  }
  ~ScratchDir()
  {
    std::error_code ignored;
    std::filesystem::remove_all(this->Path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return (this->Path / name).string(); }
  const std::filesystem::path& GetPath() const { return this->Path; }

private:
  std::filesystem::path Path;
};

// The names in a folder, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
  {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs work while this process may write no file beyond limit bytes: a
// write past it fails with EFBIG (SIGXFSZ is ignored meanwhile), as a full
// disk fails one with ENOSPC. The limit and the signal's handling are
// restored afterwards, in this process (a forked child would inherit the
// locks of other threads and could hang).
template <typename Work>
void UnderFileSizeLimit(rlim_t limit, Work work)
{
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &lowered);
  work();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
}

// Runs a shell command; returns its standard output, and its exit status in *status.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    if (status)
    {
      *status = -1;
    }
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
  {
    output.append(buffer, n);
  }
  int rc = pclose(pipe);
  if (status)
  {
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return output;
}
}

#endif
