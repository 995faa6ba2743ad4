/*
 * Builds the scoreboard as a snapshot: Load clears the list, walks the roster team by team, and
 * lets PlaceRow stack a copy of the right template at a running height. Team headings get their
 * text at once, while a player row only receives a copy of its PlayerData and writes it to its
 * texts in OnUpdate. Roster changes made while the board stays enabled therefore do not show until
 * Load runs again.
 */
#include "game/hud/GUIScoreBarLoader.h"

#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"

namespace game {

namespace {
void Show(engine::ui::Text* text, std::string value) {
  if (!text) return;
  text->richText = false;  // a player's name is shown as typed
  text->text = std::move(value);
  text->SetEnabled(true);
}

// A copy of the row template under the list, `y` units below its top; answers the row and
// its height.
engine::GameObject* PlaceRow(const engine::Prefab& prefab, engine::ui::RectTransform& list, float& y) {
  engine::GameObject* row =
      engine::Instantiate(prefab, engine::Vec3(0), engine::math::Identity(), &list.gameObject());
  if (!row) return nullptr;
  // sizeDelta.y equals the row's height only when its top and bottom anchors coincide, so row
  // templates need that. A row without a RectTransform leaves y alone, and the next row lands at
  // the same height.
  if (auto* rect = row->GetComponent<engine::ui::RectTransform>()) {
    rect->anchoredPosition = {0, y};
    y += rect->sizeDelta.y;
  }
  return row;
}
}  // namespace

// --- rows ----------------------------------------------------------------------------------------

void GUIScoreBar::OnCreate() {
  for (engine::ui::Text* text : {Name.get(), Kills.get(), Deads.get()})
    if (text) text->SetEnabled(false);
}

void GUIScoreBar::OnUpdate() {
  Show(Name.get(), Player.Name);
  Show(Kills.get(), std::to_string(Player.Score));
  Show(Deads.get(), std::to_string(Player.Dead));
}

void GUIScoreBar::Describe(engine::ClassBuilder<GUIScoreBar>& c) {
  c.Field("Name", &GUIScoreBar::Name);
  c.Field("Kills", &GUIScoreBar::Kills);
  c.Field("Deads", &GUIScoreBar::Deads);
}

void GUITeamBar::Describe(engine::ClassBuilder<GUITeamBar>& c) { c.Field("TeamName", &GUITeamBar::TeamName); }

// --- the list ------------------------------------------------------------------------------------

void GUIScoreBarLoader::Load() {
  NetworkSyncObject* shared = Vantor::NetworkObject();
  PlayersManager* roster = shared ? shared->playersManager.get() : nullptr;
  if (!roster || !Canvas || !GUIScorePrefab) return;
  // The children are copied first because detaching them below changes the parent's own list.
  std::vector<engine::GameObject*> old = Canvas->gameObject().children();
  for (engine::GameObject* child : old) {
    child->SetParent(nullptr, false);  // out of the list now, gone at the end of the frame
    world().Destroy(child);
  }
  float y = 0;
  for (const std::string& team : roster->TeamsList) {
    if (!team.empty() && GUITeamPrefab)
      if (engine::GameObject* row = PlaceRow(GUITeamPrefab, *Canvas, y))
        if (auto* bar = row->GetComponent<GUITeamBar>()) Show(bar->TeamName.get(), team);
    for (const PlayerData& player : roster->PlayerList) {
      // Teams are matched by exact name, so a player whose team is not in TeamsList gets no row.
      if (player.Team != team) continue;
      if (engine::GameObject* row = PlaceRow(GUIScorePrefab, *Canvas, y))
        if (auto* bar = row->GetComponent<GUIScoreBar>()) bar->Player = player;
    }
  }
  // y has become the sum of the row heights: a 40-unit team row and two 30-unit player rows give
  // 100, and an empty roster gives 0.
  Canvas->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, y);
}

void GUIScoreBarLoader::OnEnable() { Load(); }

void GUIScoreBarLoader::Describe(engine::ClassBuilder<GUIScoreBarLoader>& c) {
  c.Field("Canvas", &GUIScoreBarLoader::Canvas);
  c.Field("GUIScorePrefab", &GUIScoreBarLoader::GUIScorePrefab);
  c.Field("GUITeamPrefab", &GUIScoreBarLoader::GUITeamPrefab);
}

VANTOR_COMPONENT(GUIScoreBar, engine::Component);
VANTOR_COMPONENT(GUITeamBar, engine::Component);
VANTOR_COMPONENT(GUIScoreBarLoader, engine::Component);

}  // namespace game
