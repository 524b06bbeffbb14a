// Helpers of the dBASE tests: hand-made .dbf files (so that a test shows the
// exact bytes it feeds the reader), and a capture of the messages the
// library reports through VTK's output window.
#ifndef DBaseTestSupport_h
#define DBaseTestSupport_h

#include "vtkLogger.h"
#include "vtkOutputWindow.h"
#include "vtkSmartPointer.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbase_test
{
// MakeTable cuts Name to 11 bytes and stores Length and Decimals in one byte each. A Length above
// 255 would make the descriptor disagree with the record length.
struct Field
{
  std::string Name;
  char Type;
  int Length;
  int Decimals = 0;
};

// Values holds one entry per field, in field order. Flag is the byte written ahead of them; in
// dBASE a blank marks a live record and an asterisk a deleted one.
struct Record
{
  std::vector<std::string> Values; // each blank-padded to its field length
  char Flag = ' ';
};

// Writes the low byte first, so 321 becomes 0x41 0x01. The string must already reach at + 1, and
// bits above the sixteenth are dropped.
inline void PutUInt16(std::string& bytes, size_t at, unsigned value)
{
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutUInt32(std::string& bytes, size_t at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
  {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline unsigned GetUInt16(const std::string& bytes, size_t at)
{
  // The casts stop a byte of 0x80 or more from being sign-extended where char is signed, which
  // would fill the upper bits with ones.
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t GetUInt32(const std::string& bytes, size_t at)
{
  std::uint32_t value = 0;
  // Starts at the highest byte, so each shift makes room for the next lower one.
  for (int i = 3; i >= 0; --i)
  {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// A well-formed dBASE III table: header, descriptors, terminator, records.
inline std::string MakeTable(const std::vector<Field>& fields, const std::vector<Record>& records)
{
  std::string bytes(32, '\0');
  bytes[0] = 3;
  bytes[1] = 109;
  bytes[2] = 7;
  bytes[3] = 4;
  // Starts at 1 for the flag byte ahead of the values.
  unsigned recordLength = 1;
  for (const Field& f : fields)
  {
    std::string d(32, '\0');
    d.replace(0, std::min<size_t>(f.Name.size(), 11), f.Name.substr(0, 11));
    d[11] = f.Type;
    // The field's offset among the values, without the flag byte: lengths 10 and 5 give offsets 0
    // and 10, and a record length of 16.
    PutUInt32(d, 12, recordLength - 1);
    d[16] = static_cast<char>(f.Length);
    d[17] = static_cast<char>(f.Decimals);
    bytes += d;
    recordLength += static_cast<unsigned>(f.Length);
  }
  bytes += '\x0D';
  PutUInt32(bytes, 4, static_cast<std::uint32_t>(records.size()));
  // Offset of the first record: the 32-byte header, 32 bytes per field and the terminator, so 97
  // for two fields.
  PutUInt16(bytes, 8, static_cast<unsigned>(32 * fields.size() + 33));
  PutUInt16(bytes, 10, recordLength);
  for (const Record& r : records)
  {
    if (r.Values.size() != fields.size())
    {
      throw std::logic_error("record and fields disagree");
    }
    bytes += r.Flag;
    for (size_t i = 0; i < fields.size(); ++i)
    {
      std::string v = r.Values[i];
      if (v.size() > static_cast<size_t>(fields[i].Length))
      {
        throw std::logic_error("value wider than its field: " + v);
      }
      // Only ever pads, since longer values have been rejected above.
      v.resize(static_cast<size_t>(fields[i].Length), ' ');
      bytes += v;
    }
  }
  return bytes;
}

// Collects every message VTK's macros report while it is installed.
class CapturingOutputWindow : public vtkOutputWindow
{
public:
  static CapturingOutputWindow* New()
  {
    // An object made with plain new needs InitializeObjectBase before use, as VTK's own New macros
    // do.
    auto* window = new CapturingOutputWindow;
    window->InitializeObjectBase();
    return window;
  }
  vtkTypeMacro(CapturingOutputWindow, vtkOutputWindow);
  // The other Display methods all end up here, so messages of every kind share one string in order
  // of arrival.
  void DisplayText(const char* text) override { this->Text += text ? text : ""; }
  void DisplayErrorText(const char* text) override { this->DisplayText(text); }
  void DisplayWarningText(const char* text) override { this->DisplayText(text); }
  void DisplayGenericWarningText(const char* text) override { this->DisplayText(text); }
  void DisplayDebugText(const char* text) override { this->DisplayText(text); }
  std::string Text;
};

// Installs a capturing output window for the life of the object.
class MessageCapture
{
public:
  MessageCapture()
    : Window(vtkSmartPointer<CapturingOutputWindow>::New())
  {
    // Holding a reference keeps the earlier window alive after SetInstance lets go of it, so the
    // destructor can put it back.
    this->Previous = vtkOutputWindow::GetInstance();
    vtkOutputWindow::SetInstance(this->Window);
    // VTK also logs errors to the standard error stream; keep the test output quiet.
    this->Verbosity = vtkLogger::GetCurrentVerbosityCutoff();
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
  }
  ~MessageCapture()
  {
    vtkLogger::SetStderrVerbosity(this->Verbosity);
    vtkOutputWindow::SetInstance(this->Previous);
  }
  // A copy would restore the earlier window a second time when destroyed.
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::string& Text() const { return this->Window->Text; }
  void Clear() { this->Window->Text.clear(); }
  // Counts matches that do not overlap, so "aa" occurs twice in "aaaa". The needle must not be
  // empty, or the search would never advance.
  size_t Count(const std::string& needle) const
  {
    size_t n = 0;
    for (size_t at = this->Text().find(needle); at != std::string::npos;
         at = this->Text().find(needle, at + needle.size()))
    {
      ++n;
    }
    return n;
  }

private:
  vtkSmartPointer<CapturingOutputWindow> Window;
  vtkSmartPointer<vtkOutputWindow> Previous;
  vtkLogger::Verbosity Verbosity;
};
}

#endif
