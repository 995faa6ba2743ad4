// The network game manager with several devices in one process: hosting and joining in each
// start mode, the single shared game-state object, the matchmaker requests against the real
// vantor-matchmaker (its relay carrying the game over ENet), and the server's spawn requests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/content/Assets.h"
#include "engine/net/NetworkIdentity.h"
#include "game/core/Vantor.h"
#include "game/hub/HubSystem.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/players/PlayerManager.h"
#include "game/ui/menus/Popup.h"
#include "tests/support/GameFixture.h"
#include "tests/support/MatchmakerProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::GameObject;
using engine::net::MatchSummary;
using game::GameNetwork;
using game::VantorGameType;
using support::GameDevices;
using support::GameDevicesOptions;

// The search runs inside On, so it sees the objects of device i alone. Three devices share this
// process, and a search across all of them would count three objects in a healthy three-player
// game.
size_t SharedObjects(GameDevices& game, int i) {
  return game.On(i, [] { return engine::FindObjectsOfType<game::NetworkSyncObject>().size(); });
}

// --- hosting and joining by address -------------------------------------------------------------

class GameByAddress : public ::testing::TestWithParam<bool> {};

// Runs once per transport: the parameter is the fixture's second argument, false for in-process
// delivery and true for ENet.
TEST_P(GameByAddress, HostLanAndConnectBringEveryoneIntoTheHostsLevelWithOneSharedObject) {
  GameDevices game(3, GetParam());
  game.StartGame(0, "zombieland", VantorGameType::HostLan);
  // The host must be in its level before the others start, since a joiner needs a listening server
  // to answer it.
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
  EXPECT_TRUE(game[0].log().Contains("Host Game"));
  EXPECT_EQ(game.net(0).listenPort(), game.port()) << "the layer's own port";

  // Joining ignores the level it is given: the host names the scene.
  game.StartGame(1, "nowhere", VantorGameType::Connect);
  game.StartGame(2, "", VantorGameType::Connect);
  EXPECT_TRUE(game[1].log().Contains("Connecting to IP : 127.0.0.1"));
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1) && game.InGame(2); }, 600)) << game.Logs();
  // A few more steps after everyone is in leave room for a surplus shared object to turn up before
  // the exact counts below.
  game.devices().Step(5);

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(game[i].activeSceneName(), "zombieland") << "device " << i;
    EXPECT_EQ(SharedObjects(game, i), 1u) << "device " << i;
  }
  // Each ready connection writes this line, but only the first one makes the shared object. Three
  // lines here against one object per device show that the later connections did not make another.
  EXPECT_EQ(game[0].log().Count("Server is Initialized!"), 3u) << "the host's own client and two joiners";
  // Equal network ids show that host and joiner hold the same spawned object, not two that each
  // device made for itself.
  uint32_t id = game.On(0, [] { return game::Vantor::NetworkObject()->netId(); });
  EXPECT_EQ(game.On(2, [] { return game::Vantor::NetworkObject()->netId(); }), id);
  game.On(1, [&] {
    game::NetworkSyncObject* shared = game::Vantor::NetworkObject();
    EXPECT_TRUE(shared->playersManager && shared->scoreManager && shared->chatLog && shared->environment);
  });
}

