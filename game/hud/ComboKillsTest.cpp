// The zombie-kill combo: what the display shows as kills come and when a chain ends, and how
// it copes without its objects.
#include "game/hud/ComboKills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/Text.h"
#include "game/hud/ZombieCountKill.h"
#include "tests/support/ClockDevice.h"
#include "tests/support/GameFixture.h"

namespace {

// One device on a clock of quarter seconds.
class ComboDevice : public support::ClockDevice {
 public:
  // One zombie killed: its counting object, which counts when it starts.
  void Kill() { world().CreateObject("ZombieKill")->AddComponent<game::ZombieCountKill>(); }
  // Both object names matter: kills are reported to the object called "ComboKills", and the
  // counter finds its display by the name "ComboTexto".
  game::ComboKills* MakeCounter() { return world().CreateObject("ComboKills")->AddComponent<game::ComboKills>(); }
  engine::ui::Text* MakeDisplay() { return world().CreateObject("ComboTexto")->AddComponent<engine::ui::Text>(); }
};

TEST(ComboKills, ShowsXAndTheChainFromTheSecondKillAndClearsAWindowAfterTheLast) {
  struct Look {
    float time;
    const char* shown;
    int combo;
  };
  // With the window of 5 seconds, kills at 0, 2 and 6 lie 2 and 4 apart and form one chain, which
  // ends at 6 + 5 = 11. Kills at 0 and 6 are too far apart: the first chain ends at 5 and the
  // second starts again at 1, showing nothing. The looks at 10.75 and 11 are one clock step apart,
  // to pin the moment of clearing.
  struct Case {
    const char* what;
    std::vector<float> kills;
    std::vector<Look> looks;
  } cases[] = {
      {"kills at 0, 2 and 6",
       {0, 2, 6},
       {{1, "", 1}, {2.5f, "X 2", 2}, {6.5f, "X 3", 3}, {10.75f, "X 3", 3}, {11, "", 0}}},
      {"kills at 0 and 6",
       {0, 6},
       {{4.75f, "", 1}, {5, "", 0}, {6.5f, "", 1}, {10.75f, "", 1}, {11, "", 0}}},
      {"four quick kills", {0, 1, 2, 3}, {{3.5f, "X 4", 4}, {7.75f, "X 4", 4}, {8, "", 0}}},
  };
  for (const Case& c : cases) {
    ComboDevice d;
    game::ComboKills* counter = d.MakeCounter();
    engine::ui::Text* display = d.MakeDisplay();
    size_t next = 0;
    for (const Look& look : c.looks) {
      // Plays the kills due before this look, so kills and looks must both be listed in rising
      // time.
      while (next < c.kills.size() && c.kills[next] < look.time) {
        d.StepTo(c.kills[next++]);
        d.Kill();
      }
      d.StepTo(look.time);
      EXPECT_EQ(display->text, look.shown) << c.what << ", at " << look.time;
      EXPECT_EQ(counter->Combo, look.combo) << c.what << ", at " << look.time;
    }
  }
}

TEST(ComboKills, CountsWithoutItsDisplayAndFindsOneThatAppearsLater) {
  ComboDevice d;
  d.Kill();  // no "ComboKills" yet: not counted, and nothing breaks
  d.StepTo(0.5f);
  game::ComboKills* counter = d.MakeCounter();
  d.Kill();
  d.StepTo(1);
  d.Kill();
  d.StepTo(1.5f);
  EXPECT_EQ(counter->Combo, 2) << "the kill before the counter existed is not counted";
  engine::ui::Text* display = d.MakeDisplay();
  // The new display stays empty until another kill, since text is written only when one is
  // counted; the third kill then shows the whole chain.
  d.StepTo(2);
  d.Kill();
  d.StepTo(2.5f);
  EXPECT_EQ(display->text, "X 3");
}

TEST(ZombielandCombo, TwoZombieKillsShowX2OnScreen) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  // Looked up afresh on each call, because the counter does not exist until the scene has loaded.
  auto counter = [&] { return game.On(0, [] { return engine::FindObjectOfType<game::ComboKills>(); }); };
  ASSERT_TRUE(game.StepUntil([&] { return counter() != nullptr; }, 600)) << game.Logs();
  for (int kill = 0; kill < 2; ++kill)
    game.On(0, [&] { game[0].CreateObject("ZombieKill")->AddComponent<game::ZombieCountKill>(); });
  // Gives the new objects time to start, which is when they count, while staying well inside the
  // combo window.
  game.devices().Step(2);
  EXPECT_EQ(counter()->Combo, 2);
  game.On(0, [&] {
    ASSERT_NE(counter()->ComboTexto, nullptr);
    EXPECT_EQ(counter()->ComboTexto->text, "X 2");
  });
}

}  // namespace
