// The game manager on the real menu and level: reading and writing the user name, each start
// type's first step, quitting and restarting a running game, the menu objects it keeps in step,
// and staying one manager however often the menu loads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/settings/Settings.h"
#include "game/core/Vantor.h"
#include "game/hub/HubSystem.h"
#include "game/net/ChatLog.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/players/PlayerManager.h"
#include "tests/support/GameFixture.h"
#include "tests/support/NetFixture.h"

namespace {

using game::GameManager;
using game::VantorGameType;
using support::GameDevices;

TEST(GameManagerIdentity, ReadsTheUserNameWhenItStartsAndKeepsItAcrossMenuLoads) {
  support::Devices devices(1);
  {
    engine::World::Scope scope(devices[0]);
    // Stored before the menu loads, because the manager reads the name just once, in OnStart.
    engine::Settings::SetString("user_name", "Rin");
  }
  ASSERT_EQ(devices[0].LoadSceneNow("mainmenu"), "");
  devices.Step();
  engine::World::Scope scope(devices[0]);
  GameManager* manager = game::Vantor::gameManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->UserName, "Rin");

  // Changed in memory only: the settings still hold "Rin", so a second read from them would show
  // up below.
  manager->UserName = "Rin the Second";
  manager->CharacterKey = "K7";
  ASSERT_EQ(devices[0].LoadSceneNow("mainmenu"), "");
  // Gives the second manager's removal time to take effect before the managers are counted.
  devices.Step(2);
  auto managers = engine::FindObjectsOfType<GameManager>();
  ASSERT_EQ(managers.size(), 1u) << "the copy that came with the menu removed itself";
  EXPECT_EQ(managers[0], manager);
  EXPECT_EQ(game::Vantor::gameManager(), manager);
  EXPECT_EQ(manager->UserName, "Rin the Second") << "not read again: the identity stays as it was";
  EXPECT_EQ(manager->CharacterKey, "K7");
}

