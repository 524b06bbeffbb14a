// Replays inputs through a fuzz harness without libFuzzer, so that any
// compiler builds the harnesses and the test suite runs the corpora: each
// argument is a file or a folder of files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i)
  {
    std::filesystem::path arg(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(arg, error))
    {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
      {
        if (entry.is_regular_file())
        {
          inputs.push_back(entry.path());
        }
      }
    }
    else if (std::filesystem::is_regular_file(arg, error))
    {
      inputs.push_back(arg);
    }
    else
    {
      std::fprintf(stderr, "replay: no such input %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& path : inputs)
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(
      (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replay: %zu inputs ran cleanly\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
