/*
 * Survival needs run on three repeating routines. Every peer runs all of them, but only the peer
 * that plays the character sends the drain, and it does so through the same Eating and Drinking
 * commands that consumables use, with an amount of -1. A command is checked by Accepts and then
 * added with saturation, which may leave a value outside its bounds. OnUpdate on the peer that
 * holds the values brings them back to 0..maximum, so stomachUpdate normally sees exhaustion as
 * exactly 0.
 */
#include "game/characters/CharacterLiving.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Fail.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/SyncVarField.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/ConsumableLimits.h"

namespace game {

namespace {

// a + b, held inside the integer range instead of wrapping.
int SaturatingAdd(int a, int b) {
  // The sum is formed in 64 bits, where two ints cannot overflow, and only then clamped: 100 +
  // 2147483647 gives 2147483647 instead of a negative number.
  return int(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An object without an identity, or not yet spawned, counts as offline; DrivesNeeds and HoldsNeeds
// are then both true, so one peer drains and clamps.
bool OffTheNetwork(const engine::net::NetworkBehaviour& self) {
  engine::net::NetworkIdentity* identity = self.identity();
  return !identity || !identity->spawned();
}

}  // namespace

bool CharacterLiving::DrivesNeeds() const { return OffTheNetwork(*this) || hasAuthority(); }

bool CharacterLiving::HoldsNeeds() const { return OffTheNetwork(*this) || isServer(); }

// A negative sender means that no remote client is behind the call, and the amount goes unchecked.
// For a remote one, a missing character is refused like a dead one, before the range is looked at.
bool CharacterLiving::Accepts(const char* command, int num, int least, int most) const {
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  if (!system || system->commandSender() < 0) return true;
  const std::string who = " from connection " + std::to_string(system->commandSender());
  VANTOR_FAIL_IF(!character || !character->IsAlive, false, std::string(command) + who + " refused: the character is dead");
  VANTOR_FAIL_IF(num < least || num > most, false,
                 std::string(command) + who + " refused: " + std::to_string(num) + " is outside " +
                     std::to_string(least) + ".." + std::to_string(most));
  return true;
}

void CharacterLiving::Eating(int num) { Cmd<&CharacterLiving::CmdEatUpdate>(num); }

void CharacterLiving::Drinking(int num) { Cmd<&CharacterLiving::CmdDrinkUpdate>(num); }

void CharacterLiving::Healing(int num) {
  if (character) Cmd<&CharacterLiving::CmdHealthUpdate>(num);
}

void CharacterLiving::Respawn() {
  Hungry = HungryMax;
  Water = WaterMax;
}

void CharacterLiving::CmdEatUpdate(int num) {
  const NeedBounds& bounds = ConsumableLimits::Of(world()).food;
  if (!Accepts("CmdEatUpdate", num, bounds.least, bounds.most)) return;
  Hungry = SaturatingAdd(Hungry, num);
}

void CharacterLiving::CmdDrinkUpdate(int num) {
  const NeedBounds& bounds = ConsumableLimits::Of(world()).drink;
  if (!Accepts("CmdDrinkUpdate", num, bounds.least, bounds.most)) return;
  Water = SaturatingAdd(Water, num);
}

void CharacterLiving::CmdHealthUpdate(int num) {
  if (!character) return;
  const NeedBounds& bounds = ConsumableLimits::Of(world()).health;
  if (!Accepts("CmdHealthUpdate", num, bounds.least, bounds.most)) return;
  character->SetHP(SaturatingAdd(character->HP, num));
}

// Thirst strikes before hunger, so a tick with both at 0 costs 2 and then 1.
void CharacterLiving::stomachUpdate() {
  if (!character || !character->IsAlive) return;
  const std::string& self = character->ID.get();
  // The character's own ID and no team: the damage ignores teams and credits nobody.
  if (Water <= 0) character->ApplyDamage(kThirstDamage, engine::math::kUp, self, "");
  if (Hungry <= 0) character->ApplyDamage(kHungerDamage, engine::math::kUp, self, "");
}

// Without the check each peer's routine would send its own -1, and a host with two clients would
// drain three at a time.
void CharacterLiving::hungryUpdate() {
  if (DrivesNeeds()) Eating(-1);
}

void CharacterLiving::thirstilyUpdate() {
  if (DrivesNeeds()) Drinking(-1);
}

// Without a character the damage and healing do nothing.
void CharacterLiving::OnStart() {
  character = gameObject().GetComponent<CharacterSystem>();
  InvokeRepeating("stomachUpdate", [this] { stomachUpdate(); }, kFirstRun, kStomachPeriod);
  InvokeRepeating("hungryUpdate", [this] { hungryUpdate(); }, kFirstRun, kHungerPeriod);
  InvokeRepeating("thirstilyUpdate", [this] { thirstilyUpdate(); }, kFirstRun, kThirstPeriod);
}

void CharacterLiving::OnUpdate() {
  // Values that arrive from the server are already inside their bounds.
  if (!HoldsNeeds()) return;
  // A negative maximum counts as 0, because std::clamp requires an upper bound no lower than its
  // lower one.
  Hungry = std::clamp<int>(Hungry, 0, std::max(0, HungryMax));
  Water = std::clamp<int>(Water, 0, std::max(0, WaterMax));
}

void CharacterLiving::Describe(engine::ClassBuilder<CharacterLiving>& c) {
  c.Field("Hungry", &CharacterLiving::Hungry);
  c.Field("HungryMax", &CharacterLiving::HungryMax);
  c.Field("Water", &CharacterLiving::Water);
  c.Field("WaterMax", &CharacterLiving::WaterMax);
  c.Message("Respawn", &CharacterLiving::Respawn);
  c.Command<&CharacterLiving::CmdEatUpdate>("CmdEatUpdate");
  c.Command<&CharacterLiving::CmdDrinkUpdate>("CmdDrinkUpdate");
  c.Command<&CharacterLiving::CmdHealthUpdate>("CmdHealthUpdate");
}

VANTOR_COMPONENT(CharacterLiving, engine::net::NetworkBehaviour);

}  // namespace game
