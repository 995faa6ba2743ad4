/*
 * Runs a held weapon from trigger to damage. Trigger checks the rate of fire, Shoot starts the
 * animations, and OnAction takes the round and deals the damage, either at once or when the
 * animation's message arrives. Reload starts a cycle that ReloadComplete carries on, one clip at a
 * time, until the magazine is full or the reserve is spent. Ammo is the magazine and AmmoHave the
 * last known reserve; OnUpdate refreshes the reserve, copies the magazine to the inventory record
 * and lets the spread calm down. OnStart has to find the character and controller first, as
 * Trigger fires nothing without them.
 */
#include "game/weapons/FPSWeaponEquipment.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSkinAsset.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/FPSController.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/weapons/ControladorControles.h"
#include "game/weapons/Raycast.h"

namespace game {

using engine::Vec3;

namespace {
// Searches from the top of the hierarchy the weapon hangs in, not from the weapon itself; a
// component on the root wins over those below it.
template <class T>
T* OnRootOrBelow(engine::GameObject& self) {
  engine::GameObject& root = self.root();
  if (T* found = root.GetComponent<T>()) return found;
  return root.GetComponentInChildren<T>();
}
}  // namespace

// --- creation and the frame -------------------------------------------------------------------------

void FPSWeaponEquipment::OnStart() {
  for (engine::GameObject* o : world().FindGameObjectsWithTag("Controle")) BotaoAxe.emplace_back(o);
  if (engine::GameObject* view = world().Find("FieldOfView")) MiraTiro = view->GetComponent<Raycast>();
  if (MiraTiro) MiraTiro->rangetiro = CurtaDistancia ? kShortRange : kLongRange;
  // Mode 2 shows the Axe button, and mode 0 hides all three.
  if (!BotaoAxe.empty() && BotaoAxe.front())
    if (auto* buttons = BotaoAxe.front()->GetComponent<ControladorControles>()) buttons->GRND(axe ? 2 : 0);
  reloading = false;
  // These lookups fill only what is still unset, so references assigned earlier are kept.
  if (!animator) animator = gameObject().GetComponent<engine::Animator>();
  if (!audioSource) audioSource = gameObject().GetComponent<engine::AudioSource>();
  if (!character) character = OnRootOrBelow<CharacterSystem>(gameObject());
  if (!fpsController) fpsController = OnRootOrBelow<FPSController>(gameObject());
  if (character) character->DamageSound = DamageSound;
  if (fpsController) fpsController->zooming = false;
  Hide(true);
  // Counts as a shot just fired: a weapon newly in hand waits out FireRate before its first one.
  timeTemp_ = engine::Time::timeAsDouble();
  // Remembered because Shoot changes the speed and OnAction has to put it back.
  if (animator) animationSpeedTemp_ = animator->speed();
}

void FPSWeaponEquipment::OnUpdate() {
  if (!reloading && Ammo < 1) Reload();  // an empty magazine reloads by itself
  // Visibility and spread are set to their normal values each frame and then overridden while
  // zoomed, so leaving the zoom needs no step of its own.
  Hide(true);
  spreadmult = 1;
  if (HideWhenZoom && fpsController && fpsController->zooming) {
    Hide(false);
    spreadmult = SpreadZoomMult;
  }
  if (panicfire < 0.01f) panicfire = 0;
  // Takes off a share of 5 times the frame time: at 0.02 s a value of 10 drops to 9, then 8.1. The
  // line above ends the endless tail by cutting values under 0.01 to zero.
  panicfire += engine::Time::deltaTime() * (0 - panicfire) * 5;
  if (animator) animator->SetInteger("shoot_type", UsingType);
  // A reserve of -1 means unknown and leaves AmmoHave as it was.
  if (int reserve = ReserveNow(); reserve >= 0 && ItemUsed) AmmoHave = reserve;
  if (CollectorSlot) CollectorSlot->NumTag = Ammo;  // the record, and so the save, holds the loaded rounds
}

// --- the trigger and the shot -----------------------------------------------------------------------

void FPSWeaponEquipment::Trigger() {
  // HoldFire weapons fire for as long as the trigger is held. Others fire only on the first call
  // of a pull, while OnFire1 is still false.
  if (HoldFire || !OnFire1) {
    double now = engine::Time::timeAsDouble();
    // With FireRate 0.1 and the last shot at 2.0 s, the next one goes on the first frame later
    // than 2.1 s.
    if (character && fpsController && now > timeTemp_ + FireRate) {
      Shoot();
      timeTemp_ = now;
    }
  }
  // Set even when the rate check refused the shot, so a weapon without HoldFire needs a release
  // and a new pull after pulling too early.
  OnFire1 = true;
}

void FPSWeaponEquipment::Shoot() {
  if (animator) animator->SetSpeed(AnimationSpeed);
  // An empty magazine stops here, before any attack or shoot animation starts.
  if (Ammo < 1 && !InfinityAmmo) return;
  // With OnAnimationEvent set, the round is not taken here but when the message "OnAction"
  // arrives.
  if (!OnAnimationEvent) OnAction();
  if (character) character->AttackAnimation(UsingType);
  if (animator) animator->SetTrigger("shoot");
}

void FPSWeaponEquipment::OnAction() {
  if (animator) animator->SetSpeed(animationSpeedTemp_);
  // The round is counted before it is taken: the magazine's last round is fired like the others.
  if (!InfinityAmmo) {
    // Checked again because the message can come later than the check in Shoot.
    if (Ammo < 1) return;
    --Ammo;
  }
  ++shotsFired;
  if (audioSource && audioSource->enabled() && SoundFire) audioSource->PlayOneShot(SoundFire);
  // Drawn before the kick, so the pellets follow the view the player had when firing.
  std::vector<Vec3> directions = Directions();
  // The flash falls back to the weapon's own position when no muzzle is assigned.
  if (!MuzzlePoint) MuzzlePoint = &gameObject();
  if (fpsController) fpsController->Kick(KickPower);
  Vec3 origin, forward;
  if (character && View(origin, forward))
    character->DoDamage(origin, directions, Damage, Distance, MaxPenetrate, character->ID.get(), character->Team.get());
  if (MuzzleFX && MuzzlePoint) {
    engine::Transform& at = MuzzlePoint->transform();
    // Made a child of the weapon so that it moves along, and removed after kMuzzleLife.
    if (engine::GameObject* flash = engine::Instantiate(MuzzleFX, at.position(), at.rotation(), &gameObject()))
      world().Destroy(flash, kMuzzleLife);
  }
  // Added after the directions are drawn, so a shot widens the following ones and not itself.
  panicfire += PanicFireMult;
}

// Gives one vector per pellet, scaled by Force. Without a controller there is no view, and the
// vectors stay zero.
std::vector<Vec3> FPSWeaponEquipment::Directions() {
  // Written back to the field, so a count of zero or less becomes one pellet for good.
  BulletNum = std::max(1, BulletNum);
  std::vector<Vec3> directions(size_t(BulletNum), Vec3(0));
  Vec3 origin, forward;
  bool seen = fpsController && View(origin, forward);
  for (Vec3& d : directions) {
    // A single bullet ignores the built-up panic and uses 1 each time.
    if (BulletNum <= 1) panicfire = 1;
    if (seen) {
      // Only whole steps of panic count. With Spread 2 and panicfire 1, each axis is drawn between
      // -1 and 3, which is -0.001 to 0.003 after scaling with spreadmult at 1. With several
      // pellets and panicfire 2.7, p is 2 and the range is 0 to 4.
      float p = std::trunc(panicfire);
      Vec3 deviation(engine::Random::Range(p - Spread, p + Spread), engine::Random::Range(p - Spread, p + Spread),
                     engine::Random::Range(p - Spread, p + Spread));
      d = forward + deviation * 0.001f * spreadmult;
      if (ProjectileFX) {
        // The tracer starts about 5 units ahead of the eye.
        Vec3 at = origin + 5.f * d;
        if (engine::GameObject* tracer = engine::Instantiate(ProjectileFX, at, engine::math::Identity()))
          tracer->transform().SetForward(d);
      }
    }
    // Applied last, so Force does not push the tracer's starting point away.
    d *= Force;
  }
  return directions;
}

// Takes the aim from the camera if there is one, else from the view part, else from the controller
// itself. On false the two outputs are left untouched.
bool FPSWeaponEquipment::View(Vec3& origin, Vec3& forward) const {
  FPSController* fps = fpsController.get();
  if (!fps) return false;
  const engine::Transform* view = &fps->transform();
  if (fps->FPSCamera)
    view = &fps->FPSCamera->transform();
  else if (fps->FPSViewPart)
    view = &fps->FPSViewPart->transform();
  origin = view->position();
  forward = view->forward();
  return true;
}

// --- reloading --------------------------------------------------------------------------------------

const ItemData* FPSWeaponEquipment::AmmoItem() const {
  // ItemUsed is a template, and the catalog is searched by its name to get the item the inventory
  // counts.
  ItemManager* catalog = Vantor::itemManager();
  if (!ItemUsed || !catalog) return nullptr;
  return catalog->GetItem(catalog->GetIndexByTemplate(ItemUsed.name()));
}

// Answers -1 when there is no inventory or no ammo item, which callers keep apart from 0, a
// reserve that is spent.
int FPSWeaponEquipment::ReserveNow() const {
  CharacterInventory* inv = character ? character->inventory.get() : nullptr;
  const ItemData* ammo = AmmoItem();
  if (!inv || !ammo) return -1;
  return inv->GetItemNum(ammo);
}

// Starts a reload cycle or carries one on; ReloadComplete calls it again after each clip. A full
// magazine ends the cycle, and so does an empty one with no reserve.
void FPSWeaponEquipment::Reload() {
  if (int reserve = ReserveNow(); reserve >= 0) AmmoHave = reserve;
  if (Ammo >= AmmoMax || (Ammo <= 0 && AmmoHave < 1)) {
    // A reload cycle that finds the reserve spent ends here rather than waiting for ever.
    reloading = false;
    return;
  }
  // The sound belongs to the start of the cycle and is not repeated for each clip.
  if (!reloading) PlayOnce(SoundReload);
  // Catches the partly filled magazine that the first test lets through. An unknown reserve, -1,
  // does not stop the reload.
  if (ItemUsed && !InfinityAmmo && ReserveNow() == 0) {
    reloading = false;
    return;
  }
  reloading = true;
  if (animator) animator->SetTrigger("reloading");
}

void FPSWeaponEquipment::ReloadComplete() {
  if (!reloading) return;  // a stray animation event loads nothing
  // One step loads at most a clip, and a ClipSize below 1 counts as 1. With AmmoMax 8, Ammo 5 and
  // ClipSize 1 the magazine goes to 6, 7 and 8 in three steps.
  int k = std::min(AmmoMax - Ammo, std::max(1, ClipSize));
  CharacterInventory* inv = character ? character->inventory.get() : nullptr;
  const ItemData* ammo = AmmoItem();
  // With 12 of 30 rounds loaded, ClipSize 30 and 10 in reserve, k starts at 18 and is cut to 10.
  // Once those are removed Ammo becomes 22, and the Reload below ends the cycle because nothing is
  // left.
  if (inv && ammo) {
    int have = inv->GetItemNum(ammo);
    AmmoHave = have;
    if (have < 1) {
      reloading = false;
      return;
    }
    k = std::min(k, have);
    inv->RemoveItem(ammo, k);
    AmmoHave = inv->GetItemNum(ammo);
    k = have - AmmoHave;  // only what actually left the inventory goes into the magazine
  }
  // A negative k, as from a magazine above AmmoMax, must not take rounds out.
  Ammo += std::max(0, k);
  if (Ammo < AmmoMax)
    Reload();
  else
    reloading = false;
  if (SoundReloadComplete && audioSource) audioSource->PlayOneShot(SoundReloadComplete, 1);
}

void FPSWeaponEquipment::SetCollectorSlot(ItemCollectorPtr slot) {
  // A NumTag of -1 means the record holds no count, so the weapon keeps its authored Ammo. Other
  // values are limited to the magazine: 45 with AmmoMax 30 loads 30.
  if (slot && slot->NumTag != -1) Ammo = std::clamp(slot->NumTag, 0, AmmoMax);
  // The slot is moved away here, so its count has to be read first.
  FPSItemEquipment::SetCollectorSlot(std::move(slot));
}

void FPSWeaponEquipment::PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) {
  if (clip && audioSource) audioSource->PlayOneShot(clip);
}

