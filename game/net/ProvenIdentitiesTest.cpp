// The host's side of proven identities: one challenge per connection, spent by one answer; the
// first key that proves a user ID is bound to it; forged, replayed, malformed and doubled
// claims are refused and leave the connection unproven.
#include "game/net/ProvenIdentities.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/settings/Settings.h"
#include "game/net/DeviceKey.h"
#include "tests/support/Devices.h"
#include "tests/support/NetFixture.h"

namespace {

using game::DeviceKey;
using game::ProvenIdentities;
using Verdict = ProvenIdentities::Verdict;

// These index the fixture's three devices. Connection numbers are separate from them: the tests
// write those as plain numbers, and the victim's device answers on connections 1, 2 and 3 in turn.
constexpr int kHost = 0, kVictim = 1, kAttacker = 2;

// One answer as a client would send it. Both parts are hexadecimal text, so a byte takes two
// characters.
struct Proof {
  std::string publicKey, signature;
};

// Calls the host's registry directly, with no connection or player object in between. Each device
// has its own world, and the helpers enter the right one before touching a key or the settings
// store.
class Identities : public ::testing::Test {
 protected:
  Identities() : devices_(3) {}

  ProvenIdentities& host() { return ProvenIdentities::Of(devices_[kHost]); }
  // What device `d` answers to `challenge` for `userID`, with its own key.
  Proof Sign(int d, const std::string& challenge, const std::string& userID) {
    // DeviceKey takes no device argument, so the current world decides whose key signs. Without
    // this scope a proof meant for the victim would not come from the victim's key.
    engine::World::Scope scope(devices_[d]);
    return {DeviceKey::PublicKey(), DeviceKey::SignProof(challenge, userID)};
  }
  // Runs as the host, because a first proof writes the binding to the settings of the current
  // world, which is where Bound looks for it.
  Verdict Prove(int connection, const std::string& userID, const Proof& proof) {
    engine::World::Scope scope(devices_[kHost]);
    return host().Prove(connection, userID, proof.publicKey, proof.signature);
  }
  // Reads the host's settings store rather than the registry, so the tests see the binding itself
  // and not only the verdict.
  std::string Bound(const std::string& userID) {
    engine::World::Scope scope(devices_[kHost]);
    return engine::Settings::GetString(ProvenIdentities::BindingKey(userID));
  }

