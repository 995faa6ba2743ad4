#pragma once
// FPSWeaponEquipment: a firearm or melee weapon in the first-person view. It keeps the fire rate
// (automatic or one shot per pull), spreads its pellets, kicks the view, counts the magazine and
// reloads it from the holder's inventory in clip-sized steps, zooms, and shows the ammunition
// counter. A shot becomes damage on every peer through the holder's damage command.
//
// Sections of the .cpp: creation and the frame; the trigger and the shot; reloading; zoom and
// counter; limits; registration.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/ShotLimits.h"
#include "game/weapons/FPSItemEquipment.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
struct GUISkin;
}  // namespace engine

namespace game {

class CharacterSystem;
class FPSController;
class ItemData;
class Raycast;

class FPSWeaponEquipment : public FPSItemEquipment, public ShotSource {
 public:
  using FPSItemEquipment::Trigger;
  using FPSItemEquipment::Trigger2;

  bool CurtaDistancia = false;  // short range: the aim assist reaches kShortRange only
  bool axe = false;             // melee, with its own on-screen button
  bool granada = false;         // authored; not read
  std::vector<engine::Ref<engine::GameObject>> BotaoAxe;  // objects tagged "Controle", found at start
  engine::Ref<Raycast> MiraTiro;                           // the aim assist on "FieldOfView", found at start
  engine::Ref<CharacterSystem> character;                  // the holder, found at start
  engine::Ref<FPSController> fpsController;                // the holder's controller, found at start
  engine::Ref<engine::AudioSource> audioSource;            // own
  engine::Ref<engine::Animator> animator;                  // own: arms and weapon

  bool HoldFire = true;         // automatic: fires while held
  float FireRate = 0.09f;       // shortest time between shots, seconds
  float Spread = 20;            // half-width of the aim deviation, thousandths of a unit per axis
  int BulletNum = 1;            // pellets per shot (at least 1)
  int Damage = 10;              // per pellet hit
  float Force = 10;             // length of each shot direction: the push of the victim's body
  engine::Vec2 KickPower{0};    // recoil handed to the controller per shot
  int MaxPenetrate = 1;         // victims per pellet
  float Distance = 100;         // reach of a pellet
  int Ammo = 30;                // rounds in the magazine
  int AmmoMax = 30;             // magazine capacity
  int ClipSize = 30;            // rounds per reload step (at least 1)
  int AmmoHave = 0;             // reserve in the holder's inventory, refreshed every frame
  std::shared_ptr<const engine::AudioClip> SoundFire;
  std::shared_ptr<const engine::AudioClip> SoundReload;
  std::shared_ptr<const engine::AudioClip> SoundReloadComplete;
  std::vector<std::shared_ptr<const engine::AudioClip>> DamageSound;  // given to the holder at start
  engine::Prefab MuzzleFX;                    // muzzle flash, shown kMuzzleLife seconds
  engine::Ref<engine::GameObject> MuzzlePoint;  // where it shows; the weapon itself when unset
  engine::Prefab ItemUsed;                    // the ammunition item; none: the inventory is never asked
  int UsingType = 0;                          // attack variant (animations' shoot_type)
  bool InfinityAmmo = false;                  // shots take no rounds; no counter
  bool OnAnimationEvent = false;              // the fire animation releases the shot (OnAction)
  float AnimationSpeed = 1;                   // arms animation speed from the pull to the release
  float panicfire = 0;                        // rapid-fire deviation, decaying every frame
  float PanicFireMult = 0.1f;                 // added per shot
  float FOVZoom = 65;                         // field of view while zoomed
  float SpreadZoomMult = 1;                   // spread multiplier while zoomed with HideWhenZoom
  bool HideWhenZoom = false;                  // scope view: the model hides while zoomed
  engine::Prefab ProjectileFX;                // tracer along each pellet
  std::shared_ptr<engine::GUISkin> Skin;      // of the ammunition counter
  bool reloading = false;
  float spreadmult = 1;
  int shotsFired = 0;  // shots released since it was made (a bot's and the stats' count)

  static constexpr float kShortRange = 2.5f;
  static constexpr float kLongRange = 100;
  static constexpr float kMuzzleLife = 2;

  // --- the held item ------------------------------------------------------------------------------
  void Trigger() override;
  void Trigger2() override;
  void Reload() override;
  void ReloadComplete() override;
  void OnAction() override;
  // The record's tag is the loaded rounds; -1 keeps the template's magazine.
  void SetCollectorSlot(ItemCollectorPtr slot) override;
  // The start of a shot: the release now (or by the fire animation) and the attack animation.
  void Shoot();
  // The pellet directions of one shot, each of length Force.
  std::vector<engine::Vec3> Directions();
  // "Ammo/AmmoHave", as the counter shows it.
  std::string AmmoText() const;

  // What a server lets a client's shot carry because this weapon exists.
  ShotLimits MostPerShot() const override;

  void OnStart() override;
  void OnUpdate() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<FPSWeaponEquipment>& c);

 private:
  double timeTemp_ = 0;           // time of the last shot
  float animationSpeedTemp_ = 1;  // the arms' normal speed
  // The catalog's template of ItemUsed, or nullptr.
  const ItemData* AmmoItem() const;
  // Rounds of the ammunition in the holder's inventory; -1 when there is no inventory to ask.
  int ReserveNow() const;
  // Where the shot starts and looks: the holder's first-person camera.
  bool View(engine::Vec3& origin, engine::Vec3& forward) const;
  void PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip);
};

}  // namespace game
