#include "ArcNetworkRings.h"

#include "PackedBoxTree.h"
#include "RingEdgeIndex.h"
#include "RingGeometry.h"
#include "RingSelfIntersection.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <numeric>
#include <ostream>

namespace kartovex::filters
{
namespace
{
constexpr std::int64_t None = -1;

// The arcs as a graph. Arc a has two ends, slot 2a (its first point) and slot
// 2a + 1 (its last); the same numbers name the arc's two directions, 2a from
// the first point on and 2a + 1 from the last point back, each leaving the
// node of its slot. The opposite direction of d is d ^ 1.
class ArcGraph
{
public:
  ArcGraph(const double* xy, const std::vector<std::int64_t>& ids,
    const std::vector<std::size_t>& starts, const std::vector<std::int64_t>& cells)
    : XY(xy)
    , Ids(ids)
    , Starts(starts)
    , Cells(cells)
    , Arcs(cells.size())
  {
    this->BuildNodes();
    this->BuildComponents();
  }

  std::size_t Run(std::vector<std::int64_t>& ringPoints, std::vector<std::size_t>& ringStarts,
    std::vector<std::size_t>& faceStarts, std::ostream& messages,
    const std::function<void(double)>& progress, std::size_t cellCount);

private:
  double X(std::int64_t id) const { return this->XY[2 * id]; }
  double Y(std::int64_t id) const { return this->XY[2 * id + 1]; }
  std::size_t First(std::size_t arc) const { return this->Starts[arc]; }
  std::size_t Last(std::size_t arc) const { return this->Starts[arc + 1] - 1; }
  std::int64_t SlotPoint(std::size_t slot) const
  {
    return this->Ids[slot % 2 ? this->Last(slot / 2) : this->First(slot / 2)];
  }
  // The point a direction heads for first on leaving its node.
  std::int64_t TowardPoint(std::size_t d) const
  {
    return this->Ids[d % 2 ? this->Last(d / 2) - 1 : this->First(d / 2) + 1];
  }
  std::size_t Degree(std::size_t node) const
  {
    return this->NodeFirst[node + 1] - this->NodeFirst[node];
  }

  void BuildNodes();
  void BuildComponents();
  std::size_t Find(std::size_t node);

  // Chains.
  bool GrowChain(std::size_t start, std::vector<std::int64_t>& ring, std::ostream& messages);
  void ReportFreeEnd(std::size_t arc, std::size_t slot, std::ostream& messages) const;

  // Planar networks.
  void TraceFaces();
  void SortStar(std::size_t node);
  void LinkClockwise();
  void LabelRings();
  void LinkCounterClockwise(std::size_t node, std::int64_t label);
  void CollectRings();
  int RingTurn(const std::int64_t* ring, std::size_t n) const;
  bool IsSimple(const std::int64_t* ring, std::size_t n) const;

  // Holes: the smallest shell holding each hole ring.
  geometry::RingBox BoxOf(const std::int64_t* ring, std::size_t n) const;
  std::vector<std::int64_t> AssignHoles(const std::vector<std::int64_t>& facePoints,
    const std::vector<std::size_t>& faceFirst, const std::vector<char>& isShell,
    const std::vector<std::int64_t>& holePoints, const std::vector<std::size_t>& holeFirst) const;

  const double* XY;
  const std::vector<std::int64_t>& Ids;
  const std::vector<std::size_t>& Starts;
  const std::vector<std::int64_t>& Cells;
  std::size_t Arcs;

  std::vector<std::size_t> SlotNode;  // node of each slot
  std::vector<std::size_t> NodeFirst; // node n's slots: NodeSlots[NodeFirst[n] .. NodeFirst[n + 1])
  std::vector<std::size_t> NodeSlots;
  std::size_t Nodes = 0;

  std::vector<std::size_t> Parent;    // union-find over nodes
  std::vector<std::size_t> ArcGroup;  // root node of each arc's group
  std::vector<char> GroupIsNetwork;   // per root: some node joins more than two ends
  std::vector<std::size_t> GroupArcs; // per root: arcs in the group
  std::vector<char> Visited;          // per arc
  std::size_t VisitedCount = 0;

