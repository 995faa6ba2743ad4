/*
 * Turns inventory and sticker texts into values and back. Both readers cut the text with SplitText
 * and pass their number cells through ParseInt, while both writers format numbers with AppendInt.
 * The functions share no mutable state, so they can be called in any order.
 */
#include "game/items/InventoryText.h"

#include <charconv>

#include "game/core/GameText.h"

namespace game::itemtext {

namespace {
// Columns may be shorter than the ID column, so the bound is checked first; a missing cell and an
// unreadable one both give 0.
int CellOr0(const std::vector<std::string_view>& column, size_t i) {
  if (i >= column.size()) return 0;
  return ParseInt(column[i]).value_or(0);
}
}  // namespace

std::optional<int> ParseInt(std::string_view cell) {
  if (cell.empty()) return std::nullopt;
  int value = 0;
  const char* end = cell.data() + cell.size();
  auto [ptr, ec] = std::from_chars(cell.data(), end, value);
  // from_chars stops at the first character it can't use, so "5x" yields 5 with ptr before end;
  // the second test rejects it. An out-of-range number sets ec.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

void AppendInt(std::string& out, int value) {
  // The longest 32-bit value, "-2147483648", takes 11 characters, so to_chars has room and ec
  // needs no check.
  char buffer[16];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ptr);
}

std::optional<std::vector<Entry>> ReadInventoryText(std::string_view text, int minColumns, int columns) {
  std::vector<std::string_view> parts = SplitText(text, '|');
  if (int(parts.size()) < minColumns) return std::nullopt;
  std::vector<std::vector<std::string_view>> cells;
  for (int c = 0; c < columns && c < int(parts.size()); ++c) cells.push_back(SplitText(parts[size_t(c)], ','));
  std::vector<Entry> entries;
  if (cells.empty()) return entries;
  // A named empty column lets the references below bind without copying; its cells then read as 0
  // through CellOr0.
  static const std::vector<std::string_view> kNone;
  const auto& counts = cells.size() > 1 ? cells[1] : kNone;
  const auto& tags = cells.size() > 2 ? cells[2] : kNone;
  const auto& shortcuts = cells.size() > 3 ? cells[3] : kNone;
  for (size_t i = 0; i < cells[0].size(); ++i) {
    // Skipping moves on without shifting i, so in ",,XB3,|9,9,5," the ID at position 2 still gets
    // count 5.
    if (cells[0][i].empty()) continue;
    Entry e;
    e.itemId = std::string(cells[0][i]);
    e.num = CellOr0(counts, i);
    e.numTag = CellOr0(tags, i);
    e.shortcut = columns >= 4 ? CellOr0(shortcuts, i) : -1;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string WriteInventoryText(const std::vector<Entry>& entries) {
  std::string ids, nums, tags, shortcuts;
  for (const Entry& e : entries) {
    ids += e.itemId;
    ids += ',';
    AppendInt(nums, e.num);
    nums += ',';
    AppendInt(tags, e.numTag);
    tags += ',';
    AppendInt(shortcuts, e.shortcut);
    shortcuts += ',';
  }
  std::string out;
  // The extra 3 is for the "|" separators.
  out.reserve(ids.size() + nums.size() + tags.size() + shortcuts.size() + 3);
  out += ids;
  out += '|';
  out += nums;
  out += '|';
  out += tags;
  out += '|';
  out += shortcuts;
  return out;
}

std::vector<StickerValue> ReadStickerText(std::string_view text) {
  std::vector<StickerValue> values;
  std::vector<std::string_view> cells = SplitText(text, ',');
  // The position is the cell's own, counting skipped ones: "3,x,,-1,7" gives positions 0, 3 and 4.
  for (size_t i = 0; i < cells.size(); ++i)
    if (auto n = ParseInt(cells[i])) values.push_back({i, *n});
  return values;
}

std::string WriteStickerText(const std::vector<int>& indexes) {
  std::string out;
  for (int i : indexes) {
    AppendInt(out, i);
    out += ',';
  }
  return out;
}

}  // namespace game::itemtext
