#include "game/control/CharacterLink.h"

#include "engine/core/GameObject.h"
#include "engine/net/NetworkIdentity.h"
#include "game/combat/CharacterSystem.h"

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

// The held object's FPSItemEquipment answers these when that class arrives; until then nothing fires.
FPSItemEquipment* HeldItem(CharacterSystem*) { return nullptr; }
void ItemTrigger(FPSItemEquipment*, bool) {}
void ItemTrigger2(FPSItemEquipment*, bool) {}
void ItemReload(FPSItemEquipment*) {}

// The vehicle seat, CharacterDriver, joins here when that class arrives; until then nobody drives.
engine::Component* FindDriver(engine::GameObject&) { return nullptr; }
bool IsSeated(engine::Component*) { return false; }
void Drive(engine::Component*, engine::Vec2, bool) {}
void OutVehicle(engine::Component*) {}

}  // namespace game::control
