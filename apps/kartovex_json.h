// A small JSON writer for the tool's --json output: objects, arrays, strings,
// numbers, booleans and null, written straight to a stream with commas and
// indentation handled here.
#ifndef kartovex_json_h
#define kartovex_json_h

#include <ostream>
#include <string>
#include <vector>

namespace kartovex
{
class JsonWriter
{
public:
  explicit JsonWriter(std::ostream& os);

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(const std::string& key);
  void String(const std::string& value);
  // Non-finite numbers have no JSON form: they are written as null.
  void Number(double value);
  void Integer(long long value);
  void Null();

  // A JSON string literal, quotes included.
  static std::string Quote(const std::string& text);

private:
  void BeforeValue();
  void Indent();

  std::ostream& Out;
  // Per open container: whether it already holds a value.
  std::vector<bool> HasValue;
  bool AfterKey = false;
};
}

#endif
