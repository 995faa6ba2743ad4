#pragma once
// The game's texts as records (inventories, saves, rosters, placed objects) are plain texts
// with fixed separators and no escaping. One splitter for all of them.
#include <string_view>
#include <vector>

namespace game {

// Splits at `separator`, keeping empty pieces: "a,b," gives "a", "b", "" as the texts expect.
inline std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace game
