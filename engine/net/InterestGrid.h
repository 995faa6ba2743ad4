#pragma once
// InterestGrid: where the server's networked objects stand, binned in square cells over the
// ground (x and z), so finding what stands near a player visits only the cells around it.
// An object is placed by its network ID, with what the caller keeps for it (the server keeps its
// identity), and moved by placing it again; ForEachNear visits the objects whose binned position
// is within a distance of a point. A bin is where the object stood when last placed: the caller
// re-places what moves, and measures the true distance of what the bins suggest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine::net {

template <class T>
class InterestGrid {
 public:
  struct Entry {
    uint32_t id;
    T value;
    Vec3 at;  // where it was placed
  };

  explicit InterestGrid(float cellSize = 50) : cellSize_(std::isfinite(cellSize) && cellSize >= 1 ? cellSize : 1) {}

  float cellSize() const { return cellSize_; }
  size_t size() const { return slots_.size(); }
  bool Contains(uint32_t id) const { return slots_.count(id) != 0; }

  // Puts the object at `at`, or moves it there; a position that is not finite takes it out
  // (nothing can be near it).
  void Place(uint32_t id, T value, Vec3 at) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return Remove(id);
    const CellKey cell = KeyOf(CellOf(at.x), CellOf(at.z));
    auto found = slots_.find(id);
    if (found != slots_.end()) {
      if (found->second.cell == cell) {
        Entry& entry = cells_[cell][found->second.index];
        entry.value = value;
        entry.at = at;
        return;
      }
      Remove(id);
    }
    std::vector<Entry>& list = cells_[cell];
    slots_[id] = Slot{cell, list.size()};
    list.push_back(Entry{id, value, at});
  }

  void Remove(uint32_t id) {
    auto found = slots_.find(id);
    if (found == slots_.end()) return;
    const Slot slot = found->second;
    slots_.erase(found);
    auto cell = cells_.find(slot.cell);
    std::vector<Entry>& list = cell->second;
    // The cell's last entry takes the leaver's place.
    if (slot.index + 1 != list.size()) {
      list[slot.index] = list.back();
      slots_[list[slot.index].id].index = slot.index;
    }
    list.pop_back();
    if (list.empty()) cells_.erase(cell);
  }

  void Clear() {
    slots_.clear();
    cells_.clear();
  }

  // Calls visit(entry) for every object placed within `reach` of `centre` (measured from where
  // it was placed), in no particular order. The cells walked are clamped to a square of
  // kMaxCellsAcross around the centre's cell, so a huge reach cannot walk the world.
  template <class Visit>
  void ForEachNear(Vec3 centre, float reach, Visit&& visit) const {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !(reach >= 0)) return;
    const int32_t cx = CellOf(centre.x), cz = CellOf(centre.z), half = kMaxCellsAcross / 2;
    const int32_t x0 = std::max(CellOf(centre.x - reach), cx - half), x1 = std::min(CellOf(centre.x + reach), cx + half);
    const int32_t z0 = std::max(CellOf(centre.z - reach), cz - half), z1 = std::min(CellOf(centre.z + reach), cz + half);
    const float reach2 = reach * reach;
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t z = z0; z <= z1; ++z) {
        auto cell = cells_.find(KeyOf(x, z));
        if (cell == cells_.end()) continue;
        for (const Entry& entry : cell->second) {
          const Vec3 offset = entry.at - centre;
          if (glm::dot(offset, offset) <= reach2) visit(entry);
        }
      }
  }

 private:
  using CellKey = uint64_t;
  // Cells past this index on either side are one cell: the world reaches a million units.
  static constexpr int32_t kMaxCell = 1 << 20;
  static constexpr int32_t kMaxCellsAcross = 64;

  static CellKey KeyOf(int32_t x, int32_t z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
  int32_t CellOf(float coordinate) const {
    return int32_t(std::clamp(std::floor(coordinate / cellSize_), -float(kMaxCell), float(kMaxCell)));
  }

  struct Slot {
    CellKey cell;
    size_t index;  // in the cell's list
  };
  float cellSize_;
  std::unordered_map<uint32_t, Slot> slots_;
  std::unordered_map<CellKey, std::vector<Entry>> cells_;
};

}  // namespace engine::net
