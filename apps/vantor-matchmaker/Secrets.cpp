#include "apps/vantor-matchmaker/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstdio>

namespace matchmaker {
namespace {

// Enough work per guess to make a stolen table expensive to search, little enough that a
// join stays well under a frame of the service's time.
constexpr int kPasswordRounds = 20000;

void RandomBytes(uint8_t* out, size_t size) {
  // Without a secure source there is no safe token to hand out: stop rather than guess.
  if (RAND_bytes(out, int(size)) != 1) {
    std::fputs("vantor-matchmaker: the secure random source failed\n", stderr);
    std::abort();
  }
}

}  // namespace

std::string NewHostToken() {
  std::array<uint8_t, 32> bytes;
  RandomBytes(bytes.data(), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(64);
  for (uint8_t b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool LooksLikeHostToken(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

uint64_t NewNetworkId() {
  for (;;) {
    uint64_t id = 0;
    RandomBytes(reinterpret_cast<uint8_t*>(&id), sizeof id);
    id &= (uint64_t(1) << 53) - 1;
    if (id != 0) return id;
  }
}

Digest Sha256(std::string_view text) {
  Digest digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

bool SameDigest(const Digest& a, const Digest& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

namespace {
Digest Stretch(std::string_view password, const std::array<uint8_t, 16>& salt) {
  Digest out{};
  PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()), kPasswordRounds,
                    EVP_sha256(), int(out.size()), out.data());
  return out;
}
}  // namespace

PasswordHash HashPassword(std::string_view password) {
  PasswordHash stored;
  RandomBytes(stored.salt.data(), stored.salt.size());
  stored.hash = Stretch(password, stored.salt);
  return stored;
}

bool CheckPassword(const PasswordHash& stored, std::string_view password) {
  return SameDigest(stored.hash, Stretch(password, stored.salt));
}

}  // namespace matchmaker
