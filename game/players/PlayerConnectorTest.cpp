// Players joining a game: the connector's handshake, spawning at the markers, the local watch
// (automatic save, respawn, spectator), the checks the host makes on what clients send, and the
// user IDs that connections prove with their device's key.
#include "game/players/PlayerConnector.h"

#include <gtest/gtest.h>

#include "game/control/MouseLock.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/AudioListener.h"
#include "engine/content/Assets.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/settings/Settings.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/SpectreCamera.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/net/DeviceKey.h"
#include "game/net/ChatLog.h"
#include "game/net/GameManager.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/net/ProvenIdentities.h"
#include "game/players/DeathMatchMod.h"
#include "game/players/PlayerManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/world/PlayerSpawner.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::CharacterSystem;
using game::PlayerConnector;
using game::PlayerManager;
using game::Vantor;
using game::VantorGameType;
using support::GameDevices;

// These positions repeat SpawnA, SpawnB and SpawnC of ArenaScene in the same order, and the tests
// compare against them with exact equality, so the two lists have to change together. The three x
// values differ, which lets some tests tell the markers apart by x alone.
const Vec3 kMarkers[] = {{10, 0, 0}, {20, 0, 5}, {30, 0, 10}};
// Indexed by device number: device 0, the host, plays as Ana, device 1 as Bo and device 2 as Cy.
// The names are also part of the save record keys and of the roster text that the tests spell out,
// so a new name has to be carried into those strings.
const char* const kNames[] = {"Ana", "Bo", "Cy"};

// A level with three spawn markers, the managers, a spectator camera and a respawn panel.
std::string ArenaScene() {
  // The one-second SaveInterval and AutoRespawnDelay are what the frame counts in the LocalWatch
  // tests are worked out from. Walker stands first among the presets because the players ask for
  // character index 0 and the handshake test expects that name. Both panels start inactive, so
  // activeSelf() tells whether the player manager has shown them.
  return R"({"objects": [
    {"name": "VantorManager", "components": [{"type": "VantorManager", "GameKeyVersion": "first_build"}]},
    {"name": "Managers", "components": [
      {"type": "PlayerManager", "SaveInterval": 1, "AutoRespawnDelay": 1, "Loading": "RespawnPanel",
       "Puse": "GiftPanel", "itemdate1": "templates/test/Ammo", "itemdate2": "templates/test/Bandage"},
      {"type": "CharacterManager", "CharacterPresets": [{"CharacterPrefab": "templates/test/Walker", "Name": "Walker"},
                                                        {"CharacterPrefab": "templates/test/Runner", "Name": "Runner"}]},
      {"type": "ItemManager", "ItemsList": ["templates/test/Ammo", "templates/test/Bandage"]},
      {"type": "PlayerSave"}
    ]},
    {"name": "SpawnA", "position": [10, 0, 0], "components": [{"type": "PlayerSpawner"}]},
    {"name": "SpawnB", "position": [20, 0, 5], "components": [{"type": "PlayerSpawner"}]},
    {"name": "SpawnC", "position": [30, 0, 10], "components": [{"type": "PlayerSpawner"}]},
    {"name": "Spectre", "components": [{"type": "Camera", "enabled": false}, {"type": "AudioListener"},
                                       {"type": "SpectreCamera"}]},
    {"name": "RespawnPanel", "active": false},
    {"name": "GiftPanel", "active": false}
  ]})";
}

// DestroyOnDead is off because the tests go on using a character after its health has reached
// zero: they read IsAlive and HP from the same object and then respawn it.
std::string CharacterTemplate(const std::string& name) {
  return R"({"name": ")" + name + R"(", "tag": "Player", "components": [
    {"type": "NetworkIdentity"}, {"type": "CharacterSystem", "DestroyOnDead": false}, {"type": "CharacterInventory"}]})";
}

// Builds the assets that all three devices share: two scenes, two character templates and two item
// templates. The asset paths have to match the names used inside the scene text, such as
// templates/test/Walker.
support::GameDevicesOptions Options(bool enet) {
  support::GameDevicesOptions o;
  o.count = 3;
  o.enet = enet;
  std::string teamArena = ArenaScene();
  // The first '[' in the scene text opens the objects array, so the DeathMatch object becomes its
  // first element, and the comma at the end of the inserted text joins it to the VantorManager
  // object that follows. A bracket placed earlier in ArenaScene would send the insertion to the
  // wrong spot.
  teamArena.insert(teamArena.find('[') + 1, R"(
    {"name": "DeathMatch", "components": [{"type": "DeathMatchMod"}]},)");
  o.extraAssets = {{"scenes/arena.json", ArenaScene()},
                   {"scenes/teamarena.json", teamArena},
                   {"templates/test/Walker.json", CharacterTemplate("Walker")},
                   {"templates/test/Runner.json", CharacterTemplate("Runner")},
                   {"templates/test/Ammo.json",
                    R"({"name": "Ammo", "components": [{"type": "NetworkIdentity"}, {"type": "ItemData", "ItemName": "Ammo"}]})"},
                   {"templates/test/Bandage.json",
                    R"({"name": "Bandage", "components": [{"type": "NetworkIdentity"}, {"type": "ItemData", "ItemName": "Bandage"}]})"}};
  return o;
}

// A host (device 0) and up to two clients (devices 1 and 2) with fixed identities. The lookups
// return null while a thing does not exist yet, so tests pass them to StepUntil as conditions and
// read through them only after such a wait has succeeded.
class Players {
 public:
  // Gives device i the user ID "U" + i and the character key "K" + i before any level starts, so
  // that the names of the save records are known in advance. A test that needs another identity
  // changes the manager's fields before it calls StartGame for that device.
  explicit Players(bool enet = false) : game(Options(enet)) {
    for (int i = 0; i < game.size(); ++i) {
      game::GameManager* m = game.manager(i);
      m->UserName = kNames[i];
      m->UserID = "U" + std::to_string(i);
      m->CharacterKey = "K" + std::to_string(i);
    }
  }

  // The host and then the clients enter the arena.
  void Join(int clients = 2) {
    // The host has to be in the level before the clients connect, hence two separate waits. The
    // numbers bound how long StepUntil keeps stepping. An ASSERT that fails here returns from Join
    // alone; the calling test carries on to its own next check.
    game.StartGame(0, "arena", VantorGameType::HostLan);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0, "arena"); }, 300)) << game.Logs();
    for (int i = 1; i <= clients; ++i) game.StartGame(i, "arena", VantorGameType::Connect);
    ASSERT_TRUE(game.StepUntil(
        [&] {
          for (int i = 1; i <= clients; ++i)
            if (!game.InGame(i, "arena")) return false;
          return true;
        },
        600))
        << game.Logs();
  }

  PlayerManager* players(int i) {
    // Vantor::playerManager() takes no device argument. Running it through On(i) is what makes it
    // answer for device i, and the same holds for the other static lookups in these tests, such as
    // Settings, Time and MouseLock.
    return game.On(i, [] { return Vantor::playerManager(); });
  }
  // Device i's own character, once its player manager found it.
  CharacterSystem* Mine(int i) {
    // Null both before the level's player manager exists and while that manager has not found its
    // character. Waiting for this to be non-null therefore covers the whole way from connecting to
    // playing.
    PlayerManager* p = players(i);
    return p ? p->PlayingCharacter.get() : nullptr;
  }
  PlayerConnector* Connector(int i) {
    // The host also holds the connectors of the clients, so the first connector found need not be
    // the device's own; isLocalPlayer() picks the right one. The result turns null again once the
    // character has replaced the connector, so a pointer kept from here is good only as long as no
    // spawn goes through.
    return game.On(i, [&]() -> PlayerConnector* {
      for (PlayerConnector* c : game[i].FindObjectsOfType<PlayerConnector>())
        if (c->isLocalPlayer()) return c;
      return nullptr;
    });
  }
  // Device d's copy of the character with network ID `id`.
  CharacterSystem* CopyOn(int d, uint32_t id) {
    // One network ID names the same character on every device, so an ID read on one device can be
    // looked up on another. Null means that device d has no such object at the moment.
    engine::net::NetworkIdentity* found = game.net(d).FindLocalObject(id);
    return found ? found->gameObject().GetComponent<CharacterSystem>() : nullptr;
  }
  CharacterSystem* HostCopyOf(int i) {
    // For a client this is a different object from Mine(i): the tests change HP on the host's copy
    // and then wait for the client's copy to follow. For i = 0 both lookups happen on device 0.
    CharacterSystem* mine = Mine(i);
    return mine ? CopyOn(0, mine->netId()) : nullptr;
  }
  bool EveryoneHasACharacter(int count = 3) {
    // Both sides are required, the device's own character and the host's copy, because the tests
    // go on to read through both pointers without checking them again. A count of 2 looks at
    // devices 0 and 1 only.
    for (int i = 0; i < count; ++i)
      if (!Mine(i) || !HostCopyOf(i)) return false;
    return true;
  }
  std::string Stored(int device, const std::string& key) {
    // Each device has its own settings store, so the device matters as much as the key. A key that
    // was not written reads as empty text, which the tests use to show that nothing was stored.
    return game.On(device, [&] { return engine::Settings::GetString(key); });
  }
  static std::string RecordKey(int i) {
    // For player 1 this gives "U1_arena_K1_Bo": user ID, level, character key and name. The level
    // is fixed to arena and the user ID to "U" + i, so a test that uses another level or user ID
    // has to build its key itself.
    return game::PlayerSave::RecordKey("U" + std::to_string(i), "arena", "K" + std::to_string(i), kNames[i]);
  }

  GameDevices game;
};