// The generator turns the flag into the last part of the test's name, so a failure on the ENet run
// reads Transports/GameByAddress.HostLan.../Enet.
INSTANTIATE_TEST_SUITE_P(Transports, GameByAddress, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Enet") : std::string("InProcess"); });

TEST(GameSolo, ASingleGameTakesOnlyTheLocalClient) {
  GameDevices game(2);
  game.StartGame(0, "zombieland", VantorGameType::Single);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
  EXPECT_EQ(game.net(0).listenPort(), 0) << "no socket for anyone else";
  EXPECT_EQ(SharedObjects(game, 0), 1u);

  game.StartGame(1, "zombieland", VantorGameType::Connect);
  // An inactive client alone would also fit one that never started. The log line checked next is
  // what proves that a connection was attempted and failed.
  ASSERT_TRUE(game.StepUntil([&] { return !game.net(1).clientActive(); }, 120)) << game.Logs();
  EXPECT_TRUE(game[1].log().Contains("Could not connect to the server"));
  EXPECT_TRUE(game.InMenu(1));
  // The host's own local client counts as a connection, so one is the full house of a solo game
  // and the refused device left no trace.
  EXPECT_EQ(game.net(0).Connections().size(), 1u);
  EXPECT_EQ(game[0].log().Count("Server is Initialized!"), 1u);
}

TEST(GameSelection, JoinGameWithoutASelectedMatchConnectsByAddress) {
  GameDevices game(2);
  game.StartGame(0, "zombieland", VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120));
  game.On(1, [&] {
    GameNetwork* network = game.network(1);
    // A free port has no service behind it, so the refresh below cannot come back with a match.
    // JoinGame also runs in the same block, before an answer could be delivered.
    network->MatchmakerUrl = "http://127.0.0.1:" + std::to_string(support::FreeTcpPort());
    network->FindInternetMatch("");  // a refresh selects nothing
    network->JoinGame();
    EXPECT_EQ(network->NetworkAddress, "127.0.0.1");
    EXPECT_EQ(network->NetworkPort, game.port());
  });
  EXPECT_TRUE(game[1].log().Contains("Connecting to IP : 127.0.0.1"));
  // JoinGame writes a different line for each route, so the absence of this one confirms that the
  // matchmaker branch was not taken first.
  EXPECT_FALSE(game[1].log().Contains("Connecting to matchMaker"));
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1); }, 300)) << game.Logs();
}

// A selection that survived hosting would send a later JoinGame to that old match instead of to
// IPServer:Port, because JoinGame prefers a selected match.
TEST(GameSelection, HostingForgetsTheSelectedMatch) {
  GameDevices game(1);
  MatchSummary match;
  match.networkId = 3;
  match.name = "Camp";
  game.On(0, [&] {
    GameNetwork* network = game.network(0);
    network->GameSelected(match);
    EXPECT_TRUE(game[0].log().Contains("Select Game"));
    // The fatal check guards the dereference on the next line. Inside a lambda it returns from the
    // lambda only, so the rest of the test body would still run after a failure.
    ASSERT_TRUE(network->MatchSelected);
    EXPECT_EQ(network->MatchSelected->networkId, 3u);
    network->HostGameSolo("zombieland");
    EXPECT_FALSE(network->MatchSelected);
    EXPECT_EQ(network->OnlineScene, "zombieland");
  });
}

// --- the matchmaker -----------------------------------------------------------------------------

class WithMatchmaker : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test body, so no test waits on a
  // service that did not start.
  void SetUp() override { ASSERT_TRUE(service.ok()) << service.Logs(); }

  // Points every device at the service.
  void UseService(GameDevices& game) {
    // Must come before a device's first matchmaker request, as the default URL names a fixed port
    // and not this test's process.
    for (int i = 0; i < game.size(); ++i) game.On(i, [&] { game.network(i)->MatchmakerUrl = service.url(); });
  }
  // Device i asks for the match list and waits for the answer.
  bool List(GameDevices& game, int i) {
    // Every outcome of a list request writes at least one line: the connection error, the "no
    // matches" line or the list itself. Waiting for a new line therefore works for success and
    // failure alike. The Busy check is needed as well, because an unrelated line could be logged
    // while the request is still under way.
    size_t before = game[i].log().Lines().size();
    game.On(i, [&] { game.network(i)->FindInternetMatch(""); });
    return game.StepUntil([&] { return game[i].log().Lines().size() > before && !Busy(game, i); }, 3000, true);
  }
  // Covers the device's matchmaker client as a whole, so the tests use it to wait for creates,
  // joins, heartbeats and drops as well as lists.
  static bool Busy(GameDevices& game, int i) { return game[i].GetSystem<engine::net::MatchmakerClient>()->Busy(); }

  // The test framework builds a new fixture for each test, so each one gets its own service
  // process and starts with no matches listed.
  support::MatchmakerProcess service;
};

TEST_F(WithMatchmaker, AnEmptyListSaysSoAndKeepsTheRoomListRefreshing) {
  GameDevices game(1);
  UseService(game);
  game.On(0, [&] { game.manager(0)->Refresh(); });
  EXPECT_TRUE(game.manager(0)->IsRefreshing);
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));
  // Answers are handed over on the main thread in a later frame, so the client can be idle before
  // the callback has run. The extra steps let it run.
  game.devices().Step(2);
  EXPECT_TRUE(game[0].log().Contains("No matches in requested room!")) << game.Logs();
  EXPECT_TRUE(game.network(0)->MatchListResponse.empty());
  EXPECT_TRUE(game.manager(0)->IsRefreshing) << "still waiting for a match to show";
  EXPECT_TRUE(game.network(0)->matchmakerStarted());
}