// Checks only what is true right after StartGame returns, without stepping the devices, which is
// why the online host is not yet hosting.
TEST(GameManagerStart, EveryTypeLogsItsLineTakesItsFirstStepAndStoresTheUserName) {
  struct Case {
    VantorGameType type;
    const char* line;  // nullptr: none of the start lines
    bool hosting, joining;
  };
  const Case cases[] = {
      {VantorGameType::Connect, "Connect Game", false, true},
      {VantorGameType::HostOnline, "Host Game", false, false},  // waits for the matchmaker first
      {VantorGameType::HostLan, "Host Game", true, false},
      {VantorGameType::Single, "Single Player Game", true, false},
      {VantorGameType(7), nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    // A new set of devices for each case, so no server, client or log line carries over from the
    // case before.
    GameDevices game(1);
    std::string name = "Ana" + std::to_string(int(c.type));
    game.On(0, [&] {
      // Takes effect although the matchmaker client was made with the earlier URL: GameNetwork
      // compares the two each time it fetches the client. The loopback address keeps the requests
      // on this machine.
      game.network(0)->MatchmakerUrl = "http://127.0.0.1:" + std::to_string(support::FreeTcpPort());
      game.manager(0)->UserName = name;
      // Drops whatever was logged while the devices started, so the lines found below come from
      // StartGame.
      game[0].log().Clear();
      game.manager(0)->StartGame("zombieland", c.type);
      EXPECT_EQ(engine::Settings::GetString("user_name"), name);
    });
    // Looks for all three lines in every case, so a wrong extra line fails too. For type 7
    // `c.line` is null and is tested first, since comparing a std::string with a null pointer is
    // undefined.
    for (const char* line : {"Connect Game", "Host Game", "Single Player Game"})
      EXPECT_EQ(game[0].log().Contains(line), c.line && std::string(line) == c.line) << line;
    EXPECT_EQ(game.net(0).serverActive(), c.hosting);
    // A host runs a client of its own beside the server, so joining means a client without a
    // server.
    EXPECT_EQ(game.net(0).clientActive() && !game.net(0).serverActive(), c.joining);
    game.On(0, [&] { game.network(0)->Disconnect(); });
  }
}

TEST(GameManagerStart, WithoutANetworkManagerEveryStepThatNeedsItIsSkipped) {
  GameDevices game(1);
  game.On(0, [&] {
    // Emptying the hub's entry makes Vantor::gameNetwork() find nothing, while the device's
    // network system can still be asked below whether a server runs.
    game::HubSystem::Of(game[0]).gameNetwork = nullptr;
    game.manager(0)->UserName = "Solo";
    game.manager(0)->StartGame("zombieland", VantorGameType::Single);
    EXPECT_EQ(engine::Settings::GetString("user_name"), "Solo");
    game.manager(0)->QuitGame();  // each step that needs a manager is skipped
    game.manager(0)->Refresh();
    // Refresh sets the flag whether or not there is a network game to ask, and OnUpdate needs one
    // to clear it.
    EXPECT_TRUE(game.manager(0)->IsRefreshing);
  });
  game.devices().Step(2);
  EXPECT_FALSE(game.net(0).serverActive());
  EXPECT_TRUE(game.InMenu(0));
}

TEST(GameManagerQuit, WithNoGameRunningItStillDisconnects) {
  GameDevices game(1);
  engine::net::MatchSummary match;
  match.networkId = 12;
  match.name = "Camp";
  // Counted beforehand, because the menu has already been loaded at least once; an unchanged count
  // afterwards proves there was no reload.
  size_t loads = game[0].log().Count("Loaded scene mainmenu");
  game.On(0, [&] {
    // With neither server nor client running, the selected match is the visible trace that shows
    // Disconnect was reached.
    game.network(0)->GameSelected(match);
    ASSERT_EQ(game::Vantor::NetworkObject(), nullptr);
    ASSERT_EQ(game::Vantor::playerManager(), nullptr);
    game.manager(0)->QuitGame();
    EXPECT_FALSE(game.network(0)->MatchSelected) << "the disconnect forgot the selected match";
  });
  game.devices().Step(2);
  EXPECT_TRUE(game.InMenu(0));
  EXPECT_EQ(game[0].log().Count("Loaded scene mainmenu"), loads) << "no game ran, so no way back to the menu";
}

TEST(GameManagerQuit, ClearsTheChatRestoresThePlayerSwitchesAndReturnsEveryoneToTheMenu) {
  GameDevices game(3);
  game.StartGame(0, "zombieland", VantorGameType::HostLan);
  // The host must be in its level before the others connect, or they would find no server.
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
  game.StartGame(1, "zombieland", VantorGameType::Connect);
  game.StartGame(2, "zombieland", VantorGameType::Connect);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1) && game.InGame(2); }, 300)) << game.Logs();

  // A client leaving goes back to its menu; the others play on.
  game.On(1, [&] { game.manager(1)->QuitGame(); });
  ASSERT_TRUE(game.StepUntil([&] { return game.InMenu(1); }, 120)) << game.Logs();
  // Three connections become two: the host's own and device 2's. The host's local client counts as
  // a connection.
  ASSERT_TRUE(game.StepUntil([&] { return game.net(0).Connections().size() == 2; }, 120));
  EXPECT_TRUE(game.InGame(0));
  EXPECT_TRUE(game.InGame(2));

  game.On(0, [&] {
    game::PlayerManager* players = game::Vantor::playerManager();
    ASSERT_NE(players, nullptr);
    // All three switches are set to the opposite of what "Reset" restores, so each check below can
    // fail.
    players->AutoRespawn = true;  // as a game mode does
    players->AskForRespawn = false;
    players->SavePlayer = false;
    game::ChatLog* chat = game::Vantor::NetworkObject()->chatLog.get();
    ASSERT_NE(chat, nullptr);
    chat->Log = "\nhello\nanyone?";
    game.manager(0)->UserName = "Host";

    game.manager(0)->QuitGame();
    // Checked before the next step, while the game's objects still exist; `chat` and `players`
    // must not be used after this block.
    EXPECT_EQ(chat->Log, "");
    EXPECT_FALSE(players->AutoRespawn);
    EXPECT_TRUE(players->AskForRespawn);
    EXPECT_TRUE(players->SavePlayer);
  });
  // Device 2 never quits by itself: the host's stop has to send it back to its menu.
  ASSERT_TRUE(game.StepUntil([&] { return game.InMenu(0) && game.InMenu(2); }, 300)) << game.Logs();
  game.devices().Step();
  for (int i = 0; i < 3; ++i)
    game.On(i, [&] {
      // Coming back loaded the menu scene again, with another manager in it, so this also checks
      // that the copy removed itself.
      EXPECT_EQ(engine::FindObjectsOfType<GameManager>().size(), 1u) << "device " << i;
      EXPECT_EQ(game::Vantor::NetworkObject(), nullptr) << "device " << i;
    });
  EXPECT_EQ(game.manager(0)->UserName, "Host") << "quitting keeps the identity";
}

