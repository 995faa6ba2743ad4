#pragma once
// EquipType: the kind of a body attachment point (sticker) and of the model that fits it.
namespace game {

enum class EquipType : int { None = 0, Weapon = 1, Head = 2, Armor = 3, BackPack = 4, Foot = 5, FPSItemView = 6 };

}  // namespace game
