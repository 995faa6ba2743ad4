#pragma once
// The game's texts as records (inventories, saves, rosters, placed objects) are plain texts
// with fixed separators and no escaping. One splitter for all of them, and one cleaner for what
// players type into them.
#include <string>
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

// `text` as one clean cell of a record or one chat line: control characters (newlines and tabs
// included) and every character of `forbidden` dropped, then cut to at most `maxBytes` bytes
// without splitting a UTF-8 character. Names and teams are cleaned of the record separators
// ("," "|" "^") before the server writes them anywhere.
std::string CleanText(std::string_view text, std::string_view forbidden, size_t maxBytes);

}  // namespace game
