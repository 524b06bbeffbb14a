// The byte-level DGN checks alone, from memory: the seed-file check over the
// TCB and every element after it, the sound-end test at a few offsets, and
// the count of line work elements that pieces are cut from.
#include "DgnFileStructure.h"
#include "DgnLineWorkCount.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
  {
    return 0;
  }
  std::FILE* memory = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!memory)
  {
    return 0;
  }
  kartovex::dgn::SeedElement bad;
  kartovex::dgn::CheckSeedFile(memory, &bad);
  const std::int64_t n = static_cast<std::int64_t>(size);
  for (std::int64_t offset : { std::int64_t(0), n / 2, n - 2, n - 1, n, n + 1 })
  {
    kartovex::dgn::IsSoundEnd(memory, offset, n);
  }
  // The element walk that divides the line work into pieces, on every level
  // and on one.
  kartovex::dgn::CountLineWorkElements(memory, n, -1, true);
  kartovex::dgn::CountLineWorkElements(memory, n, 1, false);
  std::fclose(memory);
  return 0;
}