// Exact equality is enough because a spawned character is expected to stand on the marker's own
// position, with no offset or rounding.
bool AtAMarker(Vec3 p) {
  return std::any_of(std::begin(kMarkers), std::end(kMarkers), [&](Vec3 m) { return m == p; });
}

// --- the handshake -------------------------------------------------------------------------------

class Handshake : public ::testing::TestWithParam<bool> {};

// Runs once in process and once over ENet. It follows the handshake by its results: the ID each
// player ends up with, the identity fields on the host's copy, the owning connection, the host's
// log lines and finally the disappearance of the connectors.
TEST_P(Handshake, EveryPlayerGetsItsOwnCharacterAtAMarkerWithItsIdentity) {
  Players p(GetParam());
  p.Join();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kNames[i]);
    CharacterSystem* mine = p.Mine(i);
    CharacterSystem* onHost = p.HostCopyOf(i);
    // The ID is the decimal instance number the server gave the connection. It has to agree in
    // three places: on the player's own character, on the host's copy and in the local game
    // manager's PlayerID, through which the rest of the game knows who is playing here.
    const std::string id = mine->ID.get();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(p.game.manager(i)->PlayerID, id);
    EXPECT_TRUE(mine->IsMine);
    EXPECT_EQ(onHost->ID.get(), id);
    EXPECT_EQ(onHost->UserName.get(), kNames[i]);
    EXPECT_EQ(onHost->UserID.get(), "U" + std::to_string(i));
    EXPECT_EQ(onHost->CharacterKey.get(), "K" + std::to_string(i));
    EXPECT_EQ(onHost->gameObject().name(), "Walker");
    EXPECT_TRUE(AtAMarker(onHost->transform().position())) << onHost->transform().position().x;
    // The host's own player belongs to connection 0. A client's number is asked from that client's
    // network object and compared with the owner the host recorded, so both ends must agree on the
    // numbering.
    EXPECT_EQ(onHost->identity()->connectionToClient(), i == 0 ? 0 : p.game.On(i, [&] { return p.game.net(i).connectionId(); }));
    EXPECT_TRUE(p.game[0].log().Contains(id + " has connect to the server"));
    EXPECT_TRUE(p.game[0].log().Contains("Spawn player " + id + " info 0 key K" + std::to_string(i)));
    // Everyone sees everyone, and no connector is left anywhere.
    for (int d = 0; d < 3; ++d) EXPECT_NE(p.CopyOn(d, mine->netId()), nullptr) << "device " << d;
  }
  // The connectors go away after the characters appear, so a few more frames are needed before
  // looking for leftovers. The check covers all devices, because a connector is also present on
  // machines that do not own it.
  p.game.devices().Step(5);
  for (int d = 0; d < 3; ++d)
    EXPECT_TRUE(p.game.On(d, [&] { return p.game[d].FindObjectsOfType<PlayerConnector>().empty(); })) << d;
  // Exactly one spawn line for each of the three players: a second request from the same
  // connection would show up here even if it left no extra character behind.
  EXPECT_EQ(p.game[0].log().Count("Spawn player "), 3u);
  // OwnID writes a line when the connection ID a client claims differs from the connector's own
  // number. None may appear here, since in an ordinary join the client works out the same number
  // that the server uses.
  EXPECT_EQ(p.game[0].log().Count("connection ID "), 0u);
  EXPECT_EQ(p.game[0].log().Count("Spawn request of"), 0u);
}

// A player who joins a game already under way meets the others' characters in its very first
// frames in the level, before any of the level's managers has started: it must see every one.
TEST_P(Handshake, ALateJoinerSeesTheCharactersSpawnedBeforeItCame) {
  // Joining at each phase of the host's send interval: one of them has the spawns arrive in the
  // first frame after the level loaded.
  for (int offset = 0; offset < 4; ++offset) {
    SCOPED_TRACE("joined " + std::to_string(offset) + " frames later");
    Players p(GetParam());
    // Sending every frame, as a server ticking slower than its players' frames does in effect.
    for (int i = 0; i < 3; ++i) p.game.network(i)->SendRate = 0;
    p.Join(1);
    ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(2); }, 600)) << p.game.Logs();
    // The offsets 0 to 3 shift the moment of joining by single frames. The first two players
    // already have their characters by then, so their spawns reach the newcomer as existing
    // objects and not as new ones.
    p.game.devices().Step(offset);
    p.game.StartGame(2, "arena", VantorGameType::Connect);
    ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(3); }, 600)) << p.game.Logs();
    for (int i = 0; i < 3; ++i)
      for (int d = 0; d < 3; ++d)
        EXPECT_NE(p.CopyOn(d, p.Mine(i)->netId()), nullptr) << "player " << i << " on device " << d;
    EXPECT_EQ(p.game[2].log().Count("is not registered here"), 0u) << p.game.Logs();
  }
}

INSTANTIATE_TEST_SUITE_P(InProcessAndEnet, Handshake, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Enet" : "InProcess"; });

TEST(PlayerSpawn, WaitsForTheDelayAndNeverComesWithoutAutoSpawn) {
  Players p;
  p.Join(0);
  p.game.StartGame(1, "arena", VantorGameType::Connect);
  p.game.StartGame(2, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Connector(1) && p.Connector(2); }, 600)) << p.game.Logs();
  // The start time has to be read now, because the connector writes the time of its spawn request
  // into the same field later. Read after the spawn, it would no longer say when the wait began.
  float started = p.game.On(1, [&] { return p.Connector(1)->timetmp; });
  // Both settings have to land within the first second after the connector starts. After that the
  // default delay of 1 has passed and a connector with AutoSpawn on asks by itself.
  p.game.On(1, [&] { p.Connector(1)->SpawnwDelay = 2; });
  p.game.On(2, [&] { p.Connector(2)->AutoSpawn = false; });

  // Client 1 asks once its delay has passed, never before.
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) != nullptr; }, 600)) << p.game.Logs();
  EXPECT_GE(p.game.On(1, [] { return engine::Time::time(); }), started + 2);
  EXPECT_EQ(p.game[0].log().Count("Spawn player "), 2u) << "the host and client 1";

  // Client 2 told who it is but asks for nothing until told to.
  p.game.devices().Step(300);
  // 300 frames are about five seconds, well past the default one-second delay, so a request made
  // without being asked would have shown by now. The connector is still there too, because it
  // leaves only when a spawn is requested.
  EXPECT_EQ(p.Mine(2), nullptr);
  ASSERT_NE(p.Connector(2), nullptr);
  std::string id2 = p.game.On(2, [&] { return p.Connector(2)->ConnectID.get(); });
  EXPECT_TRUE(p.game[0].log().Contains(id2 + " has connect to the server"));
  EXPECT_EQ(p.game[0].log().Count("Spawn player "), 2u);
  p.game.On(2, [&] { p.Connector(2)->RequestSpawnWithTeam("red", 1); });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.HostCopyOf(2) != nullptr; }, 120)) << p.game.Logs();
  // Spawn point 1 is the second marker, (20, 0, 5). Together with the team this shows that both
  // arguments of the request arrived in their places.
  EXPECT_EQ(p.HostCopyOf(2)->transform().position(), kMarkers[1]);
  EXPECT_EQ(p.HostCopyOf(2)->Team.get(), "red");
}

// --- spawn points --------------------------------------------------------------------------------

TEST(SpawnPoints, ValidIndexInSceneOrderOtherwiseARandomMarkerOrTheOrigin) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  PlayerManager* manager = engine::CreateObject("Players")->AddComponent<PlayerManager>();
  EXPECT_EQ(manager->FindASpawnPoint(-1), Vec3(0)) << "no markers: the origin";
  EXPECT_EQ(manager->FindASpawnPoint(0), Vec3(0));
  // The markers are created in the order of kMarkers, so the index given to FindASpawnPoint should
  // match the index in the array.
  for (Vec3 at : kMarkers) {
    GameObject* marker = engine::CreateObject("Marker");
    marker->transform().SetPosition(at);
    marker->AddComponent<game::PlayerSpawner>();
  }
  struct Case {
    int spawner;
    int expected;  // -1: any marker
  };
  // With three markers the valid indices are 0, 1 and 2. The value 3 is the first one past the
  // end, and the negative ones show that -1 is not the only number that means any marker.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{-1, -1}, Case{3, -1}, Case{99, -1}, Case{-7, -1}}) {
    SCOPED_TRACE(c.spawner);
    Vec3 at = manager->FindASpawnPoint(c.spawner);
    if (c.expected >= 0)
      EXPECT_EQ(at, kMarkers[c.expected]);
    else
      EXPECT_TRUE(AtAMarker(at));
  }
  // Out of range picks among all of them.
  std::set<float> seen;
  // With an even pick, the chance that 200 draws miss one of three markers is about 3 × (2/3)^200,
  // which is practically zero. The set holds x values, which is enough because they differ between
  // the markers.
  for (int i = 0; i < 200; ++i) seen.insert(manager->FindASpawnPoint(-1).x);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(SpawnPoints, AMarkerAreaPointStandsOnTheGroundOrStaysPut) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  GameObject* marker = engine::CreateObject("Marker");
  marker->transform().SetPosition({5, 50, 5});
  marker->transform().SetLocalScale({4, 1, 3});
  auto* spawner = marker->AddComponent<game::PlayerSpawner>();
  for (int i = 0; i < 100; ++i) {
    Vec3 p = spawner->SpawnPoint();
    EXPECT_EQ(p.y, 50) << "nothing below: the point itself";
    // The marker stands at x = 5 and z = 5 with a scale of 4 by 3. The accepted range is 5 - 2 up
    // to 5 + 2 along x, and 5 - 1 up to 5 + 1 along z, so the half of 3 counts as 1 and not as
    // 1.5. The upper ends are excluded.
    EXPECT_TRUE(p.x >= 3 && p.x < 7 && p.z >= 4 && p.z < 6) << p.x << "," << p.z;
    // The offset from the marker comes in whole units. With the marker at x = 5, the only values
    // that pass both checks are 3, 4, 5 and 6.
    EXPECT_EQ(p.x, std::floor(p.x));
  }
}

