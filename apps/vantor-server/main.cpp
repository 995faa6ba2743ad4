// vantor-server: a headless host. Its own client has no player, so calls on all clients still
// run on this world and the game logic is the same as on a phone that hosts.
//
//   vantor-server --level zombieland --port 7777 --max-players 8 [--name N]
//                 [--matchmaker URL] [--data DIR] [--assets DIR] [--tick-rate 30] [--send-rate 30]
//                 [--stats-interval 10] [--metrics-port P [--metrics-address 127.0.0.1]]
//                 [--interest-radius R] [--zombies N]
//
// With --matchmaker the game is advertised there under --name and reached through its relay;
// without, it is reachable by address. Logs go to stderr; SIGINT and SIGTERM stop it cleanly.
// `vantor-server --help` lists the flags. A level that does not load, an unusable data folder or
// a port that cannot be opened exits 1 before the game is hosted; a refused command line, 2.
// Every --stats-interval seconds (0: never) it logs "stats: ticks N mean A p99 B max C connections K
// players P objects O out X B/s in Y B/s": its frames' compute times in milliseconds over that
// period, the connected clients (not its own), the player characters in the game, the networked
// objects, and the bytes it sent and received a second. --metrics-port serves the same figures as
// Prometheus text at /metrics (ServerFigures.h).
// --interest-radius R sets how far every client sees objects around its player, in every level it
// hosts, in place of the level's own radius; 0 shows every client every object (interest off).
// --zombies N makes N more hunters over the level's ground once its navmesh is ready, mostly
// templates/HumanZombie, at the same places every run (game/ai/HunterSpread.h), and logs "zombies:
// made M of N over the level's ground ..."; a level without a navmesh gets none, and says so.
#include <cstdio>
#include <memory>

#include "apps/common/CommandLine.h"
#include "apps/common/DataFolder.h"
#include "apps/common/HeadlessDevice.h"
#include "apps/common/TickStats.h"
#include "apps/vantor-server/PlayerLimit.h"
#include "apps/vantor-server/ServerFigures.h"
#include "engine/content/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/MatchmakerClient.h"
#include "game/ai/HunterSpread.h"
#include "game/characters/CharacterSystem.h"
#include "game/net/GameNetwork.h"

namespace {
// The extra zombies stand at the same places every run, so load runs can be compared.
constexpr uint32_t kZombieSeed = 1;
}  // namespace

