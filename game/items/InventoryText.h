#pragma once
// The text forms of an inventory, read and written without a world, so saving, storage boxes,
// backpacks, the fuzzer and the benchmark share one reader.
//
// Inventory text: four columns joined by "|" (item IDs, counts, tags, shortcuts), every value
// followed by ",", the i-th value of each column belonging to the i-th record:
//   XB3,XB7,|5,1,|-1,30,|0,-1,
// Sticker text: one catalog index (or -1) per sticker, each followed by ",": 12,-1,-1,
//
// Reading is strict and never fails hard: a number cell must be a whole decimal integer in the
// C locale (optional "-", digits, within int); anything else, or a missing cell, reads as 0 in
// the inventory text and is skipped in the sticker text. Empty IDs are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::itemtext {

struct Entry {
  std::string itemId;
  int num = 0;
  int numTag = 0;
  int shortcut = 0;
};

// A whole decimal integer ("-12"), or nothing ("", "+1", " 1", "1.5", "9999999999", "1e3").
std::optional<int> ParseInt(std::string_view cell);
// Appends an integer in decimal (C locale).
void AppendInt(std::string& out, int value);

// The entries of an inventory text, or nothing when it has fewer than `minColumns` columns.
// Columns past `columns` are ignored; with columns 3 the shortcut reads as -1.
std::optional<std::vector<Entry>> ReadInventoryText(std::string_view text, int minColumns = 4, int columns = 4);
std::string WriteInventoryText(const std::vector<Entry>& entries);

struct StickerValue {
  size_t position;
  int index;
};
// The values of a sticker text that parse, with their positions.
std::vector<StickerValue> ReadStickerText(std::string_view text);
std::string WriteStickerText(const std::vector<int>& indexes);

}  // namespace game::itemtext
