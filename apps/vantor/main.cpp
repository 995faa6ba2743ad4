// vantor: the game. Boots the "boot" scene, which loads the main menu, and plays in a window.
//
//   vantor [--headless] [--frames N] [--data DIR] [--assets DIR]
//          [--width W] [--height H] [--fullscreen] [--stats] [--tour DIR [--armed | --meet | --zombies | --survive]]
//          [--host PORT | --join HOST:PORT] [--name NAME]
//
// --headless runs on the null backends on a virtual 60 Hz clock (paced to the wall clock when
// it hosts or joins); --frames stops after N frames. `vantor --help` lists every flag (the table
// is in Parse below). A scene that fails to load stops the game with exit status 1, its error on
// stderr; so do a machine without a display or without OpenGL 3.3, a data folder the settings
// store cannot use, and a --host port that cannot be opened. A command line it refuses exits 2.
//
// --tour DIR plays the first minute of a new player by itself, in the window: it photographs
// the main menu, presses "Play", photographs the level, walks forward for two seconds and
// photographs it again, then writes DIR/tour.json (frames per second and draw calls in the
// level, 3D and 2D together; where the character stood before and after the walk) and exits. The screenshots are PNG files in DIR.
// With --armed it shoots instead of walking: after the level picture it sets a practice target
// (templates/ShootingTarget) in front of the player, puts the axe away and photographs the bare
// hands (hands.png), lays a pistol with an empty magazine and its ammunition at the hand, which
// picks them up, equips the pistol from the inventory, waits for it to load, photographs it
// (armed.png), pulls the trigger until the target's hit points fall and writes DIR/tour.json with
// the target's hit points before and after.
// With --meet (and --host) it waits in the hosted level for another player: it turns the view
// onto the visitor and photographs it walking up with its name over it (visitor.png), then, on
// the host, lands a killing hit on it as the host's player, opens the scoreboard page and
// photographs it (scoreboard.png), shuts it and photographs the kill feed's line (killfeed.png).
// DIR/tour.json then says where on screen the figure, its name, the scoreboard's rows and the
// kill line were, and what they read.
// With --zombies it is hunted instead: after the level picture the server sets three zombies
// 9 to 12 units ahead, which come at the player; 2.5 s later it photographs them (zombies.png) and
// writes DIR/tour.json with how far the nearest stood when they were set and when photographed.
// With --survive it lives a while in the level instead (apps/vantor/SurviveTour.h): it
// photographs the HUD's bars (hud.png), picks up wood and metal laid at the hand and opens the
// bag with E (inventory.png), drags the wood onto the shortcut bar (shortcut.png) and crafts
// pistol ammunition from the metal on the craft page (craft.png); DIR/tour.json then says where
// the bars, the slots, the bar button and the craft's progress were, and what they showed.
//
// --host PORT hosts zombieland for others on this network (as the menu's LAN game does), and
// --join HOST:PORT joins such a game, without going through the menu. --name NAME is the
// player's name, kept in the device's settings as the menu keeps it.
//
// Keys beyond the game's own: F11 fullscreen, F3 the frame-time and draw-call counter.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include "apps/common/CommandLine.h"
#include "apps/common/DataFolder.h"
#include "apps/common/LookToward.h"
#include "apps/vantor/SurviveTour.h"
#include "apps/vantor/TourScreen.h"
#include "engine/audio/OpenAlAudio.h"
#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/gui/GuiGlRenderer.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/nav/NavSystem.h"
#include "game/ai/AICharacterController.h"
#include "game/ai/EnemySpawner.h"
#include "engine/net/NetworkSystem.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/settings/SettingsStore.h"
#include "engine/gui/RichText.h"
#include "game/characters/CharacterSystem.h"
#include "game/combat/Crosshair.h"
#include "game/combat/DamageManager.h"
#include "game/control/CharacterMotor.h"
#include "game/control/FPSController.h"
#include "game/hud/GUIKillBadge.h"
#include "game/hud/GUIKillBadgeManager.h"
#include "game/hud/GUIScoreBarLoader.h"
#include "game/hud/PlayerNameTags.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/players/PlayerManager.h"
#include "game/weapons/FPSWeaponEquipment.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

struct Options {
  bool headless = false;
  long frames = -1;  // until stopped
  std::string data, assets, tour;
  int hostPort = 0;       // --host
  apps::Endpoint join;    // --join
  int width = 1280, height = 720;
  bool fullscreen = false, stats = false;
  bool armed = false;  // --armed: the tour shoots at a target instead of walking
  bool meet = false;   // --meet: the tour meets another player in the hosted game
  bool survive = false;  // --survive: the tour picks up, fills the shortcut bar and crafts
  std::string name;    // --name
  bool zombies = false;  // --zombies: the tour is hunted by zombies instead of walking
};

