// vantor-bot: a headless client for end-to-end and load tests. It joins a game by address or
// by match name through the matchmaker, plays for a while, and prints one JSON line of what it
// saw. Its device folder keeps its user ID across runs.
//
//   vantor-bot (--connect HOST:PORT | --match NAME --matchmaker URL) [--name N] [--seconds S]
//              [--wander | --pickup | --fight [--sight N]] [--data DIR] [--assets DIR] [--reconnect] [--save-every S]
//              [--chat N] [--drop-flood N] [--eat S]
//   vantor-bot --connect HOST:PORT --idle-connections N [--seconds S]
//   vantor-bot ... --count N --data DIR
//
// `vantor-bot --help` lists the flags; a command line it refuses exits 2, a data folder it cannot
// use exits 1.
//
// --wander walks its character about through the same input a player's controls give (and
// stands still for the last two seconds, so what it reports can be compared with what the
// others saw of it); --pickup walks to the nearest item lying in the level and into it, and
// once its inventory holds something steps back and stands still.
// --fight turns to the nearest living zombie or animal it sees (within --sight units, 40 unless
// given; 0 sees none), or without one to the nearest living character of another player (with
// --hold-fire it only walks right up to it, never firing: bait), walks
// up to it and pulls its held weapon's trigger while
// the aim is on it (reloading when the magazine is empty), all through the mouse, movement and
// fire input a player gives; a dead character is respawned as the respawn button would.
// --reconnect joins again, a second after its connection drops (or a join fails), for as long
// as it plays; --save-every S saves its character every S seconds (decimals allowed) instead of
// the level's interval, so a crash test has saves in flight. --chat N and --drop-flood N send N
// chat lines or item drops a second once it has a character, as a flooding client would.
// --eat S uses one unit of each consumable its inventory holds (the starters' food and water)
// S seconds after its character is first there, as the inventory's use does.
// --idle-connections N joins no game: it holds N connections that never say hello and reports
// what the server did with them ({"idleConnections", "accepted", "refused", "closedByServer",
// "firstClosedAfter", "lastClosedAfter"}).
// The JSON line has "connected", "connectionId", "objects", "sharedState", "scene",
// "character" ({"id", "alive", "position"}, or null), "others" (every other player character
// it sees: {"id", "position"}), "inventory" (its inventory text), "travelled" (how far its
// character went, in units), "reconnects" (how often it joined again after losing the game) and
// "characterAfter" (seconds from the join to its own character first there, or null); and
// "shots" (shots its held weapons released), "kills" (other players' characters that died with
// its character's hit the last on them) and "deaths" (how often its own character died); and
// "roster", the roster text of the shared game-state object as it last saw it ("" without one:
// IDs, teams, kills, deaths, names and the teams, each column "|"-separated); and "needs", its
// character's {"food", "water"} (null without survival needs), "ate", the IDs of the items
// --eat used, and with --eat "needsAfterMeal", its needs two seconds after the meal; and of the
// hunters (zombies and animals): "zombiesSeen" (how many came within 40 units of its character),
// "zombieKills" (those that died with its character's hit the last on them), "zombieHits" (how
// often its character lost hit points to a blow or bite that credits nobody with a hunter in
// reach), "zombiesAlive" (the living hunters its device holds at the end) and "uncreditedDeaths"
// (its character's deaths that credit no player: a hunter's, a fall's); and of its traffic,
// "bytesReceived" and "bytesSent" (the payload its network system took in and sent, ENet's and
// UDP's headers not counted, as the server's own figures count them) with "bytesReceivedPerSecond"
// and "bytesSentPerSecond", those over the seconds it was connected ("connectedSeconds"); and
// "framesPerSecond", the frames it stepped a second of its play (30 when the machine keeps up). When its
// character is first there it also says so on stderr: "vantor-bot: character after S s".
//
// --count N runs N bots in this one process, each its own device (World) with its folder in
// DIR/bot1 .. DIR/botN of --data and, with --name NAME, named NAME1 .. NAMEN, all stepped in turn
// on one thread; each prints its own JSON line, which also has "bot": its number, and says
// "vantor-bot: bot I: character after S s".
//
// Exit 0 when it (with --count, every bot) was connected at the end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "game/ai/AICharacterController.h"
#include <nlohmann/json.hpp>

