// Design files for the DGN tests, made at test time with GDAL's DGN library
// from GDAL's seed files, and read back element by element with it; plus
// capture of an algorithm's errors and warnings.
#ifndef DgnTestFiles_h
#define DgnTestFiles_h

#include "DgnLibrary.h"
#include "KartovexTestSupport.h"

#include "vtkAlgorithm.h"
#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkNew.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dgn_test
{
namespace dgnlib = kartovex::dgn;

inline std::string Seed3D()
{
  return "/usr/share/gdal/seed_3d.dgn";
}
inline std::string Seed2D()
{
  return "/usr/share/gdal/seed_2d.dgn";
}

// One element a test writes into a design file: a complex chain or shape
// header (type 12 or 14) is written with its members after it.
struct PlannedElement
{
  int Type = dgnlib::TypeLineString;
  std::vector<dgnlib::Point> Points;
  int Level = 0;
  int Color = 0;
  bool Deleted = false;
  std::vector<PlannedElement> Members;
};

// Where the elements of a made file start, and where its end word is.
struct Layout
{
  std::vector<std::int64_t> Offsets;
  std::int64_t End = 0;
};

// Writes the elements into a new design file made from the seed; a deleted
// element gets the deleted bit (0x80 of its type byte) set afterwards.
inline Layout MakeDesignFile(
  const std::string& path, const std::string& seed, const std::vector<PlannedElement>& elements)
{
  Layout layout;
  dgnlib::Handle handle = dgnlib::DGNCreate(path.c_str(), seed.c_str(),
    dgnlib::CreateUseSeedUnits | dgnlib::CreateUseSeedOrigin, 0, 0, 0, 0, 0, "", "");
  if (!handle)
  {
    return layout;
  }
  auto create = [handle](const PlannedElement& planned) {
    std::vector<dgnlib::Point> points = planned.Points;
    dgnlib::ElemCore* element = dgnlib::DGNCreateMultiPointElem(
      handle, planned.Type, static_cast<int>(points.size()), points.data());
    if (element)
    {
      dgnlib::DGNUpdateElemCore(handle, element, planned.Level, 0, planned.Color, 1, 0);
    }
    return element;
  };
  for (const PlannedElement& planned : elements)
  {
    std::vector<dgnlib::ElemCore*> group;
    if (planned.Type == dgnlib::TypeComplexChainHeader ||
      planned.Type == dgnlib::TypeComplexShapeHeader)
    {
      std::vector<dgnlib::ElemCore*> members;
      for (const PlannedElement& member : planned.Members)
      {
        members.push_back(create(member));
      }
      group.push_back(dgnlib::DGNCreateComplexHeaderFromGroup(
        handle, planned.Type, static_cast<int>(members.size()), members.data()));
      dgnlib::DGNUpdateElemCore(handle, group[0], planned.Level, 0, planned.Color, 1, 0);
      group.insert(group.end(), members.begin(), members.end());
    }
    else
    {
      group.push_back(create(planned));
    }
    if (!group[0])
    {
      continue;
    }
    layout.Offsets.push_back(-1);
    for (dgnlib::ElemCore* element : group)
    {
      dgnlib::DGNWriteElement(handle, element);
      if (layout.Offsets.back() < 0)
      {
        layout.Offsets.back() = element->offset;
      }
      layout.End = element->offset + element->raw_bytes;
      dgnlib::DGNFreeElement(handle, element);
    }
  }
  dgnlib::DGNClose(handle);
  if (layout.Offsets.empty())
  {
    layout.End = static_cast<std::int64_t>(kartovex::test::ReadFile(path).size()) - 2;
  }
  std::string bytes = kartovex::test::ReadFile(path);
  bool patched = false;
  for (std::size_t i = 0; i < elements.size() && i < layout.Offsets.size(); ++i)
  {
    if (elements[i].Deleted)
    {
      bytes[static_cast<std::size_t>(layout.Offsets[i]) + 1] |= static_cast<char>(0x80);
      patched = true;
    }
  }
  if (patched)
  {
    kartovex::test::WriteFile(path, bytes);
  }
  return layout;
}

// One element as GDAL's DGN library reads it back.
struct ReadElement
{
  int Id = 0;
  int Offset = 0;
  int Stype = 0;
  int Type = 0;
  int Level = 0;
  int Color = 0;
  int Weight = 0;
  int Style = 0;
  bool Complex = false;
  std::vector<dgnlib::Point> Points;
};

inline std::vector<ReadElement> ReadDesignFile(const std::string& path, int* dimension = nullptr)
{
  std::vector<ReadElement> read;
  dgnlib::Handle handle = dgnlib::DGNOpen(path.c_str(), 0);
  if (!handle)
  {
    return read;
  }
  if (dimension)
  {
    *dimension = dgnlib::DGNGetDimension(handle);
  }
  while (dgnlib::ElemCore* core = dgnlib::DGNReadElement(handle))
  {
    ReadElement e;
    e.Id = core->element_id;
    e.Offset = core->offset;
    e.Stype = core->stype;
    e.Type = core->type;
    e.Level = core->level;
    e.Color = core->color;
    e.Weight = core->weight;
    e.Style = core->style;
    e.Complex = core->complex != 0;
    if (core->stype == dgnlib::StructureMultiPoint)
    {
      const auto* multi = reinterpret_cast<const dgnlib::ElemMultiPoint*>(core);
      e.Points.assign(multi->vertices, multi->vertices + multi->num_vertices);
    }
    read.push_back(e);
    dgnlib::DGNFreeElement(handle, core);
  }
  dgnlib::DGNClose(handle);
  return read;
}

// The errors and warnings an algorithm reports, one per line.
class MessageLog
{
public:
  explicit MessageLog(vtkAlgorithm* algorithm)
  {
    this->Callback->SetClientData(this);
    this->Callback->SetCallback([](vtkObject*, unsigned long event, void* client, void* data) {
      auto* log = static_cast<MessageLog*>(client);
      const std::string text = data ? static_cast<const char*>(data) : "";
      (event == vtkCommand::ErrorEvent ? log->Errors : log->Warnings) += text + "\n";
    });
    algorithm->AddObserver(vtkCommand::ErrorEvent, this->Callback);
    algorithm->AddObserver(vtkCommand::WarningEvent, this->Callback);
  }

  std::string Errors;
  std::string Warnings;

private:
  vtkNew<vtkCallbackCommand> Callback;
};
}

#endif