// Stopping moves the matchmaker epoch on. The list request carries the epoch it was made in, so
// its answer no longer matches and is dropped, although the request itself still runs to its end.
TEST_F(WithMatchmaker, StoppingTheClientIgnoresTheAnswersStillOnTheirWay) {
  GameDevices game(1);
  UseService(game);
  game.On(0, [&] {
    game.network(0)->FindInternetMatch("");
    game.network(0)->GetStartMatchMaker(false);
  });
  EXPECT_FALSE(game.network(0)->matchmakerStarted());
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));
  game.devices().Step(2);
  // This service has no matches, so an accepted answer would have written exactly this line. Its
  // absence shows that the answer was discarded, and the second half shows that a restarted client
  // accepts answers again.
  EXPECT_FALSE(game[0].log().Contains("No matches in requested room!"));

  game.On(0, [&] { game.network(0)->GetStartMatchMaker(true); });
  ASSERT_TRUE(List(game, 0));
  EXPECT_TRUE(game[0].log().Contains("No matches in requested room!"));
}

TEST_F(WithMatchmaker, AServiceThatCannotBeReachedFailsEachRequestWithItsLine) {
  GameDevices game(1);
  std::string nowhere = "http://127.0.0.1:" + std::to_string(support::FreeTcpPort());
  game.On(0, [&] { game.network(0)->MatchmakerUrl = nowhere; });
  ASSERT_TRUE(List(game, 0));
  EXPECT_TRUE(game[0].log().Contains("Couldn't connect to match maker"));
  EXPECT_TRUE(game.network(0)->MatchListResponse.empty());

  game.StartGame(0, "zombieland", VantorGameType::HostOnline);
  ASSERT_TRUE(game.StepUntil([&] { return game[0].log().Contains("Create match failed"); }, 3000, true));
  // The steps after the error line give a host that was started by mistake time to show itself
  // before the checks that nothing runs and the menu scene is still loaded.
  game.devices().Step(3);
  EXPECT_FALSE(game.net(0).serverActive()) << "nothing starts";
  EXPECT_EQ(game[0].activeSceneName(), "mainmenu");
}