#include "apps/common/CommandLine.h"
#include "apps/common/DataFolder.h"
#include "apps/common/HeadlessDevice.h"
#include "apps/common/LookToward.h"
#include "apps/vantor-bot/IdleConnections.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/render/Camera.h"
#include "engine/settings/SettingsStore.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/ConsumableEffects.h"
#include "game/control/FPSController.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/players/PlayerManager.h"
#include "game/weapons/FPSWeaponEquipment.h"

namespace {

constexpr float kRate = 30.f;
// How far a bot sees a zombie or an animal, unless told (--sight).
constexpr long kHunterSight = 40;
// A blow that credits nobody is a hunter's when one stands this close.
constexpr float kHunterReach = 3.f;

// A zombie or an animal: a character with a brain.
bool IsHunter(const game::CharacterSystem& c) { return c.gameObject().GetComponent<game::AICharacterController>() != nullptr; }
bool Living(const game::CharacterSystem& c) { return c.IsAlive && c.HP.get() > 0; }

game::CharacterSystem* OwnCharacter() {
  game::PlayerManager* manager = game::Vantor::playerManager();
  return manager ? manager->PlayingCharacter.get() : nullptr;
}

// Uses one unit of each consumable in the inventory: the unit leaves the list and the item's
// effect acts on the character. Answers the IDs of the items used.
std::vector<std::string> EatOnce(game::CharacterSystem& self) {
  std::vector<std::string> used;
  if (!self.inventory) return used;
  std::map<std::string, const game::ItemData*> consumables;  // one per item ID
  for (const auto& record : self.inventory->Items)
    if (record && record->Item && game::ConsumableEffects::EffectOf(*record->Item))
      consumables.emplace(record->Item->ItemID, record->Item.get());
  for (const auto& [id, item] : consumables)
    if (self.inventory->RemoveItem(item, 1) && game::ConsumableEffects::Use(self, *item)) used.push_back(id);
  return used;
}

nlohmann::json Position(const engine::GameObject& object) {
  engine::Vec3 p = object.transform().position();
  return {p.x, p.y, p.z};
}

// Drives the character through the scripted input source, the way a player's stick would.
class Pilot {
 public:
  enum class Mode { Idle, Wander, Pickup, Fight };

