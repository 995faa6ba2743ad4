#include "game/core/GameText.h"

#include <algorithm>

namespace game {

std::string CleanText(std::string_view text, std::string_view forbidden, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || forbidden.find(c) != std::string_view::npos) continue;
    // The C1 controls U+0080..U+009F are "\xC2\x80".."\xC2\x9F" in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      ++i;
      continue;
    }
    out.push_back(c);
  }
  if (out.size() <= maxBytes) return out;
  size_t cut = maxBytes;
  // Back off continuation bytes (10xxxxxx) so the last character stays whole.
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  return out;
}

}  // namespace game
