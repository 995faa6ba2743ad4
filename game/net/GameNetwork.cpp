// GameNetwork. Sections: host and join · matchmaker answers · server readiness · spawn requests.
#include "game/net/GameNetwork.h"

#include "engine/content/Assets.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "game/core/Vantor.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayerFactory.h"
#include "game/net/ProvenIdentities.h"

namespace game {

using engine::net::MatchDescriptor;
using engine::net::MatchmakerClient;
using engine::net::MatchSummary;

void GameNetwork::OnCreate() {
  // The base class runs first because the singleton compared on the next line is its business.
  NetworkManager::OnCreate();
  if (NetworkManager::singleton() != this) return;  // a copy that came with the menu scene again
  // Made now, while the scene loads: a system must not be added while the world steps its systems.
  if (!world().GetSystem<MatchmakerClient>()) world().AddSystem<MatchmakerClient>(MatchmakerUrl);
  // Registered while the scene is created, well before OnServerReady spawns a copy of this prefab.
  system().RegisterPrefab(NetworkSyncObject);
}

MatchmakerClient* GameNetwork::Matchmaker() {
  MatchmakerClient* client = world().GetSystem<MatchmakerClient>();
  // MatchmakerUrl may change after the client was made in OnCreate. Comparing on each use lets the
  // new address take effect without a new system. Null when the world has no client.
  if (client && client->baseUrl() != MatchmakerUrl) client->SetBaseUrl(MatchmakerUrl);
  return client;
}

MatchmakerClient* GameNetwork::StartMatchmaker() {
  // Only requests made for the player set this flag. DropMatch and the heartbeat call Matchmaker()
  // directly and leave it as it is.
  matchmakerStarted_ = true;
  return Matchmaker();
}

void GameNetwork::GetStartMatchMaker(bool active) {
  if (active) {
    StartMatchmaker();
    return;
  }
  // Answers carry the epoch in which they were asked for, so raising it makes those still on their
  // way stale: a list requested at epoch 4 is ignored when it arrives at epoch 5. With nothing
  // started there is nothing to disown.
  if (matchmakerStarted_) ++matchmakerEpoch_;
  matchmakerStarted_ = false;
}

bool GameNetwork::Current(uint64_t request, uint64_t epoch) const {
  // The request number changes with each online host, matchmaker join and Disconnect; the epoch
  // changes when matchmaking is switched off. A create or join answer counts only if both are
  // unchanged. Lists check the epoch alone, so starting a game does not discard one.
  return request == gameRequest_ && epoch == matchmakerEpoch_;
}

// --- host and join ------------------------------------------------------------------------------

void GameNetwork::HostGameSolo(const std::string& level) {
  // Set before StartHost, so that the host starts with this level.
  OnlineScene = level;
  MatchSelected.reset();
  // A limit of one leaves room for the local player alone; the online host passes MaxPlayer here.
  StartHost(1);
}

void GameNetwork::HostGame(const std::string& level, bool online) {
  OnlineScene = level;
  MatchSelected.reset();
  if (!online) {
    StartHost();
    return;
  }
  // The callback below takes this number by value and hands it back with the answer, where Current
  // compares it with the newest one.
  uint64_t request = ++gameRequest_;
  MatchmakerClient* matchmaker = StartMatchmaker();
  if (!matchmaker) {
    world().log().WriteError("Create match failed");
    return;
  }
  engine::net::CreateMatchRequest ask;
  ask.name = ServerName;
  ask.size = MaxPlayer;
  ask.advertise = true;
  ask.skill = 0;
  ask.domain = 0;
  // The answer can arrive after this component has been destroyed. The Ref then yields null and
  // the answer is dropped, where a captured `this` would dangle.
  engine::Ref<GameNetwork> self(this);
  uint64_t epoch = matchmakerEpoch_;
  matchmaker->CreateMatch(ask, [self, request, epoch](bool success, const std::string&,
                                                     std::optional<MatchDescriptor> match) {
    if (GameNetwork* network = self.get()) network->OnMatchCreate(success, std::move(match), request, epoch);
  });
}

void GameNetwork::JoinGame() {
  // With no match selected the join is direct, to IPServer and Port, and the matchmaker is not
  // involved.
  if (!MatchSelected) {
    NetworkAddress = IPServer;
    NetworkPort = Port;
    StartClient();
    world().log().Write("Connecting to IP : " + NetworkAddress);
    return;
  }
  // Copied out before the reset because its ID and name are still needed below. A selection serves
  // one attempt: the next JoinGame without a new one connects by IP.
  MatchSummary match = *MatchSelected;
  MatchSelected.reset();
  uint64_t request = ++gameRequest_;
  if (MatchmakerClient* matchmaker = StartMatchmaker()) {
    engine::net::JoinMatchRequest ask;
    ask.networkId = match.networkId;
    ask.skill = 0;
    ask.domain = 0;
    engine::Ref<GameNetwork> self(this);
    uint64_t epoch = matchmakerEpoch_;
    matchmaker->JoinMatch(ask, [self, request, epoch](bool success, const std::string&,
                                                     std::optional<MatchDescriptor> joined) {
      if (GameNetwork* network = self.get()) network->OnMatchJoined(success, std::move(joined), request, epoch);
    });
  }
  world().log().Write("Connecting to matchMaker : " + match.name);
}

void GameNetwork::Disconnect() {
  MatchSelected.reset();
  ++gameRequest_;  // a create or join still on its way starts nothing now
  StopHost();
}

void GameNetwork::FindInternetMatch(const std::string& /*matchName*/) {
  // Emptied at once, not when the answer comes: GameManager takes a list with entries as the sign
  // that its refresh is over.
  MatchListResponse.clear();
  MatchmakerClient* matchmaker = StartMatchmaker();
  if (!matchmaker) {
    world().log().WriteError("Couldn't connect to match maker");
    return;
  }
  engine::net::ListMatchesRequest ask;
  // Asks for the first page only, so at most 50 matches are shown. The name passed in plays no
  // part in the search.
  ask.page = 0;
  ask.pageSize = 50;
  ask.filterPrivate = false;
  ask.skill = 0;
  ask.domain = 0;
  engine::Ref<GameNetwork> self(this);
  uint64_t epoch = matchmakerEpoch_;
  matchmaker->ListMatches(ask, [self, epoch](bool success, const std::string&, std::vector<MatchSummary> matches) {
    if (GameNetwork* network = self.get()) network->OnMatchList(success, std::move(matches), epoch);
  });
}

void GameNetwork::GameSelected(const MatchSummary& match) {
  world().log().Write("Select Game");
  MatchSelected = match;
}

// --- matchmaker answers -------------------------------------------------------------------------

void GameNetwork::OnMatchCreate(bool success, std::optional<MatchDescriptor> match, uint64_t request,
                                uint64_t epoch) {
  // Comes before the staleness check because DropMatch needs a descriptor, and a failed create has
  // none.
  if (!success || !match) {
    world().log().WriteError("Create match failed");
    return;
  }
  if (!Current(request, epoch)) {
    DropMatch(*match);  // the player went elsewhere meanwhile: take the listing down again
    return;
  }
  world().log().Write("Create match succeeded");
  // The match is already listed at this point. If the server does not start, the listing has to
  // go, or players would be offered a match that nobody hosts.
  if (!StartHost(MaxPlayer)) {
    DropMatch(*match);
    return;
  }
  // Remembered only once the server runs. From here on OnUpdate sends heartbeats for it and
  // OnStopServer takes it down.
  hostedMatch_ = *match;
  sinceHeartbeat_ = 0;
  // For network ID 12 and host token "abc" the text is "VRLY1 HOST 12 abc". It goes to the match's
  // relay address, not to the matchmaker.
  std::string hello = "VRLY1 HOST " + std::to_string(match->networkId) + " " + match->hostToken;
  system().SetKeepalive(match->relayAddress, uint16_t(match->relayPort),
                        std::vector<uint8_t>(hello.begin(), hello.end()), 2.0f);
}

void GameNetwork::OnMatchList(bool success, std::vector<MatchSummary> matches, uint64_t epoch) {
  // A stale answer leaves the list untouched, so it cannot overwrite the result of a newer search.
  if (epoch != matchmakerEpoch_) return;
  MatchListResponse = std::move(matches);
  engine::Log& log = world().log();
  if (!success) {
    log.WriteError("Couldn't connect to match maker");
  } else if (MatchListResponse.empty()) {
    log.Write("No matches in requested room!");
  } else {
    log.Write("Server lists ");
    // A match named "Camp" with 2 of 8 places taken is logged as "Game Camp 2/8".
    for (const MatchSummary& m : MatchListResponse)
      log.Write("Game " + m.name + " " + std::to_string(m.currentSize) + "/" + std::to_string(m.maxSize));
  }
}

void GameNetwork::OnMatchJoined(bool success, std::optional<MatchDescriptor> match, uint64_t request,
                                uint64_t epoch) {
  // Checked before success, unlike in OnMatchCreate, so an attempt the player has given up raises
  // no popup when it fails late.
  if (!Current(request, epoch)) return;
  if (!success || !match) {
    Vantor::SendMessage(&Vantor::popup, "ShowPopup", std::string("Connecting failed"));
    return;
  }
  world().log().Write("Conencted!");
  // Filled in before StartClient, as in the direct join. The claim that follows is made only if
  // the client started and the match gave it a token.
  NetworkAddress = match->address;
  NetworkPort = match->port;
  // The relay port is ours once our claim reaches it, before ENet's first packet.
  if (StartClient() && !match->clientToken.empty())
    system().SetKeepalive(match->address, uint16_t(match->port), engine::net::RelayClaim(match->clientToken),
                          kClaimSeconds);
}

void GameNetwork::DropMatch(const MatchDescriptor& match) {
  // The empty last argument means that no callback waits for the result.
  if (MatchmakerClient* matchmaker = Matchmaker()) matchmaker->DropMatch(match.networkId, match.hostToken, {});
}

void GameNetwork::OnStopServer() {
  // Solo and LAN games have no hosted match and skip this. The reset afterwards ends the
  // heartbeats and keeps a second stop from dropping the same match twice.
  if (hostedMatch_) DropMatch(*hostedMatch_);
  hostedMatch_.reset();
  ProvenIdentities::Of(world()).Clear();
}

// Identities are held by connection number, and a new server may give out the same numbers again,
// so nothing proven under an earlier server may remain.
void GameNetwork::OnStartServer() { ProvenIdentities::Of(world()).Clear(); }

void GameNetwork::OnServerDisconnect(int connection) {
  // Forgotten as soon as the connection ends, so a later player given this number does not inherit
  // the identity.
  ProvenIdentities::Of(world()).Forget(connection);
  NetworkManager::OnServerDisconnect(connection);
}

void GameNetwork::OnUpdate() {
  if (!hostedMatch_ || !system().serverActive()) return;
  // Unscaled time, so that slowing or pausing the game does not hold back the heartbeats and leave
  // the listing without a sign of life.
  sinceHeartbeat_ += engine::Time::unscaledDeltaTime();
  if (sinceHeartbeat_ < kHeartbeatSeconds) return;
  // Starts again from zero instead of keeping the excess, so one very long frame leads to a single
  // heartbeat, not a burst.
  sinceHeartbeat_ = 0;
  if (MatchmakerClient* matchmaker = Matchmaker())
    matchmaker->Heartbeat(hostedMatch_->networkId, hostedMatch_->hostToken, int(system().Connections().size()));
}

// --- server readiness ---------------------------------------------------------------------------

void GameNetwork::OnServerReady(int connection) {
  if (system().serverActive()) {
    world().log().Write("Server is Initialized!");
    // This runs for every connection that becomes ready, and the search keeps the shared object to
    // one copy. The type needs its namespace here because the member of the same name, the prefab,
    // hides it.
    if (NetworkSyncObject && !world().FindObjectOfType<game::NetworkSyncObject>())
      SpawnCopy(world().assets().Instantiate(NetworkSyncObject, engine::Vec3(0), engine::math::Identity()));
  }
  // Called last, so the shared object has already been spawned when the base class deals with the
  // connection.
  NetworkManager::OnServerReady(connection);
}

// --- spawn requests -----------------------------------------------------------------------------

engine::GameObject* GameNetwork::SpawnCopy(engine::GameObject* copy) {
  // Lets callers pass the result of Instantiate straight in: a failed instantiation comes back as
  // null.
  if (!copy) return nullptr;
  if (!system().Spawn(*copy)) {  // refused (and logged): this copy would exist here alone
    world().Destroy(copy);
    return nullptr;
  }
  return copy;
}

engine::GameObject* GameNetwork::RequestSpawnPlayer(engine::Vec3 /*position*/, const std::string& connectionId,
                                                    const std::string& userId, const std::string& userName,
                                                    int characterIndex, const std::string& characterKey,
                                                    const std::string& team, int spawnPoint, int connection) {
  // Null when there is no player manager or when it is not a PlayerFactory; the request then
  // spawns nothing. The place comes from `spawnPoint`, and the position argument is ignored.
  PlayerFactory* players = Vantor::As<PlayerFactory>(&Vantor::playerManager);
  if (!players) return nullptr;
  engine::GameObject* character =
      players->InstantiatePlayer(connectionId, userId, userName, characterKey, characterIndex, team, spawnPoint);
  if (!character) return nullptr;
  // Takes the place of SpawnCopy for players, since the character must also be tied to its
  // connection. A refused character is destroyed, or it would stay behind on the server without an
  // owner.
  if (!system().ReplacePlayerForConnection(connection, *character)) {
    world().Destroy(character);
    return nullptr;
  }
  world().log().Write("Spawn player " + connectionId + " info " + std::to_string(characterIndex) + " key " +
                      characterKey);
  return character;
}

engine::GameObject* GameNetwork::RequestSpawnObject(const engine::Prefab& prefab, engine::Vec3 position,
                                                    engine::Quat rotation) {
  return SpawnCopy(world().assets().Instantiate(prefab, position, rotation));
}

engine::GameObject* GameNetwork::RequestSpawnItem(const engine::Prefab& prefab, int numTag, int count,
                                                  engine::Vec3 position, engine::Quat rotation) {
  return ItemData::SpawnDrop(prefab, numTag, count, position, rotation);
}

engine::GameObject* GameNetwork::RequestSpawnBackpack(const engine::Prefab& prefab, const std::string& backpackText,
                                                      engine::Vec3 position, engine::Quat rotation) {
  engine::GameObject* copy = world().assets().Instantiate(prefab, position, rotation);
  if (!copy) return nullptr;
  // Written before SpawnCopy, so the contents are in place when the object first goes out on the
  // network. A prefab without an ItemBackpack is still spawned, and the text is then unused.
  if (ItemBackpack* backpack = copy->GetComponent<ItemBackpack>()) backpack->SyncItemdata = backpackText;
  return SpawnCopy(copy);
}

void GameNetwork::Describe(engine::ClassBuilder<GameNetwork>& c) {
  c.Field("Port", &GameNetwork::Port);
  c.Field("MaxPlayer", &GameNetwork::MaxPlayer);
  c.Field("ServerName", &GameNetwork::ServerName);
  c.Field("IPServer", &GameNetwork::IPServer);
  c.Field("NetworkSyncObject", &GameNetwork::NetworkSyncObject);
  c.Field("MatchmakerUrl", &GameNetwork::MatchmakerUrl);
}

VANTOR_COMPONENT(GameNetwork, engine::net::NetworkManager);

}  // namespace game
