// vantor-bot: a headless client for end-to-end and load tests. It joins a game by address or
// by match name through the matchmaker, plays for a while, and prints one JSON line of what it
// saw. Its device folder keeps its user ID across runs.
//
//   vantor-bot (--connect HOST:PORT | --match NAME --matchmaker URL) [--name N] [--seconds S]
//              [--wander | --pickup] [--data DIR] [--assets DIR] [--reconnect] [--save-every S]
//
// --wander walks its character about through the same input a player's controls give (and
// stands still for the last two seconds, so what it reports can be compared with what the
// others saw of it); --pickup walks to the nearest item lying in the level and into it, and
// once its inventory holds something steps back and stands still.
// --reconnect joins again, a second after its connection drops (or a join fails), for as long
// as it plays; --save-every S saves its character every S seconds (decimals allowed) instead of
// the level's interval, so a crash test has saves in flight.
// The JSON line has "connected", "connectionId", "objects", "sharedState", "scene",
// "character" ({"id", "alive", "position"}, or null), "others" (every other player character
// it sees: {"id", "position"}), "inventory" (its inventory text), "travelled" (how far its
// character went, in units) and "reconnects" (how often it joined again after losing the game).
//
// Exit 0 when it was connected at the end.
#include <chrono>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "apps/common/AppOptions.h"
#include "apps/common/HeadlessDevice.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/settings/SettingsStore.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/players/PlayerManager.h"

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

game::CharacterSystem* OwnCharacter() {
  game::PlayerManager* manager = game::Vantor::playerManager();
  return manager ? manager->PlayingCharacter.get() : nullptr;
}

nlohmann::json Position(const engine::GameObject& object) {
  engine::Vec3 p = object.transform().position();
  return {p.x, p.y, p.z};
}

// Drives the character through the scripted input source, the way a player's stick would.
class Pilot {
 public:
  enum class Mode { Idle, Wander, Pickup };

  Pilot(Mode mode, engine::World& world) : mode_(mode), input_(engine::InputSystem::Of(world).scripted()) {}

  void Frame(float now, float stopAt) {
    game::CharacterSystem* self = OwnCharacter();
    if (self) {
      engine::Vec3 at = self->gameObject().transform().position();
      if (last_) travelled_ += glm::length(at - *last_);
      last_ = at;
    }
    if (mode_ == Mode::Idle || !self || now >= stopAt) {
      Still();
      return;
    }
    if (mode_ == Mode::Wander) {
      Wander(now);
    } else if (self->inventory && !self->inventory->Items.empty()) {
      // Got something: back off a step, clear of the spot (a restarted level puts its items
      // back there), then stay, so the saved record holds where it stopped.
      if (!gotItemAt_) gotItemAt_ = now;
      Still();
      if (now - *gotItemAt_ < 1.f) input_.SetAxis("Vertical", -1.f);
    } else {
      WalkToNearestItem(*self);
    }
  }

 private:
  void Still() {
    input_.SetAxis("Vertical", 0);
    input_.SetAxis("Horizontal", 0);
    input_.SetAxis("Mouse X", 0);
  }

  // Forward most of the time, turning now and then, a new whim every second and a half.
  void Wander(float now) {
    if (now >= nextWhim_) {
      nextWhim_ = now + 1.5f;
      turn_ = engine::Random::Range(-1.f, 1.f);
      forward_ = engine::Random::Range(0.3f, 1.f);
    }
    input_.SetAxis("Vertical", forward_);
    input_.SetAxis("Horizontal", 0);
    input_.SetAxis("Mouse X", turn_ * 0.3f);
  }

  // Steers by the item's direction in the character's own frame: no turning needed.
  void WalkToNearestItem(game::CharacterSystem& self) {
    engine::Vec3 at = self.gameObject().transform().position();
    const game::ItemData* nearest = nullptr;
    float best = 1e30f;
    for (game::ItemData* item : engine::World::current()->FindObjectsOfType<game::ItemData>()) {
      float d = glm::length(item->gameObject().transform().position() - at);
      if (d < best) best = d, nearest = item;
    }
    if (!nearest) {
      Still();
      return;
    }
    engine::Vec3 to = nearest->gameObject().transform().position() - at;
    to.y = 0;
    engine::Vec3 local = glm::inverse(self.gameObject().transform().rotation()) * to;
    float length = glm::length(local);
    if (length < 1e-3f) {
      Still();
      return;
    }
    input_.SetAxis("Horizontal", local.x / length);
    input_.SetAxis("Vertical", local.z / length);
    input_.SetAxis("Mouse X", 0);
  }