// The flags, read before any window or world is made. Nothing when the game should go on,
// otherwise the exit status (0 after --help, 2 for a command line it refuses).
std::optional<int> Parse(int argc, char** argv, Options& options) {
  apps::CommandLine cli("vantor", "[flags]",
                        "Vantor, the game: boots to the main menu and plays in a window (or, with --headless,\n"
                        "on the null backends without one).");
  cli.Switch("--headless", options.headless, "run without a window or sound on a virtual 60 Hz clock");
  cli.Number("--frames", "N", options.frames, 1, 1000000000, "stop after N frames").Default("no limit");
  cli.Text("--data", "DIR", options.data, "the device's data folder: settings and log")
      .Default("$XDG_DATA_HOME/vantor, or ~/.local/share/vantor");
  cli.Text("--assets", "DIR", options.assets, "the assets folder")
      .Default("$VANTOR_ASSETS, or assets/ in the source tree it was built from");
  cli.Number("--width", "W", options.width, 160, 16384, "the window's width");
  cli.Number("--height", "H", options.height, 120, 16384, "the window's height");
  cli.Switch("--fullscreen", options.fullscreen, "start in fullscreen (F11 switches)");
  cli.Switch("--stats", options.stats, "start with the frame counter on (F3 switches)");
  cli.Text("--tour", "DIR", options.tour,
           "play the first minute by itself in the window, leave screenshots and tour.json in DIR, exit");
  cli.Switch("--armed", options.armed,
             "with --tour: pick up a pistol, fire at a target set up in front, report its hit points");
  cli.Switch("--meet", options.meet,
             "with --tour and --host: photograph the first player who comes, kill it, photograph the scoreboard "
             "and the kill feed");
  cli.Switch("--survive", options.survive,
             "with --tour: photograph the HUD's bars, pick up, open the bag, drag to the shortcut bar and craft");
  cli.Text("--name", "NAME", options.name, "the player's name, kept in the device's settings")
      .Default("the name the device's settings keep");
  cli.Switch("--zombies", options.zombies,
             "with --tour: set zombies ahead, photograph them coming at the player, report how near they came");
  cli.Port("--host", options.hostPort, 1, "host zombieland for others on the network on this UDP port")
      .Default("none");
  cli.Address("--join", options.join, "join a game hosted at HOST:PORT");
  cli.Epilogue(
      "Exit status: 0 when it ran, 1 when it could not start (no display or OpenGL 3.3, a scene that does\n"
      "not load, an unusable data folder, a port it cannot host on), 2 for a command line it refuses.");
  if (std::optional<int> exit = cli.Parse(argc, argv)) return exit;
  if (cli.Given("--host") && cli.Given("--join")) return cli.Refuse("--host and --join cannot be used together");
  if (options.armed && !cli.Given("--tour")) return cli.Refuse("--armed is a way to play the --tour: give --tour DIR");
  if (options.zombies && !cli.Given("--tour"))
    return cli.Refuse("--zombies is a way to play the --tour: give --tour DIR");
  if (options.zombies && options.armed) return cli.Refuse("--armed and --zombies cannot be used together");
  if (options.headless && cli.Given("--tour")) return cli.Refuse("--tour needs the window: it cannot be used with --headless");
  if (options.meet && (!cli.Given("--tour") || !cli.Given("--host")))
    return cli.Refuse("--meet is a way to play the --tour in a hosted game: give --tour DIR and --host PORT");
  if (options.meet && options.armed) return cli.Refuse("--meet and --armed cannot be used together");
  if (options.meet && options.zombies) return cli.Refuse("--meet and --zombies cannot be used together");
  if (options.survive && !cli.Given("--tour"))
    return cli.Refuse("--survive is a way to play the --tour: give --tour DIR");
  if (options.survive && (options.armed || options.meet || options.zombies))
    return cli.Refuse("--survive cannot be used with --armed, --meet or --zombies");
  return std::nullopt;
}

// --host and --join: the game the menu would start, started at once. False (the reason on
// stderr) when it could not be.
bool StartFromTheCommandLine(engine::World& world, const Options& options) {
  if (!options.hostPort && options.join.host.empty()) return true;
  engine::World::Scope scope(world);
  game::GameManager* manager = game::Vantor::gameManager();
  game::GameNetwork* network = game::Vantor::gameNetwork();
  if (!manager || !network) {
    std::fprintf(stderr, "vantor: the main menu has no game manager or network to start a game with\n");
    return false;
  }
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  if (options.hostPort) {
    network->NetworkPort = options.hostPort;
    manager->StartGame("zombieland", game::VantorGameType::HostLan);
    if (!net.serverActive()) {
      std::fprintf(stderr, "vantor: cannot host a game on UDP port %d\n", options.hostPort);
      return false;
    }
  } else {
    network->IPServer = options.join.host;
    network->Port = options.join.port;
    network->NetworkPort = options.join.port;
    manager->StartGame("zombieland", game::VantorGameType::Connect);
    if (!net.clientActive()) {
      std::fprintf(stderr, "vantor: cannot join %s:%d\n", options.join.host.c_str(), options.join.port);
      return false;
    }
  }
  return true;
}

// Frames as fast as they come, on a 60 Hz clock; in a game with others, paced to the wall
// clock, which the others keep.
int RunHeadless(engine::World& world, const Options& options) {
  const bool online = options.hostPort || !options.join.host.empty();
  const auto frame = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  for (long n = 0; (options.frames < 0 || n < options.frames) && !gStop && !world.quitRequested(); ++n) {
    world.Step(1.f / 60.f);
    if (!world.lastSceneError().empty()) return 1;
    if (online) std::this_thread::sleep_until(next += frame);
  }
  return 0;
}

