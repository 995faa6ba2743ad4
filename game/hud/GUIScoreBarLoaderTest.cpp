// The canvas scoreboard: rows by team, the empty team without a header, each row below the last
// by its own height, rebuilt when the list is enabled again; and zombieland's scoreboard page
// on a client's screen.
#include "game/hud/GUIScoreBarLoader.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/players/PlayerManager.h"
#include "tests/support/Devices.h"
#include "tests/support/GameFixture.h"

namespace {

// Both vertical anchors are 0, so the sizeDelta height of 30 is the row's real height, which
// PlaceRow adds up. The GUIScoreBar fields name the child objects that hold the texts.
const char* const kRow = R"({"name": "ScoreRow", "components": [
  {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 30]},
  {"type": "GUIScoreBar", "Name": "Name", "Kills": "Kills", "Deads": "Deads"}],
 "children": [
  {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
  {"name": "Kills", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
  {"name": "Deads", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

// At 40 this row is taller than a player row, so a layout that assumed one fixed pitch would give
// wrong positions in the tests.
const char* const kTeamRow = R"({"name": "TeamRow", "components": [
  {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 40]},
  {"type": "GUITeamBar", "TeamName": "Label"}],
 "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";

// Board starts inactive so that Load does not run until a test has filled the roster. Shared
// carries both the roster and the NetworkSyncObject, because Load reaches the roster through the
// latter.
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
  // The templates and the scene are written to disk before the devices and the scene load that
  // need them. The scope is opened last, once there is a world to make current, and stays open for
  // the test's body.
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
  // The test's scope is given up while the devices step and taken again for the code that follows.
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
    // OnEnable runs on the change from inactive to active, so a board that is already showing must
    // be switched off first to make it rebuild. The step afterwards lets each row's OnUpdate fill
    // its texts.
    board->SetActive(false);
    board->SetActive(true);
    Step();
  }
  // Each row of the list as "y text", the team rows' texts in brackets.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (engine::GameObject* row : world().Find("Canvas/List")->children()) {
      // The test rows have whole-number heights, so the cast to int loses nothing.
      const int y = int(row->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y);
      if (auto* team = row->GetComponent<game::GUITeamBar>()) {
        rows.push_back(std::to_string(y) + " [" + team->TeamName->text + "]");
      } else if (auto* bar = row->GetComponent<game::GUIScoreBar>()) {
        // OnCreate disables the texts and Show enables them, so this holds only once the row has
        // had an update.
        EXPECT_TRUE(bar->Name->enabled());
        EXPECT_FALSE(bar->Name->richText);
        rows.push_back(std::to_string(y) + " " + bar->Name->text + " " + bar->Kills->text + " " + bar->Deads->text);
      }
    }
    return rows;
  }

  // Members are destroyed in reverse order: the scope first, then the devices, and last the folder
  // their assets came from.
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
  // Cy's row takes 0 to 30, the PUPPY heading 30 to 70, Ana 70 to 100, the KITTY heading 100 to
  // 140 and Bo 140 to 170, which is also the height the list must end with.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Cy 0 0", "30 [PUPPY]", "70 Ana 3 1", "100 [KITTY]", "140 Bo 0 2"}));
  EXPECT_EQ(world().Find("Canvas/List")->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, 170);
}

TEST_F(Scoreboard, IsBuiltAgainEachTimeItIsShown) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "PUPPY", "", true);
  ShowBoard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 [PUPPY]", "40 Ana 0 0", "70 Bo 0 0"}));
  // The rows on show hold copies of the player data, so neither this removal nor the new score
  // reaches them until the board is shown again.
  roster->RemovePlayer("5");
  roster->AddScore("7", 1, 0);
  ShowBoard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 [PUPPY]", "40 Bo 1 0"}));
  // One heading of 40 and one player row of 30. The earlier build was 100 tall, so the list must
  // shrink as well as grow.
  EXPECT_EQ(world().Find("Canvas/List")->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, 70);
}

