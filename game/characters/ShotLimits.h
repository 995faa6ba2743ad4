#pragma once
// ShotLimits: the most a client's shot may carry, as the server judges a damage command. The
// bound is the catalog's own: no more damage, pellets, reach or penetration than the strongest
// held item deals, and no more shots a second than its fastest fire rate allows. The held items
// live above the characters; each answers as a ShotSource found on its first-person template.
#include <cstddef>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

class ItemManager;

struct ShotLimits {
  int damage = 0;          // per pellet
  size_t pellets = 0;      // directions in one shot
  int penetrate = 0;       // victims per pellet
  float distance = 0;      // reach of a pellet
  float fireRate = 0;      // shortest time between two shots, in seconds; 0: no held item fires
};

class ShotSource {
 public:
  virtual ShotLimits MostPerShot() const = 0;

 protected:
  ~ShotSource() = default;
};

// The catalog's limits, read once per catalog from copies of its first-person templates made
// under an inactive holder (nothing of them runs).
class CatalogShotLimits : public engine::WorldSystem {
 public:
  // The limits of this device's catalog, or nullptr when the device has none.
  static const ShotLimits* Of(engine::World& world);
  // The largest of each bound over the sources, the shortest fire rate.
  static void Widen(ShotLimits& limits, const ShotLimits& one);

 private:
  engine::Ref<ItemManager> catalog_;
  ShotLimits limits_;
};

// A client's shots a second, as a bucket of allowance: it fills at one shot per fire rate and
// holds kShotBurst, so shots bunched by the network (up to that many at once) still pass while
// the average stays at the fastest weapon's rate.
class ShotAllowance {
 public:
  static constexpr double kShotBurst = 3;
  // Takes one shot at time `now`; false when the allowance is spent.
  bool Take(double now, float fireRate);

 private:
  double allowance_ = kShotBurst;
  double at_ = -1;
};

}  // namespace game
