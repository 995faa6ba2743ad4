// vantor-bot: a headless client for end-to-end and load tests. It joins a game by address or
// by match name through the matchmaker, plays for a while, and prints one JSON line of what it
// saw. Its device folder keeps its user ID across runs.
//
//   vantor-bot (--connect HOST:PORT | --match NAME --matchmaker URL) [--name N] [--seconds S]
//              [--data DIR] [--assets DIR]
//
// Exit 0 when it was connected at the end.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "apps/common/AppOptions.h"
#include "apps/common/HeadlessDevice.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "game/core/GameManager.h"
#include "game/core/Vantor.h"
#include "game/net/GameNetwork.h"

namespace {

constexpr float kRate = 30.f;

bool SplitHostPort(const std::string& text, std::string& host, long& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  char* end = nullptr;
  port = std::strtol(text.c_str() + colon + 1, &end, 10);
  return end && !*end && port > 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  apps::AppOptions options;
  std::string error;
  if (!options.Parse(argc, argv, {"--connect", "--match", "--matchmaker", "--name", "--seconds", "--data", "--assets"},
                     {}, error) ||
      options.Has("--connect") == options.Has("--match") || (options.Has("--match") && !options.Has("--matchmaker"))) {
    std::fprintf(stderr,
                 "vantor-bot: %s\nusage: vantor-bot (--connect HOST:PORT | --match NAME --matchmaker URL) [--name N] "
                 "[--seconds S] [--data DIR] [--assets DIR]\n",
                 error.empty() ? "give --connect, or --match with --matchmaker" : error.c_str());
    return 2;
  }
  auto seconds = options.Number("--seconds", 10, 1, 24 * 3600);
  std::string host;
  long port = 0;
  if (!seconds || (options.Has("--connect") && !SplitHostPort(options.Text("--connect"), host, port))) {
    std::fprintf(stderr,
                 "vantor-bot: --connect takes HOST:PORT and --seconds a whole number\nusage: vantor-bot (--connect "
                 "HOST:PORT | --match NAME --matchmaker URL) [--name N] [--seconds S] [--data DIR] [--assets DIR]\n");
    return 2;
  }

  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = options.Text("--data");
  worldOptions.assetsFolder = options.Text("--assets");
  engine::World world(worldOptions);
  if (!apps::BootToMainMenu(world, 1.f / kRate)) return 1;

  game::GameNetwork* network = nullptr;
  {
    engine::World::Scope scope(world);
    network = world.FindObjectOfType<game::GameNetwork>();
    if (!network) {
      std::fprintf(stderr, "vantor-bot: the main menu has no GameNetwork\n");
      return 1;
    }
    if (auto* manager = game::Vantor::gameManager(); manager && options.Has("--name"))
      manager->UserName = options.Text("--name");
    if (options.Has("--connect")) {
      network->IPServer = host;
      network->Port = int(port);
      network->NetworkPort = int(port);
      network->JoinGame();
    } else {
      network->MatchmakerUrl = options.Text("--matchmaker");
      network->FindInternetMatch(options.Text("--match"));
    }
  }

  apps::StopOnSignals();
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  const std::string wanted = options.Text("--match");
  bool joinAsked = options.Has("--connect");
  long frames = 0, limit = long(*seconds * kRate);
  apps::RunAtFixedRate(world, kRate, [&] {
    if (!joinAsked) {
      engine::World::Scope scope(world);
      for (const auto& match : network->MatchListResponse)
        if (match.name == wanted) {
          network->GameSelected(match);
          network->JoinGame();
          joinAsked = true;
          break;
        }
      if (!joinAsked && frames % long(2 * kRate) == long(2 * kRate) - 1)
        network->FindInternetMatch(wanted);  // not listed yet: ask again now and then
    }
    return ++frames < limit;
  });

  nlohmann::json seen;
  {
    engine::World::Scope scope(world);
    seen["connected"] = net.clientConnected();
    auto* manager = game::Vantor::gameManager();
    std::string id = manager && !manager->PlayerID.empty() ? manager->PlayerID
                     : net.connectionId() >= 0           ? std::to_string(net.connectionId())
                                                          : "";
    seen["connectionId"] = id;
    seen["objects"] = net.SpawnedObjects().size();
    seen["sharedState"] = game::Vantor::NetworkObject() != nullptr;
    seen["scene"] = world.activeSceneName();
  }
  std::printf("%s\n", seen.dump().c_str());
  std::fflush(stdout);
  bool connected = seen["connected"].get<bool>();
  {
    engine::World::Scope scope(world);
    network->Disconnect();
  }
  for (int i = 0; i < 3; ++i) world.Step(1.f / kRate);
  world.Shutdown();
  return connected ? 0 : 1;
}