  Pilot(Mode mode, engine::World& world, float sight, bool holdFire = false)
      : mode_(mode), input_(engine::InputSystem::Of(world).scripted()), sight_(sight), holdFire_(holdFire) {}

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
    } else if (mode_ == Mode::Fight) {
      Fight(*self, now, sight_);
    } else if (self->inventory && PickedSomething(*self->inventory, consumed_)) {
      // Got something: back off a step, clear of the spot (a restarted level puts its items
      // back there), then stay, so the saved record holds where it stopped.
      if (!gotItemAt_) gotItemAt_ = now;
      Still();
      if (now - *gotItemAt_ < 1.f) input_.SetAxis("Vertical", -1.f);
    } else {
      WalkToNearestItem(*self);
    }
  }

 public:
  // Units it used up (eaten): they no longer count against what it started with.
  void Consumed(int units) { consumed_ += units; }

 private:
  // More units, with those used up, than a new player starts with (its StarterItems).
  static bool PickedSomething(const game::CharacterInventory& inventory, int consumed) {
    int units = consumed, starter = 0;
    for (const auto& r : inventory.Items)
      if (r && r->Item) units += r->Num;
    for (const auto& entry : inventory.StarterItems)
      if (entry.item) starter += entry.Num;
    return units > starter;
  }

  void Still() {
    input_.SetAxis("Vertical", 0);
    input_.SetAxis("Horizontal", 0);
    input_.SetAxis("Mouse X", 0);
    input_.SetAxis("Mouse Y", 0);
    if (firing_) input_.ReleaseButton("Fire1"), firing_ = false;
  }

  // The nearest living hunter in sight (everyone's foe comes first), else the nearest living
  // character of another player, or nullptr.
  static game::CharacterSystem* NearestFoe(const game::CharacterSystem& self, float sight) {
    const engine::Vec3 at = self.gameObject().transform().position();
    game::CharacterSystem* player = nullptr;
    game::CharacterSystem* hunter = nullptr;
    float bestPlayer = 1e30f, bestHunter = sight;
    for (game::CharacterSystem* other : engine::World::current()->FindObjectsOfType<game::CharacterSystem>()) {
      if (other == &self || !Living(*other)) continue;
      float d = glm::length(other->gameObject().transform().position() - at);
      if (IsHunter(*other)) {
        if (d < bestHunter) bestHunter = d, hunter = other;
      } else if (!other->ID.get().empty() && d < bestPlayer) {
        bestPlayer = d, player = other;
      }
    }
    return hunter ? hunter : player;
  }

  // Turns the view onto the foe's chest a part of the error each frame (the look is smoothed, so
  // a whole correction would overshoot), walks up to the held weapon's reach, and pulls the
  // trigger once on aim (pressed and let go on alternate frames, which one-shot weapons need).
  void Fight(game::CharacterSystem& self, float now, float sight) {
    auto* fps = self.gameObject().GetComponent<game::FPSController>();
    game::CharacterSystem* foe = NearestFoe(self, sight);
    if (!self.IsAlive || self.HP.get() <= 0 || !fps || !foe) {
      Still();
      if (!self.IsAlive && now >= nextRespawn_) {
        nextRespawn_ = now + 1.f;
        if (game::PlayerManager* manager = game::Vantor::playerManager()) manager->Respawn(-1);
      }
      return;
    }
    // The foe's chest stands where ours does, a little below our eyes.
    const engine::Vec3 body = self.gameObject().transform().position();
    const engine::Vec3 eye = fps->FPSCamera ? fps->FPSCamera->transform().position() : body + engine::Vec3(0, 1.6f, 0);
    const engine::Vec3 aim = foe->gameObject().transform().position() + (eye - body) - engine::Vec3(0, 0.3f, 0);
    const apps::Look look = apps::LookToward(self, *fps, eye, aim);
    if (!look.valid) {
      Still();
      return;
    }
    const float yawError = look.yawError, pitchError = look.pitchError;
    input_.SetAxis("Mouse X", look.mouseX);
    input_.SetAxis("Mouse Y", look.mouseY);
    input_.SetAxis("Horizontal", 0);

    auto* weapon = dynamic_cast<game::FPSWeaponEquipment*>(self.HeldItem());
    // Holding fire it walks right up to the foe, as bait does.
    const float reach = holdFire_ ? 1.f : weapon ? weapon->Distance : 2.f;
    const float distance = look.distance;
    input_.SetAxis("Vertical", distance > 0.7f * reach && std::abs(yawError) < 45.f ? 1.f : 0.f);
    if (weapon && !weapon->InfinityAmmo && weapon->Ammo < 1 && !weapon->reloading && weapon->AmmoHave > 0)
      input_.PressKey(engine::KeyCode::R);
    else
      input_.ReleaseKey(engine::KeyCode::R);
    const bool onAim = std::abs(yawError) < 5.f && std::abs(pitchError) < 8.f && distance <= reach;
    const bool pull = onAim && !firing_ && !holdFire_;
    if (pull) input_.PressButton("Fire1");
    if (!pull && firing_) input_.ReleaseButton("Fire1");
    firing_ = pull;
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
  float sight_;
  bool holdFire_ = false;
  std::optional<engine::Vec3> last_;
  std::optional<float> gotItemAt_;
  int consumed_ = 0;
  float travelled_ = 0;

 public:
  // The length of the way the character went, in units.
  float travelled() const { return travelled_; }

 private:
  float nextWhim_ = 0, turn_ = 0, forward_ = 1;
  float nextRespawn_ = 0;
  bool firing_ = false;
};