  // Face tracing state, over the arcs of the networks.
  std::vector<char> Alive;
  std::vector<std::size_t> Next;
  std::vector<std::int64_t> Label;
  std::vector<std::size_t> RingDirections;
  std::vector<std::size_t> RingFirst;
  std::vector<std::int64_t> ShellPoints;
  std::vector<std::size_t> ShellFirst;
  std::vector<std::size_t> ShellGroup;
  // Counter-clockwise rings of the networks: the outlines of their parts,
  // holes of whatever shell holds them.
  std::vector<std::int64_t> HolePoints;
  std::vector<std::size_t> HoleFirst;
  // Rings left out because they cross or touch themselves.
  std::size_t NotSimple = 0;
};

void ArcGraph::BuildNodes()
{
  const std::size_t slots = 2 * this->Arcs;
  std::vector<std::size_t> order(slots);
  std::iota(order.begin(), order.end(), 0);
  // Finite coordinates only (AddArc sees to it), so this is a strict order.
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const std::int64_t p = this->SlotPoint(a);
    const std::int64_t q = this->SlotPoint(b);
    if (this->X(p) != this->X(q))
    {
      return this->X(p) < this->X(q);
    }
    if (this->Y(p) != this->Y(q))
    {
      return this->Y(p) < this->Y(q);
    }
    return a < b;
  });
  this->SlotNode.assign(slots, 0);
  this->NodeFirst.clear();
  for (std::size_t i = 0; i < slots; ++i)
  {
    const std::int64_t p = this->SlotPoint(order[i]);
    if (i == 0 || this->X(p) != this->X(this->SlotPoint(order[i - 1])) ||
      this->Y(p) != this->Y(this->SlotPoint(order[i - 1])))
    {
      this->NodeFirst.push_back(i);
    }
    this->SlotNode[order[i]] = this->NodeFirst.size() - 1;
  }
  this->Nodes = this->NodeFirst.size();
  this->NodeFirst.push_back(slots);
  this->NodeSlots = std::move(order);
}

std::size_t ArcGraph::Find(std::size_t node)
{
  while (this->Parent[node] != node)
  {
    this->Parent[node] = this->Parent[this->Parent[node]];
    node = this->Parent[node];
  }
  return node;
}

void ArcGraph::BuildComponents()
{
  this->Parent.resize(this->Nodes);
  std::iota(this->Parent.begin(), this->Parent.end(), 0);
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    const std::size_t u = this->Find(this->SlotNode[2 * a]);
    const std::size_t v = this->Find(this->SlotNode[2 * a + 1]);
    if (u != v)
    {
      this->Parent[std::max(u, v)] = std::min(u, v);
    }
  }
  this->GroupIsNetwork.assign(this->Nodes, 0);
  for (std::size_t n = 0; n < this->Nodes; ++n)
  {
    if (this->Degree(n) > 2)
    {
      this->GroupIsNetwork[this->Find(n)] = 1;
    }
  }
  this->ArcGroup.resize(this->Arcs);
  this->GroupArcs.assign(this->Nodes, 0);
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    this->ArcGroup[a] = this->Find(this->SlotNode[2 * a]);
    ++this->GroupArcs[this->ArcGroup[a]];
  }
}

// An arc end that meets no other arc end: the topology is broken there.
void ArcGraph::ReportFreeEnd(std::size_t arc, std::size_t slot, std::ostream& messages) const
{
  messages << "Abnormal adjacent cells of cell id " << this->Cells[arc] << " at cell point = ("
           << this->SlotPoint(slot) << ")";
}