TEST(SpectatorCamera, FollowsTheObjectItWatchesFromItsOffset) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  GameObject* eye = engine::CreateObject("Spectre");
  auto* camera = eye->AddComponent<engine::Camera>();
  // The camera is switched off before SpectreCamera is added, because the next check expects the
  // listener to have taken over that state during AddComponent, before a single frame has run.
  camera->SetEnabled(false);
  eye->AddComponent<engine::AudioListener>();
  auto* spectre = eye->AddComponent<game::SpectreCamera>();
  EXPECT_FALSE(spectre->audioList->enabled()) << "the listener follows the camera";
  devices.Step();
  EXPECT_EQ(spectre->LookAtPosition, Vec3(0, 0, 10)) << "ten units ahead at the start";
  EXPECT_FALSE(spectre->lookAtSomething);

  GameObject* body = engine::CreateObject("Body");
  body->transform().SetPosition({5, 0, 5});
  spectre->LookingAtObject(body);
  spectre->Active(true);
  devices.Step();
  EXPECT_TRUE(camera->enabled());
  EXPECT_TRUE(spectre->audioList->enabled());
  EXPECT_TRUE(spectre->lookAtSomething);
  // The eye sits at the watched object's position plus (0, 2, 3): for a body at (5, 0, 5) that is
  // (5, 2, 8). The position is right after one frame, while the turning is given more time below.
  EXPECT_EQ(eye->transform().position(), Vec3(5, 2, 8));
  for (int i = 0; i < 120; ++i) devices.Step();
  // From (5, 2, 8) to the body at (5, 0, 5) the direction is (0, -2, -3). A dot product above 0.99
  // means the view is within about eight degrees of it, which leaves room for a turn that closes
  // in gradually over the 120 frames.
  EXPECT_GT(glm::dot(eye->transform().forward(), engine::math::Normalized(Vec3(0, -2, -3))), 0.99f);
  // The camera has to notice by itself that its object is gone and drop the watching state; nobody
  // calls LookingAtObject again.
  engine::Destroy(body);
  devices.Step(2);
  EXPECT_FALSE(spectre->lookAtSomething);
}

// --- what the host refuses -----------------------------------------------------------------------

TEST(ConnectorChecks, TheHostTrustsNoIDOrCharacterAClientClaims) {
  Players p;
  p.Join(0);
  p.game.StartGame(1, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Connector(1) != nullptr; }, 600)) << p.game.Logs();
  PlayerConnector* connector = p.Connector(1);
  // With AutoSpawn on, the connector would send its own spawn request and then go away. Off, it
  // stays and the commands below are the only ones that ask for anything.
  p.game.On(1, [&] { connector->AutoSpawn = false; });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(0) != nullptr; }, 600)) << p.game.Logs();
  const uint32_t connectorId = p.game.On(1, [&] { return connector->netId(); });
  const std::string own = std::to_string(connectorId);
  // The connector's own report has to be through first. Otherwise the host could log the client's
  // real introduction after the forged one, and the checks below would not show which of them it
  // answered.
  ASSERT_TRUE(p.game.StepUntil([&] { return p.game[0].log().Contains(own + " has connect to the server"); }, 60));

  // Claiming the host's ID: the server keeps the connection's own.
  p.game.On(1, [&] { connector->Cmd<&PlayerConnector::CmdTellServerMyInfo>(std::string("1"), std::string("Bo"),
                                                                             std::string(""), std::string("x")); });
  p.game.devices().Step(5);
  EXPECT_TRUE(p.game[0].log().Contains("CmdTellServerMyInfo: connection ID 1 ignored, the connection is " + own));
  // The same connector as the host holds it, found by the shared network ID. The synchronised
  // fields have to be read here, because this is the copy on which the server decides.
  PlayerConnector* onHost = p.game.On(0, [&] {
    return p.game.net(0).FindLocalObject(connectorId)->gameObject().GetComponent<PlayerConnector>();
  });
  EXPECT_EQ(onHost->ConnectID.get(), own);

  // Naming the host's character as its own: refused.
  auto hostCharacter = engine::Ref<GameObject>(&p.Mine(0)->gameObject());
  // The ID is taken from device 0 and then looked up on device 1, because the client must name its
  // own copy of the host's character. Device 0's object does not exist in the client's world.
  uint32_t hostCharacterId = p.Mine(0)->netId();
  p.game.On(1, [&] {
    connector->Cmd<&PlayerConnector::CmdTellServerMyCharacter>(
        engine::Ref<GameObject>(&p.CopyOn(1, hostCharacterId)->gameObject()));
  });
  p.game.devices().Step(5);
  EXPECT_FALSE(onHost->PlayingCharacter.get());
  EXPECT_TRUE(p.game[0].log().Contains("CmdTellServerMyCharacter: refused"));

  // Two spawn requests with a forged ID in one breath: one character, with the real ID.
  p.game.On(1, [&] {
    // Both requests leave in the same frame, before any answer to the first can come back, so the
    // second meets the server while the first is being handled or has just been finished. Only the
    // server can keep this to one character.
    for (int i = 0; i < 2; ++i)
      connector->Cmd<&PlayerConnector::CmdRequestSpawnPlayer>(Vec3(0), std::string("1"), std::string("U1"),
                                                              std::string("Bo"), 0, std::string("K1"), 0);
  });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) != nullptr; }, 120)) << p.game.Logs();
  p.game.devices().Step(5);
  EXPECT_EQ(p.HostCopyOf(1)->ID.get(), own);
  EXPECT_EQ(p.game[0].log().Count("Spawn player "), 2u) << "the host's and one for client 1";
  // Counts the characters on the host by the connection that owns them. The log count above shows
  // how many spawns were reported; this shows how many characters the connection really has.
  int owned = p.game.On(0, [&] {
    int count = 0;
    int connection = p.HostCopyOf(1)->identity()->connectionToClient();
    for (CharacterSystem* c : p.game[0].FindObjectsOfType<CharacterSystem>())
      count += c->identity()->connectionToClient() == connection;
    return count;
  });
  EXPECT_EQ(owned, 1);
  (void)hostCharacter;
}

// --- the local watch -----------------------------------------------------------------------------