// What the bot saw of the fighting: the shots its held weapons released, and every character's
// death as its own device saw it (alive one frame, dead the next), a kill of its own when its
// character's hit was the last on the dead one.
class FightTally {
 public:
  void Frame() {
    game::CharacterSystem* self = OwnCharacter();
    if (self) {
      if (auto* weapon = dynamic_cast<game::FPSWeaponEquipment*>(self->HeldItem())) {
        // A weapon made afresh (another held item, a respawn) counts from zero again.
        if (weapon != weapon_) weapon_ = weapon, counted_ = 0;
        shots_ += weapon->shotsFired - counted_;
        counted_ = weapon->shotsFired;
      }
    }
    std::map<std::string, bool> alive;
    std::map<uint32_t, bool> huntersAlive;
    const std::vector<game::CharacterSystem*> characters =
        engine::World::current()->FindObjectsOfType<game::CharacterSystem>();
    bool hunterInReach = false;
    for (game::CharacterSystem* c : characters) {
      const bool living = Living(*c);
      if (IsHunter(*c)) {
        const uint32_t netId = c->netId();
        if (netId == 0) continue;
        huntersAlive[netId] = living;
        const float d = self ? glm::length(c->gameObject().transform().position() - self->gameObject().transform().position()) : 1e30f;
        if (living && d <= float(kHunterSight)) seenHunters_.insert(netId);
        if (living && d <= kHunterReach) hunterInReach = true;
        auto was = huntersAlive_.find(netId);
        if (was != huntersAlive_.end() && was->second && !living && self && !self->ID.get().empty() &&
            c->LastHitByID.get() == self->ID.get())
          ++zombieKills_;
        lastHitBy_[netId] = c->LastHitByID.get();
        lastDistance_[netId] = d;
        continue;
      }
      const std::string& id = c->ID.get();
      if (id.empty()) continue;
      alive[id] = living;
      auto was = alive_.find(id);
      if (was == alive_.end() || !was->second || living) continue;
      if (c == self) {
        ++deaths_;
        if (c->LastHitByID.get().empty()) ++uncreditedDeaths_;
      } else if (self && !self->ID.get().empty() && c->LastHitByID.get() == self->ID.get()) {
        ++kills_;
      }
    }
    // A hit that credits nobody, with a hunter in reach: the hunter's.
    const int hp = self ? self->HP.get() : 0;
    if (self && self == lastSelf_ && hp < lastHP_ && self->LastHitByID.get().empty() && hunterInReach) ++zombieHits_;
    lastSelf_ = self;
    lastHP_ = hp;
    // A hunter that died on the server goes from every device at once (its body is replaced), often
    // in the very update that carries its last hit: one gone while alive, last hit by this bot's
    // character, was its kill. One that goes far off went out of this device's sight (the server
    // sends each device only what is near its player), alive.
    for (const auto& [netId, wasLiving] : huntersAlive_)
      if (!huntersAlive.count(netId)) {
        if (wasLiving && self && !self->ID.get().empty() && lastHitBy_[netId] == self->ID.get() &&
            lastDistance_[netId] <= kKillSightDistance)
          ++zombieKills_;
        lastHitBy_.erase(netId);
        lastDistance_.erase(netId);
      }
    alive_ = std::move(alive);
    huntersAlive_ = std::move(huntersAlive);
  }

  int shots() const { return shots_; }
  int kills() const { return kills_; }
  int deaths() const { return deaths_; }
  int uncreditedDeaths() const { return uncreditedDeaths_; }
  size_t zombiesSeen() const { return seenHunters_.size(); }
  int zombieKills() const { return zombieKills_; }
  int zombieHits() const { return zombieHits_; }
  int zombiesAlive() const {
    int n = 0;
    for (const auto& [id, living] : huntersAlive_) n += living ? 1 : 0;
    return n;
  }

 private:
  std::map<std::string, bool> alive_;
  std::map<uint32_t, bool> huntersAlive_;
  std::map<uint32_t, std::string> lastHitBy_;  // each hunter's last hitter as last seen
  std::map<uint32_t, float> lastDistance_;     // and how far from this bot's character
  // A hunter that vanishes nearer than this died; one further off may have left the device's sight.
  static constexpr float kKillSightDistance = 100;
  std::set<uint32_t> seenHunters_;
  const game::CharacterSystem* lastSelf_ = nullptr;
  int lastHP_ = 0;
  int uncreditedDeaths_ = 0, zombieKills_ = 0, zombieHits_ = 0;
  const game::FPSWeaponEquipment* weapon_ = nullptr;
  int counted_ = 0, shots_ = 0, kills_ = 0, deaths_ = 0;
};

// What the command line asks of every bot.
struct Orders {
  apps::Endpoint connect;
  bool byAddress = false;  // --connect, not --match
  std::string match, matchmaker, name, data, assets;
  bool named = false;
  long seconds = 10;
  Pilot::Mode mode = Pilot::Mode::Idle;
  float sight = kHunterSight;  // --sight: how far it sees zombies and animals
  bool holdFire = false;       // --hold-fire: fights without firing, walking right up
  bool reconnect = false;
  std::optional<double> saveEvery;
  long chat = 0, dropFlood = 0;
  std::optional<double> eatAfter;
};

