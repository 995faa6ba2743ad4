// vantor-server: a headless host. Its own client has no player, so calls on all clients still
// run on this world and the game logic is the same as on a phone that hosts.
//
//   vantor-server --level zombieland --port 7777 --max-players 8 [--name N]
//                 [--matchmaker URL] [--data DIR] [--assets DIR] [--tick-rate 30] [--send-rate 30]
//                 [--stats-every 10]
//
// With --matchmaker the game is advertised there under --name and reached through its relay;
// without, it is reachable by address. Logs go to stderr; SIGINT and SIGTERM stop it cleanly.
// Every --stats-every seconds (0: never) it logs "stats: ticks N mean A p99 B max C connections K
// players P": its frames' compute times in milliseconds over that period, the connected clients
// (not its own) and the player characters in the game.
#include <cstdio>

#include "apps/common/AppOptions.h"
#include "apps/common/HeadlessDevice.h"
#include "apps/common/TickStats.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/net/MatchmakerClient.h"
#include "game/characters/CharacterSystem.h"
#include "game/net/GameNetwork.h"

int main(int argc, char** argv) {
  apps::AppOptions options;
  std::string error;
  if (!options.Parse(argc, argv,
                     {"--level", "--port", "--max-players", "--name", "--matchmaker", "--data", "--assets",
                      "--tick-rate", "--send-rate", "--stats-every"},
                     {}, error)) {
    std::fprintf(stderr,
                 "vantor-server: %s\nusage: vantor-server --level zombieland --port 7777 --max-players 8 [--name N] "
                 "[--matchmaker URL] [--data DIR] [--assets DIR] [--tick-rate 30] [--send-rate 30]\n",
                 error.c_str());
    return 2;
  }
  auto port = options.Number("--port", 7777, 1, 65535);
  auto maxPlayers = options.Number("--max-players", 8, 1, 64);
  auto tickRate = options.Number("--tick-rate", 30, 1, 240);
  auto sendRate = options.Number("--send-rate", 30, 1, 240);
  auto statsEvery = options.Number("--stats-every", 10, 0, 24 * 3600);
  if (!statsEvery) {
    std::fprintf(stderr, "vantor-server: --stats-every takes whole seconds (0 for never)\n");
    return 2;
  }
  if (!port || !maxPlayers || !tickRate || !sendRate) {
    std::fprintf(stderr,
                 "vantor-server: --port (1-65535), --max-players (1-64), --tick-rate and --send-rate (1-240) take "
                 "whole numbers\nusage: vantor-server --level zombieland --port 7777 --max-players 8 [--name N] "
                 "[--matchmaker URL] [--data DIR] [--assets DIR] [--tick-rate 30] [--send-rate 30]\n");
    return 2;
  }
  std::string level = options.Text("--level", "zombieland");
  std::string matchmaker = options.Text("--matchmaker");

  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = options.Text("--data");
  worldOptions.assetsFolder = options.Text("--assets");
  engine::World world(worldOptions);
  const float frame = 1.f / float(*tickRate);
  if (!apps::BootToMainMenu(world, frame)) return 1;

  {
    engine::World::Scope scope(world);
    auto* network = world.FindObjectOfType<game::GameNetwork>();
    if (!network) {
      std::fprintf(stderr, "vantor-server: the main menu has no GameNetwork\n");
      return 1;
    }
    network->NetworkPort = int(*port);
    network->MaxConnections = int(*maxPlayers) + 1;  // the server's own client takes a place too
    network->MaxPlayer = int(*maxPlayers) + 1;
    network->AutoCreatePlayer = false;
    network->SendRate = float(*sendRate);
    if (options.Has("--name")) network->ServerName = options.Text("--name");
    if (!matchmaker.empty()) network->MatchmakerUrl = matchmaker;
    network->HostGame(level, !matchmaker.empty());
  }

  apps::StopOnSignals();
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  int framesWithoutServer = 0;
  bool failed = false;
  apps::TickStats ticks;
  auto statsDue = std::chrono::steady_clock::now() + std::chrono::seconds(*statsEvery);
  auto stepped = [&](double milliseconds) {
    if (*statsEvery == 0) return;
    ticks.Add(milliseconds);
    if (std::chrono::steady_clock::now() < statsDue) return;
    statsDue += std::chrono::seconds(*statsEvery);
    engine::World::Scope scope(world);
    size_t players = 0, clients = 0;
    for (int connection : net.Connections()) clients += connection != 0;  // 0 is the server's own
    for (game::CharacterSystem* character : world.FindObjectsOfType<game::CharacterSystem>())
      players += !character->UserID.get().empty();
    world.log().Write("stats: " + ticks.TakeLine() + " connections " + std::to_string(clients) +
                      " players " + std::to_string(players));
  };
  apps::RunAtFixedRate(world, float(*tickRate), [&] {
    // Hosting by address starts at once; through the matchmaker it waits for the match.
    framesWithoutServer = net.serverActive() ? 0 : framesWithoutServer + 1;
    if (framesWithoutServer > int(*tickRate) * 15) {
      std::fprintf(stderr, "vantor-server: the game could not be hosted\n");
      failed = true;
      return false;
    }
    if (!world.lastSceneError().empty()) {
      failed = true;
      return false;
    }
    return true;
  }, stepped);

  {
    engine::World::Scope scope(world);
    if (auto* network = world.FindObjectOfType<game::GameNetwork>()) network->Disconnect();
  }
  // The goodbyes leave, and the match drop reaches the matchmaker (up to two seconds).
  auto* matchmakerClient = world.GetSystem<engine::net::MatchmakerClient>();
  for (int i = 0; i < 5 || (matchmakerClient && matchmakerClient->Busy() && i < int(*tickRate) * 2); ++i) {
    world.Step(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / *tickRate));
  }
  world.Shutdown();
  return failed ? 1 : 0;
}