TEST_F(WithMatchmaker, HostOnlineAndConnectThroughTheListPlayOverTheRelay) {
  // The relay carries real datagrams, so this test needs the ENet transport and not in-process
  // delivery.
  GameDevices game(3, true);
  UseService(game);
  // Markup and an ampersand in the name would come out changed if any stage escaped or stripped
  // them. The same text is expected in the list, the log lines and the join message.
  game.On(0, [&] { game.network(0)->ServerName = "<b>Camp</b> & co"; });
  game.StartGame(0, "zombieland", VantorGameType::HostOnline);
  EXPECT_FALSE(game.net(0).serverActive()) << "the host waits for the match";
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 3000, true)) << game.Logs() << service.Logs();
  EXPECT_TRUE(game[0].log().Contains("Create match succeeded"));
  ASSERT_TRUE(game.network(0)->hostedMatch());

  // Client 1 refreshes the room list, picks the match and joins through the relay.
  game.On(1, [&] { game.manager(1)->Refresh(); });
  // Refreshing ends once there is a match to show, so this wait also proves that the listing
  // arrived. With an empty list the flag would stay set.
  ASSERT_TRUE(game.StepUntil([&] { return !game.manager(1)->IsRefreshing; }, 3000, true)) << game.Logs();
  std::vector<MatchSummary> rooms = game.network(1)->MatchListResponse;
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].name, "<b>Camp</b> & co");
  EXPECT_TRUE(game[1].log().Contains("Server lists "));
  // The current size is taken from the answer, while the 4 is MaxPlayer's default, which the host
  // sent as the match size. With one player the line ends in "1/4".
  std::string line = "Game <b>Camp</b> & co " + std::to_string(rooms[0].currentSize) + "/4";
  EXPECT_TRUE(game[1].log().Contains(line)) << "the name is written as it came: " << game.Logs();

  game.On(1, [&] {
    game.network(1)->GameSelected(rooms[0]);
    game.manager(1)->StartGame("ignored", VantorGameType::Connect);
    EXPECT_FALSE(game.network(1)->MatchSelected) << "consumed by the join at once";
  });
  EXPECT_TRUE(game[1].log().Contains("Connecting to matchMaker : <b>Camp</b> & co"));
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1); }, 3000, true)) << game.Logs() << service.Logs();
  EXPECT_TRUE(game[1].log().Contains("Conencted!"));
  // The port shows only where the client aimed. The service's own log, checked below, shows that
  // traffic really passed through the relay in both directions.
  EXPECT_NE(game.network(1)->NetworkPort, game.port()) << "through a relay port, not the host's own";
  EXPECT_EQ(game.network(1)->NetworkAddress, "127.0.0.1");
  EXPECT_NE(service.Logs().find("carries a player of match"), std::string::npos)
      << "the client claimed its relay port and the host answered through it: " << service.Logs();

  // The host's next heartbeat counts the player who reached it.
  game.devices().Step(int(GameNetwork::kHeartbeatSeconds * 60) + 2);
  // The heartbeat has to reach the service before device 2 asks for the list, or the listing could
  // still carry the count from before device 1 joined.
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));
  ASSERT_TRUE(List(game, 2));
  ASSERT_EQ(game.network(2)->MatchListResponse.size(), 1u);
  EXPECT_EQ(game.network(2)->MatchListResponse[0].currentSize, 2) << "the host and its player";

  // A second client joins the same way, then the host leaves: the listing goes with it.
  ASSERT_TRUE(List(game, 2));
  ASSERT_EQ(game.network(2)->MatchListResponse.size(), 1u);
  // Device 2 calls JoinGame directly, where device 1 went through its manager's StartGame, so both
  // ways into a relay join are covered.
  game.On(2, [&] {
    game.network(2)->GameSelected(game.network(2)->MatchListResponse[0]);
    game.network(2)->JoinGame();
  });
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(2); }, 3000, true)) << game.Logs();
  EXPECT_EQ(SharedObjects(game, 2), 1u);
  // The host's local client and the two relayed players. Each relayed player must count as a
  // connection of its own, although both arrive by way of the relay.
  EXPECT_EQ(game.net(0).Connections().size(), 3u);

  game.On(0, [&] { game.manager(0)->QuitGame(); });
  // The host forgets its match at once, but the drop request still has to travel. That is why the
  // next line waits for the client to go idle before device 2 lists again.
  EXPECT_FALSE(game.network(0)->hostedMatch());
  ASSERT_TRUE(game.StepUntil([&] { return game.InMenu(0) && !Busy(game, 0); }, 3000, true));
  ASSERT_TRUE(List(game, 2));
  EXPECT_TRUE(game.network(2)->MatchListResponse.empty()) << "the host dropped its match";
}

TEST_F(WithMatchmaker, TheHostsHeartbeatKeepsTheListingAtItsRealPlayerCount) {
  GameDevices game(2);
  UseService(game);
  game.StartGame(0, "zombieland", VantorGameType::HostOnline);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 3000, true)) << game.Logs();
  // A join granted by the matchmaker and then abandoned takes no seat there.
  ASSERT_TRUE(List(game, 1));
  ASSERT_EQ(game.network(1)->MatchListResponse.size(), 1u);
  // The join and the disconnect happen in one block, so the answer cannot arrive between them.
  // Disconnect moves the request number on, and when the matchmaker's grant comes it belongs to an
  // outdated request and starts no client.
  game.On(1, [&] {
    game.network(1)->GameSelected(game.network(1)->MatchListResponse[0]);
    game.network(1)->JoinGame();
    game.network(1)->Disconnect();
  });
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 1); }, 3000, true));
  game.devices().Step(2);
  EXPECT_FALSE(game[1].log().Contains("Conencted!")) << "the answer came after the disconnect: nothing starts";
  EXPECT_FALSE(game.net(1).clientActive());
  ASSERT_TRUE(List(game, 1));
  ASSERT_EQ(game.network(1)->MatchListResponse.size(), 1u);
  // Checked before the next heartbeat is forced, so it shows that granting a join does not raise
  // the count by itself. The check after the heartbeat shows that the host's real number agrees.
  ASSERT_EQ(game.network(1)->MatchListResponse[0].currentSize, 1);

  // The interval of 5 s at 60 steps a second gives 300 steps, and 2 more carry the host safely
  // past the moment its heartbeat is due.
  game.devices().Step(int(GameNetwork::kHeartbeatSeconds * 60) + 2);
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));
  ASSERT_TRUE(List(game, 1));
  ASSERT_EQ(game.network(1)->MatchListResponse.size(), 1u);
  EXPECT_EQ(game.network(1)->MatchListResponse[0].currentSize, 1) << "the host alone";
}

