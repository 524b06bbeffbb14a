// Turns a fuzzer's input into files for the readers that take file names: a
// private folder per process (in memory where /dev/shm exists), and the input
// split at a marker line into the side files of one data set.
#ifndef FuzzInputFiles_h
#define FuzzInputFiles_h

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kartovex::fuzz
{
// The process's scratch folder, made on first use and reused for every input.
inline const std::string& ScratchFolder()
{
  static const std::string folder = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/kartovex-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return std::string(made ? made : base.c_str());
  }();
  return folder;
}

// Writes bytes to name inside the scratch folder (an empty input removes the
// file, so a data set may lack a side file) and returns the file's path.
inline std::string PutFile(const std::string& name, std::string_view bytes, bool keepEmpty = true)
{
  std::string path = ScratchFolder() + "/" + name;
  if (bytes.empty() && !keepEmpty)
  {
    unlink(path.c_str());
    return path;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The input cut at every occurrence of marker: up to count pieces, the last
// one holding the rest; missing pieces are empty.
inline std::vector<std::string_view> SplitInput(
  const uint8_t* data, size_t size, std::string_view marker, size_t count)
{
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < count)
  {
    size_t at = all.find(marker);
    if (at == std::string_view::npos)
    {
      break;
    }
    pieces.push_back(all.substr(0, at));
    all.remove_prefix(at + marker.size());
  }
  pieces.push_back(all);
  pieces.resize(count);
  return pieces;
}
}

#endif
