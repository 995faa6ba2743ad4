#include "game/save/CharacterManager.h"

namespace game {

void CharacterManager::Describe(engine::ClassBuilder<CharacterManager>& c) {
  c.Field("CharacterPresets", &CharacterManager::CharacterPresets);
}

VANTOR_COMPONENT(CharacterManager, engine::Component);

}  // namespace game
