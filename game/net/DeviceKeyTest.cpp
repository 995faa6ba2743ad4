// The device's key pair: made once and kept, proofs that hold only for their own challenge, user
// ID and key, and a secret that never reaches the log.
#include "game/net/DeviceKey.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/settings/Settings.h"
#include "tests/support/Devices.h"

namespace {

using game::DeviceKey;

// GetString takes no device: it reads the store of whichever world is current, so the scope is
// entered first and ends on return.
std::string Get(engine::World& device, const char* key) {
  engine::World::Scope scope(device);
  return engine::Settings::GetString(key);
}

TEST(DeviceKey, IsMadeOnceOnFirstUseKeptInTheDevicesStoreAndDiffersBetweenDevices) {
  support::Devices devices(2);
  // Read before the first call to DeviceKey, to show that starting a device makes no key by
  // itself.
  EXPECT_EQ(Get(devices[0], "UID_KEY"), "");
  std::string pub;
  {
    engine::World::Scope scope(devices[0]);
    pub = DeviceKey::PublicKey();
  }
  // Hexadecimal spends two digits on a byte, so the 32-byte public key is 64 characters long and
  // the 64-byte secret key 128.
  EXPECT_EQ(pub.size(), 2 * DeviceKey::kPublicKeyBytes);
  EXPECT_EQ(Get(devices[0], "UID_PUB"), pub);
  const std::string secret = Get(devices[0], "UID_KEY");
  EXPECT_EQ(secret.size(), 2 * DeviceKey::kSecretKeyBytes);
  {
    engine::World::Scope scope(devices[0]);
    // On a sound pair Ensure must change nothing. A silent remake would show in the public key
    // here or in the stored secret compared below.
    EXPECT_TRUE(DeviceKey::Ensure());
    EXPECT_EQ(DeviceKey::PublicKey(), pub) << "made once";
  }
  EXPECT_EQ(Get(devices[0], "UID_KEY"), secret);
  {
    engine::World::Scope scope(devices[1]);
    EXPECT_NE(DeviceKey::PublicKey(), pub);
  }
  EXPECT_EQ(Get(devices[1], "UID_KEY").size(), 2 * DeviceKey::kSecretKeyBytes);
  EXPECT_NE(Get(devices[1], "UID_KEY"), secret);
  // An empty `secret` would be found at position 0, so this check cannot pass for want of
  // something to look for.
  EXPECT_EQ(devices.Logs().find(secret), std::string::npos) << "the secret key reached a log";
}

// Starts from one proof that holds and alters its inputs row by row, so a row that fails points at
// the input no longer checked.
TEST(DeviceKey, AProofHoldsOnlyForItsChallengeUserIDAndKey) {
  support::Devices devices(2);
  std::string challenge, otherChallenge, pub, otherPub, signature, otherDevicesSignature;
  {
    engine::World::Scope scope(devices[0]);
    challenge = DeviceKey::NewChallenge();
    otherChallenge = DeviceKey::NewChallenge();
    pub = DeviceKey::PublicKey();
    signature = DeviceKey::SignProof(challenge, "U1");
  }
  {
    engine::World::Scope scope(devices[1]);
    otherPub = DeviceKey::PublicKey();
    // Signs the same challenge and user ID as the first device, so that the key is the only
    // difference between the two signatures.
    otherDevicesSignature = DeviceKey::SignProof(challenge, "U1");
  }
  ASSERT_EQ(challenge.size(), 2 * DeviceKey::kChallengeBytes);
  ASSERT_NE(challenge, otherChallenge);
  // Has to stop the test on failure: SignProof gives "" when it cannot sign, and flipped[10] would
  // then lie outside the text.
  ASSERT_EQ(signature.size(), 2 * DeviceKey::kSignatureBytes);
  std::string flipped = signature;
  // '0' becomes '1' and any other digit becomes '0', so the digit does change and the text stays
  // hexadecimal of the right size. Only the signature check itself can refuse it.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  std::string upper = signature;
  // Capitals decode to the same bytes, so this proof must still hold. The cast is needed because
  // toupper is undefined for negative char values.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));

  struct Case {
    const char* what;
    std::string challenge, userID, publicKey, signature;
    bool holds;
  };
  // Dropping or adding two digits is one whole byte: the signature becomes 63 or 65 bytes, still
  // an even number of digits. "zz" replaces two digits instead, so that key has the right length
  // and fails on its digits alone.
  const Case cases[] = {
      {"its own", challenge, "U1", pub, signature, true},
      {"in capitals", challenge, "U1", pub, upper, true},
      {"another user ID", challenge, "U2", pub, signature, false},
      {"a longer user ID", challenge, "U1x", pub, signature, false},
      {"another challenge", otherChallenge, "U1", pub, signature, false},
      {"another device's key", challenge, "U1", otherPub, signature, false},
      {"signed by another device", challenge, "U1", pub, otherDevicesSignature, false},
      {"one digit changed", challenge, "U1", pub, flipped, false},
      {"a short signature", challenge, "U1", pub, signature.substr(2), false},
      {"a long signature", challenge, "U1", pub, signature + "00", false},
      {"a short key", challenge, "U1", pub.substr(2), signature, false},
      {"a key that is no hexadecimal", challenge, "U1", "zz" + pub.substr(2), signature, false},
      {"a short challenge", challenge.substr(2), "U1", pub, signature, false},
      {"nothing", "", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DeviceKey::VerifyProof(c.challenge, c.userID, c.publicKey, c.signature), c.holds);
  }
  engine::World::Scope scope(devices[0]);
  EXPECT_EQ(DeviceKey::SignProof("not a challenge", "U1"), "");
  // Ed25519 signatures are deterministic: the same key and message give the same bytes, so the
  // texts can be compared directly.
  EXPECT_EQ(DeviceKey::SignProof(challenge, "U1"), signature) << "the same proof signs the same way";
}

TEST(DeviceKey, APairThatDoesNotHoldTogetherIsMadeAfreshWithoutALogOfEitherKey) {
  support::Devices devices(2);
  std::string strayPub;
  {
    engine::World::Scope scope(devices[1]);
    strayPub = DeviceKey::PublicKey();
  }
  engine::World::Scope scope(devices[0]);
  const std::string pub = DeviceKey::PublicKey();
  const std::string secret = engine::Settings::GetString("UID_KEY");
  // The stray key is well formed and of the right size. Only comparing it with the stored secret
  // key can show that the two are no pair.
  engine::Settings::SetString("UID_PUB", strayPub);  // another pair's half
  EXPECT_TRUE(DeviceKey::Ensure());
  const std::string remade = DeviceKey::PublicKey();
  EXPECT_NE(remade, pub);
  EXPECT_NE(remade, strayPub);
  // Both halves must be new. Working the public key out again from the old secret would bring
  // `pub` back, which the checks here rule out.
  EXPECT_NE(engine::Settings::GetString("UID_KEY"), secret);
  EXPECT_TRUE(devices[0].log().Contains("The device's key pair does not hold together: a new one is made"));
  // Four digits are 2 bytes where 64 are needed. Ensure is not called this time: PublicKey has to
  // notice and repair the pair by itself.
  engine::Settings::SetString("UID_KEY", "0123");  // cut short
  EXPECT_NE(DeviceKey::PublicKey(), remade);
  // Gathered after both repairs, so that whatever they logged is searched too.
  const std::string logs = devices.Logs();
  EXPECT_EQ(logs.find(secret), std::string::npos);
  EXPECT_EQ(logs.find(engine::Settings::GetString("UID_KEY")), std::string::npos);
}

}  // namespace