// One chain, grown from its first arc: the arcs met at the ends of an arc
// being expanded are taken in arc order and joined to whichever end of the
// ring they continue, until the ring closes. Returns whether it closed.
bool ArcGraph::GrowChain(std::size_t start, std::vector<std::int64_t>& out, std::ostream& messages)
{
  std::deque<std::int64_t> ring;
  for (std::size_t i = this->First(start); i <= this->Last(start); ++i)
  {
    ring.push_back(this->Ids[i]);
  }
  std::size_t front = this->SlotNode[2 * start];
  std::size_t back = this->SlotNode[2 * start + 1];
  std::deque<std::size_t> queue{ start };
  std::vector<std::size_t> neighbours;
  bool closed = false;
  auto enqueue = [&queue](std::size_t arc) {
    if (std::find(queue.begin(), queue.end(), arc) == queue.end())
    {
      queue.push_back(arc);
    }
  };
  while (!queue.empty() && !closed)
  {
    const std::size_t a = queue.front();
    queue.pop_front();
    neighbours.clear();
    // Inner points belong to this arc alone; only its ends meet others.
    for (std::size_t slot = 2 * a; slot <= 2 * a + 1; ++slot)
    {
      const std::size_t node = this->SlotNode[slot];
      if (this->Degree(node) < 2)
      {
        this->ReportFreeEnd(a, slot, messages);
      }
      for (std::size_t k = this->NodeFirst[node]; k < this->NodeFirst[node + 1]; ++k)
      {
        const std::size_t c = this->NodeSlots[k] / 2;
        if (c != a)
        {
          neighbours.push_back(c);
        }
      }
    }
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    for (std::size_t c : neighbours)
    {
      if (closed)
      {
        break;
      }
      if (this->Visited[c])
      {
        continue;
      }
      this->Visited[c] = 1;
      ++this->VisitedCount;
      const std::size_t first = this->First(c);
      const std::size_t last = this->Last(c);
      const std::size_t head = this->SlotNode[2 * c];
      const std::size_t tail = this->SlotNode[2 * c + 1];
      // Inner points never meet a ring end; only the far end can close it.
      if (head == front || tail == front)
      {
        const bool forward = head == front;
        for (std::size_t k = 1; k + 1 < last - first + 1; ++k)
        {
          ring.push_front(this->Ids[forward ? first + k : last - k]);
          enqueue(c);
        }
        if ((forward ? tail : head) == back)
        {
          closed = true;
        }
        else
        {
          ring.push_front(this->Ids[forward ? last : first]);
          front = forward ? tail : head;
          enqueue(c);
        }
      }
      else if (head == back || tail == back)
      {
        const bool forward = head == back;
        for (std::size_t k = 1; k + 1 < last - first + 1; ++k)
        {
          ring.push_back(this->Ids[forward ? first + k : last - k]);
          enqueue(c);
        }
        if ((forward ? tail : head) == front)
        {
          closed = true;
        }
        else
        {
          ring.push_back(this->Ids[forward ? last : first]);
          back = forward ? tail : head;
          enqueue(c);
        }
      }
    }
  }
  // A closed arc on its own closes on its first point: that point once.
  if (!closed && front == back && ring.size() > 1)
  {
    ring.pop_back();
    closed = true;
  }
  out.insert(out.end(), ring.begin(), ring.end());
  return closed;
}

// Directions leaving a node in counter-clockwise order, from the positive x
// axis on: by quadrant, then by the exact orientation of their first steps;
// directions along one line (overlapping arcs) by number.
void ArcGraph::SortStar(std::size_t node)
{
  const std::size_t begin = this->NodeFirst[node];
  const std::size_t end = this->NodeFirst[node + 1];
  const std::int64_t centre = this->SlotPoint(this->NodeSlots[begin]);
  const double cx = this->X(centre);
  const double cy = this->Y(centre);
  auto quadrant = [&](std::int64_t p) {
    const bool east = this->X(p) >= cx;
    const bool north = this->Y(p) >= cy;
    return east ? (north ? 0 : 3) : (north ? 1 : 2);
  };
  auto before = [&](std::size_t a, std::size_t b) {
    const std::int64_t p = this->TowardPoint(a);
    const std::int64_t q = this->TowardPoint(b);
    const int qa = quadrant(p);
    const int qb = quadrant(q);
    if (qa != qb)
    {
      return qa < qb;
    }
    const int turn = geometry::OrientationSign(cx, cy, this->X(p), this->Y(p), this->X(q), this->Y(q));
    if (turn != 0)
    {
      return turn > 0;
    }
    return a < b;
  };
  // Insertion sort: stars are small, and it stays within the range whatever
  // the comparisons answer.
  for (std::size_t i = begin + 1; i < end; ++i)
  {
    const std::size_t d = this->NodeSlots[i];
    std::size_t j = i;
    while (j > begin && before(d, this->NodeSlots[j - 1]))
    {
      this->NodeSlots[j] = this->NodeSlots[j - 1];
      --j;
    }
    this->NodeSlots[j] = d;
  }
}

