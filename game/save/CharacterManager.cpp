/*
 * Keeps the outcome of the character menus in the form a spawn needs: preset index and template
 * here, player name and record key in the game manager. A new character goes from
 * SelectCreateCharacter, which fixes the preset, to CreateCharacter, which stores it through
 * PlayerSave and then hands its name and key to the game manager. A character from the roster goes
 * through SetupCharacter instead. At start the preset templates are registered with the network,
 * and the codec at the end reads presets from authored JSON.
 */
#include "game/save/CharacterManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/core/Vantor.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"

namespace game {

void CharacterManager::SelectCreateCharacter(int index) { characterCreate = {"", "", index}; }

CreateResult CharacterManager::SaveNewCharacter(const std::string& name) {
  PlayerSave* save = Vantor::playerSave();
  if (name.empty() || !Vantor::gameManager() || !save) return {false, ""};
  // The preset index is the one SelectCreateCharacter left here. The key stays empty, because
  // PlayerSave::CreateCharacter generates it on its own copy of the record.
  characterCreate.PlayerName = name;
  return save->CreateCharacter(characterCreate);
}

bool CharacterManager::CreateCharacter(const std::string& name) {
  GameManager* manager = Vantor::gameManager();
  if (!manager || name.empty()) return false;
  CreateResult made = SaveNewCharacter(name);
  // Leaving before the assignments keeps the game manager on its previous character when the store
  // refuses the new one.
  if (!made.IsSuccess) return false;
  manager->UserName = name;
  manager->CharacterKey = made.CharacterKey;
  return true;
}

void CharacterManager::SetupCharacter(const CharacterSaveData& character) {
  SelectedCharacter = character;
  SetCharacter();
}

void CharacterManager::SetCharacter() {
  CharacterIndex = SelectedCharacter.CharacterIndex;
  if (CharacterPresets.empty()) return;
  // With 3 presets a stored index of 7 becomes 2 and -1 becomes 0, so the lookup below stays in
  // range.
  CharacterIndex = std::clamp(CharacterIndex, 0, int(CharacterPresets.size()) - 1);
  if (GameManager* manager = Vantor::gameManager()) {
    manager->UserName = SelectedCharacter.PlayerName;
    manager->CharacterKey = SelectedCharacter.CharacterKey;
    CharacterSelected = CharacterPresets[size_t(CharacterIndex)].CharacterPrefab;
  }
}

void CharacterManager::RemoveCharacter(const CharacterSaveData& character) {
  if (PlayerSave* save = Vantor::playerSave()) save->RemoveCharacter(character);
}

engine::Prefab CharacterManager::PresetTemplate(int index) const {
  // Unlike SetCharacter this does not clamp: a bad index gives an empty prefab.
  if (index < 0 || index >= int(CharacterPresets.size())) return {};
  return CharacterPresets[size_t(index)].CharacterPrefab;
}

void CharacterManager::OnStart() {
  // A client builds the characters the server spawns from these templates.
  GameNetwork* network = Vantor::gameNetwork();
  if (!network) return;
  for (const CharacterPreset& preset : CharacterPresets) {
    if (!preset.CharacterPrefab) continue;
    network->SpawnPrefabs.push_back(preset.CharacterPrefab);
    network->system().RegisterPrefab(preset.CharacterPrefab);
  }
}

void CharacterManager::Describe(engine::ClassBuilder<CharacterManager>& c) {
  c.Field("CharacterIndex", &CharacterManager::CharacterIndex);
  c.Field("CharacterPresets", &CharacterManager::CharacterPresets);
}

VANTOR_COMPONENT(CharacterManager, engine::Component);

}  // namespace game

namespace engine {

bool FieldCodec<game::CharacterPreset>::Read(const nlohmann::json& value, game::CharacterPreset& out,
                                             FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected a character preset object, found " + detail::JsonKind(value));
  game::CharacterPreset preset;
  for (const auto& [key, field] : value.items()) {
    bool ok = false;
    if (key == "CharacterPrefab")
      ok = FieldCodec<Prefab>::Read(field, preset.CharacterPrefab, ctx);
    else if (key == "Icon" || key == "Name" || key == "Description")
      ok = FieldCodec<std::string>::Read(
          field, key == "Icon" ? preset.Icon : key == "Name" ? preset.Name : preset.Description, ctx);
    else
      return ctx.Fail("unknown character preset key '" + key + "'");
    if (!ok) return ctx.Fail(key + ": " + ctx.error());
  }
  // Filled in a local first, so a failed read leaves out unchanged.
  out = std::move(preset);
  return true;
}

}  // namespace engine