TEST_F(WithMatchmaker, AFailedJoinShowsThePopupAndTheNextJoinGoesByAddress) {
  GameDevices game(1);
  UseService(game);
  MatchSummary gone;
  // This fresh service has created no match, so the id cannot be found and the join is bound to
  // fail at the matchmaker.
  gone.networkId = 987654;
  gone.name = "<i>Ghost</i>";
  game.On(0, [&] {
    game.network(0)->GameSelected(gone);
    game.network(0)->JoinGame();
    EXPECT_FALSE(game.network(0)->MatchSelected);
  });
  EXPECT_TRUE(game[0].log().Contains("Connecting to matchMaker : <i>Ghost</i>"));
  // The popup is looked up inside On because the accessor answers for the current device. The
  // pointer is then kept, so the wait can read its text from outside.
  game::Popup* popup = game.On(0, [] { return game::Vantor::popup(); });
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(game.StepUntil([&] { return popup->text() == "Connecting failed"; }, 3000, true)) << game.Logs();
  EXPECT_FALSE(game.net(0).clientActive());

  // The failed join already used up the selection, so this second call falls through to the
  // address route instead of trying the vanished match again.
  game.On(0, [&] { game.network(0)->JoinGame(); });
  EXPECT_TRUE(game[0].log().Contains("Connecting to IP : 127.0.0.1"));
}

TEST_F(WithMatchmaker, DisconnectingBeforeTheMatchIsCreatedStartsNothingAndTakesTheListingDown) {
  GameDevices game(2);
  UseService(game);
  game.StartGame(0, "zombieland", VantorGameType::HostOnline);
  game.On(0, [&] { game.network(0)->Disconnect(); });
  // The order matters: the create request must finish, then the steps deliver its outdated answer,
  // and only that answer sets off the request that drops the match. The second wait below is for
  // that drop, and listing any earlier could still find the match.
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));
  game.devices().Step(3);
  EXPECT_FALSE(game.net(0).serverActive());
  EXPECT_FALSE(game[0].log().Contains("Create match succeeded"));
  ASSERT_TRUE(game.StepUntil([&] { return !Busy(game, 0); }, 3000, true));  // the drop went out
  ASSERT_TRUE(List(game, 1));
  EXPECT_TRUE(game.network(1)->MatchListResponse.empty());
}

// --- spawn requests -----------------------------------------------------------------------------

// Makes a survivor for every request and remembers what it was asked.
class SurvivorFactory : public game::PlayerManager {
 public:
  std::vector<std::string> asked;
  GameObject* InstantiatePlayer(const std::string& playerID, const std::string& userID, const std::string& userName,
                                const std::string& characterKey, int characterIndex, const std::string& team,
                                int spawner) override {
    // Fields are joined in the order of this method's parameters, where the character key comes
    // before the index. RequestSpawnPlayer takes the index first, so a mix-up between the two
    // signatures would show in the recorded text.
    asked.push_back(playerID + "|" + userID + "|" + userName + "|" + characterKey + "|" +
                    std::to_string(characterIndex) + "|" + team + "|" + std::to_string(spawner));
    // A negative index stands for a manager that cannot make the character. The request is
    // recorded before this point, so even a refused one appears in the list.
    if (characterIndex < 0) return nullptr;
    // The character gets a fixed position, in keeping with RequestSpawnPlayer, which does not pass
    // on the one it was given.
    return engine::Instantiate(engine::LoadPrefab("templates/test/Survivor"), engine::Vec3(0, 1, 0),
                               engine::math::Identity());
  }
};
VANTOR_COMPONENT(SurvivorFactory, game::PlayerManager);