// Arriving at a node along a direction's opposite, go on along the next
// direction counter-clockwise from it: the sharpest right turn, so each ring
// keeps its face on the right.
void ArcGraph::LinkClockwise()
{
  for (std::size_t node = 0; node < this->Nodes; ++node)
  {
    if (!this->GroupIsNetwork[this->ArcGroup[this->NodeSlots[this->NodeFirst[node]] / 2]])
    {
      continue;
    }
    std::size_t first = 0;
    std::size_t previous = 0;
    bool any = false;
    for (std::size_t k = this->NodeFirst[node]; k < this->NodeFirst[node + 1]; ++k)
    {
      const std::size_t d = this->NodeSlots[k];
      if (!this->Alive[d / 2])
      {
        continue;
      }
      if (any)
      {
        this->Next[previous ^ 1] = d;
      }
      else
      {
        first = d;
        any = true;
      }
      previous = d;
    }
    if (any)
    {
      this->Next[previous ^ 1] = first;
    }
  }
}

// Numbers the rings that the Next links form, in the order of their first
// direction, and lists their directions.
void ArcGraph::LabelRings()
{
  this->Label.assign(2 * this->Arcs, None);
  this->RingDirections.clear();
  this->RingFirst.assign(1, 0);
  std::int64_t label = 0;
  for (std::size_t d = 0; d < 2 * this->Arcs; ++d)
  {
    if (!this->Alive[d / 2] || this->Label[d] != None)
    {
      continue;
    }
    std::size_t e = d;
    while (this->Label[e] == None)
    {
      this->Label[e] = label;
      this->RingDirections.push_back(e);
      e = this->Next[e];
    }
    this->RingFirst.push_back(this->RingDirections.size());
    ++label;
  }
}

// At a node a ring passes more than once, relink the ring's own directions
// turning the other way, so that it splits into rings that pass each node
// once.
void ArcGraph::LinkCounterClockwise(std::size_t node, std::int64_t label)
{
  bool haveFirst = false;
  bool haveIn = false;
  std::size_t firstOut = 0;
  std::size_t previousIn = 0;
  for (std::size_t k = this->NodeFirst[node + 1]; k-- > this->NodeFirst[node];)
  {
    const std::size_t d = this->NodeSlots[k];
    const bool out = this->Label[d] == label;
    const bool in = this->Label[d ^ 1] == label;
    if (in)
    {
      previousIn = d ^ 1;
      haveIn = true;
    }
    if (out)
    {
      if (haveIn)
      {
        this->Next[previousIn] = d;
        haveIn = false;
      }
      if (!haveFirst)
      {
        firstOut = d;
        haveFirst = true;
      }
    }
  }
  if (haveIn && haveFirst)
  {
    this->Next[previousIn] = firstOut;
  }
}

void ArcGraph::TraceFaces()
{
  this->Alive.assign(this->Arcs, 0);
  std::vector<std::size_t> live(this->Nodes, 0);
  bool anyNetwork = false;
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    if (this->GroupIsNetwork[this->ArcGroup[a]])
    {
      this->Alive[a] = 1;
      ++live[this->SlotNode[2 * a]];
      ++live[this->SlotNode[2 * a + 1]];
      anyNetwork = true;
    }
  }
  if (!anyNetwork)
  {
    return;
  }

  // Arcs with a free end bound no face: peel them off, end after end.
  std::vector<std::size_t> free;
  for (std::size_t n = 0; n < this->Nodes; ++n)
  {
    if (live[n] == 1)
    {
      free.push_back(n);
    }
  }
  while (!free.empty())
  {
    const std::size_t n = free.back();
    free.pop_back();
    if (live[n] != 1)
    {
      continue;
    }
    for (std::size_t k = this->NodeFirst[n]; k < this->NodeFirst[n + 1]; ++k)
    {
      const std::size_t s = this->NodeSlots[k];
      if (this->Alive[s / 2])
      {
        this->Alive[s / 2] = 0;
        const std::size_t other = this->SlotNode[s ^ 1];
        --live[n];
        --live[other];
        if (live[other] == 1)
        {
          free.push_back(other);
        }
        break;
      }
    }
  }

  for (std::size_t n = 0; n < this->Nodes; ++n)
  {
    if (this->GroupIsNetwork[this->ArcGroup[this->NodeSlots[this->NodeFirst[n]] / 2]])
    {
      this->SortStar(n);
    }
  }
  this->Next.assign(2 * this->Arcs, 0);
  this->LinkClockwise();
  this->LabelRings();

  // An arc with one face on both sides (a bridge) bounds none.
  bool bridges = false;
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    if (this->Alive[a] && this->Label[2 * a] == this->Label[2 * a + 1])
    {
      this->Alive[a] = 0;
      bridges = true;
    }
  }
  if (bridges)
  {
    this->LinkClockwise();
    this->LabelRings();
  }

  // Split the rings that pass a node twice.
  std::vector<std::int64_t> seen(this->Nodes, None);
  std::vector<std::int64_t> split(this->Nodes, None);
  bool relink = false;
  for (std::size_t r = 0; r + 1 < this->RingFirst.size(); ++r)
  {
    const auto label = static_cast<std::int64_t>(r);
    for (std::size_t i = this->RingFirst[r]; i < this->RingFirst[r + 1]; ++i)
    {
      const std::size_t n = this->SlotNode[this->RingDirections[i]];
      if (seen[n] != label)
      {
        seen[n] = label;
      }
      else if (split[n] != label)
      {
        split[n] = label;
        this->LinkCounterClockwise(n, label);
        relink = true;
      }
    }
  }
  if (relink)
  {
    this->LabelRings();
  }
  this->CollectRings();
}