TEST(LocalWatch, SavesEveryIntervalOnlyAfterTheRecordCameBackAndNeverWhileDead) {
  Players p;
  // The host already keeps client 1's record: hurt, hungry, elsewhere.
  p.game.On(0, [&] {
    game::PlayerSaveData old;
    old.UID = "U1";
    old.PlayerName = "Bo";
    old.CharacterKey = "K1";
    old.Position = "4,0,6";
    old.Health = 40;
    old.Food = 20;
    old.Water = 30;
    old.LevelName = "arena";
    // Written as the level would, under the arena's record key.
    engine::Settings::SetString("PLAYER_" + Players::RecordKey(1), old.UID);
    engine::Settings::SetString("NAME_" + Players::RecordKey(1), old.PlayerName);
    engine::Settings::SetString("CHARACTERKEY_" + Players::RecordKey(1), old.CharacterKey);
    // POS, HEALTH, FOOD and WATER stand directly before the record key, while PLAYER_, NAME_ and
    // CHARACTERKEY_ bring an underscore: the position of client 1 lies under "POSU1_arena_K1_Bo".
    // With a wrong prefix the level would not find the value.
    engine::Settings::SetString("POS" + Players::RecordKey(1), old.Position);
    engine::Settings::SetInt("HEALTH" + Players::RecordKey(1), old.Health);
    engine::Settings::SetInt("FOOD" + Players::RecordKey(1), old.Food);
    engine::Settings::SetInt("WATER" + Players::RecordKey(1), old.Water);
  });
  p.Join(1);
  // Until the record came back the stored health stays 40; then the host's copy takes it.
  bool overwritten = false;
  ASSERT_TRUE(p.game.StepUntil(
      [&] {
        // Looked at on every step and not only at the end, because an early save could replace the
        // 40 with the fresh character's health and a later one could hide it again.
        if (p.game.On(0, [&] { return engine::Settings::GetInt("HEALTH" + Players::RecordKey(1)); }) != 40)
          overwritten = true;
        return p.Mine(1) && p.players(1)->recordLoaded();
      },
      600))
      << p.game.Logs();
  EXPECT_FALSE(overwritten) << "a save came before the record was applied";
  ASSERT_TRUE(p.game.StepUntil([&] { return p.HostCopyOf(1)->HP.get() == 40; }, 60)) << "the host applies health";
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1)->HP.get() == 40; }, 60)) << "and the client follows";
  EXPECT_EQ(p.Mine(1)->transform().position(), Vec3(4, 0, 6));

  // Moving every frame, every save stores a new position: one per second.
  std::set<std::string> positions;
  // 210 frames at 60 a second are 3.5 seconds. With a save every second, three saves fall into
  // that time wherever the interval stood at the start, and the half second keeps the count away
  // from the edge. The x position is the frame number, so no two saves store the same text.
  for (int frame = 0; frame < 210; ++frame) {  // 3.5 s
    p.game.On(1, [&] { p.Mine(1)->transform().SetPosition(Vec3(float(frame), 0, 0)); });
    p.game.devices().Step();
    positions.insert(p.Stored(0, "POS" + Players::RecordKey(1)));
  }
  // The record's old position is still stored until the first save of this loop, so it is in the
  // set without being a save made here.
  positions.erase("4,0,6");
  EXPECT_EQ(positions.size(), 3u);
  EXPECT_EQ(p.game.On(0, [&] { return engine::Settings::GetInt("HEALTH" + Players::RecordKey(1)); }), 40);

  // Dead: nothing is saved.
  p.game.On(0, [&] { p.HostCopyOf(1)->HP = 0; });
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Mine(1)->IsAlive; }, 60));
  // Read after the death has reached the client, so whatever the death itself did to the record is
  // already included. The 180 frames that follow cover three save intervals, and the negative x
  // positions would be easy to recognise in the store.
  std::string lastSaved = p.Stored(0, "POS" + Players::RecordKey(1));
  for (int frame = 0; frame < 180; ++frame) {
    p.game.On(1, [&] { p.Mine(1)->transform().SetPosition(Vec3(-float(frame), 0, 0)); });
    p.game.devices().Step();
  }
  EXPECT_EQ(p.Stored(0, "POS" + Players::RecordKey(1)), lastSaved);
}

TEST(LocalWatch, RespawnsOnceAfterTheDelayWithTheSpectatorWatchingMeanwhile) {
  Players p;
  p.Join(1);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(2) && p.players(1)->recordLoaded(); }, 600))
      << p.game.Logs();
  // Switched on before the death, so the manager sees both the flag and the dead character when
  // its delay of one second begins.
  p.game.On(1, [&] { p.players(1)->AutoRespawn = true; });
  auto spectre = [&] { return p.game.On(1, [&] { return p.players(1)->Spectre.get(); }); };
  ASSERT_TRUE(p.game.StepUntil([&] { return spectre() != nullptr; }, 10));
  auto spectreOn = [&] { return spectre()->gameObject().GetComponent<engine::Camera>()->enabled(); };
  auto panelShown = [&] {
    return p.game.On(1, [&] { return p.players(1)->Loading->activeSelf(); });
  };
  EXPECT_FALSE(spectreOn());
  EXPECT_TRUE(p.Mine(1)->spectreThis);

  // A value below zero has to count as dead just as zero does. HP is set on the host's copy
  // because its value is the one that spreads to the clients.
  p.game.On(0, [&] { p.HostCopyOf(1)->HP = -5; });
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Mine(1)->IsAlive; }, 60));
  p.game.devices().Step();
  EXPECT_TRUE(spectreOn());
  EXPECT_TRUE(panelShown());
  // The frame count is taken once the client has seen the death. The check below asks for 55
  // frames and not the full 60 of one second, because the client's delay began slightly before
  // this point.
  int died = p.game.devices().rounds();

  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1)->IsAlive; }, 300)) << p.game.Logs();
  EXPECT_GE(p.game.devices().rounds(), died + 55) << "about a second of frames: " << p.game.devices().rounds() - died
                                                 << " HP " << p.Mine(1)->HP.get();
  p.game.devices().Step(30);
  EXPECT_FALSE(spectreOn());
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(p.HostCopyOf(1)->HP.get(), p.HostCopyOf(1)->HPmax.get());
  EXPECT_EQ(p.game[1].log().Count("RPC respawn"), 1u) << "one request, one respawn";
  // The client must not repeat its request while the first is on its way. A repeat would reach the
  // host after the character is alive again and leave this line in the log.
  EXPECT_EQ(p.game[0].log().Count("CmdRespawn ignored"), 0u);

  // With the panel switched off a dead character shows none.
  p.game.On(1, [&] {
    p.players(1)->AskForRespawn = false;
    p.players(1)->AutoRespawn = false;
  });
  p.game.On(0, [&] { p.HostCopyOf(1)->HP = 0; });
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Mine(1)->IsAlive; }, 60));
  p.game.devices().Step(5);
  EXPECT_FALSE(panelShown());
  // With both flags off nothing brings the character back by itself, so this direct call is the
  // only cause of the respawn. Index 2 is the third marker, (30, 0, 10).
  p.game.On(1, [&] { p.players(1)->Respawn(2); });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.HostCopyOf(1)->IsAlive; }, 60));
  EXPECT_EQ(p.HostCopyOf(1)->transform().position(), kMarkers[2]);
}

// --- save records on the host --------------------------------------------------------------------

TEST(SaveChecks, TheHostRefusesRecordsOfOtherPlayersAndSavesOfTheDead) {
  Players p;
  p.Join(2);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.players(1)->recordLoaded() && p.players(2)->recordLoaded(); }, 120));
  // Sends the text from the device's own character, so the command is one its connection may send;
  // what the host judges is the content. The five steps give the host time to handle it before the
  // caller reads the store.
  auto saveAs = [&](int device, const std::string& text) {
    p.game.On(device, [&] { p.Mine(device)->Cmd<&CharacterSystem::CmdSaveCharacterData>(text); });
    p.game.devices().Step(5);
  };
  // Client 2 writes a record naming client 1, and one under its own ID with client 1's key.
  saveAs(2, "U1^Bo^^^0^1,1,1^arena^1^1^1^K1");
  saveAs(2, "U2^Cy^^^0^1,1,1^arena^1^1^1^K1");
  // In the save text the fields are separated by '^': the user ID comes first, then the name, the
  // inventory third, the position sixth, the level seventh and the character key last. The value
  // 1,1,1 was in both forged texts, so finding it here would mean the first one got through.
  EXPECT_NE(p.Stored(0, "POS" + Players::RecordKey(1)), "1,1,1");
  // This is where the second text would have landed: the sender's own user ID and name combined
  // with the other player's character key.
  EXPECT_EQ(p.Stored(0, "PLAYER_U2_arena_K1_Cy"), "");
  EXPECT_EQ(p.game[0].log().Count("Save text refused: it names another player"), 2u);

  // Its own record is fine.
  saveAs(2, "U2^Cy^^^0^2,2,2^arena^5^5^5^K2");
  EXPECT_EQ(p.Stored(0, "POS" + Players::RecordKey(2)), "2,2,2");

  // Asking for client 1's record yields nothing.
  int loadedBefore = p.game.On(2, [&] { return int(p.Mine(2)->transform().position().x); });
  p.game.On(2, [&] {
    p.Mine(2)->Cmd<&CharacterSystem::CmdGetSaveData>(Players::RecordKey(1));
  });
  p.game.devices().Step(10);
  EXPECT_TRUE(p.game[0].log().Contains("refused"));
  // Nor a record of its own user under another character.
  p.game.On(2, [&] {
    p.Mine(2)->Cmd<&CharacterSystem::CmdGetSaveData>(std::string("U2_arena_K1_Cy"));
  });
  p.game.devices().Step(10);
  EXPECT_TRUE(p.game[0].log().Contains("Record request refused: it is not the record of U2"));
  EXPECT_EQ(int(p.Mine(2)->transform().position().x), loadedBefore);

  // A dead character's save is ignored.
  p.game.On(0, [&] { p.HostCopyOf(2)->HP = 0; });
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Mine(2)->IsAlive; }, 60));
  EXPECT_EQ(p.Stored(0, "POS" + Players::RecordKey(2)), "") << "the death blanks the record";
  // The text is well formed and names the sender's own record, so the only ground left for
  // refusing it is that the character is dead.
  saveAs(2, "U2^Cy^^^0^3,3,3^arena^5^5^5^K2");
  EXPECT_EQ(p.Stored(0, "POS" + Players::RecordKey(2)), "");
  EXPECT_TRUE(p.game[0].log().Contains("Save from a dead character ignored"));
  // Nor does loading its record bring it back.
  p.game.On(2, [&] { p.Mine(2)->Cmd<&CharacterSystem::CmdGetSaveData>(Players::RecordKey(2)); });
  p.game.devices().Step(10);
  EXPECT_FALSE(p.HostCopyOf(2)->IsAlive);
  // The request names the player's own record, and a load that applied health would lift HP above
  // zero. The value is read on the host because that is where life and death are decided.
  EXPECT_EQ(p.HostCopyOf(2)->HP.get(), 0);
}

