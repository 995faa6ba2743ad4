/*
 * Takes a joining player from its first contact with the server to its character. The client tells
 * who it is, the server answers with a challenge, the client signs it, and only then does the
 * spawn request go out. A request made too early is kept in waitingSpawn_ and sent by OnUpdate
 * once the challenge has been handled or the wait has run out. On the server, the connection ID
 * and user ID are taken from the connection and not from the message. The connector is used up by
 * one spawn: the client destroys its copy after asking, the server after handling the request.
 */
#include "game/players/PlayerConnector.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/net/DeviceKey.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/net/ProvenIdentities.h"
#include "game/players/PlayerManager.h"
#include "game/save/CharacterManager.h"

namespace game {

namespace {

// The character of the connection that is alive, if there is one.
bool HasLivingCharacter(engine::World& world, int connection) {
  // A dead character does not count, nor does one without a network identity, so a connection
  // whose character has died may still be given a new one.
  for (CharacterSystem* character : world.FindObjectsOfType<CharacterSystem>()) {
    engine::net::NetworkIdentity* identity = character->identity();
    if (identity && identity->connectionToClient() == connection && character->IsAlive && character->HP.get() > 0)
      return true;
  }
  return false;
}

}  // namespace

// Both clocks start together, but only timetmp moves on with each automatic attempt. The wait for
// the challenge is measured from startedAt_, so repeated attempts cannot prolong it.
void PlayerConnector::OnStart() { timetmp = startedAt_ = engine::Time::time(); }

// Starts the exchange on the owning client only. The host's copies of other players' connectors do
// not announce themselves.
void PlayerConnector::OnStartLocalPlayer() { GetNetID(); }

void PlayerConnector::GetNetID() {
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  if (!system || !system->clientActive()) {
    world().log().Write("GetNetID: no client is running here");
    return;
  }
  // The connection ID is the object's network ID as text, for example 7 becomes "7". OnUpdate does
  // nothing while it is empty, so it must be set before any spawn can be asked for.
  NetID = netId();
  ConnectID = std::to_string(NetID);
  GameManager* manager = Vantor::gameManager();
  Cmd<&PlayerConnector::CmdTellServerMyInfo>(ConnectID.get(), manager ? manager->UserName : std::string(),
                                             manager ? manager->Team : std::string(), Vantor::GameKeyVersion());
}

void PlayerConnector::OnUpdate() {
  if (!isLocalPlayer() || ConnectID.get().empty()) return;
  // This is the exact opposite of the condition under which SendSpawn holds a request back, so the
  // request sent from here is not put back in the queue.
  if (waitingSpawn_ && (challengeAnswered_ || engine::Time::time() > startedAt_ + kChallengeWait)) {
    // Copied before the reset, which destroys the stored strings. The return after sending matters
    // too: this object is then marked for destruction and must not go on to ask for a second
    // character.
    SpawnRequest request = *waitingSpawn_;
    waitingSpawn_.reset();
    SendSpawn(request.team, request.withTeam, request.spawnPoint);
    return;
  }
  PlayerManager* players = Vantor::playerManager();
  // Runs once per character: as soon as the reference is set locally, the condition fails and the
  // command is not repeated on each update.
  if (!PlayingCharacter.get() && players && players->PlayingCharacter) {
    engine::Ref<engine::GameObject> character(&players->PlayingCharacter->gameObject());
    PlayingCharacter = character;
    Cmd<&PlayerConnector::CmdTellServerMyCharacter>(character);
  }
  if (GameManager* manager = Vantor::gameManager()) manager->PlayerID = ConnectID.get();
  if (!PlayingCharacter.get() && AutoSpawn && engine::Time::time() > timetmp + SpawnwDelay) {
    // Restarted before sending, because a request held back for the challenge leaves this object
    // alive, and the timer would otherwise fire on every update.
    timetmp = engine::Time::time();
    SendSpawn("", false, -1);
  }
}

void PlayerConnector::RequestSpawn(int spawnPoint) { SendSpawn("", false, spawnPoint); }

void PlayerConnector::RequestSpawnWithTeam(const std::string& team, int spawnPoint) {
  SendSpawn(team, true, spawnPoint);
}

// Holds one request at most, so a later one made during the wait replaces the earlier. After
// kChallengeWait without a challenge the request goes out anyway, and the player gets a character
// without a proven user ID.
void PlayerConnector::SendSpawn(const std::string& team, bool withTeam, int spawnPoint) {
  // The proof goes first: a character asked for before it would have no user ID.
  if (!challengeAnswered_) {
    if (engine::Time::time() <= startedAt_ + kChallengeWait) {
      waitingSpawn_ = SpawnRequest{team, withTeam, spawnPoint};
      return;
    }
    world().log().Write("No challenge came from the server: the character is asked for unproven");
  }
  GameManager* manager = Vantor::gameManager();
  CharacterManager* characters = Vantor::characterManager();
  // Read only now, when the request is really sent, so changes made to the name or the chosen
  // character during the wait are included.
  std::string userID = manager ? manager->UserID : "";
  std::string userName = manager ? manager->UserName : "";
  std::string characterKey = manager ? manager->CharacterKey : "";
  int characterIndex = characters ? characters->CharacterIndex : 0;
  if (withTeam)
    Cmd<&PlayerConnector::CmdRequestSpawnWithTeam>(engine::Vec3(0), ConnectID.get(), userID, userName,
                                                   characterIndex, characterKey, team, spawnPoint);
  else
    Cmd<&PlayerConnector::CmdRequestSpawnPlayer>(engine::Vec3(0), ConnectID.get(), userID, userName, characterIndex,
                                                 characterKey, spawnPoint);
  // One connector asks for one character. Destroying it here stops its timer and clears the way
  // for later respawns through the player manager.
  world().Destroy(&gameObject());
}

// --- server ------------------------------------------------------------------------------------

std::string PlayerConnector::OwnID(const std::string& claimed, const char* command) {
  std::string own = std::to_string(netId());
  if (claimed != own)
    world().log().Write(std::string(command) + ": connection ID " + claimed + " ignored, the connection is " + own);
  return own;
}

void PlayerConnector::CmdTellServerMyInfo(const std::string& connectID, const std::string& userName,
                                          const std::string& team, const std::string& gameKeyVersion) {
  std::string own = OwnID(connectID, "CmdTellServerMyInfo");
  ConnectID = own;
  // The roster cleans the name and team of its separators and control characters.
  NetworkSyncObject* shared = Vantor::NetworkObject();
  if (PlayersManager* roster = shared ? shared->playersManager.get() : nullptr)
    roster->UpdatePlayerInfo(own, 0, 0, userName, team, gameKeyVersion, true);
  world().log().Write(own + " has connect to the server");
  // The connection proves its user ID next: one challenge, to this connection alone. A
  // connection that has proven one already (a new connector after a level change) gets "":
  // nothing to prove, it may go on.
  engine::net::NetworkIdentity* mine = identity();
  // A challenge belongs to a connection, so without a spawned identity and a valid connection
  // number there is nobody to send it to.
  if (!mine || !mine->spawned() || mine->connectionToClient() < 0) return;
  Target<&PlayerConnector::TargetChallenge>(ProvenIdentities::Of(world()).Challenge(mine->connectionToClient()));
}

void PlayerConnector::TargetChallenge(const std::string& challenge) {
  // Set first, on every path, because it means the challenge has been dealt with and not that a
  // proof was sent. If it stayed false when there is no user ID or key, the spawn would sit out
  // the whole wait for nothing.
  challengeAnswered_ = true;
  if (challenge.empty()) return;
  GameManager* manager = Vantor::gameManager();
  const std::string userID = manager ? manager->UserID : std::string();
  // Each step depends on the one before: no user ID means no signature, and no signature means the
  // public key is not even asked for. The one check below therefore covers all three.
  std::string signature = userID.empty() ? std::string() : DeviceKey::SignProof(challenge, userID);
  std::string publicKey = signature.empty() ? std::string() : DeviceKey::PublicKey();
  if (signature.empty() || publicKey.empty()) {
    world().log().Write("The server's challenge goes unanswered: no user ID or device key here");
    return;
  }
  Cmd<&PlayerConnector::CmdProveIdentity>(userID, publicKey, signature);
}

void PlayerConnector::CmdProveIdentity(const std::string& userID, const std::string& publicKey,
                                       const std::string& signature) {
  // The connection number comes from this object's own identity, so a client can answer only its
  // own challenge. The verdict is not sent back; it shows later, when SpawnOnServer asks which
  // user ID the connection holds.
  engine::net::NetworkIdentity* mine = identity();
  if (!mine || !mine->spawned() || mine->connectionToClient() < 0) return;
  ProvenIdentities::Of(world()).Prove(mine->connectionToClient(), userID, publicKey, signature);
}

void PlayerConnector::CmdTellServerMyCharacter(engine::Ref<engine::GameObject> character) {
  engine::net::NetworkIdentity* mine = identity();
  auto* theirs = character ? character->GetComponent<engine::net::NetworkIdentity>() : nullptr;
  // Both objects must belong to the same connection, or a client could name another player's
  // character as its own.
  if (!mine || !theirs || theirs->connectionToClient() != mine->connectionToClient()) {
    world().log().Write("CmdTellServerMyCharacter: refused an object connection " +
                        std::to_string(mine ? mine->connectionToClient() : -1) + " does not own");
    return;
  }
  PlayingCharacter = character;
}

void PlayerConnector::CmdRequestSpawnPlayer(engine::Vec3, const std::string& connectID, const std::string& userID,
                                            const std::string& userName, int characterIndex,
                                            const std::string& characterKey, int spawnPoint) {
  // Differs from the team variant only in passing an empty team. The position argument is ignored
  // in both.
  SpawnOnServer(OwnID(connectID, "CmdRequestSpawnPlayer"), userID, userName, characterIndex, characterKey, "",
                spawnPoint);
}

void PlayerConnector::CmdRequestSpawnWithTeam(engine::Vec3, const std::string& connectID, const std::string& userID,
                                              const std::string& userName, int characterIndex,
                                              const std::string& characterKey, const std::string& team,
                                              int spawnPoint) {
  SpawnOnServer(OwnID(connectID, "CmdRequestSpawnWithTeam"), userID, userName, characterIndex, characterKey, team,
                spawnPoint);
}

// Checks that this connector may still ask, replaces the claimed user ID by the proven one, hands
// over to GameNetwork and then removes the connector. An ignored request returns early and leaves
// the object in place.
void PlayerConnector::SpawnOnServer(const std::string& connectID, const std::string& userID,
                                    const std::string& userName, int characterIndex, const std::string& characterKey,
                                    const std::string& team, int spawnPoint) {
  engine::net::NetworkIdentity* mine = identity();
  int connection = mine ? mine->connectionToClient() : -1;
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  // Once the connection's slot went to a character this connector speaks for nobody.
  bool handedOver = system && mine && mine->spawned() && system->PlayerOf(connection) != &gameObject();
  if (handedOver || HasLivingCharacter(world(), connection)) {
    world().log().Write("Spawn request of " + connectID + " ignored: its character is alive");
    return;
  }
  // The character's user ID is the one the connection proved, whatever the request names.
  std::string provenID = userID;
  if (mine && mine->spawned() && connection >= 0) {
    provenID = ProvenIdentities::Of(world()).UserOf(connection);
    if (provenID != userID)
      world().log().Write("Spawn of " + connectID + ": user ID \"" + userID +
                          "\" is not proven on its connection; the character gets " +
                          (provenID.empty() ? std::string("none") : provenID));
  }
  if (GameNetwork* network = Vantor::gameNetwork())
    network->RequestSpawnPlayer(engine::Vec3(0), connectID, provenID, userName, characterIndex, characterKey, team,
                                spawnPoint, connection);
  // A spawned object has to be removed through the network system so that clients drop it too; a
  // purely local one is simply destroyed in the world.
  if (system && mine && mine->spawned())
    system->Destroy(gameObject());
  else
    world().Destroy(&gameObject());
}

void PlayerConnector::Describe(engine::ClassBuilder<PlayerConnector>& c) {
  c.Field("SpawnwDelay", &PlayerConnector::SpawnwDelay);
  c.Field("AutoSpawn", &PlayerConnector::AutoSpawn);
  c.Command<&PlayerConnector::CmdRequestSpawnPlayer>("CmdRequestSpawnPlayer");
  c.Command<&PlayerConnector::CmdRequestSpawnWithTeam>("CmdRequestSpawnWithTeam");
  c.Command<&PlayerConnector::CmdTellServerMyInfo>("CmdTellServerMyInfo");
  c.Command<&PlayerConnector::CmdTellServerMyCharacter>("CmdTellServerMyCharacter");
  c.Command<&PlayerConnector::CmdProveIdentity>("CmdProveIdentity");
  c.TargetRpc<&PlayerConnector::TargetChallenge>("TargetChallenge");
}

VANTOR_COMPONENT(PlayerConnector, engine::net::NetworkBehaviour);

}  // namespace game
