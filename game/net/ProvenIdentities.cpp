/*
 * Settles which user ID a connection may act under. Challenge hands out a text to sign, Prove
 * checks the signed answer and records the user ID, and MayUseRecordsOf compares against that
 * record. Two maps keyed by connection number hold the state: open challenges and proven user IDs.
 * The public key bound to a user ID lives in the settings instead, so Forget and Clear do not undo
 * a binding.
 */
#include "game/net/ProvenIdentities.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/settings/Settings.h"
#include "game/net/DeviceKey.h"

namespace game {

namespace {

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char may have.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

ProvenIdentities& ProvenIdentities::Of(engine::World& world) {
  if (ProvenIdentities* found = world.GetSystem<ProvenIdentities>()) return *found;
  return world.AddSystem<ProvenIdentities>(world);
}

// Asking again returns the same open challenge, so an answer already on its way still fits. The
// result is empty for a connection that has proven itself, and when no challenge could be made; an
// empty one is not stored.
std::string ProvenIdentities::Challenge(int connection) {
  if (proven_.count(connection)) return "";
  if (auto outstanding = challenges_.find(connection); outstanding != challenges_.end()) return outstanding->second;
  std::string challenge = DeviceKey::NewChallenge();
  if (!challenge.empty()) challenges_[connection] = challenge;
  return challenge;
}

// Only logs and passes the verdict through, so that Prove can refuse in one statement; it changes
// neither map.
ProvenIdentities::Verdict ProvenIdentities::Refuse(int connection, const std::string& userID, Verdict verdict,
                                                   const char* why) {
  // A connection that proved a user ID before keeps it; any other plays without records.
  const std::string& kept = UserOf(connection);
  world_.log().Write("Identity of connection " + std::to_string(connection) + " refused: it claims user ID \"" +
                     userID + "\" and " + why +
                     (kept.empty() ? std::string("; it plays unproven, without records") : "; it keeps user ID " + kept));
  return verdict;
}

ProvenIdentities::Verdict ProvenIdentities::Prove(int connection, const std::string& userID,
                                                  const std::string& publicKey, const std::string& signature) {
  if (proven_.count(connection))
    return Refuse(connection, userID, Verdict::AlreadyProven, "it has proven a user ID already");
  auto pending = challenges_.find(connection);
  if (pending == challenges_.end())
    return Refuse(connection, userID, Verdict::NoChallenge, "it answers no challenge");
  // Taken out before the erase destroys it. Each refusal from here on has used up the challenge,
  // so another try needs a new one from Challenge.
  std::string challenge = std::move(pending->second);
  challenges_.erase(pending);  // one answer per challenge, right or wrong
  if (userID.empty() || !DeviceKey::IsPublicKeyText(publicKey) || !DeviceKey::IsSignatureText(signature))
    return Refuse(connection, userID, Verdict::Malformed, "its proof is malformed");
  if (!DeviceKey::VerifyProof(challenge, userID, publicKey, signature))
    return Refuse(connection, userID, Verdict::BadSignature, "its signature does not hold");
  // Keys are stored and compared in lower case, so the same key written in capitals still matches
  // its binding.
  const std::string key = Lower(publicKey);
  const std::string binding = BindingKey(userID);
  std::string bound = engine::Settings::GetString(binding);
  if (!bound.empty() && Lower(bound) != key)
    return Refuse(connection, userID, Verdict::WrongKey, "its key is not the one bound to that user ID");
  // Comes before the binding below, so a refused connection does not leave its key bound to the
  // user ID.
  if (ProvenElsewhere(connection, userID))
    return Refuse(connection, userID, Verdict::InUse, "another connection has proven that user ID");
  Verdict verdict = Verdict::Proven;
  // The first key to prove an unbound user ID becomes its key; from then on another key gets
  // WrongKey.
  if (bound.empty()) {
    // If the key cannot be stored, the connection stays unproven, since proven_ is filled in only
    // afterwards.
    if (!engine::Settings::SetString(binding, key))
      return Refuse(connection, userID, Verdict::Malformed, "its key cannot be bound here");
    verdict = Verdict::Bound;
  }
  proven_[connection] = userID;
  world_.log().Write("Connection " + std::to_string(connection) + " proved user ID " + userID +
                     (verdict == Verdict::Bound ? " (its key is bound here from now on)" : ""));
  return verdict;
}

// While the server runs, a record counts only if its connection is still listed. If connection 3
// has gone but was not forgotten, its player can prove the same ID again as connection 5. With no
// running server every other record counts.
bool ProvenIdentities::ProvenElsewhere(int connection, const std::string& userID) const {
  // Connections are forgotten when they go; the server's own list settles it while it runs.
  auto* system = world_.GetSystem<engine::net::NetworkSystem>();
  bool listed = system && system->serverActive();
  std::vector<int> live = listed ? system->Connections() : std::vector<int>();
  for (const auto& [other, id] : proven_)
    if (other != connection && id == userID && (!listed || std::find(live.begin(), live.end(), other) != live.end()))
      return true;
  return false;
}

const std::string& ProvenIdentities::ChallengeOf(int connection) const {
  static const std::string none;
  auto found = challenges_.find(connection);
  return found == challenges_.end() ? none : found->second;
}

// Answers a reference to an empty text when nothing is proven. A reference to a real entry ends
// with Forget or Clear, so copy it to keep it longer.
const std::string& ProvenIdentities::UserOf(int connection) const {
  static const std::string none;
  auto found = proven_.find(connection);
  return found == proven_.end() ? none : found->second;
}

void ProvenIdentities::Forget(int connection) {
  challenges_.erase(connection);
  proven_.erase(connection);
}

void ProvenIdentities::Clear() {
  challenges_.clear();
  proven_.clear();
}

bool ProvenIdentities::MayUseRecordsOf(const engine::net::NetworkBehaviour& character, const std::string& userID) {
  // Must come first: UserOf answers "" for an unproven connection, which would equal an empty user
  // ID below.
  if (userID.empty()) return false;
  engine::net::NetworkIdentity* identity = character.identity();
  if (!identity || !identity->spawned() || identity->connectionToClient() < 0) return true;  // this device's own
  // Looks the registry up without creating it; if there is none, nobody has proven anything and
  // the answer is no.
  const ProvenIdentities* registry = character.world().GetSystem<ProvenIdentities>();
  return registry && registry->UserOf(identity->connectionToClient()) == userID;
}

}  // namespace game
