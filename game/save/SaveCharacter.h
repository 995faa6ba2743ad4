#pragma once
// The character as its save record sees it: identity, pose, hit points, needs and inventory.
// Every part the character lacks reads as empty and takes nothing.
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace game {

class CharacterSystem;
struct PlayerSaveData;

namespace save {

struct Identity {
  std::string userID;
  std::string characterKey;
  std::string userName;
};

Identity IdentityOf(CharacterSystem& character);
std::string CharacterKeyOf(CharacterSystem& character);
bool IsAlive(CharacterSystem& character);
int HealthOf(CharacterSystem& character);
engine::Vec3 PositionOf(CharacterSystem& character);
void MoveTo(CharacterSystem& character, engine::Vec3 position);
// Inventory text, sticker text and held index into the record (empty and 0 without one).
void ReadInventory(CharacterSystem& character, PlayerSaveData& into);
// Hunger and thirst into the record (0 without survival needs).
void ReadNeeds(CharacterSystem& character, PlayerSaveData& into);
bool HasInventory(CharacterSystem& character);
// Starter items, then the record's inventory and stickers, then the held record.
void ApplyInventory(CharacterSystem& character, const PlayerSaveData& data);
// True where this device may set the character's hit points and needs: the server, or a
// character that is not on the network.
bool ChangesVitalsHere(CharacterSystem& character);
// Each value, or the maximum where absent.
void SetVitals(CharacterSystem& character, std::optional<int> health, std::optional<int> food,
               std::optional<int> water);

}  // namespace save
}  // namespace game
