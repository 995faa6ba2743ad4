#pragma once
// ProvenIdentities: what the server knows of who is playing. A user ID is public (every client
// sees every character's), so claiming one takes a proof made with the secret key of the device
// that owns it (DeviceKey); the server holds, per connection, the user ID that connection proved,
// and only that one reaches records (PlayerSave) and becomes its character's UserID.
//
// The handshake (PlayerConnector, on the connection's first player object):
//   1. the owning client tells the server who it is (CmdTellServerMyInfo);
//   2. the server answers with a fresh random challenge for that connection (TargetChallenge);
//   3. the client answers with its user ID, its device's public key and the signature of the
//      proof (CmdProveIdentity); the challenge is spent by that answer, right or wrong;
//   4. only then does the client ask for its character, which gets the proven user ID, or none.
//
// Bindings (trust on first use): the first key that proves a user ID on this host is kept in the
// host's settings store under "USERKEY_" + user ID (hexadecimal); from then on only that key
// proves the user ID here. The host's own player proves itself the same way, at once.
//
// A connection proves at most one user ID, once. Proofs are refused, with a log line that names
// the connection and the user ID claimed (never a key), when no challenge is outstanding, the
// user ID is empty, the key or signature is malformed, the signature does not verify, the key is
// not the one bound to the user ID, or another live connection has already proven that user ID.
// A refused connection plays on as a new, unproven player: its character has no user ID and no
// record is read or written for it.
#include <map>
#include <string>

#include "engine/core/World.h"

namespace engine::net {
class NetworkBehaviour;
}

namespace game {

class ProvenIdentities : public engine::WorldSystem {
 public:
  enum class Verdict {
    Proven,         // the key was the one bound to the user ID
    Bound,          // first use on this host: the key is now bound to the user ID
    NoChallenge,    // none outstanding for the connection (never asked, or already answered)
    AlreadyProven,  // the connection has proven a user ID already
    Malformed,      // empty user ID, or a key or signature of the wrong form
    BadSignature,   // not the proof of this challenge and user ID by this key
    WrongKey,       // the user ID is bound to another key
    InUse,          // another live connection has proven this user ID
  };

  // The world's registry, made on first use.
  static ProvenIdentities& Of(engine::World& world);

  // The connection's challenge (hexadecimal): a fresh one, or the one it has not answered yet
  // (asked again, say by a new connector); "" when it has proven a user ID already.
  std::string Challenge(int connection);
  // Checks the connection's answer to its challenge, and spends the challenge. Proven and Bound
  // mean the connection now holds the user ID; each outcome is logged.
  Verdict Prove(int connection, const std::string& userID, const std::string& publicKey,
                const std::string& signature);
  // The challenge outstanding for the connection, or "". It is no secret: it travels in clear.
  const std::string& ChallengeOf(int connection) const;
  // The user ID the connection proved, or "".
  const std::string& UserOf(int connection) const;
  // The connection is gone (its proof and challenge with it), or the server stopped (all of them).
  void Forget(int connection);
  void Clear();

  // Server: true when the records of `userID` may be read or written for `character`: the
  // character is this device's own (not on the network, or owned by no connection), or its
  // owning connection proved exactly that user ID. An empty user ID is never allowed.
  static bool MayUseRecordsOf(const engine::net::NetworkBehaviour& character, const std::string& userID);

  // The settings key of a user ID's bound key.
  static std::string BindingKey(const std::string& userID) { return "USERKEY_" + userID; }

  explicit ProvenIdentities(engine::World& world) : world_(world) {}

 private:
  bool ProvenElsewhere(int connection, const std::string& userID) const;
  Verdict Refuse(int connection, const std::string& userID, Verdict verdict, const char* why);

  engine::World& world_;
  std::map<int, std::string> challenges_;  // outstanding, one per connection
  std::map<int, std::string> proven_;      // connection -> user ID
};

}  // namespace game
