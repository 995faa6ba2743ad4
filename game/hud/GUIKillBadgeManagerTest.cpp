// The kill feed: the text of a kill line (names shown as typed), where the lines stand, when
// they go, and the feed of zombieland on screen.
#include "game/hud/GUIKillBadgeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/RichText.h"
#include "engine/gui/canvas/Canvas.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/net/KillFeed.h"
#include "tests/support/ClockDevice.h"
#include "tests/support/GameFixture.h"

namespace {

using game::GUIKillBadgeManager;

// Each case goes through KillLine and is checked three ways: the raw markup, the text left once
// tags are stripped, and the coloured runs the parser makes. Names without tags, "N/A" among them,
// come back from the escape unchanged, while a name holding a tag is wrapped whole in noparse.
TEST(KillLine, ReadsKillerKillVictimWithTheKillInOrangeAndEveryNameAsTyped) {
  struct Case {
    const char* killer;
    const char* victim;
    const char* line;
    const char* shown;
  } cases[] = {
      {"Ana", "Bo", "Ana <color='#FF9900'>Kill</color> Bo", "Ana Kill Bo"},
      {"N/A", "Bo", "N/A <color='#FF9900'>Kill</color> Bo", "N/A Kill Bo"},
      {"<b>Ana</b>", "Bo", "<noparse><b>Ana</b></noparse> <color='#FF9900'>Kill</color> Bo", "<b>Ana</b> Kill Bo"},
      {"Ana", "<color=red>Bo</color>", "Ana <color='#FF9900'>Kill</color> <noparse><color=red>Bo</color></noparse>",
       "Ana Kill <color=red>Bo</color>"},
      {"</color><size=500>", "Bo", "<noparse></color><size=500></noparse> <color='#FF9900'>Kill</color> Bo",
       "</color><size=500> Kill Bo"},
  };
  const engine::Color white{1, 1, 1, 1}, orange = *engine::ParseRichColor("#FF9900");
  for (const Case& c : cases) {
    std::string line = GUIKillBadgeManager::KillLine(c.killer, c.victim, "Kill");
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(engine::StripRichText(line), c.shown);
    // Both spaces belong to the white runs because KillLine puts them outside the color tag.
    // Exactly three runs at size 20 are expected, so a live tag in a name such as
    // "</color><size=500>" would show up here as a changed size or a different split.
    std::vector<engine::RichRun> runs = {{std::string(c.killer) + " ", white, 20},
                                         {"Kill", orange, 20},
                                         {" " + std::string(c.victim), white, 20}};
    EXPECT_EQ(engine::ParseRichText(line, white, 20), runs) << line;
  }
}

// One device on a clock of quarter seconds with a canvas and the game's kill feed under it.
class FeedDevice : public support::ClockDevice {
 public:
  // The feed sits on a child of the canvas with a zero sizeDelta, and its rows are parented to
  // that child in turn. The template has to be assigned before a push, since PushText returns at
  // once without one.
  FeedDevice() {
    engine::GuiSystem::Of(world());
    engine::Screen::SetSize(world(), 1280, 720);
    engine::GameObject* canvas = world().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::Canvas>();
    engine::GameObject* anchor = world().CreateObject("KillFeed");
    anchor->SetParent(canvas, false);
    anchor->AddComponent<engine::ui::RectTransform>()->sizeDelta = {0, 0};
    feed = anchor->AddComponent<GUIKillBadgeManager>();
    feed->killBadge = engine::LoadPrefab("templates/ui/KillBadge");
  }
  // A destroyed row stays in badgeList as an empty reference until the next OnLateUpdate drops it,
  // so such entries are skipped here.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& badge : feed->badgeList)
      if (badge && badge->KillText) lines.push_back(engine::StripRichText(badge->KillText->text));
    return lines;
  }
  // Positions are written in OnLateUpdate, so step the device after a push before asking for one.
  // A row past the end throws from at() and fails the test.
  engine::Vec2 PositionOf(size_t row) const {
    return feed->badgeList.at(row)->gameObject().GetComponent<engine::ui::RectTransform>()->anchoredPosition;
  }
  GUIKillBadgeManager* feed = nullptr;
};

