#pragma once
// DeviceKey: the key pair with which this device proves to a host that its user ID ("UID",
// made by PlayerSave) is its own. Ed25519 (libsodium), made once per device beside the UID and
// kept in the device's own settings store, both as hexadecimal text:
//   "UID_KEY"  the secret key (64 bytes). It never leaves the device: it is never logged, shown,
//              sent or synchronised; only the signatures made with it travel.
//   "UID_PUB"  the public key (32 bytes), which hosts bind to the user ID.
//
// A proof is the signature of kProofTag, then the host's challenge (kChallengeBytes random
// bytes, new for every connection and good for one answer), then the user ID claimed. On the
// wire the challenge, the public key and the signature travel as hexadecimal text.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/settings/SettingsStore.h"

namespace game {

class DeviceKey {
 public:
  static constexpr size_t kPublicKeyBytes = 32;
  static constexpr size_t kSecretKeyBytes = 64;
  static constexpr size_t kSignatureBytes = 64;
  static constexpr size_t kChallengeBytes = 32;
  static constexpr std::string_view kProofTag = "vantor user ID proof 1";

  // Adds a fresh key pair to `batch`, so the UID and its keys are written in one transaction.
  static void AddNewKeyPair(engine::SettingsStore::Batch& batch);
  // Makes and stores the current device's key pair when it has none, or one that does not hold
  // together (a log line says so, without either key). False when the store cannot keep it.
  static bool Ensure();
  // The current device's public key (hexadecimal), made on first use; "" when it cannot be kept.
  static std::string PublicKey();
  // The current device's signature (hexadecimal) of the proof for `challenge` (hexadecimal) and
  // `userID`, the keys made on first use; "" when the challenge is malformed or there is no key.
  static std::string SignProof(std::string_view challenge, std::string_view userID);

  // True when `signature` is the proof of `challenge` and `userID` made with the secret key of
  // `publicKey`, each hexadecimal of exactly its size. Anything malformed is false.
  static bool VerifyProof(std::string_view challenge, std::string_view userID, std::string_view publicKey,
                          std::string_view signature);
  // A public key is kPublicKeyBytes in hexadecimal, a signature kSignatureBytes.
  static bool IsPublicKeyText(std::string_view text);
  static bool IsSignatureText(std::string_view text);
  // A fresh random challenge (hexadecimal).
  static std::string NewChallenge();
};

}  // namespace game