// The local player's character, if the level has given this device one.
game::CharacterSystem* LocalCharacter(engine::World& world) {
  engine::World::Scope scope(world);
  game::PlayerManager* manager = game::Vantor::playerManager();
  return manager ? manager->PlayingCharacter.get() : nullptr;
}

// The local character's inventory, when there is a character.
game::CharacterInventory* LocalInventory(engine::World& world) {
  game::CharacterSystem* character = LocalCharacter(world);
  return character ? character->gameObject().GetComponent<game::CharacterInventory>() : nullptr;
}

// The gun in the local character's hand, if it holds one.
game::FPSWeaponEquipment* LocalWeapon(engine::World& world) {
  game::CharacterSystem* character = LocalCharacter(world);
  engine::World::Scope scope(world);
  return character ? dynamic_cast<game::FPSWeaponEquipment*>(character->HeldItem()) : nullptr;
}

using apps::RectJson;
using apps::ScreenRect;

// The scripted first minute behind --tour: a small state machine advanced once per frame.
// Walking: Menu, Pressing, Loading, Settling, Measuring, Walking, Stopping. Armed (--armed): the
// same up to Settling, then BareHands, PickingUp, Loading the gun, Aiming, Firing. Meeting
// (--meet, in a game hosted from the command line): Loading, Settling, Waiting, Killing, Board,
// Feed. Hunted (--zombies): the same as walking up to Settling, then Hunted. Surviving
// (--survive): the same up to Settling, then Surviving, a SurviveTour's steps.
class Tour {
 public:
  Tour(std::filesystem::path folder, bool armed, bool meet, bool zombies, bool survive)
      : folder_(std::move(folder)), armed_(armed), meet_(meet), zombies_(zombies),
        state_(meet ? State::Loading : State::Menu) {
    if (survive) survive_.emplace();
  }

