#pragma once
// PlayerConnector: every connection's first player object. Its owning client tells the server
// who the player is and asks for the player's character; the character then takes over as the
// connection's player object and the connector goes away.
//
// Wire layout: PlayingCharacter (bit 1, a network object), ConnectID (bit 2, text).
// Commands (owning client to server), arguments in order:
//   CmdRequestSpawnPlayer   position (unused), connection ID, user ID, user name, character
//                           index, character key, spawn point
//   CmdRequestSpawnWithTeam the same with the team before the spawn point
//   CmdTellServerMyInfo     connection ID, user name, team, game version key
//   CmdTellServerMyCharacter character object
//   CmdProveIdentity        user ID, public key, signature (hexadecimal; see DeviceKey)
// Calls (server to the owning client):
//   TargetChallenge         challenge (hexadecimal), in answer to CmdTellServerMyInfo; "" when
//                           the connection has proven its user ID already
// All of them reliable and in order.
// The server trusts none of the IDs a client sends: the connection ID is always the decimal
// network instance number of the connector itself, and the user ID is the one the connection
// proved with its device's key (ProvenIdentities), or none.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/net/NetworkBehaviour.h"

namespace game {

class PlayerConnector : public engine::net::NetworkBehaviour {
 public:
  SyncVar<engine::Ref<engine::GameObject>> PlayingCharacter{this};  // bit 1
  SyncVar<std::string> ConnectID{this, ""};                         // bit 2

  uint32_t NetID = 0;       // this connector's network instance number (owning client)
  float SpawnwDelay = 1;    // seconds after the start, or the last request, before a spawn request
  bool AutoSpawn = true;    // request the character without being asked
  float timetmp = 0;        // time of the start or of the last spawn request

  // Owning client: asks for the character with the local identity, then removes the connector
  // here (the server removes it everywhere once the character is made). Until the server's
  // challenge has been answered the request waits (at most kChallengeWait seconds after the
  // connector started), so the proof always reaches the server before it.
  void RequestSpawn(int spawnPoint);
  void RequestSpawnWithTeam(const std::string& team, int spawnPoint);
  // Owning client: NetID and ConnectID from the network instance number, then tells the
  // server. Only where a client runs.
  void GetNetID();

  // --- commands ---------------------------------------------------------------------------
  void CmdRequestSpawnPlayer(engine::Vec3 position, const std::string& connectID, const std::string& userID,
                             const std::string& userName, int characterIndex, const std::string& characterKey,
                             int spawnPoint);
  void CmdRequestSpawnWithTeam(engine::Vec3 position, const std::string& connectID, const std::string& userID,
                               const std::string& userName, int characterIndex, const std::string& characterKey,
                               const std::string& team, int spawnPoint);
  void CmdTellServerMyInfo(const std::string& connectID, const std::string& userName, const std::string& team,
                           const std::string& gameKeyVersion);
  void CmdTellServerMyCharacter(engine::Ref<engine::GameObject> character);
  // Server: the connection's answer to its challenge (ProvenIdentities::Prove).
  void CmdProveIdentity(const std::string& userID, const std::string& publicKey, const std::string& signature);
  // Owning client: signs the proof for the local user ID with the device's key and answers.
  void TargetChallenge(const std::string& challenge);

  // The challenge was answered here (owning client).
  bool challengeAnswered() const { return challengeAnswered_; }
  // Longest a spawn request waits for the server's challenge; then it goes unproven.
  static constexpr float kChallengeWait = 10;

  void OnStart() override;
  void OnStartLocalPlayer() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<PlayerConnector>& c);

 private:
  // Server: the connection ID of this connector, and a log line when `claimed` differs.
  std::string OwnID(const std::string& claimed, const char* command);
  void SpawnOnServer(const std::string& connectID, const std::string& userID, const std::string& userName,
                     int characterIndex, const std::string& characterKey, const std::string& team, int spawnPoint);
  void SendSpawn(const std::string& team, bool withTeam, int spawnPoint);

  struct SpawnRequest {
    std::string team;
    bool withTeam = false;
    int spawnPoint = -1;
  };
  std::optional<SpawnRequest> waitingSpawn_;  // asked before the challenge was answered
  bool challengeAnswered_ = false;
  float startedAt_ = 0;
};

}  // namespace game
