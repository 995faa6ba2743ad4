#pragma once
// FPSRayActive: a character's attacks and interactions turned into by-name messages to what the
// physics queries find. Penetrating rays carry shots and strikes ("OnHit"), a sphere with a cone
// carries bites, and short rays carry the look ("GetInfo") and the pickup ("Pickup",
// "PickupLocal"). It runs on every peer against that peer's copy of the world; only the
// server's DamageManager takes hit points, the others play the effects.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Message.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace game {

// The sort key of one ray hit: where it stood in the raw result and how far from the origin.
struct casthit {
  int index = 0;
  float distance = 0;
  std::string name;  // carried for the log, not used for ordering
};

class FPSRayActive : public engine::Component {
 public:
  bool Sorting = false;                              // authored; the hits are sorted regardless
  std::vector<std::string> IgnoreTag{"Player"};      // damage rays pass through these untouched
  // These stop a damage ray once notified: level geometry, which our levels tag "Scene".
  std::vector<std::string> DestroyerTag{"scene", "Scene"};

  // Reach of the look and pickup rays.
  static constexpr float kInteractionLength = 3;
  static constexpr float kShootOnceLength = 100;
  static constexpr int kShootOnceDamage = 50;

  // One penetrating ray of length `size` per direction; each notifies at most `hitmax` objects,
  // nearest first, and stops after an object tagged with DestroyerTag. Never this character's
  // own hierarchy, never an object with an IgnoreTag. True when some "OnHit" was sent.
  bool ShootRay(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float size, int hitmax,
                const std::string& id, const std::string& team);
  // The same, sending "OnHitTest" (feedback without damage).
  bool ShootRayTest(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float size,
                    int hitmax, const std::string& id, const std::string& team);
  // Every collider within `size` of origin whose direction from origin is within the cone
  // dot(to, forward) >= dot gets "OnHit" once; this character's own hierarchy never does.
  bool Overlap(engine::Vec3 origin, engine::Vec3 forward, int damage, float size, float dot, const std::string& id,
               const std::string& team);
  // Would Overlap hit anything? Sends nothing.
  bool OverlapTest(engine::Vec3 origin, engine::Vec3 forward, int damage, float size, float dot,
                   const std::string& id, const std::string& team) const;
  // A single ray of length 100: "OnHit" with damage 50 to the first thing that is not this object.
  void ShootRayOnce(engine::Vec3 origin, engine::Vec3 direction, const std::string& id, const std::string& team);
  // The interaction rays, length 3, to everything they cross in the order met, once per object:
  // "GetInfo"; "Pickup" with this character (server); "PickupLocal" with it (owning client).
  void CheckingRay(engine::Vec3 origin, engine::Vec3 direction);
  void ActiveRay(engine::Vec3 origin, engine::Vec3 direction);
  void ActiveLocalRay(engine::Vec3 origin, engine::Vec3 direction);

  // False when obj carries a tag of IgnoreTag.
  bool tagCheck(const engine::GameObject& obj) const;
  // True when obj carries a tag of DestroyerTag.
  bool tagDestroyerCheck(const engine::GameObject& obj) const;

  static void Describe(engine::ClassBuilder<FPSRayActive>& c);

 private:
  bool Route(const char* message, engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage,
             float size, int hitmax, const std::string& id, const std::string& team);
  // The colliders an overlap hits (candidate rule and cone); logs the candidates when asked.
  std::vector<engine::Collider*> ConeHits(engine::Vec3 origin, engine::Vec3 forward, float size, float dot,
                                          bool log) const;
  // Part of this character: its own object, or anything under the same root.
  bool IsOwnHierarchy(engine::GameObject& obj) const;
  void Interact(const char* message, engine::Vec3 origin, engine::Vec3 direction, const engine::MessageArg& arg);
};

}  // namespace game