// --- zoom and counter -------------------------------------------------------------------------------

void FPSWeaponEquipment::Trigger2() {
  if (fpsController) fpsController->Zoom(FOVZoom);
  // Lets the base class see the pull and release it on the next frame the button is not pressed.
  OnFire2 = true;
}

std::string FPSWeaponEquipment::AmmoText() const { return std::to_string(Ammo) + "/" + std::to_string(AmmoHave); }

void FPSWeaponEquipment::OnGui() {
  if (InfinityAmmo) return;
  if (Skin) engine::GUI::skin = Skin;
  // A copy, so the alignment and size set here do not reach other labels of the skin.
  engine::GUIStyle style = engine::GUI::skin().label;
  style.alignment = engine::TextAnchor::LowerRight;
  style.fontSize = 35;
  float w = float(engine::Screen::width()), h = float(engine::Screen::height());
  // Leaves 30 units free at the right and bottom: on a 1280 by 720 screen the box runs from 1050,
  // 630 to 1250, 690.
  engine::GUI::Label(engine::Rect{w - 230, h - 90, 200, 60}, AmmoText(), style);
}

// --- limits -----------------------------------------------------------------------------------------

ShotLimits FPSWeaponEquipment::MostPerShot() const {
  // States the upper bounds of one shot from the weapon's own fields, with negative values raised
  // to zero. The pellet count has the same floor of 1 as in Directions.
  ShotLimits limits;
  limits.damage = std::max(0, Damage);
  limits.pellets = size_t(std::max(1, BulletNum));
  limits.penetrate = std::max(0, MaxPenetrate);
  limits.distance = std::max(0.f, Distance);
  // A shot waits for more than FireRate, and at least a frame.
  limits.fireRate = std::max(FireRate, 1.f / 120.f);
  return limits;
}