// Each template carries a NetworkIdentity, which gives its copies the network id the tests look
// them up by. Ammo and Backpack add the component that their spawn request writes to. The files
// are stored with a .json ending but loaded by path without it.
GameDevicesOptions SpawnOptions() {
  GameDevicesOptions o;
  o.count = 3;
  o.extraAssets = {
      {"templates/test/Crate.json", R"({"name": "Crate", "components": [{"type": "NetworkIdentity"}]})"},
      {"templates/test/Ammo.json",
       R"({"name": "Ammo", "components": [{"type": "NetworkIdentity"}, {"type": "ItemData"}]})"},
      {"templates/test/Backpack.json",
       R"({"name": "Backpack", "components": [{"type": "NetworkIdentity"}, {"type": "ItemBackpack"}]})"},
      {"templates/test/Survivor.json", R"({"name": "Survivor", "components": [{"type": "NetworkIdentity"}]})"},
  };
  return o;
}

class SpawnRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes before any device starts a game, because the spawn requests work only
    // with templates the network layer knows.
    for (const char* t : {"templates/test/Crate", "templates/test/Ammo", "templates/test/Backpack",
                          "templates/test/Survivor"})
      game.RegisterSpawnable(t);
    game.StartGame(0, "zombieland", VantorGameType::HostLan);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
    game.StartGame(1, "zombieland", VantorGameType::Connect);
    game.StartGame(2, "zombieland", VantorGameType::Connect);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1) && game.InGame(2); }, 300)) << game.Logs();
  }
  // Answers null until the spawn has arrived on device i, so tests wait for EveryClientHas before
  // they dereference the result.
  engine::net::NetworkIdentity* OnDevice(int i, uint32_t netId) { return game.net(i).FindLocalObject(netId); }
  // Loads the template in device i's own context. The tests call it from within an On block for
  // the same device, so On is nested here.
  engine::Prefab Template(int i, const std::string& name) {
    return game.On(i, [&] { return engine::LoadPrefab(name); });
  }
  // Devices 1 and 2 are the joiners. The host is left out because it made the object and has it
  // from the start.
  bool EveryClientHas(uint32_t netId) {
    return OnDevice(1, netId) && OnDevice(2, netId);
  }

  GameDevices game{SpawnOptions()};
};

TEST_F(SpawnRequests, AnObjectReachesEveryClientAtItsPose) {
  engine::Quat turn = engine::math::Euler(0, 90, 0);
  GameObject* crate = game.On(0, [&] {
    return game.network(0)->RequestSpawnObject(Template(0, "templates/test/Crate"), {4, 0, 9}, turn);
  });
  ASSERT_NE(crate, nullptr);
  uint32_t id = engine::net::NetIdOf(crate);
  // An id of 0 would mean that the copy was made but never spawned, and the wait below could then
  // only time out.
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(game.StepUntil([&] { return EveryClientHas(id); }, 60));
  for (int i = 1; i <= 2; ++i) {
    GameObject& copy = OnDevice(i, id)->gameObject();
    EXPECT_EQ(copy.name(), "Crate");
    // Small whole numbers are exact in floating point, so the position is compared for equality.
    // The rotation holds rounded sines and cosines and gets a small tolerance instead.
    EXPECT_EQ(copy.transform().position(), engine::Vec3(4, 0, 9));
    EXPECT_LT(engine::math::Angle(copy.transform().rotation(), turn), 0.01f);
  }
}

TEST_F(SpawnRequests, AnItemArrivesWithItsTagAndCount) {
  GameObject* ammo = game.On(0, [&] {
    // Tag 30 and count 120 differ, so swapping the two arguments would be noticed. Both are set
    // before the spawn, so they must be right as soon as the object exists on a client.
    return game.network(0)->RequestSpawnItem(Template(0, "templates/test/Ammo"), 30, 120, {1, 0, 1},
                                             engine::math::Identity());
  });
  ASSERT_NE(ammo, nullptr);
  uint32_t id = engine::net::NetIdOf(ammo);
  ASSERT_TRUE(game.StepUntil([&] { return EveryClientHas(id); }, 60));
  for (int i = 0; i <= 2; ++i) {
    // The host's item is read through the pointer the request returned, and the clients' copies
    // are found by network id.
    auto* item = (i == 0 ? ammo : &OnDevice(i, id)->gameObject())->GetComponent<game::ItemData>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->NumTag.get(), 30) << "device " << i;
    EXPECT_EQ(item->Quantity.get(), 120) << "device " << i;
  }
}

