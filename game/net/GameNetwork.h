#pragma once
// GameNetwork: the game's network manager, reached as Vantor::gameNetwork(). It hosts a game
// (advertised on the internet matchmaker, reachable by address, or for this device alone),
// joins one (a match from the matchmaker's list, or an address and port), lists internet
// matches, disconnects, makes the shared NetworkSyncObject on the server, and offers the
// server-side spawn requests through which the game makes every network-spawned object.
//
// Matchmaker requests (answers arrive in a later frame, on the main thread):
//   create  name ServerName, size MaxPlayer, advertised, no password, empty client addresses,
//           skill 0, domain 0. Success: "Create match succeeded", a host starts for the match
//           and registers with the match's relay from its own game socket (the datagram
//           "VRLY1 HOST <networkId> <hostToken>" every 2 s), and heartbeats the matchmaker
//           with its connection count; Disconnect drops the match. Failure: the error line
//           "Create match failed" and nothing starts.
//   list    page 0, 50 a page, no name filter, private matches included, skill 0, domain 0.
//           MatchListResponse := the list (empty on failure). Failure: the error line
//           "Couldn't connect to match maker"; none: "No matches in requested room!"; else
//           "Server lists " and one line "Game <name> <current>/<max>" per match.
//   join    the selected match's network ID, no password, empty client addresses, skill 0,
//           domain 0. Success: "Conencted!" and a client starts for the relay address and
//           port the answer gives; its first datagram there, from the game socket, claims the
//           port ("VRLY1 CLIENT <clientToken>", again every second while it plays). Failure:
//           the popup shows "Connecting failed".
// A match name is the host's free text: log lines and the popup carry it verbatim, as plain
// text. An answer to a create or join that Disconnect (or a later create or join) overtook
// starts nothing, and a match created that way is dropped again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/net/MatchmakerClient.h"
#include "engine/net/NetworkManager.h"

namespace game {

class GameNetwork : public engine::net::NetworkManager {
 public:
  std::vector<engine::net::MatchSummary> MatchListResponse;  // the last list; emptied when a new one is asked for
  std::optional<engine::net::MatchSummary> MatchSelected;    // chosen in the room list; consumed by JoinGame
  int Port = 7777;                      // port joined by address
  int MaxPlayer = 4;                    // match size asked of the matchmaker when hosting online
  std::string ServerName = "default";   // match name advertised on the matchmaker
  std::string IPServer = "localhost";   // address joined by address
  engine::Prefab NetworkSyncObject;     // template of the shared game-state object
  std::string MatchmakerUrl = "http://127.0.0.1:8080";  // the matchmaker service

  // Hosts `level` for this device alone: one connection, the local client, and no socket.
  void HostGameSolo(const std::string& level);
  // Hosts `level`: advertised on the matchmaker (online), or on the layer's own port and
  // connection limit.
  void HostGame(const std::string& level, bool online);
  // Joins the selected match through the matchmaker (and forgets the selection at once), or,
  // with none selected, connects to IPServer:Port.
  void JoinGame();
  // Forgets the selected match and stops the host, or the client on a joining device.
  void Disconnect();
  // Asks the matchmaker for a fresh match list. The name filter is not used.
  void FindInternetMatch(const std::string& matchName);
  // The room list's choice: the match the next JoinGame joins.
  void GameSelected(const engine::net::MatchSummary& match);
  // Starts or stops the matchmaker client; answers to requests made before a stop are ignored.
  void GetStartMatchMaker(bool active);
  bool matchmakerStarted() const { return matchmakerStarted_; }
  // The match this device hosts on the matchmaker, while it does.
  const std::optional<engine::net::MatchDescriptor>& hostedMatch() const { return hostedMatch_; }

  // --- server-side spawn requests ---------------------------------------------------------
  // Each makes a copy of a template registered with the network layer and spawns it to every
  // client, answering the new object; nullptr (nothing left behind) when the copy cannot be
  // made or spawned, as on a device that is not the server.

  // The player manager makes the character (InstantiatePlayer) and it becomes the player
  // object of `connection`, which then owns and controls it. `position` is not used.
  engine::GameObject* RequestSpawnPlayer(engine::Vec3 position, const std::string& connectionId,
                                         const std::string& userId, const std::string& userName, int characterIndex,
                                         const std::string& characterKey, const std::string& team, int spawnPoint,
                                         int connection);
  engine::GameObject* RequestSpawnObject(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation);
  // The copy's ItemData gets NumTag := numTag and then Quantity := count before it is spawned.
  engine::GameObject* RequestSpawnItem(const engine::Prefab& prefab, int numTag, int count, engine::Vec3 position,
                                       engine::Quat rotation);
  // The copy's ItemBackpack keeps `backpackText` on the server only (not network state).
  engine::GameObject* RequestSpawnBackpack(const engine::Prefab& prefab, const std::string& backpackText,
                                           engine::Vec3 position, engine::Quat rotation);

  // Every ready connection logs "Server is Initialized!"; the first one also gets the one
  // NetworkSyncObject made and spawned. Then the standard ready handling.
  void OnServerReady(int connection) override;
  // The proven identities (ProvenIdentities) go with their connection, and all of them with
  // the server: a restarted server numbers its connections anew.
  void OnServerDisconnect(int connection) override;
  void OnStartServer() override;
  void OnStopServer() override;

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GameNetwork>& c);

  // How often the host of an advertised match tells the matchmaker it is still there.
  static constexpr float kHeartbeatSeconds = 5.f;
  // How often a client joined through the relay repeats its claim of the relay port.
  static constexpr float kClaimSeconds = 1.f;

 private:
  engine::net::MatchmakerClient* Matchmaker();
  engine::net::MatchmakerClient* StartMatchmaker();
  bool Current(uint64_t request, uint64_t epoch) const;
  void OnMatchCreate(bool success, std::optional<engine::net::MatchDescriptor> match, uint64_t request, uint64_t epoch);
  void OnMatchList(bool success, std::vector<engine::net::MatchSummary> matches, uint64_t epoch);
  void OnMatchJoined(bool success, std::optional<engine::net::MatchDescriptor> match, uint64_t request,
                     uint64_t epoch);
  void DropMatch(const engine::net::MatchDescriptor& match);
  engine::GameObject* SpawnCopy(engine::GameObject* copy);

  std::optional<engine::net::MatchDescriptor> hostedMatch_;
  float sinceHeartbeat_ = 0;
  bool matchmakerStarted_ = false;
  uint64_t gameRequest_ = 0;      // the create or join whose answer may still act; Disconnect moves it on
  uint64_t matchmakerEpoch_ = 0;  // moves on when the matchmaker client stops
};

}  // namespace game