// One bot: its own device, and what it keeps while it plays. Several run in one process
// (--count), each its own World, stepped in turn; number 0 is a bot on its own.
class Bot {
 public:
  Bot(const Orders& orders, int number)
      : orders_(orders), number_(number), world(Options(orders, number)), net(engine::net::NetworkSystem::Of(world)),
        pilot(orders.mode, world, orders.sight, orders.holdFire) {}

  // Boots the device to the main menu: 0, or the status to exit with.
  int Start();
  // Asks for the game, and its time starts.
  void Join();
  // Its part of a frame, before its world steps: false once its time is up.
  bool Frame();
  // The JSON line of what it saw.
  nlohmann::json Report();
  // Stands still and steps while the others report; then leaves the game.
  void StandStill() {
    engine::World::Scope scope(world);
    pilot.Frame(0, 0);
  }
  void Leave();

  engine::World& device() { return world; }

 private:
  static engine::WorldOptions Options(const Orders& orders, int number) {
    engine::WorldOptions worldOptions;
    worldOptions.dataFolder = number == 0 ? orders.data : orders.data + "/bot" + std::to_string(number);
    worldOptions.assetsFolder = orders.assets;
    return worldOptions;
  }
  std::string Name() const { return number_ == 0 ? orders_.name : orders_.name + std::to_string(number_); }
  float elapsed() const { return std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count(); }

  const Orders& orders_;
  const int number_;
  engine::World world;
  engine::net::NetworkSystem& net;
  game::GameNetwork* network = nullptr;
  Pilot pilot;
  FightTally tally;
  bool joinAsked = false;
  bool wasConnected = false, lost = false;
  int reconnects = 0;
  float rejoinAt = -1;
  // The run is timed by the clock on the wall, not by frames: on a busy machine frames come late,
  // and bots that stand still for their last two seconds must do so at the same moments.
  long frames = 0;
  long chatSent = 0, dropsSent = 0;
  float characterSince = -1;  // when its character was first there
  std::vector<std::string> ate;
  bool eaten = false;
  float ateAt = -1;
  nlohmann::json needsAfterMeal;  // its needs two seconds after --eat, when the server's answer is in
  // How long it has had a character, frame by frame: a flood owes nothing for the time it was
  // out of the game, so a rejoin does not send the missed lines at once.
  float playing = 0, lastFrameAt = 0;
  // Seconds its client was connected, frame by frame: the time its bytes a second are over.
  double connectedSeconds = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

int Bot::Start() {
  const std::string name = Name();
  if (!apps::DataFolderUsable(world, "vantor-bot")) return apps::CommandLine::kFailedToStart;
  if (orders_.named) {
    // The player's name lives in the device's settings, as the menu keeps it.
    engine::World::Scope scope(world);
    if (engine::SettingsStore* settings = world.settings()) settings->SetString("user_name", name);
  }
  if (!apps::BootToMainMenu(world, 1.f / kRate)) return 1;
  engine::World::Scope scope(world);
  network = world.FindObjectOfType<game::GameNetwork>();
  if (!network) {
    std::fprintf(stderr, "vantor-bot: the main menu has no GameNetwork\n");
    return 1;
  }
  if (auto* manager = game::Vantor::gameManager(); manager && orders_.named) manager->UserName = name;
  return 0;
}

void Bot::Join() {
  {
    engine::World::Scope scope(world);
    if (orders_.byAddress) {
      network->IPServer = orders_.connect.host;
      network->Port = orders_.connect.port;
      network->NetworkPort = orders_.connect.port;
      network->JoinGame();
    } else {
      network->MatchmakerUrl = orders_.matchmaker;
      network->FindInternetMatch(orders_.match);
    }
  }
  joinAsked = orders_.byAddress;
  started = std::chrono::steady_clock::now();
}

bool Bot::Frame() {
  const std::string& wanted = orders_.match;
  const bool reconnect = orders_.reconnect;
  const long chat = orders_.chat, dropFlood = orders_.dropFlood;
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
        if (orders_.byAddress) {
          network->JoinGame();
        } else {
          joinAsked = false;  // look the match up again
          network->FindInternetMatch(wanted);
        }
      }
    }
  }
  const float now = elapsed();
  if (net.clientConnected() && frames > 0) connectedSeconds += now - lastFrameAt;
  {
    engine::World::Scope scope(world);
    if (game::PlayerManager* manager = game::Vantor::playerManager(); manager && orders_.saveEvery)
      manager->SaveInterval = float(*orders_.saveEvery);
    pilot.Frame(elapsed(), float(orders_.seconds) - 2.f);
    tally.Frame();
    if (game::CharacterSystem* self = OwnCharacter()) {
      if (characterSince < 0) {
        characterSince = now;
        if (number_ == 0)
          std::fprintf(stderr, "vantor-bot: character after %.3f s\n", characterSince);
        else
          std::fprintf(stderr, "vantor-bot: bot %d: character after %.3f s\n", number_, characterSince);
      } else {
        playing += now - lastFrameAt;
      }
      if (orders_.eatAfter && !eaten && now >= characterSince + float(*orders_.eatAfter)) {
        eaten = true;
        ate = EatOnce(*self);
        pilot.Consumed(int(ate.size()));
        ateAt = now;
      }
      if (ateAt >= 0 && needsAfterMeal.is_null() && now >= ateAt + 2.f)
        if (auto* needs = self->gameObject().GetComponent<game::CharacterLiving>())
          needsAfterMeal = {{"food", needs->Hungry.get()}, {"water", needs->Water.get()}};
      for (long owed = long(playing * float(chat)); chatSent < owed; ++chatSent)
        self->Cmd<&game::CharacterSystem::CmdSendMessage>("bot line " + std::to_string(chatSent));
      // What a flooding client sends: an axe at its feet each time, whatever it holds.
      for (long owed = long(playing * float(dropFlood)); self->inventory && dropsSent < owed; ++dropsSent)
        self->inventory->Cmd<&game::CharacterInventory::CmdDropitem>(
            std::string("XB0"), -1, 1, self->gameObject().transform().position(), engine::math::Identity());
    }
  }
  lastFrameAt = now;
  ++frames;
  return elapsed() < float(orders_.seconds);
}

