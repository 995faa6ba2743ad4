#pragma once
// How the controls reach the rest of a character: its CharacterSystem, its held first-person
// item and its vehicle driver. Every call does nothing when the part it needs is absent.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Component;
class GameObject;
}

namespace game {

class CharacterSystem;
class CharacterDriver;
class FPSItemEquipment;

namespace control {

CharacterSystem* FindCharacter(engine::GameObject& object);
// The character is this peer's player's own (its ID is the local player's).
bool IsMine(const CharacterSystem* character);
// ...and, where the character is a spawned network object, it is this peer's local player
// object, so a remote copy that briefly carries the same ID is never taken for it.
bool IsLocalPlayerCharacter(const CharacterSystem* character);

void MoveTo(CharacterSystem* character, engine::Vec3 direction);
void Interactive(CharacterSystem* character, engine::Vec3 origin, engine::Vec3 direction);
void Checking(CharacterSystem* character, engine::Vec3 origin, engine::Vec3 direction);

// The character's held first-person item, or null.
FPSItemEquipment* HeldItem(CharacterSystem* character);
void ItemTrigger(FPSItemEquipment* item, bool fire);
void ItemTrigger2(FPSItemEquipment* item, bool fire);
void ItemReload(FPSItemEquipment* item);

// The object's CharacterDriver, or null; the others take what it answered.
engine::Component* FindDriver(engine::GameObject& object);
bool IsSeated(engine::Component* driver);
void Drive(engine::Component* driver, engine::Vec2 axis, bool brake);
void OutVehicle(engine::Component* driver);

}  // namespace control
}  // namespace game
