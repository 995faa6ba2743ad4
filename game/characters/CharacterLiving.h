#pragma once
// CharacterLiving: a player character's survival needs, food (Hungry) and drink (Water). The
// owning client drains them by commands at fixed intervals, the server holds the values, and
// every second a character that is starving or parched is hurt (the damage rule acts on the
// server only). Eating, drinking and healing are commands; consumables send them through their
// effect objects (ApplyFood).
//
// Wire layout: Hungry (bit 1), Water (bit 2); packed integers, no hooks.
//
// The commands add without clamping (eating 10 at 95 shows 105 until the next frame's clamp to
// the maximum); a sum never wraps past the integer range. From a remote client they are refused
// while the character is dead, and for an amount outside what the drain (-1) and the catalog's
// consumables (ConsumableLimits) can ask for at once.
#include "engine/core/Ref.h"
#include "engine/net/NetworkBehaviour.h"

namespace game {

class CharacterSystem;

class CharacterLiving : public engine::net::NetworkBehaviour {
 public:
  static constexpr int kDefaultMax = 100;
  SyncVar<int> Hungry{this, kDefaultMax};  // bit 1: 0 or less is starving
  SyncVar<int> Water{this, kDefaultMax};   // bit 2: 0 or less is dying of thirst
  int HungryMax = kDefaultMax;
  int WaterMax = kDefaultMax;
  engine::Ref<CharacterSystem> character;  // on the same object, found at start

  // The repeating routines, each first run kFirstRun seconds after start.
  static constexpr float kFirstRun = 1;
  static constexpr float kStomachPeriod = 1;   // every peer: damage from exhaustion
  static constexpr float kHungerPeriod = 15;   // owning client: one less food
  static constexpr float kThirstPeriod = 10;   // owning client: one less drink
  static constexpr int kThirstDamage = 2;
  static constexpr int kHungerDamage = 1;

  // Owning client: the commands below.
  void Eating(int num);
  void Drinking(int num);
  void Healing(int num);  // nothing without a character
  // Every peer, from the character's "Respawn" message: both needs at their maxima (the
  // server's values reach the clients).
  void Respawn();

  // CmdEatUpdate(num: packed int): Hungry += num.
  void CmdEatUpdate(int num);
  // CmdDrinkUpdate(num: packed int): Water += num.
  void CmdDrinkUpdate(int num);
  // CmdHealthUpdate(num: packed int): the character's HP += num through its setter, so the
  // hit-point hook runs (a heal to full on a dead character revives it, from server code).
  void CmdHealthUpdate(int num);

  // The routines' steps.
  void stomachUpdate();
  void hungryUpdate();
  void thirstilyUpdate();

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<CharacterLiving>& c);

 private:
  // This peer plays the character: its owner's client, or the only peer off the network.
  bool DrivesNeeds() const;
  // This peer holds the authoritative values: the server, or the only peer off the network.
  bool HoldsNeeds() const;
  // A remote client's command of this amount passes: the character lives and the amount lies
  // in [least, most]. Server code and the host's own client always pass.
  bool Accepts(const char* command, int num, int least, int most) const;
};

}  // namespace game