nlohmann::json Bot::Report() {
  const long chat = orders_.chat, dropFlood = orders_.dropFlood;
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
    seen["needs"] = nullptr;
    if (auto* needs = self ? self->gameObject().GetComponent<game::CharacterLiving>() : nullptr)
      seen["needs"] = {{"food", needs->Hungry.get()}, {"water", needs->Water.get()}};
    seen["ate"] = ate;
    if (orders_.eatAfter) seen["needsAfterMeal"] = needsAfterMeal;
    nlohmann::json others = nlohmann::json::array();
    for (game::CharacterSystem* other : world.FindObjectsOfType<game::CharacterSystem>())
      if (other != self && !other->ID.get().empty())
        others.push_back({{"id", other->ID.get()}, {"position", Position(other->gameObject())}});
    seen["others"] = others;
    seen["travelled"] = pilot.travelled();
    seen["reconnects"] = reconnects;
    seen["shots"] = tally.shots();
    seen["kills"] = tally.kills();
    seen["deaths"] = tally.deaths();
    seen["uncreditedDeaths"] = tally.uncreditedDeaths();
    seen["zombiesSeen"] = tally.zombiesSeen();
    seen["zombieKills"] = tally.zombieKills();
    seen["zombieHits"] = tally.zombieHits();
    seen["zombiesAlive"] = tally.zombiesAlive();
    game::NetworkSyncObject* shared = game::Vantor::NetworkObject();
    game::PlayersManager* roster = shared ? shared->playersManager.get() : nullptr;
    seen["roster"] = roster ? roster->PlayersData.get() : std::string();
    if (chat > 0) seen["chatSent"] = chatSent;
    if (dropFlood > 0) seen["dropsSent"] = dropsSent;
    seen["characterAfter"] = characterSince < 0 ? nlohmann::json() : nlohmann::json(characterSince);
    const engine::net::NetworkSystem::Stats& traffic = net.stats();
    auto perSecond = [&](uint64_t bytes) { return connectedSeconds > 0 ? double(bytes) / connectedSeconds : 0.0; };
    seen["bytesReceived"] = traffic.bytesReceived;
    seen["bytesSent"] = traffic.bytesSent;
    seen["connectedSeconds"] = connectedSeconds;
    seen["bytesReceivedPerSecond"] = perSecond(traffic.bytesReceived);
    seen["bytesSentPerSecond"] = perSecond(traffic.bytesSent);
    // Below the 30 it aims at when the process has more devices than its one thread can step.
    seen["framesPerSecond"] = elapsed() > 0 ? double(frames) / double(elapsed()) : 0.0;
  }
  if (number_ != 0) seen["bot"] = number_;
  return seen;
}

