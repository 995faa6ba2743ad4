// The daily-bonus placeholder: it waits for the combo counter's object, then lists the indices
// of its items in the log, once, and grants nothing.
#include "game/hud/BonusDiario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/hud/ComboKills.h"
#include "tests/support/ClockDevice.h"

namespace {

std::vector<std::string> LogLines(engine::World& world) {
  std::vector<std::string> lines;
  for (const engine::Log::Line& line : world.log().Lines()) lines.push_back(line.text);
  return lines;
}

TEST(BonusDiario, ListsItsItemsOnceTheComboCounterIsThereAndOnlyOnce) {
  support::ClockDevice d;
  auto* bonus = d.world().CreateObject("Bonus")->AddComponent<game::BonusDiario>();
  for (const char* item : {"Beans", "Water", "Axe"}) bonus->Items.emplace_back(d.world().CreateObject(item));
  d.StepTo(1);
  EXPECT_FALSE(bonus->FimDoFor) << "nothing before the counter exists";
  d.world().log().Clear();
  d.world().CreateObject("ComboKills")->AddComponent<game::ComboKills>();
  d.StepTo(2);
  EXPECT_TRUE(bonus->FimDoFor);
  EXPECT_EQ(LogLines(d.world()), (std::vector<std::string>{"0", "1", "2"}));
  d.StepTo(3);
  EXPECT_EQ(LogLines(d.world()).size(), 3u) << "listed once";
}

}  // namespace