// Zombieland's scoreboard page on a client's screen, after the client's player killed the host's:
// a row each, its name, kills and deaths in their own columns, below the column headings and
// clear of the other row.
TEST(ZombielandScoreboard, ShowsEachPlayersNameKillsAndDeathsInRowsThatDoNotOverlap) {
  support::GameDevices game(2);
  game.manager(0)->UserName = "Ana";
  game.manager(1)->UserName = "Bo";
  game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 600)) << game.Logs();
  game.StartGame(1, "zombieland", game::VantorGameType::Connect);
  // Null until device i has both a player manager and a character in play.
  auto mine = [&](int i) {
    return game.On(i, [] {
      game::PlayerManager* p = game::Vantor::playerManager();
      return p ? p->PlayingCharacter.get() : nullptr;
    });
  };
  // Takes the same path to the roster as Load does, and is null until the shared object exists on
  // device i.
  auto roster = [&](int i) {
    return game.On(i, []() -> game::PlayersManager* {
      game::NetworkSyncObject* shared = game::Vantor::NetworkObject();
      return shared ? shared->playersManager.get() : nullptr;
    });
  };
  // The client's own copy of the roster must hold both players, since its scoreboard is built from
  // that copy and not from the host's.
  ASSERT_TRUE(game.StepUntil([&] { return mine(0) && mine(1) && roster(1) && roster(1)->PlayerList.size() == 2; }, 900))
      << game.Logs();
  // The client's player shoots the host's dead (the server lands the hit); the client lives to
  // open its HUD's scoreboard, which a dead player's hidden HUD would not.
  game::CharacterSystem* victim = mine(0);
  // The IDs are copied out as strings because the killer's character is the client's object, while
  // the damage is applied in the host's world.
  const std::string killer = mine(1)->ID.get();
  const std::string victimID = victim->ID.get();
  game.On(0, [&] { victim->ApplyDamage(1000, {0, 0, 1}, killer, ""); });
  // The board copies the roster when it opens, so the death must have reached the client first;
  // opened sooner, it would keep showing the old numbers.
  ASSERT_TRUE(game.StepUntil([&] { return roster(1)->GetPlayerData(victimID).Dead == 1; }, 120)) << game.Logs();

  // Opened by the scoreboard key (Tab), as a player opens it.
  engine::GameObject* page = game.On(1, [&]() -> engine::GameObject* {
    // The parent is checked as well as the name, so that another object called Scoreboard is not
    // taken for the page.
    for (engine::GameObject* o : game[1].AllObjects())
      if (o->name() == "Scoreboard" && o->parent() && o->parent()->name() == "Root") return o;
    return nullptr;
  });
  ASSERT_NE(page, nullptr) << "zombieland's HUD has a page named Scoreboard";
  EXPECT_FALSE(page->activeSelf()) << "shut until asked for";
  engine::InputSystem::Of(game[1]).scripted().PressButton("Scoreboard");
  engine::GuiRecorder screen(game[1]);
  screen.Step(1);
  // The page is checked only after the key has been let go, so it has to stay open without being
  // held.
  engine::InputSystem::Of(game[1]).scripted().ReleaseButton("Scoreboard");
  screen.Step(2);
  ASSERT_TRUE(page->activeSelf()) << "the key opened the page";

  struct Shown {
    std::string name, kills, deaths;
  };
  const Shown expected[] = {{"Ana", "0", "1"}, {"Bo", "1", "0"}};
  std::vector<game::GUIScoreBar*> rows = game.On(1, [&] { return page->GetComponentsInChildren<game::GUIScoreBar>(); });
  ASSERT_EQ(rows.size(), 2u) << screen.Dump();
  const engine::Rect screenRect{0, 0, float(engine::Screen::width(game[1])), float(engine::Screen::height(game[1]))};
  const engine::PaintCommand* heading = screen.FindText("Deaths");
  ASSERT_NE(heading, nullptr) << screen.Dump();
  std::vector<engine::Rect> drawn;  // every text of the rows as laid out on screen
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const Shown& want = expected[r];
    engine::Rect row = game.On(1, [&] { return rows[r]->gameObject().GetComponent<engine::ui::RectTransform>()->screenRect(); });
    EXPECT_GE(row.y, heading->rect.yMax()) << "below the column headings";
    const std::pair<engine::ui::Text*, std::string> cells[] = {
        {rows[r]->Name.get(), want.name}, {rows[r]->Kills.get(), want.kills}, {rows[r]->Deads.get(), want.deaths}};
    for (const auto& [cell, text] : cells) {
      ASSERT_NE(cell, nullptr);
      engine::Rect at = game.On(1, [&] { return cell->gameObject().GetComponent<engine::ui::RectTransform>()->screenRect(); });
      const engine::PaintCommand* shown = nullptr;
      // Text alone cannot identify a cell, because "0" and "1" each occur in both rows; the
      // command's rectangle must also equal the cell's.
      for (const engine::PaintCommand& c : screen.commands())
        if (c.kind == engine::PaintCommand::Kind::Text && c.plainText == text && c.rect == at) shown = &c;
      ASSERT_NE(shown, nullptr) << text << " is not drawn in its cell\n" << screen.Dump();
      // An empty rectangle could satisfy the containment checks below without anything being
      // visible, so it is ruled out first.
      EXPECT_FALSE(shown->bounds.empty()) << text;
      // An intersection equal to the text's own bounds means that the text lies wholly inside the
      // other rectangle.
      EXPECT_EQ(shown->bounds.Intersect(row), shown->bounds) << text << " inside its row";
      EXPECT_EQ(shown->bounds.Intersect(screenRect), shown->bounds) << text << " on screen";
      drawn.push_back(shown->bounds);
    }
  }
  // b starts after a, so each pair is compared once and no text with itself: two rows of three
  // texts make 15 pairs.
  for (size_t a = 0; a < drawn.size(); ++a)
    for (size_t b = a + 1; b < drawn.size(); ++b)
      EXPECT_TRUE(drawn[a].Intersect(drawn[b]).empty()) << "texts " << a << " and " << b << " overlap";
}

}  // namespace
