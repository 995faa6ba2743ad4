#include "game/control/CharacterLink.h"

#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/net/NetworkIdentity.h"
#include "game/combat/CharacterSystem.h"

// The held items and the vehicles come in their own folders; until a build carries them the
// controls simply have nothing to hold or drive.
#if __has_include("game/items/CharacterInventory.h") && __has_include("game/combat/FPSItemEquipment.h")
#define VANTOR_CONTROL_HAS_ITEMS 1
#include "game/combat/FPSItemEquipment.h"
#include "game/items/CharacterInventory.h"
#endif
#if __has_include("game/world/CharacterDriver.h")
#define VANTOR_CONTROL_HAS_DRIVER 1
#include "game/world/CharacterDriver.h"
#endif

namespace game::control {

CharacterSystem* FindCharacter(engine::GameObject& object) { return object.GetComponent<CharacterSystem>(); }

bool IsMine(const CharacterSystem* character) { return character && character->IsMine; }

bool IsLocalPlayerCharacter(const CharacterSystem* character) {
  if (!IsMine(character)) return false;
  const engine::net::NetworkIdentity* identity = character->identity();
  if (!identity || !identity->spawned()) return true;  // an offline character: its ID decides
  return identity->isLocalPlayer();
}

void MoveTo(CharacterSystem* character, engine::Vec3 direction) {
  if (character) character->MoveTo(direction);
}
void Interactive(CharacterSystem* character, engine::Vec3 origin, engine::Vec3 direction) {
  if (character) character->Interactive(origin, direction);
}
void Checking(CharacterSystem* character, engine::Vec3 origin, engine::Vec3 direction) {
  if (character) character->Checking(origin, direction);
}

#ifdef VANTOR_CONTROL_HAS_ITEMS
namespace {
// Templates, so a held item or inventory without one of these operations compiles to nothing.
template <class H>
FPSItemEquipment* ItemOf(H* held) {
  if constexpr (std::is_same_v<std::remove_cv_t<H>, engine::GameObject>) {
    return held ? held->template GetComponent<FPSItemEquipment>() : nullptr;
  } else {
    return held;
  }
}
template <class I>
void Press(I* item, bool fire, bool secondary) {
  if (!item) return;
  if (!secondary) {
    if (fire) {
      if constexpr (requires { item->Trigger(); }) item->Trigger();
    } else {
      if constexpr (requires { item->OnTriggerRelease(); }) item->OnTriggerRelease();
    }
  } else {
    if (fire) {
      if constexpr (requires { item->Trigger2(); }) item->Trigger2();
    } else {
      if constexpr (requires { item->OnTrigger2Release(); }) item->OnTrigger2Release();
    }
  }
}
template <class I>
void DoReload(I* item) {
  if constexpr (requires { item->Reload(); }) {
    if (item) item->Reload();
  }
}
}  // namespace

FPSItemEquipment* HeldItem(CharacterSystem* character) {
  if (!character) return nullptr;
  CharacterInventory* inventory = character->inventory.get();
  if (!inventory) return nullptr;
  return ItemOf(inventory->FPSEquipment.get());
}
void ItemTrigger(FPSItemEquipment* item, bool fire) { Press(item, fire, false); }
void ItemTrigger2(FPSItemEquipment* item, bool fire) { Press(item, fire, true); }
void ItemReload(FPSItemEquipment* item) { DoReload(item); }
#else
FPSItemEquipment* HeldItem(CharacterSystem*) { return nullptr; }
void ItemTrigger(FPSItemEquipment*, bool) {}
void ItemTrigger2(FPSItemEquipment*, bool) {}
void ItemReload(FPSItemEquipment*) {}
#endif

#ifdef VANTOR_CONTROL_HAS_DRIVER
namespace {
template <class D>
bool Seated(D* d) {
  if constexpr (requires { bool(d->DrivingSeat); }) {
    return d && bool(d->DrivingSeat);
  } else {
    return false;
  }
}
template <class D>
void DriveWith(D* d, engine::Vec2 axis, bool brake) {
  if constexpr (requires { d->Drive(axis, brake); }) {
    if (d) d->Drive(axis, brake);
  }
}
template <class D>
void GetOut(D* d) {
  if constexpr (requires { d->OutVehicle(); }) {
    if (d) d->OutVehicle();
  }
}
}  // namespace

engine::Component* FindDriver(engine::GameObject& object) { return object.GetComponent<CharacterDriver>(); }
bool IsSeated(engine::Component* driver) { return Seated(dynamic_cast<CharacterDriver*>(driver)); }
void Drive(engine::Component* driver, engine::Vec2 axis, bool brake) {
  DriveWith(dynamic_cast<CharacterDriver*>(driver), axis, brake);
}
void OutVehicle(engine::Component* driver) { GetOut(dynamic_cast<CharacterDriver*>(driver)); }
#else
engine::Component* FindDriver(engine::GameObject&) { return nullptr; }
bool IsSeated(engine::Component*) { return false; }
void Drive(engine::Component*, engine::Vec2, bool) {}
void OutVehicle(engine::Component*) {}
#endif

}  // namespace game::control
