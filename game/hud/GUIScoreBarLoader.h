#pragma once
// The scoreboard on the canvas: GUIScoreBarLoader lists the roster by team each time it is
// enabled, a team row (GUITeamBar) before the players of each named team and the players of
// the empty team without one; each player row (GUIScoreBar) shows a name, kills and deaths.
//
// Rows stack from the top of Canvas, each below the last by its own row's height (team and
// player rows may differ in height); Canvas is made as tall as the rows. Names and teams show
// as plain text.
#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/net/PlayersManager.h"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class GUIScoreBar : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> Name, Kills, Deads;
  PlayerData Player;

  void OnCreate() override;  // the texts hide until the first frame fills them
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GUIScoreBar>& c);
};

class GUITeamBar : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> TeamName;
  static void Describe(engine::ClassBuilder<GUITeamBar>& c);
};

class GUIScoreBarLoader : public engine::Component {
 public:
  engine::Ref<engine::ui::RectTransform> Canvas;  // the list area
  engine::Prefab GUIScorePrefab;                   // player row
  engine::Prefab GUITeamPrefab;                    // team row

  // Rebuilds the rows from the running game's roster; nothing without the roster, Canvas or
  // the player row.
  void Load();

  void OnEnable() override;
  static void Describe(engine::ClassBuilder<GUIScoreBarLoader>& c);
};

}  // namespace game