  // Called after the world stepped and the frame was drawn, before it is shown. Answers false
  // when the tour is over (see failed()).
  bool AfterFrame(engine::World& world, engine::Window& window, int drawCalls, float frameTime) {
    engine::World::Scope scope(world);  // the game's lookups (catalog, time) read the current world
    ++frames_;
    stateTime_ += frameTime;
    engine::ScriptedInput& input = engine::InputSystem::Of(world).scripted();
    switch (state_) {
      case State::Menu:
        if (world.activeSceneName() == "mainmenu" && stateTime_ > 1.f) {
          if (!Shoot(window, "menu.png")) return false;
          const engine::ControlRecord* play = FindControl(world, "Play");
          if (!play) return Fail("the main menu shows no \"Play\" control");
          input.MovePointer({play->rect.x + play->rect.width / 2, play->rect.y + play->rect.height / 2});
          input.PointerDown(0);
          Next(State::Pressing);
        } else if (stateTime_ > 20.f) {
          return Fail("the main menu did not come up");
        }
        break;
      case State::Pressing:
        input.PointerUp(0);
        Next(State::Loading);
        break;
      case State::Loading:
        if (world.activeSceneName() == "zombieland" && (LocalCharacter(world) || stateTime_ > 10.f)) {
          Next(State::Settling);
        } else if (stateTime_ > 30.f) {
          return Fail("\"Play\" did not lead into zombieland (scene: " + world.activeSceneName() + ")");
        }
        break;
      case State::Settling:
        // Fall onto the ground and let the spectator or first-person camera take over.
        if (stateTime_ > 2.f) {
          // Zombies wait for the level's navmesh, built beside the frames (slowly on a busy machine).
          if (zombies_ && !engine::NavSystem::Of(world).ready()) {
            if (stateTime_ > 60.f) return Fail("the level's navmesh was not ready after a minute");
            break;
          }
          if (!Shoot(window, "level.png")) return false;
          before_ = Position(world);
          if (armed_) return Arm(world);
          if (zombies_) return Summon(world);
          Next(meet_ ? State::Waiting : survive_ ? State::Surviving : State::Measuring);
        }
        break;
      case State::BareHands:
        // The axe is put away at once; the bare hands come into the empty hand after a frame.
        if (stateTime_ > 1.f) {
          if (!Shoot(window, "hands.png")) return false;
          return LayPistol(world);
        }
        break;
      case State::PickingUp:
        if (game::CharacterInventory* inventory = LocalInventory(world); inventory && PistolRecord(*inventory) &&
                                                                          inventory->GetItemNumByIndex(ammoIndex_) > 0) {
          inventory->EquipItemByCollector(PistolRecord(*inventory));
          Next(State::LoadingGun);
        } else if (stateTime_ > 10.f) {
          game::CharacterInventory* inventory = LocalInventory(world);
          return Fail("the hand did not pick up the pistol and its ammunition laid at it (inventory: " +
                      (inventory ? inventory->GetItemDataText() : std::string("none")) + ")");
        }
        break;
      case State::LoadingGun:
        // An empty magazine loads itself from the ammunition carried.
        if (game::FPSWeaponEquipment* gun = LocalWeapon(world); gun && gun->Ammo == gun->AmmoMax && !gun->reloading) {
          loaded_ = gun->Ammo;
          Next(State::Aiming);
        } else if (stateTime_ > 15.f) {
          return Fail("the pistol was not in the hand with a loaded magazine (rounds: " +
                      std::to_string(gun ? gun->Ammo : -1) + ")");
        }
        break;
      case State::Aiming:
        if (stateTime_ > 1.f) {
          if (!Shoot(window, "armed.png")) return false;
          game::DamageManager* target = Target();
          if (!target) return Fail("the target is gone");
          hpBefore_ = target->HP;
          input.PressButton("Fire1");
          ++pulls_;
          Next(State::Firing);
        }
        break;
      case State::Firing: {
        // One pull a second: each is a press for a frame, the pistol firing once a pull.
        if (stateTime_ > 0) input.ReleaseButton("Fire1");
        if (game::FPSWeaponEquipment* gun = LocalWeapon(world))
          if (auto* crosshair = gun->gameObject().GetComponent<game::Crosshair>(); crosshair && crosshair->HitShowing())
            hitMarker_ = true;
        game::DamageManager* target = Target();
        if (!target) return Fail("the target is gone");
        if (target->HP < hpBefore_) {
          hpAfter_ = target->HP;
          std::fprintf(stderr, "vantor: tour: the target's hit points fell from %d to %d after %d pulls\n", hpBefore_,
                       hpAfter_, pulls_);
          if (!Shoot(window, "shot.png")) return false;
          return Finish(world, window);
        }
        if (stateTime_ > 1.f * pulls_) {
          if (pulls_ == 5) return Fail("five pulls of the trigger did not take the target's hit points (still " +
                                       std::to_string(target->HP.get()) + ")");
          input.PressButton("Fire1");
          ++pulls_;
        }
        break;
      }
      case State::Surviving:
        // A picture that cannot be written fails the survive tour, which says so once.
        switch (survive_->AfterFrame(world, frameTime,
                                     [&](const char* name) { return window.ReadPixels().WritePng(folder_ / name); })) {
          case apps::SurviveTour::Outcome::Going: return true;
          case apps::SurviveTour::Outcome::Done: return Finish(world, window);
          case apps::SurviveTour::Outcome::Failed: return Fail(survive_->why());
        }
        break;
      case State::Waiting:
        return Meet(world, window);
      case State::Killing:
        return OpenTheBoardAfterTheKill(world);
      case State::Board:
        // The rows are made as the page opens and fill their texts in their first frame.
        if (stateTime_ > 0.5f) return PhotographTheBoard(world, window);
        break;
      case State::Feed:
        if (stateTime_ > 0.3f) return PhotographTheFeed(world, window);
        break;
      case State::Hunted:
        if (stateTime_ > 2.5f) {
          nearestAtShot_ = NearestZombie(world);
          std::fprintf(stderr, "vantor: tour: the nearest zombie came from %.1f to %.1f units\n", nearestAtStart_,
                       nearestAtShot_);
          if (!Shoot(window, "zombies.png")) return false;
          return Finish(world, window);
        }
        break;
      case State::Measuring:
        drawCalls_ += drawCalls;
        ++measuredFrames_;
        if (stateTime_ > 3.f) {
          fps_ = measuredFrames_ / std::chrono::duration<float>(std::chrono::steady_clock::now() - measureStart_).count();
          input.SetAxis("Vertical", 1.f);
          Next(State::Walking);
        }
        break;
      case State::Walking:
        if (stateTime_ > 2.f) {
          input.SetAxis("Vertical", 0.f);
          Next(State::Stopping);
        }
        break;
      case State::Stopping:
        if (stateTime_ > 0.5f) {
          after_ = Position(world);
          if (!Shoot(window, "walk.png")) return false;
          return Finish(world, window);
        }
        break;
    }
    return true;
  }

  bool failed() const { return failed_; }

 private:
  enum class State { Menu, Pressing, Loading, Settling, Measuring, Walking, Stopping,
                     BareHands, PickingUp, LoadingGun, Aiming, Firing,
                     Waiting, Killing, Board, Feed, Hunted, Surviving };

  void Next(State state) {
    state_ = state;
    stateTime_ = 0;
    if (state == State::Measuring) measureStart_ = std::chrono::steady_clock::now();
  }

  bool Fail(const std::string& why) {
    std::fprintf(stderr, "vantor: tour: %s\n", why.c_str());
    failed_ = true;
    return false;
  }

  bool Shoot(engine::Window& window, const char* name) {
    if (!window.ReadPixels().WritePng(folder_ / name))
      return Fail("cannot write " + (folder_ / name).string());
    return true;
  }

  static const engine::ControlRecord* FindControl(engine::World& world, std::string_view text) {
    for (const engine::ControlRecord& control : engine::GuiSystem::Of(world).painter().controls())
      if (control.interactable && (control.text == text || control.name == text)) return &control;
    return nullptr;
  }

  static std::optional<glm::vec3> Position(engine::World& world) {
    game::CharacterSystem* character = LocalCharacter(world);
    if (!character) return std::nullopt;
    return character->gameObject().transform().position();
  }