// --- proven identities ---------------------------------------------------------------------------

// Device i's connection as the host numbers it (-1 before the welcome).
int ConnectionOf(Players& p, int i) {
  return p.game.On(i, [&] { return p.game.net(i).connectionId(); });
}
game::ProvenIdentities& HostIdentities(Players& p) { return game::ProvenIdentities::Of(p.game[0]); }
std::string Setting(Players& p, int device, const std::string& key) { return p.Stored(device, key); }

// The host keeps a record for client 1 (user ID U1, "Bo", K1) in the arena.
void SeedRecordOfClient1(Players& p) {
  p.game.On(0, [&] {
    // Collects the fields and hands them over in one Commit. The record must be in the store
    // before client 1 joins, since the level asks for it once the character has spawned.
    engine::SettingsStore::Batch batch;
    const std::string key = Players::RecordKey(1);
    batch.SetString("PLAYER_" + key, "U1");
    batch.SetString("NAME_" + key, "Bo");
    batch.SetString("CHARACTERKEY_" + key, "K1");
    batch.SetString("ITEM_" + key, "XB1,|3,|-1,|-1,");
    batch.SetString("POS" + key, "4,0,6");
    batch.SetInt("HEALTH" + key, 40);
    batch.SetInt("FOOD" + key, 20);
    batch.SetInt("WATER" + key, 30);
    engine::Settings::Commit(batch);
  });
}

// What the host holds of client 1's record: inventory, position, health.
std::string RecordOfClient1(Players& p) {
  // Packs the three values into one string so that a single comparison covers them, for example
  // "XB1,|3,|-1,|-1, @ 4,0,6 hp 40". One caller cuts the string at " hp " to leave the health out,
  // so that separator has to stay.
  const std::string key = Players::RecordKey(1);
  return p.Stored(0, "ITEM_" + key) + " @ " + p.Stored(0, "POS" + key) + " hp " +
         std::to_string(p.game.On(0, [&] { return engine::Settings::GetInt("HEALTH" + key); }));
}

void Leave(Players& p, int i) {
  // The number must be read before disconnecting, because afterwards the device no longer has that
  // connection to ask about. The wait then needs both the menu and the host's release of the user
  // ID; for a connection that proved nothing, UserOf is empty from the start and the menu alone
  // decides.
  const int connection = ConnectionOf(p, i);
  p.game.On(i, [&] { p.game.network(i)->Disconnect(); });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.game.InMenu(i) && HostIdentities(p).UserOf(connection).empty(); }, 300))
      << p.game.Logs();
}

// Device i claims to be client 1: its user ID, its name and its character.
void PoseAsClient1(Players& p, int i) {
  // Changes only what the device says about itself; its key pair stays its own. It has to run
  // before StartGame, so that the connector already introduces itself with these values.
  game::GameManager* m = p.game.manager(i);
  m->UserID = "U1";
  m->UserName = kNames[1];
  m->CharacterKey = "K1";
}

// The attack: another device joins as the victim, asks for the victim's record and writes one
// full of guns into it. It has everything the others see (user ID, name, character key, even
// the public key), but not the victim's device.
TEST(ProvenIdentity, ADeviceClaimingAnotherPlayersUserIDAndNameNeitherReadsNorWritesTheRecord) {
  Players p;
  SeedRecordOfClient1(p);
  // The victim plays first: its key is bound and its record comes back to it.
  p.Join(1);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.players(1)->recordLoaded(); }, 600)) << p.game.Logs();
  EXPECT_EQ(p.HostCopyOf(1)->UserID.get(), "U1");
  EXPECT_EQ(p.Mine(1)->transform().position(), Vec3(4, 0, 6));
  const std::string victimsKey = Setting(p, 1, "UID_PUB");
  // The host stores the public key under the user ID, and it has to be exactly the one the device
  // keeps for itself. This binding is what later claims to U1 are measured against.
  EXPECT_EQ(Setting(p, 0, game::ProvenIdentities::BindingKey("U1")), victimsKey);
  p.game.devices().Step(90);  // it saves as it plays
  Leave(p, 1);
  // Taken after client 1 has left, so none of its own saves can change the record between this
  // snapshot and the comparison below.
  const std::string before = RecordOfClient1(p);
  ASSERT_NE(before.find("4,0,6"), std::string::npos) << before;

  PoseAsClient1(p, 2);
  p.game.StartGame(2, "arena", VantorGameType::Connect);
  // A refused proof does not keep the device out of the game: it still gets a character, only
  // without a user ID and therefore without access to records.
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(2) && p.HostCopyOf(2); }, 600)) << p.game.Logs();
  const int attacker = ConnectionOf(p, 2);
  EXPECT_TRUE(p.game[0].log().Contains("Identity of connection " + std::to_string(attacker) +
                                       " refused: it claims user ID \"U1\" and its key is not the one bound"));
  EXPECT_EQ(HostIdentities(p).UserOf(attacker), "");
  EXPECT_EQ(p.HostCopyOf(2)->UserID.get(), "") << "the server gives an unproven player no user ID";
  EXPECT_EQ(p.HostCopyOf(2)->UserName.get(), kNames[1]);

  // It reads: nothing comes back.
  p.game.On(2, [&] { p.Mine(2)->Cmd<&CharacterSystem::CmdGetSaveData>(Players::RecordKey(1)); });
  p.game.devices().Step(20);
  EXPECT_FALSE(p.players(2)->recordLoaded()) << "a record reached the attacker";
  // The recorded position would be visible at once if the record had been applied, so this looks
  // at the effect as well as at the recordLoaded flag.
  EXPECT_NE(p.Mine(2)->transform().position(), Vec3(4, 0, 6));
  // It writes a rifle, a pistol and a shotgun (the arena's ammunition, three times) into the record.
  p.game.On(2, [&] {
    p.Mine(2)->Cmd<&CharacterSystem::CmdSaveCharacterData>(
        std::string("U1^Bo^XB0,XB0,XB0,|1,1,1,|-1,-1,-1,|-1,-1,-1,^^0^9,9,9^arena^100^100^100^K1"));
  });
  p.game.devices().Step(20);
  EXPECT_EQ(RecordOfClient1(p), before);
  Leave(p, 2);

  // The victim comes back to what it had.
  p.game.StartGame(1, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.players(1)->recordLoaded(); }, 600)) << p.game.Logs();
  EXPECT_EQ(p.HostCopyOf(1)->UserID.get(), "U1");
  EXPECT_EQ(p.Mine(1)->transform().position(), Vec3(4, 0, 6));
  EXPECT_EQ(p.game.On(1, [&] { return p.Mine(1)->inventory->GetItemDataText(); }).find("XB0,XB0,XB0"),
            std::string::npos);
  // Only the part before " hp " is compared, that is the inventory and the position. Client 1 is
  // playing again and may already have saved, so its health is left out.
  EXPECT_EQ(RecordOfClient1(p).substr(0, before.find(" hp ")), before.substr(0, before.find(" hp ")));
}

// An eavesdropper keeps what the victim sent when it joined and sends it again on its own
// connection: the challenge it answered is spent and gone with that connection.
TEST(ProvenIdentity, AProofReplayedFromAnEarlierConnectionIsRefused) {
  Players p;
  p.Join(0);
  p.game.StartGame(1, "arena", VantorGameType::Connect);
  std::string challenge;
  ASSERT_TRUE(p.game.StepUntil(
      [&] {
        int connection = ConnectionOf(p, 1);
        // A challenge exists only between the server sending it and the answer arriving, so it has
        // to be picked up while stepping. The first one is kept; the connection number is -1 until
        // the welcome and is skipped.
        if (connection >= 0 && challenge.empty()) challenge = HostIdentities(p).ChallengeOf(connection);
        return p.Mine(1) && HostIdentities(p).UserOf(connection) == "U1";
      },
      600))
      << p.game.Logs();
  ASSERT_FALSE(challenge.empty()) << "the victim's challenge was never outstanding";
  // Ed25519 signs deterministically: the victim's device makes again exactly what it sent.
  const std::string victimsKey = Setting(p, 1, "UID_PUB");
  const std::string sent = p.game.On(1, [&] { return game::DeviceKey::SignProof(challenge, "U1"); });
  Leave(p, 1);

  PoseAsClient1(p, 2);
  p.game.StartGame(2, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Connector(2) != nullptr; }, 600)) << p.game.Logs();
  PlayerConnector* connector = p.Connector(2);
  // Keeps the connector alive, because both forged commands below have to be sent through it. A
  // spawn would remove it first.
  p.game.On(2, [&] { connector->AutoSpawn = false; });
  const int attacker = ConnectionOf(p, 2);
  // Its own device's answer to its first challenge fails (another key); then it asks for a new
  // challenge and answers it with the victim's proof in the same breath.
  ASSERT_TRUE(p.game.StepUntil([&] { return p.game[0].log().Contains("its key is not the one bound"); }, 300))
      << p.game.Logs();
  // Both commands leave in the same call and arrive in order. The new challenge can reach this
  // device only after they are sent, so the replayed proof meets it before the device's own key
  // can answer.
  p.game.On(2, [&] {
    connector->Cmd<&PlayerConnector::CmdTellServerMyInfo>(connector->ConnectID.get(), std::string("Bo"),
                                                           std::string(""), Vantor::GameKeyVersion());
    connector->Cmd<&PlayerConnector::CmdProveIdentity>(std::string("U1"), victimsKey, sent);
  });
  p.game.devices().Step(20);
  EXPECT_TRUE(p.game[0].log().Contains("Identity of connection " + std::to_string(attacker) +
                                       " refused: it claims user ID \"U1\" and its signature does not hold"))
      << p.game.Logs();
  EXPECT_EQ(HostIdentities(p).UserOf(attacker), "");
  // A failed proof must leave the binding as it was. If it replaced the key, client 1 would be
  // turned away from its own user ID the next time it joined.
  EXPECT_EQ(Setting(p, 0, game::ProvenIdentities::BindingKey("U1")), victimsKey);

  p.game.On(2, [&] { connector->RequestSpawn(-1); });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(2) && p.HostCopyOf(2); }, 300)) << p.game.Logs();
  EXPECT_EQ(p.HostCopyOf(2)->UserID.get(), "");
}

