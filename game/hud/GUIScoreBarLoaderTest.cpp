// The canvas scoreboard: rows by team, the empty team without a header, each row below the last
// by its own height, rebuilt when the list is enabled again.
#include "game/hud/GUIScoreBarLoader.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/net/PlayersManager.h"
#include "tests/support/Devices.h"

namespace {

const char* const kRow = R"({"name": "ScoreRow", "components": [
  {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 30]},
  {"type": "GUIScoreBar", "Name": "Name", "Kills": "Kills", "Deads": "Deads"}],
 "children": [
  {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
  {"name": "Kills", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
  {"name": "Deads", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

const char* const kTeamRow = R"({"name": "TeamRow", "components": [
  {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 40]},
  {"type": "GUITeamBar", "TeamName": "Label"}],
 "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

const char* const kBoard = R"({"objects": [
  {"name": "Shared", "components": [{"type": "PlayersManager"}, {"type": "NetworkSyncObject"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "List", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 0]}]}]},
  {"name": "Board", "active": false, "components": [
    {"type": "GUIScoreBarLoader", "Canvas": "Canvas/List", "GUIScorePrefab": "templates/ui/ScoreRow",
     "GUITeamPrefab": "templates/ui/TeamRow"}]}
]})";

class Scoreboard : public ::testing::Test {
 protected:
  Scoreboard() {
    support::WriteFile(assets_.path() / "templates/ui/ScoreRow.json", kRow);
    support::WriteFile(assets_.path() / "templates/ui/TeamRow.json", kTeamRow);
    support::WriteFile(assets_.path() / "scenes/board.json", kBoard);
    support::DevicesOptions o;
    o.assetsFolder = assets_.path();
    devices_ = std::make_unique<support::Devices>(1, o);
    world().LoadSceneNow("board");
    scope_ = std::make_unique<engine::World::Scope>(world());
    roster = world().FindObjectOfType<game::PlayersManager>();
  }
  ~Scoreboard() override { scope_.reset(); }

  engine::World& world() { return (*devices_)[0]; }
  void Step() {
    scope_.reset();
    devices_->Step();
    scope_ = std::make_unique<engine::World::Scope>(world());
  }
  void ShowBoard() {
    engine::GameObject* board = nullptr;
    for (engine::GameObject* o : world().AllObjects())
      if (o->name() == "Board") board = o;
    ASSERT_NE(board, nullptr);
    board->SetActive(false);
    board->SetActive(true);
    Step();
  }
  // Each row of the list as "y text", the team rows' texts in brackets.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (engine::GameObject* row : world().Find("Canvas/List")->children()) {
      const int y = int(row->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y);
      if (auto* team = row->GetComponent<game::GUITeamBar>()) {
        rows.push_back(std::to_string(y) + " [" + team->TeamName->text + "]");
      } else if (auto* bar = row->GetComponent<game::GUIScoreBar>()) {
        EXPECT_TRUE(bar->Name->enabled());
        EXPECT_FALSE(bar->Name->richText);
        rows.push_back(std::to_string(y) + " " + bar->Name->text + " " + bar->Kills->text + " " + bar->Deads->text);
      }
    }
    return rows;
  }

  support::TempFolder assets_{"vantor-scoreboard-assets"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::World::Scope> scope_;

 public:
  game::PlayersManager* roster = nullptr;
};

TEST_F(Scoreboard, ListsTeamsInOrderWithTheEmptyTeamFirstAndWithoutAHeader) {
  roster->UpdatePlayerInfo("9", 0, 0, "Cy", "", "", true);
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->UpdatePlayerInfo("7", 0, 2, "Bo", "KITTY", "", true);
  roster->AddScore("5", 3, 1);
  ShowBoard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Cy 0 0", "30 [PUPPY]", "70 Ana 3 1", "100 [KITTY]", "140 Bo 0 2"}));
  EXPECT_EQ(world().Find("Canvas/List")->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, 170);
}

TEST_F(Scoreboard, IsBuiltAgainEachTimeItIsShown) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "PUPPY", "", true);
  ShowBoard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 [PUPPY]", "40 Ana 0 0", "70 Bo 0 0"}));
  roster->RemovePlayer("5");
  roster->AddScore("7", 1, 0);
  ShowBoard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 [PUPPY]", "40 Bo 1 0"}));
  EXPECT_EQ(world().Find("Canvas/List")->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, 70);
}

}  // namespace