void Bot::Leave() {
  {
    engine::World::Scope scope(world);
    network->Disconnect();
  }
  for (int i = 0; i < 3; ++i) world.Step(1.f / kRate);
  world.Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
  apps::Endpoint connect;
  std::string match, matchmaker, name, data, assets;
  long seconds = 10;
  bool wander = false, pickup = false, fight = false, reconnect = false, holdFire = false;
  double saveEvery = 0;
  long chat = 0, dropFlood = 0, idleConnections = 0, count = 1, sight = kHunterSight;
  double eatAfter = 0;
  apps::CommandLine cli("vantor-bot", "(--connect HOST:PORT | --match NAME --matchmaker URL) [flags]",
                        "A headless client for end-to-end and load tests: joins a game, plays for a while and\n"
                        "prints one JSON line of what it saw.");
  cli.Address("--connect", connect, "join the game hosted at HOST:PORT");
  cli.Text("--match", "NAME", match, "join the match of this name (with --matchmaker)");
  cli.Text("--matchmaker", "URL", matchmaker, "the matchmaker that lists --match");
  cli.Text("--name", "NAME", name, "the player's name, kept in the device's settings")
      .Default("the name the device's settings keep");
  cli.Number("--seconds", "S", seconds, 1, 24 * 3600, "how long it plays");
  cli.Switch("--wander", wander, "walk about through a player's controls, standing still for the last two seconds");
  cli.Number("--chat", "N", chat, 0, 100000, "send N chat lines a second once it has a character (a load test)");
  cli.Number("--drop-flood", "N", dropFlood, 0, 100000,
             "drop N items a second at its feet once it has a character (a load test)");
  cli.Number("--idle-connections", "N", idleConnections, 0, 4000,
             "join no game: hold N connections that never say hello (a load test)");
  cli.Decimal("--eat", "S", eatAfter, 0, 3600, "use one unit of each consumable it holds S seconds after its character is there")
      .Default("it eats nothing");
  cli.Switch("--pickup", pickup, "walk to the nearest item, pick it up and step back");
  cli.Switch("--fight", fight,
             "turn to the nearest zombie or animal in sight, else the nearest other player's character, and fire the\n"
             "held weapon at it");
  cli.Number("--sight", "N", sight, 0, 1000, "with --fight: how far it sees zombies and animals, in units (0: none)");
  cli.Switch("--hold-fire", holdFire, "with --fight: walk right up to the foe and never fire (bait for a test)");
  cli.Switch("--reconnect", reconnect, "join again a second after the game drops, for as long as it plays");
  cli.Decimal("--save-every", "S", saveEvery, 0.05, 3600, "save its character every S seconds")
      .Default("the level's interval");
  cli.Text("--data", "DIR", data, "its own device folder: its user ID and settings, kept across runs")
      .Default("$XDG_DATA_HOME/vantor, or ~/.local/share/vantor");
  cli.Text("--assets", "DIR", assets, "the assets folder")
      .Default("$VANTOR_ASSETS, or assets/ in the source tree it was built from");
  cli.Number("--count", "N", count, 1, 256,
             "run N bots in this process, each its own device in DIR/botI of --data and named NAMEI of --name, "
             "stepped in turn; each prints its own JSON line, with \"bot\": I");
  cli.Epilogue(
      "The JSON line has connected, connectionId, objects, sharedState, scene, character ({id, alive,\n"
      "position} or null), others, inventory, travelled, reconnects, characterAfter, shots, kills,\n"
      "deaths, roster (the game's roster text as it last saw it), needs ({food, water} or null), ate,\n"
      "uncreditedDeaths, zombiesSeen, zombieKills, zombieHits and zombiesAlive; its traffic, bytesReceived,\n"
      "bytesSent, connectedSeconds, bytesReceivedPerSecond and bytesSentPerSecond (over the seconds it was\n"
      "connected); and framesPerSecond. Exit status: 0 when it was connected at the end, 1 when not (or its\n"
      "data folder cannot be used), 2 for a command line it refuses.");
  if (std::optional<int> exit = cli.Parse(argc, argv)) return *exit;
  if (cli.Given("--connect") && cli.Given("--match")) return cli.Refuse("--connect and --match cannot be used together");
  if (!cli.Given("--connect") && !cli.Given("--match"))
    return cli.Refuse("give --connect HOST:PORT, or --match NAME with --matchmaker URL");
  if (cli.Given("--sight") && !fight) return cli.Refuse("--sight is a way to --fight: give --fight");
  if (holdFire && !fight) return cli.Refuse("--hold-fire is a way to --fight: give --fight");
  if (cli.Given("--match") && !cli.Given("--matchmaker")) return cli.Refuse("--match needs --matchmaker URL");
  if (int(wander) + int(pickup) + int(fight) > 1)
    return cli.Refuse("--wander, --pickup and --fight cannot be used together");
  if (count > 1 && !cli.Given("--data")) return cli.Refuse("--count needs --data DIR, where each bot keeps its folder");
  if (count > 1 && cli.Given("--idle-connections")) return cli.Refuse("--count and --idle-connections cannot be used together");
  if (cli.Given("--idle-connections")) {
    if (!cli.Given("--connect")) return cli.Refuse("--idle-connections needs --connect HOST:PORT");
    bot::IdleReport idle = bot::HoldIdleConnections(connect.host, connect.port, int(idleConnections), double(seconds));
    nlohmann::json seen = {{"idleConnections", idle.opened},     {"accepted", idle.accepted},
                           {"refused", idle.refused},            {"closedByServer", idle.closedByServer},
                           {"firstClosedAfter", idle.firstClosedAfter}, {"lastClosedAfter", idle.lastClosedAfter}};
    std::printf("%s\n", seen.dump().c_str());
    return idle.opened == idleConnections ? 0 : 1;
  }

  Orders orders;
  orders.connect = connect;
  orders.byAddress = cli.Given("--connect");
  orders.match = match;
  orders.matchmaker = matchmaker;
  orders.name = name;
  orders.named = cli.Given("--name");
  orders.data = data;
  orders.assets = assets;
  orders.seconds = seconds;
  orders.mode = wander ? Pilot::Mode::Wander : pickup ? Pilot::Mode::Pickup : fight ? Pilot::Mode::Fight : Pilot::Mode::Idle;
  orders.reconnect = reconnect;
  if (cli.Given("--save-every")) orders.saveEvery = saveEvery;
  orders.chat = chat;
  orders.dropFlood = dropFlood;
  if (cli.Given("--eat")) orders.eatAfter = eatAfter;
  orders.sight = float(sight);
  orders.holdFire = holdFire;

  // Every device boots before any joins, so all play for the same seconds.
  std::vector<std::unique_ptr<Bot>> bots;
  for (int number = count > 1 ? 1 : 0; number <= (count > 1 ? int(count) : 0); ++number) {
    bots.push_back(std::make_unique<Bot>(orders, number));
    if (int status = bots.back()->Start()) return status;
  }
  for (auto& bot : bots) bot->Join();

  apps::StopOnSignals();
  std::vector<engine::World*> devices;
  for (auto& bot : bots) devices.push_back(&bot->device());
  apps::RunInTurn(devices, kRate, [&](size_t i) { return bots[i]->Frame(); });

  bool connected = true;
  for (auto& bot : bots) {
    nlohmann::json seen = bot->Report();
    std::printf("%s\n", seen.dump().c_str());
    connected = connected && seen["connected"].get<bool>();
  }
  std::fflush(stdout);
  // Stay a little before leaving, so bots that started together all report before the first
  // one's character leaves the others' worlds.
  for (auto& bot : bots) bot->StandStill();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  apps::RunInTurn(devices, kRate, [&](size_t) { return std::chrono::steady_clock::now() < until; });
  for (auto& bot : bots) bot->Leave();
  return connected ? 0 : 1;
}
