// DeviceKey, in sections: hexadecimal text; the proof; the device's pair.
#include "game/net/DeviceKey.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/Settings.h"

namespace game {

namespace {

// Buffers here are sized by either set of constants, so a difference has to stop the build instead
// of overrunning an array.
static_assert(DeviceKey::kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(DeviceKey::kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(DeviceKey::kSignatureBytes == crypto_sign_BYTES);

// The stored pair is found by these names: under other names Ensure would find nothing and make a
// new pair.
constexpr const char* kSecretKey = "UID_KEY";
constexpr const char* kPublicKey = "UID_PUB";

// libsodium starts once per program; a failed start leaves every key operation failing safe.
bool SodiumReady() {
  // sodium_init returns 0 the first time, 1 when already started and -1 on failure, so both 0 and
  // 1 count as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// --- hexadecimal text ------------------------------------------------------------------------

std::string ToHex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a closing NUL, so the buffer has one extra character, dropped
  // afterwards: 32 bytes need 65 and give 64 digits.
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

// Exactly `size` bytes as 2 * size hexadecimal digits (either case), or false.
bool FromHex(std::string_view text, unsigned char* into, size_t size) {
  if (text.size() != size * 2) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  size_t written = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_hex2bin reports success even when it stops early, so the byte
  // count and end position must also show that the whole text was read.
  return sodium_hex2bin(into, size, text.data(), text.size(), nullptr, &written, &end) == 0 && written == size &&
         end == text.data() + text.size();
}

// --- the proof -------------------------------------------------------------------------------

std::vector<unsigned char> ProofMessage(const unsigned char* challenge, std::string_view userID) {
  // The signed bytes are the tag, the raw challenge, then userID. Signer and verifier both build
  // them here, since one differing byte fails the check. userID comes last because only its length
  // varies from call to call, so no separators are needed.
  const std::string_view tag = DeviceKey::kProofTag;
  std::vector<unsigned char> message(tag.size() + DeviceKey::kChallengeBytes + userID.size());
  auto at = std::copy(tag.begin(), tag.end(), message.begin());
  at = std::copy(challenge, challenge + DeviceKey::kChallengeBytes, at);
  std::copy(userID.begin(), userID.end(), at);
  return message;
}

// --- the device's pair -----------------------------------------------------------------------

// The secret key in memory, wiped when it goes.
struct SecretKey {
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> bytes{};
  // sodium_memzero is used because a plain memset just before destruction may be optimised away.
  ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The stored pair, when both keys are there, well formed and of one pair.
bool LoadPair(SecretKey& secret, std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>& pub) {
  // Both outputs may be partly filled when this returns false, so callers use them only after
  // true.
  std::string secretText = engine::Settings::GetString(kSecretKey);
  bool read = FromHex(secretText, secret.bytes.data(), secret.bytes.size());
  // Wiped before the result is tested, so the early return leaves no readable copy in this string
  // either.
  sodium_memzero(secretText.data(), secretText.size());
  if (!read || !FromHex(engine::Settings::GetString(kPublicKey), pub.data(), pub.size())) return false;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derived{};
  // An Ed25519 secret key in libsodium carries its public key in the second half; comparing that
  // with the stored one catches halves of two different pairs.
  crypto_sign_ed25519_sk_to_pk(derived.data(), secret.bytes.data());
  return sodium_memcmp(derived.data(), pub.data(), pub.size()) == 0;
}

}  // namespace

// Both keys go into the caller's batch, which the caller must commit. If libsodium did not start,
// the batch stays as it was.
void DeviceKey::AddNewKeyPair(engine::SettingsStore::Batch& batch) {
  if (!SodiumReady()) return;
  SecretKey secret;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  crypto_sign_keypair(pub.data(), secret.bytes.data());
  std::string secretText = ToHex(secret.bytes.data(), secret.bytes.size());
  batch.SetString(kSecretKey, secretText);
  sodium_memzero(secretText.data(), secretText.size());
  batch.SetString(kPublicKey, ToHex(pub.data(), pub.size()));
}

// True means a matching pair is stored, whether found or just made. A replacement has a new public
// key, so later signatures no longer verify against the old one.
bool DeviceKey::Ensure() {
  if (!SodiumReady()) return false;
  SecretKey secret;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  if (LoadPair(secret, pub)) return true;
  // Either key alone counts as an earlier pair; this only chooses the log message.
  bool had = engine::Settings::HasKey(kSecretKey) || engine::Settings::HasKey(kPublicKey);
  if (engine::World* world = engine::World::current())
    world->log().Write(had ? "The device's key pair does not hold together: a new one is made"
                           : "The device has no key pair yet: one is made");
  engine::SettingsStore::Batch batch;
  AddNewKeyPair(batch);
  // An empty batch means no pair could be made, so nothing is committed and the caller gets false.
  return !batch.Empty() && engine::Settings::Commit(batch);
}

std::string DeviceKey::PublicKey() {
  if (!Ensure()) return "";
  return engine::Settings::GetString(kPublicKey);
}

// Returns the signature as hexadecimal text, or "" on any failure. The challenge is decoded before
// Ensure runs, so a malformed one never causes a new pair to be made.
std::string DeviceKey::SignProof(std::string_view challenge, std::string_view userID) {
  std::array<unsigned char, kChallengeBytes> nonce{};
  if (!FromHex(challenge, nonce.data(), nonce.size()) || !Ensure()) return "";
  SecretKey secret;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  // Ensure reports only success, so the keys are read again here, and a failed read still ends in
  // "".
  if (!LoadPair(secret, pub)) return "";
  std::vector<unsigned char> message = ProofMessage(nonce.data(), userID);
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  // The length output is null because a detached Ed25519 signature always has the full
  // crypto_sign_BYTES.
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.bytes.data());
  return ToHex(signature.data(), signature.size());
}

// Works from its arguments alone and never reads this device's stored pair. Malformed text gives
// false, just as a wrong signature does, and userID must match the signed one byte for byte.
bool DeviceKey::VerifyProof(std::string_view challenge, std::string_view userID, std::string_view publicKey,
                            std::string_view signature) {
  if (!SodiumReady()) return false;
  std::array<unsigned char, kChallengeBytes> nonce{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  if (!FromHex(challenge, nonce.data(), nonce.size()) || !FromHex(publicKey, pub.data(), pub.size()) ||
      !FromHex(signature, sig.data(), sig.size()))
    return false;
  std::vector<unsigned char> message = ProofMessage(nonce.data(), userID);
  return crypto_sign_verify_detached(sig.data(), message.data(), message.size(), pub.data()) == 0;
}

// Checks form only: 64 hexadecimal digits for 32 bytes. The decoded bytes are dropped, and whether
// they make a usable key is left to verification.
bool DeviceKey::IsPublicKeyText(std::string_view text) {
  std::array<unsigned char, kPublicKeyBytes> bytes{};
  return FromHex(text, bytes.data(), bytes.size());
}

bool DeviceKey::IsSignatureText(std::string_view text) {
  std::array<unsigned char, kSignatureBytes> bytes{};
  return FromHex(text, bytes.data(), bytes.size());
}

// The challenge is not kept here: the caller needs the same text again for VerifyProof. "" means
// libsodium did not start.
std::string DeviceKey::NewChallenge() {
  if (!SodiumReady()) return "";
  std::array<unsigned char, kChallengeBytes> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  return ToHex(nonce.data(), nonce.size());
}

}  // namespace game