  // Sets the target up 3.5 units ahead at eye height, facing the player, and puts the held item
  // away. Answers false (failing the tour) when the level gave no character to arm.
  bool Arm(engine::World& world) {
    engine::World::Scope scope(world);
    game::CharacterSystem* character = LocalCharacter(world);
    engine::GameObject* eye = character ? character->gameObject().Find("FPSView/Camera") : nullptr;
    game::CharacterInventory* inventory = LocalInventory(world);
    if (!eye || !inventory) return Fail("no first-person character with an inventory to arm");
    engine::Vec3 forward = eye->transform().forward();
    forward.y = 0;
    if (glm::length(forward) < 0.01f) return Fail("the first-person view looks straight up or down");
    forward = glm::normalize(forward);
    engine::Prefab prefab = engine::LoadPrefab("templates/ShootingTarget");
    if (!prefab) return Fail("no target template (templates/ShootingTarget)");
    auto& net = engine::net::NetworkSystem::Of(world);
    net.RegisterPrefab(prefab);
    // Its back to the player: the board's front is the side the shots come from.
    engine::GameObject* target = engine::Instantiate(prefab, eye->transform().position() + forward * 3.5f,
                                                     engine::math::LookRotation(-forward));
    if (!target) return Fail("the target could not be set up");
    if (net.serverActive() && !net.Spawn(*target)) return Fail("the target could not be spawned");
    target_ = target->GetComponent<game::DamageManager>();
    if (const game::ItemCollectorPtr& held = inventory->heldRecord()) inventory->RemoveEquipItemByCollector(held.get());
    Next(State::BareHands);
    return true;
  }

  // The server sets three zombies 9 to 12 units ahead of the player, facing it; they are the
  // level's own kind, so their brains hunt the player from there.
  bool Summon(engine::World& world) {
    engine::World::Scope scope(world);
    game::CharacterSystem* character = LocalCharacter(world);
    engine::GameObject* eye = character ? character->gameObject().Find("FPSView/Camera") : nullptr;
    if (!eye) return Fail("no first-person character to hunt");
    engine::Vec3 forward = eye->transform().forward();
    forward.y = 0;
    if (glm::length(forward) < 0.01f) return Fail("the first-person view looks straight up or down");
    forward = glm::normalize(forward);
    const engine::Vec3 side(forward.z, 0, -forward.x);
    engine::Prefab prefab = engine::LoadPrefab("templates/HumanZombie");
    if (!prefab) return Fail("no zombie template (templates/HumanZombie)");
    auto& net = engine::net::NetworkSystem::Of(world);
    net.RegisterPrefab(prefab);
    const engine::Vec3 feet = character->gameObject().transform().position();
    const float offsets[3][2] = {{9, -1.5f}, {10.5f, 1.5f}, {12, 0}};  // ahead, aside
    for (const auto& o : offsets) {
      engine::GameObject* zombie = engine::Instantiate(prefab, feet + forward * o[0] + side * o[1] + engine::Vec3(0, 0.1f, 0),
                                                       engine::math::LookRotation(-forward));
      if (!zombie) return Fail("a zombie could not be set up");
      if (net.serverActive() && !net.Spawn(*zombie)) return Fail("a zombie could not be spawned");
      summoned_.emplace_back(zombie);
    }
    nearestAtStart_ = NearestZombie(world);
    Next(State::Hunted);
    return true;
  }

  // How far the nearest zombie set by Summon stands from the player, on the ground.
  float NearestZombie(engine::World& world) const {
    game::CharacterSystem* character = LocalCharacter(world);
    if (!character) return -1;
    const engine::Vec3 at = character->gameObject().transform().position();
    float nearest = -1;
    for (const engine::Ref<engine::GameObject>& zombie : summoned_)
      if (zombie) {
        engine::Vec3 d = zombie->transform().position() - at;
        float flat = glm::length(engine::Vec2(d.x, d.z));
        if (nearest < 0 || flat < nearest) nearest = flat;
      }
    return nearest;
  }

  // Lays a pistol with an empty magazine and two magazines of its ammunition at the hand.
  bool LayPistol(engine::World& world) {
    engine::World::Scope scope(world);
    game::CharacterSystem* character = LocalCharacter(world);
    engine::GameObject* hand = character ? character->gameObject().Find("FPSView/Hand") : nullptr;
    game::ItemManager* catalog = game::Vantor::itemManager();
    if (!hand || !catalog) return Fail("no hand or no item catalog to lay a pistol for");
    pistolIndex_ = catalog->GetIndexByTemplate("templates/items/Pistol");
    ammoIndex_ = catalog->GetIndexByTemplate("templates/items/PistolAmmo");
    engine::Prefab pistol = engine::LoadPrefab("templates/items/Pistol");
    engine::Prefab ammo = engine::LoadPrefab("templates/items/PistolAmmo");
    if (pistolIndex_ < 0 || ammoIndex_ < 0 || !pistol || !ammo) return Fail("the catalog has no pistol or no pistol ammunition");
    engine::Vec3 at = hand->transform().position();
    if (!game::ItemData::SpawnDrop(pistol, 0, 1, at, engine::math::Identity()) ||
        !game::ItemData::SpawnDrop(ammo, -1, 24, at, engine::math::Identity()))
      return Fail("the pistol or its ammunition could not be laid at the hand");
    Next(State::PickingUp);
    return true;
  }

