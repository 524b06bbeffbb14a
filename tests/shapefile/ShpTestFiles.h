// Byte-exact Shapefile fixtures for the tests: a record builder that writes
// whatever lengths and counts a case needs, sound or damaged.
#ifndef ShpTestFiles_h
#define ShpTestFiles_h

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shp_test
{
class Bytes
{
public:
  Bytes& BigInt(std::int32_t v)
  {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8)
    {
      this->Data.push_back(static_cast<char>(u >> s));
    }
    return *this;
  }
  Bytes& Int(std::int32_t v)
  {
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8)
    {
      this->Data.push_back(static_cast<char>(u >> s));
    }
    return *this;
  }
  Bytes& Double(double v)
  {
    char raw[8];
    std::memcpy(raw, &v, 8);
    this->Data.append(raw, 8);
    return *this;
  }
  Bytes& Doubles(std::initializer_list<double> values)
  {
    for (double v : values)
    {
      this->Double(v);
    }
    return *this;
  }
  Bytes& Append(const Bytes& other)
  {
    this->Data += other.Data;
    return *this;
  }
  std::size_t Size() const { return this->Data.size(); }
  std::string Data;
};

// A record: header (number, content words) and content.
inline Bytes Record(std::int32_t number, const Bytes& content, std::int32_t words = -1)
{
  Bytes r;
  r.BigInt(number).BigInt(words >= 0 ? words : static_cast<std::int32_t>(content.Size() / 2));
  r.Append(content);
  return r;
}

// A whole .shp: header with the true file length (or the one given), then records.
inline std::string ShpFile(std::int32_t type, const std::vector<Bytes>& records, std::int32_t lengthWords = -1)
{
  Bytes body;
  for (const Bytes& r : records)
  {
    body.Append(r);
  }
  Bytes head;
  head.BigInt(9994);
  for (int i = 0; i < 5; ++i)
  {
    head.BigInt(0);
  }
  head.BigInt(lengthWords >= 0 ? lengthWords : static_cast<std::int32_t>((100 + body.Size()) / 2));
  head.Int(1000).Int(type);
  for (int i = 0; i < 8; ++i)
  {
    head.Double(0);
  }
  return head.Data + body.Data;
}

inline Bytes PointContent(double x, double y)
{
  Bytes c;
  c.Int(1).Double(x).Double(y);
  return c;
}

inline Bytes NullContent()
{
  Bytes c;
  c.Int(0);
  return c;
}

// Polyline or polygon content: parts given by their starts, points as x, y pairs.
inline Bytes PartsContent(std::int32_t type, const std::vector<std::int32_t>& starts,
  const std::vector<double>& xy)
{
  Bytes c;
  c.Int(type).Doubles({ 0, 0, 0, 0 });
  c.Int(static_cast<std::int32_t>(starts.size())).Int(static_cast<std::int32_t>(xy.size() / 2));
  for (std::int32_t s : starts)
  {
    c.Int(s);
  }
  for (double v : xy)
  {
    c.Double(v);
  }
  return c;
}

// A dBASE table of one numeric column "ID" (width 6) holding the given values.
inline std::string IdTable(const std::vector<int>& ids)
{
  std::string t(32, '\0');
  t[0] = 3;
  const std::uint32_t n = static_cast<std::uint32_t>(ids.size());
  std::memcpy(&t[4], &n, 4);
  t[8] = 65;
  t[10] = 7;
  std::string field(32, '\0');
  std::memcpy(&field[0], "ID", 2);
  field[11] = 'N';
  field[16] = 6;
  t += field;
  t += '\r';
  for (int id : ids)
  {
    std::string v = std::to_string(id);
    t += ' ' + v + std::string(6 - v.size(), ' ');
  }
  return t;
}
}

#endif
