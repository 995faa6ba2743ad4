#include "game/hud/PlayerNameTags.h"

#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterSystem.h"

namespace game {

namespace {
constexpr float kTagWidth = 240;
}

std::optional<engine::Rect> PlayerNameTags::TagRect(const CharacterSystem& character, const engine::Camera& camera) const {
  if (character.hasAuthority() || !character.IsAlive || character.UserName.get().empty()) return std::nullopt;
  const engine::Vec3 head = character.transform().position() + engine::Vec3(0, HeadHeight, 0);
  const engine::Vec3 screen = camera.WorldToScreenPoint(head);
  // Behind the camera the projection is mirrored, not the character.
  if (!(screen.z > 0) || screen.z > ShowDistance) return std::nullopt;
  const float height = float(FontSize) * 1.6f;
  return engine::Rect{screen.x - kTagWidth / 2, screen.y - height, kTagWidth, height};
}

void PlayerNameTags::OnGui() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  engine::GUIStyle style = engine::GUI::skin().label;
  style.alignment = engine::TextAnchor::MiddleCenter;
  style.richText = false;  // a name is shown as typed
  style.fontSize = FontSize;
  // A dark copy a pixel down and right keeps a light name readable against the sky and pale walls.
  engine::GUIStyle shadow = style;
  shadow.normal.textColor = engine::Color{0, 0, 0, 0.75f};
  for (CharacterSystem* character : world().FindObjectsOfType<CharacterSystem>())
    if (std::optional<engine::Rect> rect = TagRect(*character, *camera)) {
      engine::Rect below = *rect;
      below.x += 1;
      below.y += 1;
      engine::GUI::Label(below, character->UserName.get(), shadow);
      engine::GUI::Label(*rect, character->UserName.get(), style);
    }
}

void PlayerNameTags::Describe(engine::ClassBuilder<PlayerNameTags>& c) {
  c.Field("ShowDistance", &PlayerNameTags::ShowDistance);
  c.Field("HeadHeight", &PlayerNameTags::HeadHeight);
  c.Field("FontSize", &PlayerNameTags::FontSize);
}

VANTOR_COMPONENT(PlayerNameTags, engine::Component);

}  // namespace game
