/*
 * Reads a projection text into a single line and writes one back with a line end.
 * ReadProjectionText loads the file up to a size limit, then makes one pass over it that copies
 * other characters and decides for each run of blanks what remains of it, and lastly trims both
 * ends.
 */
#include "ShapefileProjectionFile.h"

#include "FileCloser.h"
#include "FileSetReplacement.h"
#include "ShapefileCodec.h"
#include "RegularFileOpen.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kartovex::shapefile
{
namespace
{
bool IsStructure(char c)
{
  return c == '[' || c == ']' || c == '(' || c == ')' || c == ',' || c == '"';
}

// Plain comparisons do not depend on the locale, and bytes above 127 never match.
bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
}

std::string ReadProjectionText(const std::string& path)
{
  kartovex::frame::OwnedFile file(frame::OpenRegularFileForReading(path));
  if (!file)
  {
    return std::string();
  }
  std::string raw;
  char buffer[8192];
  std::size_t n;
  while (raw.size() < MaxProjectionBytes && (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
  {
    raw.append(buffer, n);
  }
  if (raw.size() > MaxProjectionBytes)
  {
    raw.resize(MaxProjectionBytes);
  }

  std::string text;
  text.reserve(raw.size());
  bool quoted = false; // inside a quoted name
  std::size_t i = 0;
  while (i < raw.size())
  {
    const char c = raw[i];
    if (!IsBlank(c))
    {
      // A doubled quote inside a name flips this twice and so leaves the state as it was.
      quoted = c == '"' ? !quoted : quoted;
      text.push_back(c);
      ++i;
      continue;
    }
    std::size_t end = i;
    bool lineBreak = false;
    while (end < raw.size() && IsBlank(raw[end]))
    {
      lineBreak = lineBreak || raw[end] == '\r' || raw[end] == '\n';
      ++end;
    }
    if (!lineBreak)
    {
      // Blanks within one line are kept as written, at the start of the text too, which is why the
      // ends are trimmed below.
      text.append(raw, i, end - i);
    }
    else if (quoted)
    {
      // A name wrapped over two lines was wrapped at a blank.
      text.push_back(' ');
    }
    else
    {
      // Between the elements of the text a break is layout only; between
      // two words it still separates them.
      const bool structure = text.empty() || end == raw.size() ||
        IsStructure(text.back()) || IsStructure(raw[end]);
      // The tests for empty text and end of input come first, so back() and raw[end] are valid. A
      // break after the comma in "A[1,\n B" vanishes, while one between two bare words leaves a
      // blank.
      if (!structure)
      {
        text.push_back(' ');
      }
    }
    i = end;
  }
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first]))
  {
    ++first;
  }
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1]))
  {
    --last;
  }
  return text.substr(first, last - first);
}

int WriteProjectionText(const std::string& path, const std::string& text)
{
  return kartovex::frame::WriteWholeFile(path, text + "\n");
}
}