// --- registration -----------------------------------------------------------------------------------

void FPSWeaponEquipment::Describe(engine::ClassBuilder<FPSWeaponEquipment>& c) {
  // Scene data names fields by these strings, so changing one cuts off the data that uses it.
  c.Field("CurtaDistancia", &FPSWeaponEquipment::CurtaDistancia);
  c.Field("axe", &FPSWeaponEquipment::axe);
  c.Field("granada", &FPSWeaponEquipment::granada);
  c.Field("HoldFire", &FPSWeaponEquipment::HoldFire);
  c.Field("FireRate", &FPSWeaponEquipment::FireRate);
  c.Field("Spread", &FPSWeaponEquipment::Spread);
  c.Field("BulletNum", &FPSWeaponEquipment::BulletNum);
  c.Field("Damage", &FPSWeaponEquipment::Damage);
  c.Field("Force", &FPSWeaponEquipment::Force);
  c.Field("KickPower", &FPSWeaponEquipment::KickPower);
  c.Field("MaxPenetrate", &FPSWeaponEquipment::MaxPenetrate);
  c.Field("Distance", &FPSWeaponEquipment::Distance);
  c.Field("Ammo", &FPSWeaponEquipment::Ammo);
  c.Field("AmmoMax", &FPSWeaponEquipment::AmmoMax);
  c.Field("ClipSize", &FPSWeaponEquipment::ClipSize);
  c.Field("SoundFire", &FPSWeaponEquipment::SoundFire);
  c.Field("SoundReload", &FPSWeaponEquipment::SoundReload);
  c.Field("SoundReloadComplete", &FPSWeaponEquipment::SoundReloadComplete);
  c.Field("DamageSound", &FPSWeaponEquipment::DamageSound);
  c.Field("MuzzleFX", &FPSWeaponEquipment::MuzzleFX);
  c.Field("MuzzlePoint", &FPSWeaponEquipment::MuzzlePoint);
  c.Field("ItemUsed", &FPSWeaponEquipment::ItemUsed);
  c.Field("UsingType", &FPSWeaponEquipment::UsingType);
  c.Field("InfinityAmmo", &FPSWeaponEquipment::InfinityAmmo);
  c.Field("OnAnimationEvent", &FPSWeaponEquipment::OnAnimationEvent);
  c.Field("AnimationSpeed", &FPSWeaponEquipment::AnimationSpeed);
  c.Field("PanicFireMult", &FPSWeaponEquipment::PanicFireMult);
  c.Field("FOVZoom", &FPSWeaponEquipment::FOVZoom);
  c.Field("SpreadZoomMult", &FPSWeaponEquipment::SpreadZoomMult);
  c.Field("HideWhenZoom", &FPSWeaponEquipment::HideWhenZoom);
  c.Field("ProjectileFX", &FPSWeaponEquipment::ProjectileFX);
  c.Field("Skin", &FPSWeaponEquipment::Skin);
}

// The messages "OnAction", "ReloadComplete" and "SetCollectorSlot" are registered by the base
// class through pointers to virtual methods, so they arrive in the overrides above.
VANTOR_COMPONENT(FPSWeaponEquipment, FPSItemEquipment);

}  // namespace game