  support::Devices devices_;
};

// Follows one user ID over two connections. The first proof gives Bound, the second, by the same
// key, gives Proven, and the stored key stays the same.
TEST_F(Identities, TheFirstKeyToProveAUserIDIsBoundAndProvesItOnLaterConnections) {
  const std::string challenge = host().Challenge(1);
  // Hexadecimal doubles the length: a challenge of n bytes is 2n characters.
  ASSERT_EQ(challenge.size(), 2 * DeviceKey::kChallengeBytes);
  EXPECT_EQ(host().Challenge(1), challenge) << "one outstanding at a time";
  EXPECT_EQ(host().ChallengeOf(1), challenge);
  Proof proof = Sign(kVictim, challenge, "U1");
  EXPECT_EQ(Prove(1, "U1", proof), Verdict::Bound);
  EXPECT_EQ(host().UserOf(1), "U1");
  EXPECT_EQ(host().ChallengeOf(1), "") << "spent";
  EXPECT_EQ(Bound("U1"), proof.publicKey);
  EXPECT_EQ(host().Challenge(1), "") << "nothing left to prove";
  EXPECT_TRUE(devices_[kHost].log().Contains("Connection 1 proved user ID U1 (its key is bound here from now on)"));

  // Forget drops what the connection proved but leaves the binding in the settings store, so
  // connection 2 below gets Proven and not Bound.
  host().Forget(1);  // it left
  EXPECT_EQ(host().UserOf(1), "");
  EXPECT_EQ(Prove(2, "U1", Sign(kVictim, host().Challenge(2), "U1")), Verdict::Proven);
  EXPECT_EQ(host().UserOf(2), "U1");
  EXPECT_EQ(Bound("U1"), proof.publicKey);
}

TEST_F(Identities, AnotherKeyForABoundUserIDIsRefusedEvenWithAGoodSignature) {
  ASSERT_EQ(Prove(1, "U1", Sign(kVictim, host().Challenge(1), "U1")), Verdict::Bound);
  const std::string victimsKey = Bound("U1");
  // Frees U1 first. With connection 1 still holding it, the claim below could also be refused as
  // InUse, and the test would not single out the key.
  host().Forget(1);
  EXPECT_EQ(Prove(2, "U1", Sign(kAttacker, host().Challenge(2), "U1")), Verdict::WrongKey);
  EXPECT_EQ(host().UserOf(2), "");
  // The refused claim must not replace the stored key, or the rightful device would be shut out
  // from then on.
  EXPECT_EQ(Bound("U1"), victimsKey);
  EXPECT_TRUE(devices_[kHost].log().Contains(
      "Identity of connection 2 refused: it claims user ID \"U1\" and its key is not the one bound to that user ID; "
      "it plays unproven, without records"));
  // Its own user ID it proves as usual, on a fresh challenge.
  EXPECT_EQ(Prove(2, "U2", Sign(kAttacker, host().Challenge(2), "U2")), Verdict::Bound);
}

TEST_F(Identities, ForgedReplayedAndMalformedProofsAreRefusedAndSpendTheChallenge) {
  // The victim proves itself on connection 1; an eavesdropper keeps what it sent.
  const std::string first = host().Challenge(1);
  const Proof victims = Sign(kVictim, first, "U1");
  ASSERT_EQ(Prove(1, "U1", victims), Verdict::Bound);
  // Leaves U1 bound to the victim's key but held by no connection, so none of the refusals below
  // can come from InUse.
  host().Forget(1);

  // Asks for a challenge before each answer. The previous answer spent the last one, so without
  // this every case after the first would end in NoChallenge.
  auto attempt = [&](int connection, const std::string& userID, const Proof& proof) {
    host().Challenge(connection);
    return Prove(connection, userID, proof);
  };
  const int attacker = 2;
  const std::string victimsKey = victims.publicKey;
  // Has the right length and only hexadecimal digits, so it passes the check of form and must fail
  // at verification instead.
  std::string forged(2 * DeviceKey::kSignatureBytes, 'a');
  struct Case {
    const char* what;
    std::string userID;
    Proof proof;
    Verdict verdict;
  };
  // The first two cases are well formed and fail on the signature. In the others, substr(2) drops
  // two digits, which is one byte, and a run of 'x' has the right length but holds no hexadecimal
  // digits.
  const Case cases[] = {
      {"the victim's proof of an earlier connection", "U1", victims, Verdict::BadSignature},
      {"the victim's key with a made-up signature", "U1", {victimsKey, forged}, Verdict::BadSignature},
      {"a key one byte short", "U1", {victimsKey.substr(2), victims.signature}, Verdict::Malformed},
      {"a signature one byte short", "U1", {victimsKey, victims.signature.substr(2)}, Verdict::Malformed},
      {"a signature of text", "U1", {victimsKey, std::string(2 * DeviceKey::kSignatureBytes, 'x')}, Verdict::Malformed},
      {"no user ID", "", victims, Verdict::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(attempt(attacker, c.userID, c.proof), c.verdict);
    EXPECT_EQ(host().UserOf(attacker), "");
    EXPECT_EQ(host().ChallengeOf(attacker), "") << "spent by the answer";
  }
  // The attacker signs its own challenge well, but with its own key under the victim's.
  host().Challenge(attacker);
  const Proof own = Sign(kAttacker, host().ChallengeOf(attacker), "U1");
  // The signature is genuine and covers the current challenge, but it is checked against the key
  // sent with it, which did not make it.
  EXPECT_EQ(Prove(attacker, "U1", {victimsKey, own.signature}), Verdict::BadSignature);
  EXPECT_EQ(host().UserOf(attacker), "");
  // Without a challenge outstanding nothing is even looked at.
  EXPECT_EQ(Prove(attacker, "U1", victims), Verdict::NoChallenge);
  EXPECT_EQ(Bound("U1"), victimsKey);
  // Nor does a proof count twice on its own connection.
  const std::string again = host().Challenge(3);
  const Proof proof = Sign(kVictim, again, "U1");
  ASSERT_EQ(Prove(3, "U1", proof), Verdict::Proven);
  // The challenge is spent by now, yet the verdict is AlreadyProven and not NoChallenge, so the
  // check for an earlier proof has to come first.
  EXPECT_EQ(Prove(3, "U1", proof), Verdict::AlreadyProven);
  EXPECT_EQ(host().UserOf(3), "U1");
  EXPECT_TRUE(devices_[kHost].log().Contains("it has proven a user ID already; it keeps user ID U1"));
}

TEST_F(Identities, AUserIDProvenOnOneConnectionIsRefusedOnAnotherUntilTheFirstGoes) {
  ASSERT_EQ(Prove(1, "U1", Sign(kVictim, host().Challenge(1), "U1")), Verdict::Bound);
  // The same device signs with the bound key, so only the live holder on connection 1 can be the
  // reason for the refusal.
  EXPECT_EQ(Prove(2, "U1", Sign(kVictim, host().Challenge(2), "U1")), Verdict::InUse);
  EXPECT_EQ(host().UserOf(2), "");
  host().Forget(1);
  // Needs a new challenge, since the refused answer spent the earlier one as well.
  EXPECT_EQ(Prove(2, "U1", Sign(kVictim, host().Challenge(2), "U1")), Verdict::Proven);
  host().Clear();
  EXPECT_EQ(host().UserOf(2), "");
}

TEST_F(Identities, RecordsOfALocalObjectAreItsDevicesOwnButNeverOfNoUserID) {
  engine::World::Scope scope(devices_[kHost]);
  // The probe is created locally and never spawned on the network, so it has no owning connection
  // that could have proven anything.
  auto* probe = engine::CreateObject("Probe")->AddComponent<support::NetProbe>();
  EXPECT_TRUE(ProvenIdentities::MayUseRecordsOf(*probe, "U1")) << "not on the network: this device's own";
  EXPECT_FALSE(ProvenIdentities::MayUseRecordsOf(*probe, ""));
}

TEST_F(Identities, TheSecretKeyOfNoDeviceReachesTheHostsStoreOrALog) {
  ASSERT_EQ(Prove(1, "U1", Sign(kVictim, host().Challenge(1), "U1")), Verdict::Bound);
  std::string secret;
  {
    engine::World::Scope scope(devices_[kVictim]);
    secret = engine::Settings::GetString("UID_KEY");
  }
  // With no secret to look for, the comparisons below would show nothing.
  ASSERT_FALSE(secret.empty());
  EXPECT_NE(Bound("U1"), secret);
  EXPECT_EQ(Bound("U1").find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Bound("U1").size(), 2 * DeviceKey::kPublicKeyBytes);
  {
    engine::World::Scope scope(devices_[kHost]);
    // Checking another device's proof uses only the public key sent with it, so the host needs no
    // key pair of its own for that.
    EXPECT_FALSE(engine::Settings::HasKey("UID_KEY")) << "the host made no key for itself here";
  }
  EXPECT_EQ(devices_.Logs().find(secret), std::string::npos);
}

}  // namespace