TEST(KillFeed, ALinePushedAtTenIsShownAtFifteenAndGoneInTheFirstFrameAfter) {
  FeedDevice d;
  engine::GuiRecorder screen(d.world());
  d.StepTo(10);
  d.feed->PushKillText("Ana", "Bo", "Kill");
  ASSERT_EQ(d.feed->badgeList.size(), 1u);
  EXPECT_FLOAT_EQ(d.feed->badgeList[0]->timeTemp, 10);
  // Held as a Ref so that it can still be tested after the row is destroyed; a raw pointer would
  // dangle.
  engine::Ref<engine::GameObject> row(&d.feed->badgeList[0]->gameObject());
  EXPECT_EQ(row->parent(), &d.feed->gameObject());
  // The expiry test is a strict comparison: 15 > 10 + 5 is false, so the line survives this frame,
  // and 15.25 is the first quarter second that passes it. Quarters are exact in a float, so
  // rounding cannot shift the boundary.
  d.StepTo(15);
  EXPECT_TRUE(screen.HasText("Ana Kill Bo")) << screen.Dump();
  EXPECT_EQ(d.Lines(), std::vector<std::string>{"Ana Kill Bo"});
  d.StepTo(15.25f);
  EXPECT_FALSE(screen.HasText("Ana Kill Bo")) << "not drawn in the frame it expires";
  EXPECT_TRUE(d.feed->badgeList.empty());
  EXPECT_FALSE(row) << "the line's object is destroyed";
}

TEST(KillFeed, LinesStackDownwardOneRowApartOldestOnTopAndMoveUpWhenTheOldestGoes) {
  FeedDevice d;
  // The template row is 360 x 30; the canvas's y grows downward.
  d.StepTo(1);
  d.feed->PushKillText("Ana", "Bo", "Kill");
  d.StepTo(2);
  d.feed->PushKillText("Bo", "Cy", "Kill");
  d.feed->PushText("Cy fell");
  d.StepTo(2.25f);
  EXPECT_EQ(d.Lines(), (std::vector<std::string>{"Ana Kill Bo", "Bo Kill Cy", "Cy fell"}));
  struct Row {
    size_t index;
    // x is minus half the row's width, -0.5 * 360 = -180; y is index * 30 + 15, giving 15, 45 and
    // 75.
    engine::Vec2 at;
  } before[] = {{0, {-180, 15}}, {1, {-180, 45}}, {2, {-180, 75}}};
  for (const Row& r : before) EXPECT_EQ(d.PositionOf(r.index), r.at) << "row " << r.index;

  d.StepTo(6.25f);  // the first line's last frame is at 6; it goes at 6.25
  // OnLateUpdate lays out before it removes, so at 6.25 the two survivors are still placed at 45
  // and 75. This further frame moves them up to 15 and 45. They were pushed at 2 and so last
  // through 7.
  d.StepTo(6.5f);
  EXPECT_EQ(d.Lines(), (std::vector<std::string>{"Bo Kill Cy", "Cy fell"}));
  Row after[] = {{0, {-180, 15}}, {1, {-180, 45}}};
  for (const Row& r : after) EXPECT_EQ(d.PositionOf(r.index), r.at) << "row " << r.index;
}

TEST(KillFeed, ALineDestroyedElsewhereLeavesNoGapBehind) {
  FeedDevice d;
  d.StepTo(1);
  d.feed->PushKillText("Ana", "Bo", "Kill");
  d.feed->PushKillText("Bo", "Cy", "Kill");
  d.StepTo(1.25f);
  d.world().Destroy(&d.feed->badgeList[0]->gameObject());
  // Destruction completes at the end of a frame, so two frames pass here. By the second the
  // reference is empty, the list has dropped it, and the remaining row has moved from 45 to 15.
  d.StepTo(1.75f);
  EXPECT_EQ(d.Lines(), std::vector<std::string>{"Bo Kill Cy"});
  EXPECT_EQ(d.PositionOf(0), engine::Vec2(-180, 15));
}

TEST(KillFeed, WithoutATemplateRowAPushAddsNothing) {
  FeedDevice d;
  d.feed->killBadge = {};
  d.feed->PushKillText("Ana", "Bo", "Kill");
  d.StepTo(1);
  EXPECT_TRUE(d.feed->badgeList.empty());
}

TEST(ZombielandKillFeed, AKillLineShowsAtTheTopRightOfTheScreen) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  ASSERT_TRUE(game.StepUntil([&] { return game.On(0, [] { return engine::FindObjectOfType<game::KillFeed>() != nullptr; }); }, 600))
      << game.Logs();
  // The name carries tags so that the search below proves the escaping holds all the way to the
  // drawn text.
  game.On(0, [] { engine::FindObjectOfType<game::KillFeed>()->PushKillText("Ana", "<b>Bo</b>", "Kill"); });
  engine::GuiRecorder screen(game[0]);
  screen.Step(2);
  const engine::PaintCommand* line = screen.FindText("Ana Kill <b>Bo</b>");
  ASSERT_NE(line, nullptr) << screen.Dump();
  float width = float(engine::Screen::width(game[0]));
  // The text's right edge must fall in the last tenth of the width without leaving the screen, and
  // its top in the first tenth of the height.
  EXPECT_GT(line->rect.xMax(), 0.9f * width);
  EXPECT_LE(line->rect.xMax(), width);
  EXPECT_LT(line->rect.y, 0.1f * float(engine::Screen::height(game[0])));
}

}  // namespace