// Orientation of a ring of n point ids: -1 clockwise, 1 counter-clockwise,
// 0 when it encloses nothing. The turn at the lowest (then leftmost) point,
// between its nearest neighbours at other places; the area's sign when that
// turn is flat.
int ArcGraph::RingTurn(const std::int64_t* ring, std::size_t n) const
{
  if (n < 3)
  {
    return 0;
  }
  std::size_t low = 0;
  for (std::size_t i = 1; i < n; ++i)
  {
    const std::int64_t p = ring[i];
    const std::int64_t q = ring[low];
    if (this->Y(p) < this->Y(q) || (this->Y(p) == this->Y(q) && this->X(p) < this->X(q)))
    {
      low = i;
    }
  }
  const std::int64_t v = ring[low];
  auto differs = [&](std::int64_t p) { return this->X(p) != this->X(v) || this->Y(p) != this->Y(v); };
  std::size_t before = (low + n - 1) % n;
  while (before != low && !differs(ring[before]))
  {
    before = (before + n - 1) % n;
  }
  std::size_t after = (low + 1) % n;
  while (after != low && !differs(ring[after]))
  {
    after = (after + 1) % n;
  }
  if (before == low)
  {
    return 0;
  }
  const int turn = geometry::OrientationSign(this->X(ring[before]), this->Y(ring[before]), this->X(v),
    this->Y(v), this->X(ring[after]), this->Y(ring[after]));
  if (turn != 0)
  {
    return turn;
  }
  std::vector<double> xy;
  xy.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i)
  {
    xy.push_back(this->X(ring[i]));
    xy.push_back(this->Y(ring[i]));
  }
  const double area = geometry::RingSignedAreaSum(xy.data(), n);
  return area > 0 ? 1 : (area < 0 ? -1 : 0);
}

bool ArcGraph::IsSimple(const std::int64_t* ring, std::size_t n) const
{
  std::vector<double> xy;
  xy.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i)
  {
    xy.push_back(this->X(ring[i]));
    xy.push_back(this->Y(ring[i]));
  }
  return RingIsSimple(xy.data(), n);
}

// The traced rings with at least three points: clockwise ones are the
// bounded faces (shells), counter-clockwise ones the outlines of the
// networks' parts (holes of the shells that hold them). Rings that cross or
// touch themselves are left out, as GEOS leaves them out.
void ArcGraph::CollectRings()
{
  this->ShellFirst.assign(1, 0);
  this->HoleFirst.assign(1, 0);
  std::vector<std::int64_t> ring;
  for (std::size_t r = 0; r + 1 < this->RingFirst.size(); ++r)
  {
    ring.clear();
    for (std::size_t i = this->RingFirst[r]; i < this->RingFirst[r + 1]; ++i)
    {
      const std::size_t d = this->RingDirections[i];
      const std::size_t a = d / 2;
      if (d % 2 == 0)
      {
        for (std::size_t k = this->First(a); k < this->Last(a); ++k)
        {
          ring.push_back(this->Ids[k]);
        }
      }
      else
      {
        for (std::size_t k = this->Last(a); k > this->First(a); --k)
        {
          ring.push_back(this->Ids[k]);
        }
      }
    }
    const int turn = this->RingTurn(ring.data(), ring.size());
    if (turn != 0 && !this->IsSimple(ring.data(), ring.size()))
    {
      ++this->NotSimple; // bounds no valid polygon, and outlines none
      continue;
    }
    if (turn < 0)
    {
      this->ShellPoints.insert(this->ShellPoints.end(), ring.begin(), ring.end());
      this->ShellFirst.push_back(this->ShellPoints.size());
      this->ShellGroup.push_back(this->ArcGroup[this->RingDirections[this->RingFirst[r]] / 2]);
    }
    else if (turn > 0)
    {
      this->HolePoints.insert(this->HolePoints.end(), ring.begin(), ring.end());
      this->HoleFirst.push_back(this->HolePoints.size());
    }
  }
}