TEST_F(SpawnRequests, ABackpackKeepsItsContentOnTheServerOnly) {
  const std::string content = "XB3,XB7,|2,1,|-1,-1,|0,0,";
  GameObject* pack = game.On(0, [&] {
    return game.network(0)->RequestSpawnBackpack(Template(0, "templates/test/Backpack"), content, {2, 0, 2},
                                                 engine::math::Identity());
  });
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetComponent<game::ItemBackpack>()->SyncItemdata, content);
  uint32_t id = engine::net::NetIdOf(pack);
  ASSERT_TRUE(game.StepUntil([&] { return EveryClientHas(id); }, 60));
  EXPECT_EQ(OnDevice(1, id)->gameObject().GetComponent<game::ItemBackpack>()->SyncItemdata, "");
}

TEST_F(SpawnRequests, APlayerCharacterBecomesItsConnectionsOwnPlayer) {
  SurvivorFactory* factory = game.On(0, [&] {
    auto* made = engine::CreateObject("Players")->AddComponent<SurvivorFactory>();
    // RequestSpawnPlayer asks the hub's player manager for the character, so putting the factory
    // there makes the request use it.
    game::HubSystem::Of(game[0]).playerManager = made;
    return made;
  });
  // The id as device 1 knows it must be the number the host uses for the same connection, since it
  // serves below as the key for PlayerOf.
  int connection = game.net(1).connectionId();
  std::string connectionId = std::to_string(connection);
  GameObject* character = game.On(0, [&] {
    return game.network(0)->RequestSpawnPlayer({9, 9, 9}, connectionId, "U1", "Mara", 2, "K1", "red", 0, connection);
  });
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(factory->asked, (std::vector<std::string>{connectionId + "|U1|Mara|K1|2|red|0"}));
  EXPECT_TRUE(game[0].log().Contains("Spawn player " + connectionId + " info 2 key K1"));
  EXPECT_EQ(game.net(0).PlayerOf(connection), character);
  uint32_t id = engine::net::NetIdOf(character);
  // Two things have to arrive: the object on both clients, and on device 1 also the news that it
  // is its own player.
  ASSERT_TRUE(game.StepUntil([&] { return game.net(1).localPlayer() && EveryClientHas(id); }, 60));
  EXPECT_EQ(engine::net::NetIdOf(game.net(1).localPlayer()), id) << "the requesting client controls it";
  EXPECT_TRUE(OnDevice(1, id)->hasAuthority());
  // The other client has the same object but no control over it, so authority went to one
  // connection and was not handed to everyone.
  EXPECT_FALSE(OnDevice(2, id)->hasAuthority());

  // No character made: nothing more happens.
  size_t spawned = game.net(0).SpawnedObjects().size();
  // Index -1 makes the factory answer null. The request must then stop before it logs or spawns,
  // which the unchanged object count and the single "Spawn player " line confirm.
  EXPECT_EQ(game.On(0, [&] {
              return game.network(0)->RequestSpawnPlayer({}, "5", "U2", "Bo", -1, "K2", "", 0, connection);
            }),
            nullptr);
  EXPECT_EQ(game.net(0).SpawnedObjects().size(), spawned);
  EXPECT_EQ(game[0].log().Count("Spawn player "), 1u);
}

TEST_F(SpawnRequests, OffTheServerTheyLeaveNothingBehind) {
  game.On(1, [&] {
    // The client gets a working factory of its own, so its player request goes as far as making a
    // character. Without one it could fail early and would not show that the finished copy is
    // cleaned up.
    game::HubSystem::Of(game[1]).playerManager = engine::CreateObject("Players")->AddComponent<SurvivorFactory>();
    EXPECT_EQ(game.network(1)->RequestSpawnObject(Template(1, "templates/test/Crate"), {}, engine::math::Identity()),
              nullptr);
    EXPECT_EQ(game.network(1)->RequestSpawnItem(Template(1, "templates/test/Ammo"), 1, 1, {}, engine::math::Identity()),
              nullptr);
    EXPECT_EQ(game.network(1)->RequestSpawnPlayer({}, "1", "U", "N", 0, "K", "", 0, 1), nullptr);
  });
  // One step passes before the search, so that a removal which takes effect at the end of a frame
  // is complete.
  game.devices().Step();
  // Copies keep their template's plain name, as the pose test shows, so searching by that name
  // would find one that was left behind.
  for (const char* name : {"Crate", "Ammo", "Survivor"})
    EXPECT_EQ(game.On(1, [&] { return engine::Find(name); }), nullptr) << name << " was made here alone";
  EXPECT_TRUE(game[1].log().Contains("this device is not a server"));
}

}  // namespace