  // The living character of another player, the nearest, if one has come.
  static game::CharacterSystem* Visitor(engine::World& world, const game::CharacterSystem& self) {
    game::CharacterSystem* nearest = nullptr;
    float best = 1e30f;
    for (game::CharacterSystem* c : world.FindObjectsOfType<game::CharacterSystem>()) {
      if (c == &self || c->ID.get().empty() || !c->IsAlive || c->UserName.get().empty()) continue;
      float d = glm::length(c->gameObject().transform().position() - self.gameObject().transform().position());
      if (d < best) best = d, nearest = c;
    }
    return nearest;
  }

  // Keeps the view on the visitor; once it walks up within seven units, mid-stride in the middle
  // of the view with its name over it, photographs it and lands the killing hit.
  bool Meet(engine::World& world, engine::Window& window) {
    engine::ScriptedInput& input = engine::InputSystem::Of(world).scripted();
    game::CharacterSystem* self = LocalCharacter(world);
    auto* fps = self ? self->gameObject().GetComponent<game::FPSController>() : nullptr;
    if (!fps || !fps->FPSCamera) return Fail("no first-person character to meet anyone with");
    // Nothing of the level's may come between the player and its visitor: its hunters sleep, and
    // no spawner wakes more, while the tour waits for the meeting.
    for (game::AICharacterController* brain : world.FindObjectsOfType<game::AICharacterController>())
      brain->gameObject().SetActive(false);
    for (game::EnemySpawner* spawner : world.FindObjectsOfType<game::EnemySpawner>()) spawner->SetEnabled(false);
    game::CharacterSystem* visitor = Visitor(world, *self);
    if (stateTime_ > 45.f)
      return Fail(visitor ? "the visitor never walked up into the middle of the view" : "nobody came to the game");
    if (!visitor) return true;
    engine::Transform& body = self->gameObject().transform();
    const engine::Vec3 there = visitor->gameObject().transform().position();
    engine::Vec3 apart = body.position() - there;
    apart.y = 0;
    if (!steppedAside_ && glm::length(apart) < 4.f) {
      // Both came to one marker: step back so that it has a way to walk up.
      steppedAside_ = true;
      apart = glm::length(apart) > 0.1f ? glm::normalize(apart) : engine::Vec3(1, 0, 0);
      body.SetPosition(body.position() + apart * 10.f + engine::Vec3(0, 0.5f, 0));
      return true;
    }
    const engine::Vec3 eye = fps->FPSCamera->transform().position();
    const apps::Look look = apps::LookToward(*self, *fps, eye, there + engine::Vec3(0, 1.2f, 0));
    input.SetAxis("Mouse X", look.mouseX);
    input.SetAxis("Mouse Y", look.mouseY);
    engine::Camera* camera = engine::Camera::main();
    auto* tags = world.FindObjectOfType<game::PlayerNameTags>();
    if (!look.valid || !camera || !tags) return true;
    const std::string name = visitor->UserName.get();
    const engine::PaintCommand* tag = nullptr;
    for (const engine::PaintCommand& c : engine::GuiSystem::Of(world).painter().commands())
      if (c.kind == engine::PaintCommand::Kind::Text && c.plainText == name) tag = &c;
    engine::Vec3 moving = visitor->Motor ? visitor->Motor->OjectVelocity : engine::Vec3(0);
    moving.y = 0;
    engine::GameObject* leg = visitor->gameObject().Find("Body/LegL");
    const float swing = leg ? glm::degrees(glm::angle(leg->transform().localRotation())) : 0.f;
    const bool inView = look.distance > 3.f && look.distance < 7.f && std::abs(look.yawError) < 3.f &&
                        std::abs(look.pitchError) < 6.f;
    if (!inView || !tag || !tags->TagRect(*visitor, *camera) || glm::length(moving) < 1.f || swing < 10.f) return true;

    // The figure's outline on screen: from its feet to the top of its head, a shoulder's width
    // to either side.
    const engine::Vec3 feet = camera->WorldToScreenPoint(there);
    const engine::Vec3 top = camera->WorldToScreenPoint(there + engine::Vec3(0, 1.8f, 0));
    const engine::Vec3 side = camera->WorldToScreenPoint(there + camera->transform().right() * 0.35f);
    const float half = std::abs(side.x - feet.x);
    visitorReport_ = {{"name", name},
                      {"distance", look.distance},
                      {"speed", glm::length(moving)},
                      {"legSwing", swing},
                      {"figure", RectJson(engine::Rect{feet.x - half, top.y, 2 * half, feet.y - top.y})},
                      {"tag", RectJson(tag->bounds)}};
    if (!Shoot(window, "visitor.png")) return false;
    input.SetAxis("Mouse X", 0);
    input.SetAxis("Mouse Y", 0);
    // The hit the host's own shot would land, applied where the server applies every hit: the
    // visitor dies, the host's player its killer.
    victim_ = visitor;
    visitor->ApplyDamage(10000, fps->FPSCamera->transform().forward(), self->ID.get(), "");
    Next(State::Killing);
    return true;
  }

  // The host's HUD page named "Scoreboard", shut or open.
  static engine::GameObject* ScoreboardPage(engine::World& world) {
    for (engine::GameObject* o : world.AllObjects())  // a shut page is inactive: the lookup by path skips it
      if (o->name() == "Scoreboard" && o->parent() && o->parent()->name() == "Root") return o;
    return nullptr;
  }

