#pragma once
// PlayerNameTags: every other player's name over its figure, as this device's main camera sees
// it. A name shows while its character lives, stands in front of the camera and within
// ShowDistance; what this device plays (its own player) has none. Names are drawn as typed, never as markup,
// so a name cannot restyle the screen. One on a level's canvas serves every character.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Painter.h"

namespace engine {
class Camera;
}

namespace game {

class CharacterSystem;

class PlayerNameTags : public engine::Component {
 public:
  float ShowDistance = 60;  // units from the camera
  float HeadHeight = 2.1f;  // where the name stands over a character's origin (its feet)
  int FontSize = 14;

  // The rectangle `character`'s name takes on `camera`'s screen, or nothing when it is not
  // shown there.
  std::optional<engine::Rect> TagRect(const CharacterSystem& character, const engine::Camera& camera) const;

  void OnGui() override;
  static void Describe(engine::ClassBuilder<PlayerNameTags>& c);
};

}  // namespace game
