/*
 * Builds worlds that run the real main menu and starts games through their managers. The
 * constructor settles assets, transport and port before a test starts a game, since host and
 * clients must agree on them. Helpers that use the global Vantor lookups go through On, which
 * first makes the chosen device current. A test then calls StartGame and polls InGame or InMenu
 * through StepUntil.
 */
#include "tests/support/GameFixture.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/content/Assets.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"
#include "tests/support/NetFixture.h"

namespace support {

namespace {

// The game's own assets, or a copy of them with the extra files laid over it.
std::unique_ptr<TempFolder> AssetsWith(const std::map<std::string, std::string>& extra) {
  // The null result makes WithAssets leave assetsFolder empty, which selects the game's own assets
  // without copying them.
  if (extra.empty()) return nullptr;
  auto folder = std::make_unique<TempFolder>("vantor-game-assets");
  std::filesystem::copy(engine::DefaultAssetsFolder(), folder->path(), std::filesystem::copy_options::recursive);
  for (const auto& [name, text] : extra) {
    // Written after the copy, so an extra file with the path of an existing asset replaces it.
    WriteFile(folder->path() / name, text);
  }
  return folder;
}

DevicesOptions WithAssets(const TempFolder* folder, float frameTime) {
  DevicesOptions o;
  o.frameTime = frameTime;
  if (folder) o.assetsFolder = folder->path();
  return o;
}

}  // namespace

// The assets folder is made before the devices that read it and, as an earlier member, is removed
// after them. The device set starts with none, because each world needs its transport chosen
// before its menu loads.
GameDevices::GameDevices(GameDevicesOptions options)
    : assets_(AssetsWith(options.extraAssets)),
      devices_(0, WithAssets(assets_.get(), options.frameTime)),
      port_(options.enet ? FreeUdpPort() : 7777) {
  for (int i = 0; i < options.count; ++i) {
    engine::World& world = devices_.AddDevice();
    net(i).SetTransportKind(options.enet ? engine::net::NetworkSystem::TransportKind::Enet
                                         : engine::net::NetworkSystem::TransportKind::InProcess);
    world.LoadSceneNow("mainmenu");
    On(i, [&] {
      game::GameNetwork* n = network(i);
      if (!n) return;
      // Every device gets the same number in both fields, so a client joins on the port where the
      // host listens.
      n->NetworkPort = port_;
      n->Port = port_;
      // Loopback serves as the server address because all the devices live in this process.
      n->IPServer = "127.0.0.1";
    });
  }
  devices_.Step();  // every component has started
}

GameDevices::~GameDevices() = default;

game::GameNetwork* GameDevices::network(int i) {
  return On(i, [] { return game::Vantor::gameNetwork(); });
}

game::GameManager* GameDevices::manager(int i) {
  return On(i, [] { return game::Vantor::gameManager(); });
}

void GameDevices::StartGame(int i, const std::string& level, game::VantorGameType type) {
  On(i, [&] {
    // Without a manager nothing starts and nothing is reported; a test notices when InGame stays
    // false.
    if (game::GameManager* m = game::Vantor::gameManager()) m->StartGame(level, type);
  });
}

bool GameDevices::InGame(int i, const std::string& level) {
  return On(i, [&] {
    return net(i).clientConnected() && devices_[i].activeSceneName() == level &&
           game::Vantor::NetworkObject() != nullptr;
  });
}

bool GameDevices::InMenu(int i) {
  // The scene name alone is not enough: a server or client that is still active gives false even
  // in the menu.
  return devices_[i].activeSceneName() == "mainmenu" && !net(i).serverActive() && !net(i).clientActive();
}

void GameDevices::RegisterSpawnable(const std::string& assetName) {
  for (int i = 0; i < size(); ++i)
    On(i, [&] {
      engine::Prefab prefab = engine::LoadPrefab(assetName);
      // Added both to the game network's own list and to the device's network system, on every
      // device, so that host and clients know the same template. The device needs a game network
      // by now, as the pointer is not checked.
      network(i)->SpawnPrefabs.push_back(prefab);
      net(i).RegisterPrefab(prefab);
    });
}

bool GameDevices::StepUntil(const std::function<bool()>& condition, int maxRounds, bool realTime) {
  return devices_.StepUntil(
      [&] {
        // The sleep sits in the condition, so it comes before each check, the first one included.
        // A bound of 300 rounds gives other processes at least 300 ms to answer.
        if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
      },
      maxRounds);
}

}  // namespace support