  // Once every peer's roster counts the death and the kill line is up, opens the scoreboard.
  bool OpenTheBoardAfterTheKill(engine::World& world) {
    game::NetworkSyncObject* shared = game::Vantor::NetworkObject();
    game::PlayersManager* roster = shared ? shared->playersManager.get() : nullptr;
    auto* feed = world.FindObjectOfType<game::GUIKillBadgeManager>();
    const bool counted = roster && victim_ && roster->GetPlayerData(victim_->ID.get()).Dead > 0;
    if (!counted || !feed || feed->badgeList.empty()) {
      if (stateTime_ > 5.f) return Fail("the kill was not counted or showed no kill line");
      return true;
    }
    if (!ScoreboardPage(world)) return Fail("the HUD has no page named \"Scoreboard\"");
    // The scoreboard key, as a player presses Tab.
    engine::InputSystem::Of(world).scripted().PressButton("Scoreboard");
    Next(State::Board);
    return true;
  }

  bool PhotographTheBoard(engine::World& world, engine::Window& window) {
    engine::GameObject* page = ScoreboardPage(world);
    if (!page) return Fail("the scoreboard page is gone");
    engine::InputSystem::Of(world).scripted().ReleaseButton("Scoreboard");
    if (!page->activeInHierarchy()) {
      if (stateTime_ > 2.f) return Fail("the scoreboard key did not open the scoreboard");
      return true;
    }
    nlohmann::json rows = nlohmann::json::array();
    for (game::GUIScoreBar* row : page->GetComponentsInChildren<game::GUIScoreBar>()) {
      nlohmann::json cells = {{"row", RectJson(ScreenRect(row->gameObject()))}};
      const std::pair<const char*, engine::ui::Text*> texts[] = {
          {"name", row->Name.get()}, {"kills", row->Kills.get()}, {"deaths", row->Deads.get()}};
      for (const auto& [key, text] : texts) {
        if (!text) return Fail("a scoreboard row without its texts");
        cells[key] = {{"text", text->text}, {"rect", RectJson(ScreenRect(text->gameObject()))}};
      }
      rows.push_back(cells);
    }
    scoreboardReport_ = rows;
    if (!Shoot(window, "scoreboard.png")) return false;
    page->SetActive(false);
    Next(State::Feed);
    return true;
  }

  bool PhotographTheFeed(engine::World& world, engine::Window& window) {
    auto* feed = world.FindObjectOfType<game::GUIKillBadgeManager>();
    if (!feed || feed->badgeList.empty() || !feed->badgeList.front() || !feed->badgeList.front()->KillText)
      return Fail("the kill line went before it was photographed");
    const game::GUIKillBadge& line = *feed->badgeList.front();
    engine::Rect text = ScreenRect(line.KillText->gameObject());
    for (const engine::PaintCommand& c : engine::GuiSystem::Of(world).painter().commands())
      if (c.kind == engine::PaintCommand::Kind::Text && c.text == line.KillText->text) text = c.bounds;
    killFeedReport_ = {{"text", engine::StripRichText(line.KillText->text)},
                       {"line", RectJson(ScreenRect(line.gameObject()))},
                       {"textBounds", RectJson(text)}};
    if (!Shoot(window, "killfeed.png")) return false;
    return Finish(world, window);
  }

  game::ItemCollectorPtr PistolRecord(const game::CharacterInventory& inventory) const {
    for (const game::ItemCollectorPtr& record : inventory.Items)
      if (record && record->Item && record->Index == pistolIndex_ && record->Num > 0) return record;
    return nullptr;
  }

  game::DamageManager* Target() const { return target_ ? target_.get() : nullptr; }

  static nlohmann::json Json(const std::optional<glm::vec3>& p) {
    if (!p) return nullptr;
    return {p->x, p->y, p->z};
  }

  bool Finish(engine::World& world, engine::Window& window) {
    nlohmann::json report;
    report["width"] = window.width();
    report["height"] = window.height();
    report["fps"] = fps_;
    report["drawCalls"] = measuredFrames_ ? double(drawCalls_) / measuredFrames_ : 0.0;
    report["scene"] = world.activeSceneName();
    report["before"] = Json(before_);
    report["after"] = Json(after_);
    report["frames"] = frames_;
    if (zombies_) report["zombies"] = {{"nearestAtStart", nearestAtStart_}, {"nearestAtShot", nearestAtShot_}};
    if (armed_) {
      report["target"] = {{"hpBefore", hpBefore_}, {"hpAfter", hpAfter_}};
      report["loaded"] = loaded_;
      report["pulls"] = pulls_;
      report["hitMarker"] = hitMarker_;
    }
    if (meet_) {
      report["visitor"] = visitorReport_;
      report["scoreboard"] = scoreboardReport_;
      report["killfeed"] = killFeedReport_;
    }
    if (survive_) report.update(survive_->report());
    std::ofstream out(folder_ / "tour.json");
    out << report.dump(2) << "\n";
    if (!out) return Fail("cannot write " + (folder_ / "tour.json").string());
    std::printf("%s\n", report.dump().c_str());
    return false;
  }

