#pragma once
// CharacterManager: the character presets a player can choose from, the character being
// created, the roster character chosen to play and the preset index every spawn request
// carries. Reached as Vantor::characterManager().
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/save/PlayerSave.h"

namespace game {

// One playable character template as the menus offer it. Authored as an object,
//   {"CharacterPrefab": "templates/PlayerA", "Icon": "...", "Name": "...", "Description": "..."}
// where every key may be left out and any other key is an error.
struct CharacterPreset {
  engine::Prefab CharacterPrefab;  // what spawns for a character of this preset
  std::string Icon;                // asset name of its picture
  std::string Name;
  std::string Description;
};

class CharacterManager : public engine::Component {
 public:
  int CharacterIndex = 0;                        // preset of the chosen character
  std::vector<CharacterPreset> CharacterPresets;  // the order is the preset index
  CharacterSaveData characterCreate;             // the record being created
  CharacterSaveData SelectedCharacter;           // the chosen roster record
  engine::Prefab CharacterSelected;              // the template of the chosen preset

  // characterCreate := (no name, no key, index).
  void SelectCreateCharacter(int index);
  // Stores a new roster record of `name` and the preset chosen; (false, "") without a name,
  // a game manager or the save records.
  CreateResult SaveNewCharacter(const std::string& name);
  // SaveNewCharacter, then the game manager plays as it; false when that did not happen.
  bool CreateCharacter(const std::string& name);
  void SetupCharacter(const CharacterSaveData& character);
  // CharacterIndex := the selected record's, clamped into the presets when there are any,
  // and the game manager takes its name and key.
  void SetCharacter();
  void RemoveCharacter(const CharacterSaveData& character);

  // The template of preset `index`, or an empty one.
  engine::Prefab PresetTemplate(int index) const;

  void OnStart() override;
  static void Describe(engine::ClassBuilder<CharacterManager>& c);
};

}  // namespace game

namespace engine {
template <>
struct FieldCodec<game::CharacterPreset> {
  static const char* Name() { return "character preset"; }
  static bool Read(const nlohmann::json& value, game::CharacterPreset& out, FieldContext& ctx);
};
}  // namespace engine
