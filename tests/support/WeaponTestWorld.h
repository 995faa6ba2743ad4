#pragma once
// For the weapon and hit tests: a host (and clients) with a small catalog of held weapons in
// every device's hub, shooters that carry an inventory, a first-person view, the ray routing and
// hit-marked body parts, and each device's GameManager naming its own player.
//
// Catalog (index: item, held template):
//   0 Rifle (RifleHeld: automatic, 20 a pellet, 0.09 s)   1 Bullets
//   2 Shotgun (ShotgunHeld: one shot a pull, 8 pellets of 12, 0.8 s)   3 Beans (a pickup)
// A shooter's parts, from the feet: Legs (0.5), Torso (1), Head (2.5), all frozen in place; the
// view at 1.6 looks along +z.
#include <string>

#include "engine/core/Math.h"
#include "game/items/ItemManager.h"
#include "game/weapons/FPSWeaponEquipment.h"
#include "tests/support/CombatTestWorld.h"

namespace weapon_test {

void WriteWeaponAssets(const std::filesystem::path& root);

class WeaponNet : public combat_test::CombatNet {
 public:
  explicit WeaponNet(int count = 1);

  // A shooter on the host, owned by `owner` (-1: the server; 0: the host's own player), with ID
  // and team; waits for its copies like Spawn. An owned one becomes its connection's player.
  uint32_t Shooter(engine::Vec3 at, const std::string& id, const std::string& team = "", int owner = 0);
  // Device i's copy takes the held template (e.g. "RifleHeld") in hand, as the inventory does.
  game::FPSWeaponEquipment* Hold(int i, uint32_t shooter, const std::string& held);
  game::ItemManager* catalog(int i);
  // Every device's player ID is its connection's (the host's own player is "0").
  void NamePlayers();
};

}  // namespace weapon_test