  std::filesystem::path folder_;
  bool armed_ = false, meet_ = false;
  bool zombies_ = false;
  std::vector<engine::Ref<engine::GameObject>> summoned_;
  float nearestAtStart_ = -1, nearestAtShot_ = -1;
  std::optional<apps::SurviveTour> survive_;
  State state_;
  float stateTime_ = 0;
  long frames_ = 0;
  bool failed_ = false;
  std::optional<glm::vec3> before_, after_;
  std::chrono::steady_clock::time_point measureStart_;
  long long drawCalls_ = 0;
  long measuredFrames_ = 0;
  float fps_ = 0;
  engine::Ref<game::DamageManager> target_;
  int pistolIndex_ = -1, ammoIndex_ = -1;
  int loaded_ = 0, pulls_ = 0, hpBefore_ = 0, hpAfter_ = 0;
  bool hitMarker_ = false;
  bool steppedAside_ = false;
  engine::Ref<game::CharacterSystem> victim_;
  nlohmann::json visitorReport_, scoreboardReport_, killFeedReport_;
};

// Shuts the world down when it goes: declared after the window and the renderers, so the
// textures and meshes the world holds free their GL objects while the context is still there.
struct ShutdownFirst {
  engine::World& world;
  ~ShutdownFirst() { world.Shutdown(); }
};

int RunWindowed(engine::World& world, const Options& options) {
  std::string error;
  engine::Window window;
  engine::WindowOptions windowOptions;
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  windowOptions.fullscreen = options.fullscreen;
  windowOptions.vsync = options.tour.empty();  // the tour measures the frame rate unthrottled
  if (!window.Create(windowOptions, error)) {
    std::fprintf(stderr, "vantor: %s\n", error.c_str());
    return 1;
  }
  window.SetScreenWorld(&world);
  engine::Renderer renderer;
  if (!renderer.Init(error)) {
    std::fprintf(stderr, "vantor: %s\n", error.c_str());
    return 1;
  }
  renderer.showStats = options.stats;
  engine::GuiGlRenderer gui;
  ShutdownFirst shutdownFirst{world};
  engine::SdlInput& input = engine::SdlInput::Of(engine::InputSystem::Of(world));
  input.SetWindow(window.handle());
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "vantor: no gamepads: %s\n", SDL_GetError());

  std::optional<Tour> tour;
  if (!options.tour.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails at the first screenshot
    std::filesystem::create_directories(options.tour, ignored);
    tour.emplace(options.tour, options.armed, options.meet, options.zombies, options.survive);
  }

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (long n = 0; (options.frames < 0 || n < options.frames) && !gStop && !world.quitRequested() &&
                   !window.closeRequested();
       ++n) {
    window.PollEvents([&](const SDL_Event& event) {
      if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        if (event.key.keysym.sym == SDLK_F11) window.SetFullscreen(!window.fullscreen());
        if (event.key.keysym.sym == SDLK_F3) renderer.showStats = !renderer.showStats;
      }
      input.HandleEvent(event);
    });
    auto now = Clock::now();
    // A long stall (a level loading, the window dragged) counts as one slow frame, not a leap.
    float frameTime = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
    last = now;
    world.Step(frameTime);
    if (!world.lastSceneError().empty()) return 1;
    const engine::FrameStats& stats = renderer.Render(world, window.width(), window.height());
    engine::Painter2D& painter = engine::GuiSystem::Of(world).painter();
    if (renderer.showStats) renderer.DrawStats(painter, window.width());
    gui.Render(painter, window.width(), window.height());
    // The frame's draw calls: the world's and the 2D layer's.
    if (tour && !tour->AfterFrame(world, window, stats.drawCalls + gui.drawCalls(), frameTime))
      return tour->failed() ? 1 : 0;
    window.Swap();
  }
  if (tour) {
    std::fprintf(stderr, "vantor: tour: stopped before it ended\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> exit = Parse(argc, argv, options)) return *exit;

  engine::OpenAlAudio::Install();  // the sound device; VANTOR_AUDIO=headless still silences it
  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = options.data;
  worldOptions.assetsFolder = options.assets;
  engine::World world(worldOptions);
  if (!apps::DataFolderUsable(world, "vantor")) return apps::CommandLine::kFailedToStart;
  if (!options.name.empty()) {
    // The player's name lives in the device's settings, as the menu keeps it.
    engine::World::Scope scope(world);
    if (engine::SettingsStore* settings = world.settings()) settings->SetString("user_name", options.name);
  }
  if (std::string error = world.LoadSceneNow("boot"); !error.empty()) return 1;
  // The boot scene moves on to the menu within its first frames.
  for (int i = 0; i < 30 && world.activeSceneName() != "mainmenu" && world.lastSceneError().empty(); ++i)
    world.Step(1.f / 60.f);
  if (!world.lastSceneError().empty()) return 1;
  if (!options.name.empty()) {
    engine::World::Scope scope(world);
    if (game::GameManager* manager = game::Vantor::gameManager()) manager->UserName = options.name;
  }
  if (!StartFromTheCommandLine(world, options)) return 1;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  int status = options.headless ? RunHeadless(world, options) : RunWindowed(world, options);
  world.Shutdown();
  return status;
}
