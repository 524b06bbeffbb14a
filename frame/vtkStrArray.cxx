/*
 * Lays strings out as fixed-width rows of a character array and reads them back. Insertion cuts
 * the text to the maximum length, widens all rows through ReallocateArray if needed, makes room
 * for the row and then writes it. The reading methods, the search and the printing go through
 * StringAt, which finds where a row's text ends. The lookups that return a pointer share the
 * Scratch object, so a caller needing two results at once must copy the first.
 */
#include "vtkStrArray.h"

#include "vtkObjectFactory.h"
#include "vtkString.h"
#include "vtkUnsignedCharArray.h"

#include <algorithm>
#include <cctype>
#include <cstring>

vtkStandardNewMacro(vtkStrArray);

namespace
{
const int InitialWidth = 8;

// Smallest power of two of at least n, never below 2.
vtkIdType WidthFor(vtkIdType n)
{
  // Doubling from 2 gives 2 for 0, 8 for 8 and 16 for 9.
  vtkIdType width = 2;
  while (width < n)
  {
    width *= 2;
  }
  return width;
}

std::string Lowered(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
    [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}

vtkStrArray::vtkStrArray()
{
  this->SetNumberOfComponents(InitialWidth);
  this->Scratch = vtkString::New();
}

vtkStrArray::~vtkStrArray()
{
  this->Scratch->Delete();
}

void vtkStrArray::InsertNextStringValue(const char* s)
{
  this->InsertStringValue(this->GetNumberOfTuples(), s);
}

void vtkStrArray::InsertStringValue(vtkIdType index, const char* s)
{
  if (index < 0)
  {
    return;
  }
  if (!s)
  {
    s = "";
  }
  vtkIdType n = static_cast<vtkIdType>(std::strlen(s));
  // A negative maximum counts as 0, so every string is then stored empty.
  const vtkIdType maximum = std::max<vtkIdType>(this->MaximumStringLength, 0);
  if (n > maximum)
  {
    vtkWarningMacro(<< "Truncating String \n" << s << "to \n" << maximum << "characters");
    n = maximum;
  }
  // Widening comes before the row is made accessible, since it rebuilds the whole array and
  // changes where each row starts. A string of 9 characters in an array of width 8 makes every row
  // 16 wide.
  if (n > this->GetNumberOfComponents())
  {
    this->ReallocateArray(static_cast<int>(n));
  }
  const vtkIdType width = this->GetNumberOfComponents();
  if (!this->EnsureAccessToTuple(index))
  {
    vtkErrorMacro(<< "Cannot grow the string array to " << index + 1 << " strings");
    return;
  }
  // The pointer is taken only now because both growth steps above can move the storage.
  char* tuple = this->GetPointer(index * width);
  std::memcpy(tuple, s, static_cast<size_t>(n));
  // Clears what a longer earlier string left behind. For "abc" in a width of 8, three characters
  // are copied and five zeroed; at full width nothing is zeroed.
  std::memset(tuple + n, 0, static_cast<size_t>(width - n));
}

std::string vtkStrArray::StringAt(vtkIdType index)
{
  if (index < 0 || index >= this->GetNumberOfTuples())
  {
    return std::string();
  }
  const vtkIdType width = this->GetNumberOfComponents();
  const char* tuple = this->GetPointer(index * width);
  // The search is bounded by the width because a full row has no zero, and strlen would run on
  // into the next row.
  const void* end = std::memchr(tuple, 0, static_cast<size_t>(width));
  const size_t length =
    end ? static_cast<size_t>(static_cast<const char*>(end) - tuple) : static_cast<size_t>(width);
  return std::string(tuple, length);
}

void vtkStrArray::GetStringValue(vtkIdType index, vtkString* out)
{
  if (out)
  {
    out->SetString(this->StringAt(index).c_str());
  }
}

vtkString* vtkStrArray::GetStringValue(vtkIdType index)
{
  this->GetStringValue(index, this->Scratch);
  return this->Scratch;
}

const char* vtkStrArray::GetString(vtkIdType index)
{
  return this->GetStringValue(index)->GetString();
}

int vtkStrArray::IndexOf(const char* target, int ignoreCase)
{
  if (!target)
  {
    return -1;
  }
  // The target is lowered once, before the loop, while each stored string is lowered as it is
  // compared.
  const std::string wanted = ignoreCase ? Lowered(target) : std::string(target);
  const vtkIdType count = this->GetNumberOfTuples();
  for (vtkIdType i = 0; i < count; ++i)
  {
    std::string value = this->StringAt(i);
    if ((ignoreCase ? Lowered(std::move(value)) : value) == wanted)
    {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void vtkStrArray::ReallocateArray(int maxLength)
{
  const vtkIdType width = WidthFor(maxLength);
  vtkDebugMacro(<< "Reallocating string array.\nNewSize :" << width);

  // The strings are copied out first, because Initialize below releases the storage they are read
  // from.
  const vtkIdType count = this->GetNumberOfTuples();
  std::vector<std::string> strings;
  strings.reserve(static_cast<size_t>(count));
  for (vtkIdType i = 0; i < count; ++i)
  {
    strings.push_back(this->StringAt(i));
  }

  // The width must be set before SetNumberOfTuples, which sizes the storage as rows times
  // components. An empty array returns early but keeps the new width.
  this->SetNumberOfComponents(static_cast<int>(width));
  this->Initialize();
  if (count == 0)
  {
    return;
  }
  this->SetNumberOfTuples(count);
  char* data = this->GetPointer(0);
  for (vtkIdType i = 0; i < count; ++i)
  {
    const std::string& s = strings[static_cast<size_t>(i)];
    // Matters when narrowing: at a new width of 8, "longitude" is stored as "longitud" and fills
    // its row without a terminator.
    const size_t n = std::min(s.size(), static_cast<size_t>(width));
    char* tuple = data + i * width;
    std::memcpy(tuple, s.data(), n);
    std::memset(tuple + n, 0, static_cast<size_t>(width) - n);
  }
}

namespace
{
template <class ArrayT>
void ArrayToStrings(ArrayT* in, vtkStrArray* out)
{
  if (!in || !out)
  {
    return;
  }
  const int width = in->GetNumberOfComponents();
  const vtkIdType count = in->GetNumberOfTuples();
  out->SetNumberOfTuples(count);
  // The extra element holds a terminator, because InsertStringValue measures its input with strlen
  // and a source row may be full.
  std::vector<char> text(static_cast<size_t>(width) + 1, 0);
  for (vtkIdType i = 0; i < count; ++i)
  {
    for (int j = 0; j < width; ++j)
    {
      text[static_cast<size_t>(j)] = static_cast<char>(in->GetComponent(i, j));
    }
    text[static_cast<size_t>(width)] = 0;
    // A long row can widen the output in mid-loop; ReallocateArray then carries over the rows
    // already converted. Text after a zero in the source row is dropped.
    out->InsertStringValue(i, text.data());
  }
}
}

void vtkStrArray::CharArrayToStringArray(vtkCharArray* in, vtkStrArray* out)
{
  ArrayToStrings(in, out);
}

void vtkStrArray::UnsignedCharArrayToStringArray(vtkUnsignedCharArray* in, vtkStrArray* out)
{
  ArrayToStrings(in, out);
}

void vtkStrArray::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Maximum String Length : " << this->MaximumStringLength << "\n";
  const vtkIdType count = this->GetNumberOfTuples();
  for (vtkIdType i = 0; i < count; ++i)
  {
    os << indent << i << " : " << this->StringAt(i) << "\n";
  }
}

void vtkStrArray::CollectRevisions(ostream& os)
{
  os << "vtkStrArray $Revision: 2325 $\n";
}
