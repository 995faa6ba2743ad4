#pragma once
// Game devices: N worlds that each load the game's real main menu (assets/scenes/mainmenu.json)
// and start games through its GameManager and GameNetwork, over the in-process transport or
// real ENet on 127.0.0.1.
//
//   support::GameDevices game(3);
//   game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
//   ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 300));
//
// Extra asset files (test templates, test scenes) are laid over a copy of the game's assets.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/net/NetworkSystem.h"
#include "game/core/VantorGameType.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "tests/support/Devices.h"

namespace support {

struct GameDevicesOptions {
  int count = 2;
  bool enet = false;
  // Asset files by their path below the assets folder ("templates/test/Crate.json").
  std::map<std::string, std::string> extraAssets;
  float frameTime = 1.f / 60.f;  // every device's frame
};

class GameDevices {
 public:
  explicit GameDevices(GameDevicesOptions options);
  explicit GameDevices(int count = 2, bool enet = false) : GameDevices(Options(count, enet)) {}
  ~GameDevices();

  engine::World& operator[](int i) { return devices_[i]; }
  Devices& devices() { return devices_; }
  int size() { return devices_.size(); }
  engine::net::NetworkSystem& net(int i) { return engine::net::NetworkSystem::Of(devices_[i]); }
  // Device i's hub entries.
  game::GameNetwork* network(int i);
  game::GameManager* manager(int i);
  // The port games are hosted on and joined at (a free UDP port over ENet).
  uint16_t port() const { return port_; }

  // Runs `fn` with device i current, as set-up and checks outside a frame need.
  template <class Fn>
  decltype(auto) On(int i, Fn&& fn) {
    engine::World::Scope scope(devices_[i]);
    return fn();
  }

  // Device i starts a game as the menu's "enter world" does.
  void StartGame(int i, const std::string& level, game::VantorGameType type);
  // Device i plays: connected, in a level (not the menu), with the shared game-state object.
  bool InGame(int i, const std::string& level = "zombieland");
  // Device i is back in the menu with no game running.
  bool InMenu(int i);
  // Adds a template to every device's spawnable templates.
  void RegisterSpawnable(const std::string& assetName);

  // Steps rounds until the condition holds, bounded. With realTime each round also sleeps a
  // millisecond, for answers that come from other processes (the matchmaker).
  bool StepUntil(const std::function<bool()>& condition, int maxRounds, bool realTime = false);
  std::string Logs() const { return devices_.Logs(); }

 private:
  static GameDevicesOptions Options(int count, bool enet) {
    GameDevicesOptions o;
    o.count = count;
    o.enet = enet;
    return o;
  }

  std::unique_ptr<TempFolder> assets_;
  Devices devices_;
  uint16_t port_;
};

}  // namespace support