TEST(GameManagerRestart, RestoresThePlayerSwitchesAndKeepsPlaying) {
  GameDevices game(1);
  game.StartGame(0, "zombieland", VantorGameType::Single);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
  game.devices().Step();  // the level's player manager has started
  game.On(0, [&] {
    game::PlayerManager* players = game::Vantor::playerManager();
    ASSERT_NE(players, nullptr);
    players->AutoRespawn = true;
    players->SavePlayer = false;
    // Only sends "Reset", without the disconnect that QuitGame adds, so the game must still be
    // running two steps later.
    game.manager(0)->RestartGame();
    EXPECT_FALSE(players->AutoRespawn);
    EXPECT_TRUE(players->SavePlayer);
  });
  game.devices().Step(2);
  EXPECT_TRUE(game.InGame(0));
}

TEST(GameManagerFrame, KeepsMobInTheActiveStateOfManager) {
  GameDevices game(1);
  GameManager* manager = game.manager(0);
  // OnUpdate leaves MOB alone when either reference is empty, and the lines below would then
  // follow an empty reference.
  ASSERT_TRUE(manager->MOB && manager->MANAGER);
  // Off, on and off again makes MOB follow in both directions, whatever state the menu scene
  // starts it in.
  for (bool active : {false, true, false}) {
    game.On(0, [&] { manager->MANAGER->SetActive(active); });
    game.devices().Step();
    EXPECT_EQ(manager->MOB->activeSelf(), active);
  }
  game.On(0, [&] { manager->MANAGER->SetActive(true); });
  game.devices().Step();
  // Now MOB is changed while MANAGER stays as it was. OnUpdate compares the two states each frame
  // instead of waiting for MANAGER to change, so MOB is switched back on.
  game.On(0, [&] { manager->MOB->SetActive(false); });
  game.devices().Step();
  EXPECT_TRUE(manager->MOB->activeSelf()) << "set again every frame";
}

TEST(GameManagerLevels, StartLoadLevelLoadsInTheBackgroundAndTheManagerStays) {
  GameDevices game(1);
  GameManager* manager = game.manager(0);
  game.On(0, [&] { manager->StartLoadLevel("zombieland"); });
  // The call returns while the load is still under way. The shared load object is what tells when
  // it ends and how.
  ASSERT_TRUE(manager->loadingScene);
  EXPECT_EQ(manager->loadingScene->sceneName(), "zombieland");
  ASSERT_TRUE(game.StepUntil([&] { return manager->loadingScene->isDone(); }, 10));
  // Being done and having failed are separate questions, so a load that ended badly reports its
  // error text here.
  EXPECT_FALSE(manager->loadingScene->failed()) << manager->loadingScene->error();
  EXPECT_EQ(game[0].activeSceneName(), "zombieland");
  EXPECT_EQ(game.manager(0), manager) << "found again by the level's VantorManager";
  EXPECT_NE(game.On(0, [] { return game::Vantor::playerManager(); }), nullptr);
}

}  // namespace
