#pragma once
// Secrets of the matchmaker: host tokens, network ids and match passwords.
//
// A host token is 32 random bytes written as 64 lowercase hex digits; the service keeps only
// its SHA-256 digest. A password is kept as a salted PBKDF2-HMAC-SHA256 hash. Every check
// compares digests in constant time, so a wrong guess learns nothing from the timing.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace matchmaker {

using Digest = std::array<uint8_t, 32>;

// A fresh host token (64 hex digits) from the system's secure random source.
std::string NewHostToken();
// True for text shaped like a host token: exactly 64 lowercase hex digits.
bool LooksLikeHostToken(std::string_view text);
// A fresh network id in [1, 2^53): random so ids cannot be guessed in turn, and below 2^53 so
// they survive any JSON reader as a number.
uint64_t NewNetworkId();

// SHA-256 of a text.
Digest Sha256(std::string_view text);
// Constant-time equality of two digests.
bool SameDigest(const Digest& a, const Digest& b);

struct PasswordHash {
  std::array<uint8_t, 16> salt{};
  Digest hash{};
};
PasswordHash HashPassword(std::string_view password);
bool CheckPassword(const PasswordHash& stored, std::string_view password);

}  // namespace matchmaker