geometry::RingBox ArcGraph::BoxOf(const std::int64_t* ring, std::size_t n) const
{
  geometry::RingBox box{ this->X(ring[0]), this->X(ring[0]), this->Y(ring[0]), this->Y(ring[0]) };
  for (std::size_t i = 1; i < n; ++i)
  {
    box.XMin = std::min(box.XMin, this->X(ring[i]));
    box.XMax = std::max(box.XMax, this->X(ring[i]));
    box.YMin = std::min(box.YMin, this->Y(ring[i]));
    box.YMax = std::max(box.YMax, this->Y(ring[i]));
  }
  return box;
}

// For every hole ring, the face whose shell holds it most closely (-1 for
// none), as GEOS's polygonizer assigns holes: a shell holds a hole when its
// box covers the hole's box without being equal to it and the first point
// of the hole that is no point of the shell lies inside the shell or on its
// boundary; of several, the one whose box the others' boxes cover.
std::vector<std::int64_t> ArcGraph::AssignHoles(const std::vector<std::int64_t>& facePoints,
  const std::vector<std::size_t>& faceFirst, const std::vector<char>& isShell,
  const std::vector<std::int64_t>& holePoints, const std::vector<std::size_t>& holeFirst) const
{
  const std::size_t faces = isShell.size();
  const std::size_t holes = holeFirst.size() - 1;
  std::vector<std::int64_t> owner(holes, None);
  if (holes == 0)
  {
    return owner;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<geometry::RingBox> boxes(faces, geometry::RingBox{ nan, nan, nan, nan });
  for (std::size_t f = 0; f < faces; ++f)
  {
    if (isShell[f])
    {
      boxes[f] = this->BoxOf(facePoints.data() + faceFirst[f], faceFirst[f + 1] - faceFirst[f]);
    }
  }
  geometry::PackedBoxTree tree;
  tree.Build(boxes);
  auto covers = [](const geometry::RingBox& a, const geometry::RingBox& b) {
    return a.XMin <= b.XMin && b.XMax <= a.XMax && a.YMin <= b.YMin && b.YMax <= a.YMax;
  };
  auto equals = [](const geometry::RingBox& a, const geometry::RingBox& b) {
    return a.XMin == b.XMin && a.XMax == b.XMax && a.YMin == b.YMin && a.YMax == b.YMax;
  };
  // Each shell's places, sorted, its x-y ring and, for a long ring, an edge
  // index to locate points in it, made when first needed.
  std::vector<std::vector<std::pair<double, double>>> places(faces);
  std::vector<std::vector<double>> rings(faces);
  std::vector<std::unique_ptr<geometry::RingEdgeIndex>> locators(faces);
  constexpr std::size_t LongRing = 64;
  for (std::size_t h = 0; h < holes; ++h)
  {
    const std::int64_t* hole = holePoints.data() + holeFirst[h];
    const std::size_t n = holeFirst[h + 1] - holeFirst[h];
    const geometry::RingBox holeBox = this->BoxOf(hole, n);
    std::int64_t best = None;
    geometry::RingBox bestBox{};
    tree.Search(holeBox, [&](std::size_t f) {
      const geometry::RingBox& box = boxes[f];
      if (equals(box, holeBox) || !covers(box, holeBox))
      {
        return false;
      }
      const std::int64_t* shell = facePoints.data() + faceFirst[f];
      const std::size_t m = faceFirst[f + 1] - faceFirst[f];
      std::vector<std::pair<double, double>>& shellPlaces = places[f];
      std::vector<double>& shellXY = rings[f];
      if (shellXY.empty())
      {
        for (std::size_t i = 0; i < m; ++i)
        {
          shellPlaces.emplace_back(this->X(shell[i]), this->Y(shell[i]));
          shellXY.push_back(this->X(shell[i]));
          shellXY.push_back(this->Y(shell[i]));
        }
        std::sort(shellPlaces.begin(), shellPlaces.end());
        if (m > LongRing)
        {
          locators[f] = std::make_unique<geometry::RingEdgeIndex>(shellXY.data(), m);
        }
      }
      const std::int64_t* test = nullptr;
      for (std::size_t i = 0; i < n && !test; ++i)
      {
        if (!std::binary_search(shellPlaces.begin(), shellPlaces.end(),
              std::make_pair(this->X(hole[i]), this->Y(hole[i]))))
        {
          test = hole + i;
        }
      }
      const geometry::RingPointLocation where = !test ? geometry::RingPointLocation::Outside
        : locators[f] ? locators[f]->Locate(this->X(*test), this->Y(*test))
                      : geometry::LocatePointInRing(shellXY.data(), m, this->X(*test), this->Y(*test));
      if (where != geometry::RingPointLocation::Outside && (best == None || covers(bestBox, box)))
      {
        best = static_cast<std::int64_t>(f);
        bestBox = box;
      }
      return false;
    });
    owner[h] = best;
  }
  return owner;
}

std::size_t ArcGraph::Run(std::vector<std::int64_t>& ringPoints,
  std::vector<std::size_t>& ringStarts, std::vector<std::size_t>& faceStarts,
  std::ostream& messages, const std::function<void(double)>& progress, std::size_t cellCount)
{
  this->NotSimple = 0;
  ringPoints.clear();
  ringStarts.assign(1, 0);
  faceStarts.assign(1, 0);
  this->ShellFirst.assign(1, 0);
  this->HoleFirst.assign(1, 0);
  this->TraceFaces();

  // The shells of each network, in the order they were found.
  std::vector<std::size_t> shells(this->ShellGroup.size());
  std::iota(shells.begin(), shells.end(), 0);
  std::stable_sort(shells.begin(), shells.end(),
    [this](std::size_t a, std::size_t b) { return this->ShellGroup[a] < this->ShellGroup[b]; });
  std::vector<std::size_t> groupShells(this->Nodes + 1, shells.size());
  for (std::size_t i = shells.size(); i-- > 0;)
  {
    groupShells[this->ShellGroup[shells[i]]] = i;
  }

  // The free ends of the networks' arcs (those of chains are reported as
  // the chains grow).
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    if (this->GroupIsNetwork[this->ArcGroup[a]])
    {
      for (std::size_t slot = 2 * a; slot <= 2 * a + 1; ++slot)
      {
        if (this->Degree(this->SlotNode[slot]) < 2)
        {
          this->ReportFreeEnd(a, slot, messages);
        }
      }
    }
  }

  // The faces in the order of their groups' first arcs: each face's outer
  // ring, clockwise when it encloses something (and so a shell that may
  // hold holes); chains that never close are faces of their own, as grown.
  std::vector<std::int64_t> facePoints;
  std::vector<std::size_t> faceFirst(1, 0);
  std::vector<char> isShell;
  std::vector<std::int64_t> holePoints = this->HolePoints;
  std::vector<std::size_t> holeFirst = this->HoleFirst;
  this->Visited.assign(this->Arcs, 0);
  this->VisitedCount = 0;
  std::vector<char> networkDone(this->Nodes, 0);
  const double total = cellCount > 0 ? static_cast<double>(cellCount) : 1.0;
  for (std::size_t a = 0; a < this->Arcs; ++a)
  {
    const std::size_t group = this->ArcGroup[a];
    if (this->GroupIsNetwork[group])
    {
      if (networkDone[group])
      {
        continue;
      }
      networkDone[group] = 1;
      for (std::size_t i = groupShells[group]; i < shells.size() && this->ShellGroup[shells[i]] == group; ++i)
      {
        const std::size_t s = shells[i];
        facePoints.insert(facePoints.end(), this->ShellPoints.begin() + this->ShellFirst[s],
          this->ShellPoints.begin() + this->ShellFirst[s + 1]);
        faceFirst.push_back(facePoints.size());
        isShell.push_back(1);
      }
      this->VisitedCount += this->GroupArcs[group];
    }
    else
    {
      if (this->Visited[a])
      {
        continue;
      }
      this->Visited[a] = 1;
      ++this->VisitedCount;
      const std::size_t begin = facePoints.size();
      const bool closed = this->GrowChain(a, facePoints, messages);
      const std::size_t n = facePoints.size() - begin;
      const int turn = closed ? this->RingTurn(facePoints.data() + begin, n) : 0;
      if (closed && n >= 3 && (turn == 0 || !this->IsSimple(facePoints.data() + begin, n)))
      {
        // A closed ring that crosses or touches itself, or encloses nothing.
        facePoints.resize(begin);
        ++this->NotSimple;
        if (progress)
        {
          progress(static_cast<double>(this->VisitedCount) / total);
        }
        continue;
      }
      if (turn > 0)
      {
        // Clockwise from the same first point.
        std::reverse(facePoints.begin() + static_cast<std::ptrdiff_t>(begin) + 1, facePoints.end());
      }
      if (turn != 0)
      {
        // The same ring counter-clockwise outlines the chain for a shell
        // around it.
        holePoints.push_back(facePoints[begin]);
        holePoints.insert(holePoints.end(), facePoints.rbegin(),
          facePoints.rend() - static_cast<std::ptrdiff_t>(begin) - 1);
        holeFirst.push_back(holePoints.size());
      }
      faceFirst.push_back(facePoints.size());
      isShell.push_back(turn != 0 ? 1 : 0);
    }
    if (progress)
    {
      progress(static_cast<double>(this->VisitedCount) / total);
    }
  }

  // Each face's outer ring, then the holes it holds, in the order found.
  const std::vector<std::int64_t> owner =
    this->AssignHoles(facePoints, faceFirst, isShell, holePoints, holeFirst);
  std::vector<std::vector<std::size_t>> faceHoles(isShell.size());
  for (std::size_t h = 0; h < owner.size(); ++h)
  {
    if (owner[h] != None)
    {
      faceHoles[static_cast<std::size_t>(owner[h])].push_back(h);
    }
  }
  for (std::size_t f = 0; f < isShell.size(); ++f)
  {
    ringPoints.insert(ringPoints.end(), facePoints.begin() + faceFirst[f],
      facePoints.begin() + faceFirst[f + 1]);
    ringStarts.push_back(ringPoints.size());
    for (std::size_t h : faceHoles[f])
    {
      ringPoints.insert(ringPoints.end(), holePoints.begin() + holeFirst[h],
        holePoints.begin() + holeFirst[h + 1]);
      ringStarts.push_back(ringPoints.size());
    }
    faceStarts.push_back(ringStarts.size() - 1);
  }
  return this->NotSimple;
}
}