int main(int argc, char** argv) {
  std::string level = "zombieland", matchName, matchmaker, data, assets;
  using apps::kMaxPlayers, apps::kMaxPlayersOnMatchmaker;
  int port = 7777, maxPlayers = 8, tickRate = 30, sendRate = 30, statsEvery = 10, metricsPort = 0;
  std::string metricsAddress = "127.0.0.1";
  float interestRadius = 0;
  int zombies = 0;
  apps::CommandLine cli("vantor-server", "[flags]",
                        "A headless host: its own client has no player, so the game logic is the same as on a\n"
                        "phone that hosts. Logs go to stderr; SIGINT and SIGTERM stop it cleanly.");
  cli.Text("--level", "NAME", level, "the level to host (assets/scenes/NAME.json)");
  cli.Port("--port", port, 1, "the UDP port players join on");
  cli.Number("--max-players", "N", maxPlayers, 1, kMaxPlayers,
             "players at once, the server's own client not counted (at most 63 with --matchmaker)");
  cli.Text("--name", "NAME", matchName, "the match name the matchmaker lists").Default("\"default\"");
  cli.Text("--matchmaker", "URL", matchmaker,
           "advertise the game on this matchmaker and take players through its relay")
      .Default("none, reached by address only");
  cli.Text("--data", "DIR", data, "the device's data folder: settings (the players' records) and log")
      .Default("$XDG_DATA_HOME/vantor, or ~/.local/share/vantor");
  cli.Text("--assets", "DIR", assets, "the assets folder")
      .Default("$VANTOR_ASSETS, or assets/ in the source tree it was built from");
  cli.Number("--tick-rate", "N", tickRate, 1, 240, "frames a second");
  cli.Number("--send-rate", "N", sendRate, 1, 240, "state and calls sent a second");
  cli.Number("--stats-interval", "S", statsEvery, 0, 24 * 3600,
             "log the ticks' times, clients, players, objects and bytes a second every S seconds (0: never)");
  cli.Number("--stats-every", "S", statsEvery, 0, 24 * 3600, "the older name of --stats-interval");
  cli.Port("--metrics-port", metricsPort, 1, "serve the same figures as Prometheus text at /metrics on this TCP port")
      .Default("none");
  cli.Text("--metrics-address", "ADDRESS", metricsAddress, "the address /metrics listens on");
  cli.Decimal("--interest-radius", "R", interestRadius, 0, 100000,
              "how far clients see objects around their player, in units, in every level (0: every object)")
      .Default("the level's own");
  cli.Number("--zombies", "N", zombies, 0, game::HunterSpread::kMaxHunters,
             "make N more zombies over the level's ground once its navmesh is ready");
  cli.Epilogue(
      "It logs \"Server is Initialized!\" once the game is hosted. Exit status: 0 when stopped, 1 when the\n"
      "game could not be hosted (a level that does not load, an unusable data folder, a port that cannot\n"
      "be opened), 2 for a command line it refuses.");
  if (std::optional<int> exit = cli.Parse(argc, argv)) return *exit;
  if (!matchmaker.empty() && maxPlayers > kMaxPlayersOnMatchmaker)
    return cli.Refuse("--max-players: a match on the matchmaker holds at most " +
                      std::to_string(kMaxPlayersOnMatchmaker) + " players besides the server's own client");
  if (cli.Given("--metrics-address") && metricsPort == 0) return cli.Refuse("--metrics-address needs --metrics-port");

  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = data;
  worldOptions.assetsFolder = assets;
  engine::World world(worldOptions);
  if (!apps::DataFolderUsable(world, "vantor-server")) return apps::CommandLine::kFailedToStart;
  {
    // A level that cannot be read would leave the host serving the main menu.
    engine::World::Scope scope(world);
    std::string why;
    if (!world.assets().PrepareScene(level, why)) {
      std::fprintf(stderr, "vantor-server: the level %s cannot be loaded: %s\n", level.c_str(), why.c_str());
      return apps::CommandLine::kFailedToStart;
    }
  }
  // Opened before the game is hosted, so a port in use stops the server before any player comes.
  std::unique_ptr<apps::MetricsServer> metrics;
  if (metricsPort != 0) {
    metrics = std::make_unique<apps::MetricsServer>();
    std::string error;
    if (!metrics->Start(metricsAddress, metricsPort, error)) {
      std::fprintf(stderr, "vantor-server: %s\n", error.c_str());
      return apps::CommandLine::kFailedToStart;
    }
    world.log().Write("metrics at http://" + metricsAddress + ":" + std::to_string(metricsPort) + "/metrics");
  }
  const float frame = 1.f / float(tickRate);
  if (!apps::BootToMainMenu(world, frame)) return 1;

  if (cli.Given("--interest-radius")) {
    engine::net::NetworkSystem::Of(world).SetInterestRadius(interestRadius);
    char radius[32];
    std::snprintf(radius, sizeof radius, "%g", double(interestRadius));
    world.log().Write(interestRadius > 0 ? std::string("interest: clients see objects within ") + radius +
                                               " units of their player, in every level"
                                         : std::string("interest: off, every client sees every object"));
  }
  {
    engine::World::Scope scope(world);
    auto* network = world.FindObjectOfType<game::GameNetwork>();
    if (!network) {
      std::fprintf(stderr, "vantor-server: the main menu has no GameNetwork\n");
      return 1;
    }
    network->NetworkPort = port;
    network->MaxConnections = maxPlayers + 1;  // the server's own client takes a place too
    network->MaxPlayer = maxPlayers + 1;
    network->AutoCreatePlayer = false;
    network->SendRate = float(sendRate);
    if (cli.Given("--name")) network->ServerName = matchName;
    if (!matchmaker.empty()) network->MatchmakerUrl = matchmaker;
    network->HostGame(level, !matchmaker.empty());
  }

  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  if (matchmaker.empty() && !net.serverActive()) {  // by address the port opens at once, or never
    std::fprintf(stderr, "vantor-server: cannot host a game on UDP port %d\n", port);
    return apps::CommandLine::kFailedToStart;
  }
  apps::StopOnSignals();
  int framesWithoutServer = 0;
  bool failed = false;
  apps::TickStats ticks;
  apps::ServerFigures figures;
  // The tick and byte figures are of whole periods: --stats-interval, or 10 s for /metrics alone.
  const auto period = std::chrono::seconds(statsEvery > 0 ? statsEvery : 10);
  auto periodBegun = std::chrono::steady_clock::now();
  uint64_t sentBefore = 0, receivedBefore = 0;
  auto count = [&] {
    figures.connections = figures.players = 0;
    for (int connection : net.Connections()) figures.connections += connection != 0;  // 0 is the server's own
    for (game::CharacterSystem* character : world.FindObjectsOfType<game::CharacterSystem>())
      figures.players += !character->ID.get().empty();
    figures.objects = net.SpawnedObjects().size();
  };
  auto stepped = [&](double milliseconds) {
    if (statsEvery == 0 && !metrics) return;
    ticks.Add(milliseconds);
    ++figures.ticksTotal;
    engine::World::Scope scope(world);
    figures.bytesSent = net.stats().bytesSent;
    figures.bytesReceived = net.stats().bytesReceived;
    const auto now = std::chrono::steady_clock::now();
    const bool periodOver = now - periodBegun >= period;
    if (periodOver) {
      const double seconds = std::chrono::duration<double>(now - periodBegun).count();
      // The counters only grow, unless the network system was started again.
      figures.bytesOutPerSecond = double(figures.bytesSent - std::min(sentBefore, figures.bytesSent)) / seconds;
      figures.bytesInPerSecond = double(figures.bytesReceived - std::min(receivedBefore, figures.bytesReceived)) / seconds;
      figures.ticks = ticks.Take();
      sentBefore = figures.bytesSent;
      receivedBefore = figures.bytesReceived;
      periodBegun = now;
    }
    if (metrics || periodOver) count();
    if (periodOver && statsEvery > 0) world.log().Write(apps::StatsLine(figures));
    if (metrics) metrics->Publish(figures);
  };
  // The extra zombies wait for the level and its navmesh: they stand on it and walk it.
  bool zombiesPlaced = zombies == 0;
  int framesInLevel = 0;
  auto placeZombies = [&] {
    if (zombiesPlaced || world.activeSceneName() != level || !net.serverActive()) return;
    ++framesInLevel;
    engine::World::Scope scope(world);
    engine::NavSystem& nav = engine::NavSystem::Of(world);
    if (!nav.ready() && (nav.building() || framesInLevel < tickRate * 2)) return;
    zombiesPlaced = true;
    if (!nav.ready()) {
      world.log().Write("zombies: made 0 of " + std::to_string(zombies) + ": the level " + level +
                        " builds no navmesh for them to walk");
      return;
    }
    const game::HunterSpread::Made made = game::HunterSpread::Spawn(world, zombies, kZombieSeed);
    world.log().Write("zombies: made " + std::to_string(made.total()) + " of " + std::to_string(zombies) +
                      " over the level's ground (" + std::to_string(made.zombies) + " HumanZombie, " +
                      std::to_string(made.runners) + " HumanZombieRunner)");
  };
  apps::RunAtFixedRate(world, float(tickRate), [&] {
    placeZombies();
    // Hosting by address starts at once; through the matchmaker it waits for the match.
    framesWithoutServer = net.serverActive() ? 0 : framesWithoutServer + 1;
    if (framesWithoutServer > tickRate * 15) {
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
  for (int i = 0; i < 5 || (matchmakerClient && matchmakerClient->Busy() && i < tickRate * 2); ++i) {
    world.Step(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / tickRate));
  }
  if (metrics) metrics->Stop();
  world.Shutdown();
  return failed ? 1 : 0;
}
