#pragma once
// Checks for the texts that arrive from outside: match names, name filters, addresses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace matchmaker {

// The number of characters in well-formed UTF-8 without control characters (C0, DEL, C1),
// or nothing for malformed text (overlong forms, surrogates, stray or missing continuation
// bytes) or any control character.
std::optional<size_t> CleanCharacters(std::string_view text);

// A network address as a host states it: up to 64 bytes of letters, digits and . : - _ [ ]
// (a name, an IPv4 or IPv6 address, with or without a port). Empty is allowed.
bool IsAddressText(std::string_view text);

// A decimal integer with an optional leading '-', nothing else (no spaces, no '+').
std::optional<int64_t> ParseInteger(std::string_view text);
// A decimal unsigned integer of at most 20 digits that fits in 64 bits.
std::optional<uint64_t> ParseUnsigned(std::string_view text);

}  // namespace matchmaker
