/*
 * Checks outside text byte by byte and parses integers that must fill the whole string. The
 * functions share no state and report bad input through an empty optional or false, not by
 * throwing.
 */
#include "apps/vantor-matchmaker/Text.h"

#include <charconv>

namespace matchmaker {

std::optional<size_t> CleanCharacters(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = uint8_t(text[i]);
    uint32_t code = 0;
    size_t length = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1Fu;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0Fu;
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07u;
      length = 4;
    } else {
      return std::nullopt;
    }
    // Must precede the loop, which would otherwise read past the end of a truncated sequence.
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const auto next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC and counts as one
      // character.
      code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return std::nullopt;
    i += length;
    ++count;
  }
  return count;
}

bool IsAddressText(std::string_view text) {
  if (text.size() > 64) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                    c == ':' || c == '-' || c == '_' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  // Twenty bytes fit the longest value, a minus sign and 19 digits.
  if (text.empty() || text.size() > 20) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint64_t> ParseUnsigned(std::string_view text) {
  if (text.empty() || text.size() > 20 || text[0] == '-') return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first non-digit, so "12x" fails the end check; twenty nines pass the
  // length check but overflow and fail here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace matchmaker