  Mode mode_;
  engine::ScriptedInput& input_;
  std::optional<engine::Vec3> last_;
  std::optional<float> gotItemAt_;
  float travelled_ = 0;

 public:
  // The length of the way the character went, in units.
  float travelled() const { return travelled_; }

 private:
  float nextWhim_ = 0, turn_ = 0, forward_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  apps::AppOptions options;
  std::string error;
  if (!options.Parse(argc, argv, {"--connect", "--match", "--matchmaker", "--name", "--seconds", "--data", "--assets",
                                   "--save-every"},
                     {"--wander", "--pickup", "--reconnect"}, error) ||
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

  std::optional<float> saveEvery;
  if (options.Has("--save-every")) {
    const std::string text = options.Text("--save-every");
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end || !(value >= 0.05f && value <= 3600.f)) {
      std::fprintf(stderr, "vantor-bot: --save-every takes seconds from 0.05 to 3600\n");
      return 2;
    }
    saveEvery = value;
  }

  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = options.Text("--data");
  worldOptions.assetsFolder = options.Text("--assets");
  engine::World world(worldOptions);
  if (options.Has("--name")) {
    // The player's name lives in the device's settings, as the menu keeps it.
    engine::World::Scope scope(world);
    if (engine::SettingsStore* settings = world.settings()) settings->SetString("user_name", options.Text("--name"));
  }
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

  Pilot pilot(options.Has("--wander")   ? Pilot::Mode::Wander
              : options.Has("--pickup") ? Pilot::Mode::Pickup
                                        : Pilot::Mode::Idle,
              world);

  apps::StopOnSignals();
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  const std::string wanted = options.Text("--match");
  bool joinAsked = options.Has("--connect");
  const bool reconnect = options.Has("--reconnect");
  bool wasConnected = false, lost = false;
  int reconnects = 0;
  float rejoinAt = -1;
  // The run is timed by the clock on the wall, not by frames: on a busy machine frames come late,
  // and bots that stand still for their last two seconds must do so at the same moments.
  long frames = 0;
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count(); };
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
    if (reconnect) {
      // Back on the main menu with no client running: the game was lost or never reached.
      bool idle = !net.clientActive() && !net.clientConnected();
      if (net.clientConnected()) {
        if (lost) ++reconnects;
        wasConnected = true, lost = false, rejoinAt = -1;
      } else if (idle && joinAsked && world.activeSceneName() == "mainmenu") {
        if (wasConnected) lost = true;
        if (rejoinAt < 0) rejoinAt = elapsed() + 1.f;
        if (elapsed() >= rejoinAt) {
          engine::World::Scope scope(world);
          rejoinAt = -1;
          if (options.Has("--connect")) {
            network->JoinGame();
          } else {
            joinAsked = false;  // look the match up again
            network->FindInternetMatch(wanted);
          }
        }
      }
    }
    {
      engine::World::Scope scope(world);
      if (game::PlayerManager* manager = game::Vantor::playerManager(); manager && saveEvery)
        manager->SaveInterval = *saveEvery;
      pilot.Frame(elapsed(), float(*seconds) - 2.f);
    }
    ++frames;
    return elapsed() < float(*seconds);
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
    seen["character"] = nullptr;
    seen["inventory"] = "";
    game::CharacterSystem* self = OwnCharacter();
    if (self) {
      seen["character"] = {{"id", self->ID.get()}, {"alive", self->IsAlive}, {"position", Position(self->gameObject())}};
      if (self->inventory) seen["inventory"] = self->inventory->GetItemDataText();
    }
    nlohmann::json others = nlohmann::json::array();
    for (game::CharacterSystem* other : world.FindObjectsOfType<game::CharacterSystem>())
      if (other != self && !other->ID.get().empty())
        others.push_back({{"id", other->ID.get()}, {"position", Position(other->gameObject())}});
    seen["others"] = others;
    seen["travelled"] = pilot.travelled();
    seen["reconnects"] = reconnects;
  }
  std::printf("%s\n", seen.dump().c_str());
  std::fflush(stdout);
  bool connected = seen["connected"].get<bool>();
  // Stay a little before leaving, so bots that started together all report before the first
  // one's character leaves the others' worlds.
  {
    engine::World::Scope scope(world);
    pilot.Frame(0, 0);
  }
  apps::RunAtFixedRate(world, kRate, [&, until = elapsed() + 3.f] { return elapsed() < until; });
  {
    engine::World::Scope scope(world);
    network->Disconnect();
  }
  for (int i = 0; i < 3; ++i) world.Step(1.f / kRate);
  world.Shutdown();
  return connected ? 0 : 1;
}