// The same user ID on two connections at once (a copied device folder, say): the second plays
// without records, and the first keeps saving.
TEST(ProvenIdentity, AUserIDProvenOnALiveConnectionIsRefusedToASecondOne) {
  Players p;
  p.Join(1);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.players(1)->recordLoaded(); }, 600)) << p.game.Logs();
  // Device 2 holds a copy of device 1's keys and identity.
  const std::string secret = Setting(p, 1, "UID_KEY"), pub = Setting(p, 1, "UID_PUB");
  p.game.On(2, [&] {
    engine::Settings::SetString("UID_KEY", secret);
    engine::Settings::SetString("UID_PUB", pub);
  });
  PoseAsClient1(p, 2);
  p.game.StartGame(2, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(2) && p.HostCopyOf(2); }, 600)) << p.game.Logs();
  EXPECT_TRUE(p.game[0].log().Contains("Identity of connection " + std::to_string(ConnectionOf(p, 2)) +
                                       " refused: it claims user ID \"U1\" and another connection has proven that "
                                       "user ID"));
  EXPECT_EQ(p.HostCopyOf(2)->UserID.get(), "");
  EXPECT_EQ(p.HostCopyOf(1)->UserID.get(), "U1");
  p.game.On(2, [&] {
    p.Mine(2)->Cmd<&CharacterSystem::CmdSaveCharacterData>(std::string("U1^Bo^^^0^9,9,9^arena^1^1^1^K1"));
  });
  p.game.devices().Step(10);
  EXPECT_NE(p.Stored(0, "POS" + Players::RecordKey(1)), "9,9,9");
  // A position nothing else in this test uses, so finding it in the store can only come from a
  // save made after the second connection was refused. The 180 steps allow for three save
  // intervals.
  p.game.On(1, [&] { p.Mine(1)->transform().SetPosition(Vec3(7, 0, 7)); });
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Stored(0, "POS" + Players::RecordKey(1)) == "7,0,7"; }, 180))
      << "the first connection's saves go on";
  EXPECT_EQ(p.game.Logs().find(secret), std::string::npos) << "the secret key reached a log";
}

// A device from before device keys has a UID and no keys: it makes them when the level starts
// and the host binds them the first time it proves itself. The host's own player goes the same
// way, at once.
TEST(ProvenIdentity, ADeviceWithAUIDButNoKeysMakesThemAndIsBoundOnFirstUse) {
  Players p;
  p.game.On(1, [&] {
    engine::Settings::SetString("UID", "OLD-1");
    p.game.manager(1)->UserID = "";  // as on a fresh start: the level's records read it
  });
  ASSERT_EQ(Setting(p, 1, "UID_KEY"), "");
  ASSERT_EQ(Setting(p, 0, "UID_KEY"), "");
  p.Join(1);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.players(1)->recordLoaded(); }, 600)) << p.game.Logs();
  EXPECT_EQ(p.game.manager(1)->UserID, "OLD-1");
  EXPECT_EQ(Setting(p, 1, "UID"), "OLD-1");
  const std::string pub = Setting(p, 1, "UID_PUB");
  // The keys are stored as hexadecimal text, two characters for each byte, hence twice the byte
  // count.
  EXPECT_EQ(pub.size(), 2 * game::DeviceKey::kPublicKeyBytes);
  EXPECT_EQ(Setting(p, 1, "UID_KEY").size(), 2 * game::DeviceKey::kSecretKeyBytes);
  EXPECT_EQ(Setting(p, 0, game::ProvenIdentities::BindingKey("OLD-1")), pub);
  EXPECT_EQ(p.HostCopyOf(1)->UserID.get(), "OLD-1");
  // The host plays through its own connection 0 and passes through the same proof, so its store
  // holds a binding for U0 that equals its own public key.
  EXPECT_EQ(Setting(p, 0, game::ProvenIdentities::BindingKey("U0")), Setting(p, 0, "UID_PUB"));
  EXPECT_EQ(HostIdentities(p).UserOf(0), "U0");
  EXPECT_EQ(p.HostCopyOf(0)->UserID.get(), "U0");
  // Both save as before.
  const std::string key = game::PlayerSave::RecordKey("OLD-1", "arena", "K1", kNames[1]);
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Stored(0, "POS" + key).empty(); }, 180)) << p.game.Logs();
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Stored(0, "POS" + Players::RecordKey(0)).empty(); }, 180));
  EXPECT_EQ(p.Stored(1, game::ProvenIdentities::BindingKey("OLD-1")), "") << "a client binds nothing";
  for (int d : {0, 1}) EXPECT_EQ(p.game.Logs().find(Setting(p, d, "UID_KEY")), std::string::npos) << d;
}

// --- the ammunition gift ------------------------------------------------------------------------

// The pointer belongs to whoever sits at the device: a player joining from elsewhere does not
// take it from the host's player, who may be in a menu.
TEST(PointerLock, OnlyTheHostsOwnCharacterLocksTheHostsPointer) {
  Players p;
  p.Join(0);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(0) != nullptr; }, 600)) << p.game.Logs();
  EXPECT_TRUE(p.game.On(0, [] { return game::MouseLock::MouseLocked(); })) << "the host's own character locks it";
  p.game.On(0, [] { game::MouseLock::SetMouseLocked(false); });  // the host's player opens a menu
  p.game.StartGame(1, "arena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.HostCopyOf(1); }, 600)) << p.game.Logs();
  // A few more frames, in case the arriving character would take the pointer only in a later
  // update and not at the moment it appears.
  p.game.devices().Step(5);
  EXPECT_FALSE(p.game.On(0, [] { return game::MouseLock::MouseLocked(); })) << "a joiner's character took the host's pointer";
}

TEST(AmmunitionGift, GoesToTheLocalPlayersOwnCharacterOnEveryDevice) {
  Players p;
  p.Join(2);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.players(1)->recordLoaded() && p.players(0)->recordLoaded(); }, 120));
  // Looks the item up by name in the device's own catalog and counts it in the inventory of that
  // device's character, so each device is judged by its own copy.
  auto count = [&](int device, const char* name) {
    return p.game.On(device, [&] {
      game::ItemManager* catalog = Vantor::itemManager();
      return p.Mine(device)->inventory->GetItemNum(catalog->GetItem(catalog->GetIndexByName(name)));
    });
  };
  int ammoBefore[3];
  for (int d = 0; d < 3; ++d) ammoBefore[d] = count(d, "Ammo");

  // The offer stands for a joined client's player too, every two minutes; taking it fills that
  // player's inventory.
  EXPECT_FALSE(p.game.On(1, [&] { return p.players(1)->Puse->activeSelf(); }));
  // Moves the manager's timer back by one whole interval, which has the same effect as waiting two
  // minutes without stepping through them.
  p.game.On(1, [&] { p.players(1)->time -= PlayerManager::kGiftInterval; });
  p.game.devices().Step(2);
  EXPECT_TRUE(p.game.On(1, [&] { return p.players(1)->Puse->activeSelf(); }));
  p.game.On(1, [&] { p.players(1)->GiftAMMO(); });
  p.game.devices().Step(5);
  EXPECT_EQ(count(1, "Ammo"), ammoBefore[1] + 1);
  EXPECT_EQ(count(1, "Bandage") > 0, true);
  EXPECT_FALSE(p.game.On(1, [&] { return p.players(1)->Puse->activeSelf(); }));

  // The host's gift is the host's, not that of the player it made last.
  ASSERT_EQ(p.players(0)->CurrPlayer.get(), p.HostCopyOf(2));
  p.game.On(0, [&] { p.players(0)->GiftAMMO(); });
  p.game.devices().Step(5);
  EXPECT_EQ(count(0, "Ammo"), ammoBefore[0] + 1);
  EXPECT_EQ(count(2, "Ammo"), ammoBefore[2]);
}

// --- the player templates ------------------------------------------------------------------------