ArcNetwork::ArcNetwork(const double* xy, std::size_t pointCount)
  : XY(xy)
  , PointCount(pointCount)
  , Starts(1, 0)
{
}

bool ArcNetwork::AddArc(std::int64_t cellId, const std::int64_t* ids, std::size_t n)
{
  const std::size_t begin = this->PointIds.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    const std::int64_t id = ids[i];
    if (id < 0 || static_cast<std::uint64_t>(id) >= this->PointCount ||
      !std::isfinite(this->XY[2 * id]) || !std::isfinite(this->XY[2 * id + 1]))
    {
      this->PointIds.resize(begin);
      return false;
    }
    if (this->PointIds.size() > begin)
    {
      const std::int64_t last = this->PointIds.back();
      if (this->XY[2 * last] == this->XY[2 * id] && this->XY[2 * last + 1] == this->XY[2 * id + 1])
      {
        continue;
      }
    }
    this->PointIds.push_back(id);
  }
  if (this->PointIds.size() - begin < 2)
  {
    this->PointIds.resize(begin);
    return false;
  }
  this->Starts.push_back(this->PointIds.size());
  this->CellIds.push_back(cellId);
  return true;
}

std::size_t ArcNetwork::BuildRings(std::vector<std::int64_t>& ringPoints,
  std::vector<std::size_t>& ringStarts, std::vector<std::size_t>& faceStarts,
  std::ostream& messages, const std::function<void(double)>& progress,
  std::size_t cellCount) const
{
  ArcGraph graph(this->XY, this->PointIds, this->Starts, this->CellIds);
  return graph.Run(ringPoints, ringStarts, faceStarts, messages, progress, cellCount);
}
}
