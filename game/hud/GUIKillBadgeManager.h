#pragma once
// GUIKillBadgeManager: the kill feed on the level's canvas. Its own position is the feed's
// anchor; each line is a copy of the template row, stacked downward from the anchor one row
// height apart (oldest on top), and goes LifeTime seconds after it was made.
//
// Purely local: every peer makes its own lines from the death announcement it receives.
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/hud/GUIKillBadge.h"
#include "game/net/KillFeed.h"

namespace game {

class GUIKillBadgeManager : public engine::Component, public KillFeed {
 public:
  engine::Prefab killBadge;                    // template row: a GUIKillBadge with a RectTransform
  float LifeTime = 5;                          // seconds a line stays
  std::vector<engine::Ref<GUIKillBadge>> badgeList;  // live lines, oldest first

  // The text of a kill line: killer + " <color='#FF9900'>" + killtype + "</color> " + victim,
  // with each name escaped so that it shows exactly as the player typed it.
  static std::string KillLine(const std::string& killer, const std::string& victim, const std::string& killtype);

  void PushKillText(const std::string& killer, const std::string& victim, const std::string& killtype) override;
  // Adds a line with any text (markup applies). Nothing without a template row that carries a
  // GUIKillBadge.
  void PushText(const std::string& text);

  void OnCreate() override;
  // After every update, so a line pushed this frame is in its place before the canvas draws.
  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<GUIKillBadgeManager>& c);

 private:
  engine::Vec2 rowSize_{0};   // the template row's rectangle, read from its first copy
  engine::Vec2 rowScale_{1};  // and its scale
};

}  // namespace game