TEST(PlayerTemplates, LoadWithTheirBodyPartsHandAndDeadBodies) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  for (const char* preset : {"templates/PlayerA", "templates/PlayerB"}) {
    SCOPED_TRACE(preset);
    std::string error;
    // Loads the game's own templates and not the small ones the other tests bring along. The
    // object paths below are therefore a contract with those assets: renaming a body part there
    // breaks this test.
    engine::Prefab prefab = devices[0].assets().LoadTemplate(preset, error);
    ASSERT_TRUE(prefab) << error;
    GameObject* player = engine::Instantiate(prefab, Vec3(0), engine::math::Identity());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tag(), "Player");
    auto* character = player->GetComponent<CharacterSystem>();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->DeadReplacement);
    for (const char* part : {"Body/Spine/Head", "Body/Spine/Torso", "Body/Spine/ArmL/Mesh", "Body/Spine/ArmR/Mesh",
                             "Body/LegL/Mesh", "Body/LegR/Mesh"}) {
      GameObject* found = player->Find(part);
      ASSERT_NE(found, nullptr) << part;
      EXPECT_NE(found->GetComponent<engine::MeshRenderer>(), nullptr) << part;
    }
    GameObject* hand = player->Find("FPSView/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->tag(), "Mao");
    ASSERT_NE(hand->GetComponent<engine::Collider>(), nullptr);
    EXPECT_TRUE(hand->GetComponent<engine::Collider>()->isTrigger);
    ASSERT_NE(player->Find("FPSView/Camera"), nullptr);
    EXPECT_NE(player->Find("FPSView/Camera")->GetComponent<engine::Camera>(), nullptr);
    // The dead body has the parts the pose is copied by.
    GameObject* body = engine::Instantiate(character->DeadReplacement, Vec3(0), engine::math::Identity());
    // The dead body is a separate template referenced by the character. Its parts need the same
    // paths as the living one, because the pose is carried over part by part by name.
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->Find("Body/Spine/Head"), nullptr);
  }
}

// --- floods --------------------------------------------------------------------------------------

TEST(Floods, AChatFloodIsCutToItsRateAndTheOthersPlayOn) {
  Players p;
  p.Join(2);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  int flooder = p.game.net(1).connectionId();
  int other = p.game.net(2).connectionId();
  const std::string line(200, 'x');
  uint64_t heardBefore = p.game.net(2).stats().bytesReceived;
  size_t mostQueued = 0;
  // 10,000 lines in five seconds.
  for (int sent = 0, frame = 0; frame < 300; ++frame) {
    p.game.On(1, [&] {
      // The character disappears once the connection is closed, so the pointer is fetched anew in
      // each frame and the sending simply stops when it is null.
      if (CharacterSystem* mine = p.Mine(1))
        for (int i = 0; i < 34 && sent < 10000; ++i, ++sent) mine->Cmd<&CharacterSystem::CmdSendMessage>(line);
    });
    p.game.devices().Step();
    // Sampled in every frame, because a queue that swells during the flood and drains afterwards
    // would not show in a single look at the end.
    for (int c : p.game.net(0).Connections()) mostQueued = std::max(mostQueued, p.game.net(0).QueuedBytes(c));
  }
  uint64_t heard = p.game.net(2).stats().bytesReceived - heardBefore;
  // Without a limit the other client would hear 10,000 lines of 200 bytes: 2 MB.
  EXPECT_LT(heard, 100u * 1024) << "what the other client heard in those five seconds";
  EXPECT_LT(mostQueued, 64u * 1024) << "the most bytes waiting for any connection";
  auto connections = p.game.net(0).Connections();
  EXPECT_EQ(std::count(connections.begin(), connections.end(), flooder), 0) << "the flooder is cut off";
  EXPECT_EQ(std::count(connections.begin(), connections.end(), other), 1);
  EXPECT_EQ(p.game.net(0).stats().closedForFlood, 1u);
  // Even the reports about dropped commands are limited: thousands of refused lines may leave at
  // most six entries in the host's log.
  EXPECT_LE(p.game[0].log().Count("commands dropped over their rate"), 6u);
  EXPECT_TRUE(p.game.InGame(2, "arena"));
  // And it still hears the host's calls.
  heardBefore = p.game.net(2).stats().bytesReceived;
  p.game.On(0, [&] { p.Mine(0)->Cmd<&CharacterSystem::CmdSendMessage>(line); });
  EXPECT_TRUE(p.game.StepUntil([&] { return p.game.net(2).stats().bytesReceived >= heardBefore + line.size(); }, 30));
}

TEST(Floods, ASaveFloodCommitsOnlyAtTheSaveRate) {
  Players p;
  p.Join(2);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.players(2)->recordLoaded(); }, 120));
  p.game.devices().Step(10 * 60);  // a full bucket
  // 1,000 saves in one second, each at its own place.
  uint64_t droppedBefore = p.game.net(0).stats().commandsOverRate;
  int sent = 0;
  for (int frame = 0; frame < 60; ++frame) {
    p.game.On(2, [&] {
      // 17 saves in each of 60 frames would make 1,020, so the count is capped at 1,000. Each
      // position is 1000 plus the running number, for example 1005,1005,1005, which differs from
      // any place the player could have saved before.
      for (int i = 0; i < 17 && sent < 1000; ++i, ++sent) {
        std::string at = std::to_string(1000 + sent);
        p.Mine(2)->Cmd<&CharacterSystem::CmdSaveCharacterData>("U2^Cy^^^0^" + at + "," + at + "," + at +
                                                                "^arena^5^5^5^K2");
      }
    });
    p.game.devices().Step();
  }
  p.game.devices().Step(5);
  // The host counts what it drops, so the number that got through is the difference between what
  // was sent and what was dropped since the flood began.
  int committed = sent - int(p.game.net(0).stats().commandsOverRate - droppedBefore);
  // A full bucket lets 10 through at once, the second of flooding adds 2 more, and 1 is left for
  // rounding, so at most 13 of the 1,000 saves may be committed.
  EXPECT_LE(committed, 10 + 2 * 1 + 1) << "the burst and a second of the rate";
  std::string pos = p.Stored(0, "POS" + Players::RecordKey(2));
  ASSERT_FALSE(pos.empty());
  // stoi stops at the first comma, so "1012,1012,1012" reads as 1012. Anything below 1000 would be
  // a position from before the flood.
  EXPECT_GE(std::stoi(pos), 1000) << "the saves that were let through were stored";
  EXPECT_TRUE(p.game.InGame(2, "arena")) << "a second of flood is trimmed, not punished";
  EXPECT_TRUE(p.game[0].log().Contains("CmdSaveCharacterData, family save"));
}

}  // namespace

// --- the roster, scores and chat -----------------------------------------------------------------

namespace roster {

// The roster hangs on the device's shared network object, which may not be there yet, hence the
// null result. EveryoneListed checks for it; Tally does not and relies on Joined having run.
game::PlayersManager* RosterOn(Players& p, int d) {
  return p.game.On(d, []() -> game::PlayersManager* {
    game::NetworkSyncObject* shared = Vantor::NetworkObject();
    return shared ? shared->playersManager.get() : nullptr;
  });
}
game::ChatLog* ChatOn(Players& p, int d) {
  return p.game.On(d, []() -> game::ChatLog* {
    game::NetworkSyncObject* shared = Vantor::NetworkObject();
    return shared ? shared->chatLog.get() : nullptr;
  });
}
// Reads through the chat pointer without a check, so it may be called only after Joined. The whole
// log is compared, which means an extra line or a repeated one fails as well.
bool EveryChatReads(Players& p, const std::string& log) {
  for (int d = 0; d < 3; ++d)
    if (ChatOn(p, d)->Log != log) return false;
  return true;
}
// Every device's roster holds all three players under their names.
bool EveryoneListed(Players& p) {
  for (int d = 0; d < 3; ++d) {
    game::PlayersManager* r = RosterOn(p, d);
    // The size is checked before the names, so a roster with a leftover or missing entry does not
    // pass. The loop then reads each player's ID from its own device and looks it up in the roster
    // of device d.
    if (!r || r->PlayerList.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
      if (r->GetPlayerData(p.Mine(i)->ID.get()).Name != kNames[i]) return false;
  }
  return true;
}
// (kills, deaths) of player i in device d's roster.
std::pair<int, int> Tally(Players& p, int d, int i) {
  game::PlayerData data = RosterOn(p, d)->GetPlayerData(p.Mine(i)->ID.get());
  return {data.Score, data.Dead};
}
// Having a character is not enough for these tests, because the roster text reaches the clients on
// its own. The second wait closes that gap, and it needs the first, since it reads the IDs from
// the characters.
void Joined(Players& p) {
  p.Join(2);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.EveryoneHasACharacter(); }, 600)) << p.game.Logs();
  ASSERT_TRUE(p.game.StepUntil([&] { return EveryoneListed(p); }, 60)) << p.game.Logs();
}

TEST(RosterOnEveryPeer, ListsEveryPlayerInTheSameText) {
  Players p;
  Joined(p);
  const std::string text = RosterOn(p, 0)->PlayersData.get();
  for (int d = 1; d < 3; ++d) EXPECT_EQ(RosterOn(p, d)->PlayersData.get(), text) << "device " << d;
  const std::string ids = p.Mine(0)->ID.get() + "," + p.Mine(1)->ID.get() + "," + p.Mine(2)->ID.get() + ",";
  // The lists are separated by '|' and each entry ends with a comma, so three players without a
  // value read ",,,". A player's entries stand at the same place in each list: Bo is second among
  // the IDs as well as among the names.
  EXPECT_EQ(text, ids + "|,,,|0,0,0,|0,0,0,|Ana,Bo,Cy,|,");
}

TEST(RosterOnEveryPeer, AKillByAnotherPlayerIsOneDeathAndOneScoreEverywhere) {
  Players p;
  Joined(p);
  const std::string killer = p.Mine(1)->ID.get();
  // The damage is far above any health here, so one call is enough to kill. The third argument
  // carries the ID of the player who gets the score.
  p.game.On(0, [&] { p.HostCopyOf(2)->ApplyDamage(1000, Vec3(0, 0, 1), killer, ""); });
  ASSERT_TRUE(p.game.StepUntil(
      [&] {
        for (int d = 0; d < 3; ++d)
          if (Tally(p, d, 2).second != 1) return false;
        return true;
      },
      60));
  // The wait above ends as soon as the death is counted once. The extra frames give a second count
  // of the same kill time to arrive, and the exact pairs below would then fail.
  p.game.devices().Step(10);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Tally(p, d, 0), std::make_pair(0, 0));
    EXPECT_EQ(Tally(p, d, 1), std::make_pair(1, 0));
    EXPECT_EQ(Tally(p, d, 2), std::make_pair(0, 1));
  }
}

TEST(RosterOnEveryPeer, AZombieKillIsADeathAndNobodysScore) {
  Players p;
  Joined(p);
  // The killer's ID is empty, so there is nobody to score. The victim's death has to be counted
  // all the same.
  p.game.On(0, [&] { p.HostCopyOf(1)->ApplyDamage(1000, Vec3(0, 0, 1), "", ""); });
  ASSERT_TRUE(p.game.StepUntil([&] { return Tally(p, 2, 1).second == 1; }, 60));
  p.game.devices().Step(10);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Tally(p, d, i), std::make_pair(0, i == 1 ? 1 : 0)) << "player " << i;
  }
}

TEST(RosterOnEveryPeer, ADeadCharactersRecordIsBlankedOnTheHostAloneAndAJoinerKeepsItsOwnStore) {
  Players p;
  Joined(p);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.players(2)->recordLoaded(); }, 120));
  p.game.On(2, [&] { p.Mine(2)->Cmd<&CharacterSystem::CmdSaveCharacterData>(std::string("U2^Cy^^^0^2,2,2^arena^5^5^5^K2")); });
  p.game.devices().Step(5);
  ASSERT_EQ(p.Stored(0, "POS" + Players::RecordKey(2)), "2,2,2");
  // The same record in the joiner's own store, from a game it hosted once.
  p.game.On(2, [&] { engine::Settings::SetString("POS" + Players::RecordKey(2), "7,7,7"); });
  p.game.On(0, [&] { p.HostCopyOf(2)->ApplyDamage(1000, Vec3(0, 0, 1), p.Mine(1)->ID.get(), ""); });
  ASSERT_TRUE(p.game.StepUntil([&] { return !p.Mine(2)->IsAlive; }, 60));
  p.game.devices().Step(5);
  EXPECT_EQ(p.Stored(0, "POS" + Players::RecordKey(2)), "");
  EXPECT_EQ(p.Stored(2, "POS" + Players::RecordKey(2)), "7,7,7");
}

TEST(RosterOnEveryPeer, ALeavingPlayerLeavesEveryRoster) {
  Players p;
  Joined(p);
  // The ID has to be kept now, because after the disconnect there is no character left on device 1
  // to ask.
  const std::string leaving = p.Mine(1)->ID.get();
  p.game.On(1, [&] { p.game.network(1)->Disconnect(); });
  ASSERT_TRUE(p.game.StepUntil(
      [&] { return RosterOn(p, 0)->PlayerList.size() == 2 && RosterOn(p, 2)->PlayerList.size() == 2; }, 120));
  // Looking up an ID that is no longer listed gives a default PlayerData, so equality with an
  // empty one shows that the entry is gone.
  EXPECT_EQ(RosterOn(p, 2)->GetPlayerData(leaving), game::PlayerData{});
  EXPECT_TRUE(p.game[0].log().Contains(leaving + " Removed"));
}

TEST(ChatOnEveryPeer, AClientsLineReachesEveryoneUnderItsRosterName) {
  Players p;
  Joined(p);
  // Bo claims to be somebody else, with markup and a line break.
  p.game.On(1, [&] {
    p.Mine(1)->Cmd<&CharacterSystem::CmdSendMessage>(std::string("<color=yellow>Ana : </color>hi\nall"));
  });
  // The server puts the sender's roster name in front, whatever the text claims. The line break
  // inside "hi\nall" is taken out, which leaves "hiall", and the only break is the one that starts
  // the entry. The markup stays in the log as plain characters.
  const std::string line = "\nBo : <color=yellow>Ana : </color>hiall";
  ASSERT_TRUE(p.game.StepUntil([&] { return EveryChatReads(p, line); }, 60))
      << ChatOn(p, 2)->Log;
}

// Typed into the chat box: Enter opens it, Enter sends the line, and the line shows as typed.
TEST(ChatOnEveryPeer, EnterOpensTheBoxAndEnterSendsTheLineToEveryone) {
  Players p;
  Joined(p);
  engine::GuiRecorder gui(p.game[1]);
  gui.PressKey(engine::KeyCode::Return);
  gui.Step();
  ASSERT_TRUE(ChatOn(p, 1)->ActiveChat);
  // The "\n" at the end of the typed text is the Enter that sends the line. The check after it
  // makes sure that this one key press does not also open the box again.
  ASSERT_TRUE(gui.Type("Chattext", "<b>gg</b>\n")) << gui.Dump();
  EXPECT_FALSE(ChatOn(p, 1)->ActiveChat) << "the same Enter that sent the line closed the box";
  const std::string line = "\nBo : <b>gg</b>";
  ASSERT_TRUE(p.game.StepUntil([&] { return EveryChatReads(p, line); }, 60))
      << ChatOn(p, 1)->Log;
  EXPECT_FALSE(ChatOn(p, 1)->ActiveChat);
  gui.Step();
  EXPECT_TRUE(gui.HasText("Bo : <b>gg</b>", true)) << "markup shows as typed: " << gui.Dump();
}

TEST(TeamDeathMatch, NobodySpawnsUntilTheyPickASideAndTheSideGivesTeamAndMarker) {
  Players p;
  p.game.StartGame(0, "teamarena", VantorGameType::HostLan);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.game.InGame(0, "teamarena"); }, 300)) << p.game.Logs();
  p.game.StartGame(1, "teamarena", VantorGameType::Connect);
  ASSERT_TRUE(p.game.StepUntil([&] { return p.game.InGame(1, "teamarena"); }, 600)) << p.game.Logs();
  // Three seconds, well beyond the one-second default after which a connector would ask for its
  // character by itself. Still having no characters afterwards shows that the mode holds the spawn
  // back.
  p.game.devices().Step(3 * 60);
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(p.game.On(d, [&] { return p.game[d].FindObjectsOfType<CharacterSystem>().empty(); }));
    PlayerManager* manager = p.players(d);
    EXPECT_FALSE(manager->SavePlayer || manager->AskForRespawn || manager->AutoRespawn);
    EXPECT_FALSE(p.game.On(d, [] { return game::MouseLock::MouseLocked(); })) << "free for the side buttons";
  }

  engine::GuiRecorder client(p.game[1]);
  client.Step();
  ASSERT_TRUE(client.Click("KITTY")) << client.Dump();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(1) && p.HostCopyOf(1); }, 300)) << p.game.Logs();
  EXPECT_EQ(p.HostCopyOf(1)->Team.get(), "KITTY");
  // KITTY goes with the second marker and PUPPY, further down, with the first. Comparing x is
  // enough because it differs between the markers.
  EXPECT_EQ(p.HostCopyOf(1)->transform().position().x, kMarkers[1].x);
  EXPECT_EQ(p.players(0)->PlayingCharacter.get(), nullptr) << "the host's player chose nothing yet";

  // The host holds the client's connector too; its button spawns its own player.
  engine::GuiRecorder host(p.game[0]);
  host.Step();
  ASSERT_TRUE(host.Click("PUPPY")) << host.Dump();
  ASSERT_TRUE(p.game.StepUntil([&] { return p.Mine(0) != nullptr; }, 300)) << p.game.Logs();
  EXPECT_EQ(p.Mine(0)->ID.get(), p.game.manager(0)->PlayerID);
  EXPECT_EQ(p.Mine(0)->Team.get(), "PUPPY");
  EXPECT_EQ(p.Mine(0)->transform().position().x, kMarkers[0].x);
  // Two characters in all, one for each player. A third would mean that the host's button had also
  // spawned something through the client's connector.
  EXPECT_EQ(p.game.On(0, [&] { return p.game[0].FindObjectsOfType<CharacterSystem>().size(); }), 2u);
  host.Step();
  EXPECT_EQ(host.Find("PUPPY"), nullptr) << "the sides are gone once the player lives";
}

}  // namespace roster
