// The level's registry of tagged objects: registration once per exact tag, refreshes at most every
// LoopInterval, and a refresh that finds nothing keeps the last list.
#include "game/ai/AIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using game::AIManager;

// Searching on from at + 1 would count overlapping matches too; the message looked for here cannot
// overlap itself, so this is its number of occurrences.
int Count(const std::string& log, const std::string& line) {
  int n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

TEST(AIManagerRegistry, RegistersEachExactTagOnce) {
  struct Case {
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> registered;
  };
  // A repeat is skipped within one call as well as across calls, while Player and player become
  // two entries because the comparison is exact.
  const Case cases[] = {
      {{{"Player"}}, {"Player"}},
      {{{"Player", "Player"}}, {"Player"}},
      {{{"Player"}, {"Player", "Zumbi"}}, {"Player", "Zumbi"}},
      {{{"Player"}, {"player"}}, {"Player", "player"}},
      {{{}}, {}},
  };
  for (const Case& c : cases) {
    support::Devices devices(1);
    engine::World::Scope scope(devices[0]);
    auto* manager = devices[0].CreateObject("AI")->AddComponent<AIManager>();
    // OnStart clears the registry, so it has to run before the tags go in.
    devices[0].Step(1.f / 60);
    for (const auto& tags : c.calls) manager->Searching(tags);
    ASSERT_EQ(manager->TargetObject.size(), c.registered.size());
    for (size_t i = 0; i < c.registered.size(); ++i) {
      EXPECT_EQ(manager->TargetObject[i].Tag, c.registered[i]);
      EXPECT_TRUE(manager->checking(c.registered[i]));
      EXPECT_TRUE(manager->GetTargets(c.registered[i])->empty());
    }
    // One log line per entry shows that skipped repeats log nothing.
    EXPECT_EQ(Count(devices.Logs(), "Add new target"), int(c.registered.size()));
    EXPECT_FALSE(manager->checking("Nobody"));
    EXPECT_EQ(manager->GetTargets("Nobody"), nullptr);
  }
}

TEST(AIManagerRegistry, RefreshesEveryIntervalAndKeepsTheLastListWhenNoneAreFound) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  auto* manager = devices[0].CreateObject("AI")->AddComponent<AIManager>();
  devices[0].Step(1.f / 60);
  manager->Searching({"Player"});
  engine::GameObject* a = devices[0].CreateObject("A");
  a->SetTag("Player");
  engine::GameObject* b = devices[0].CreateObject("B");
  b->SetTag("Player");
  auto listed = [&] { return manager->GetTargets("Player")->size(); };

  struct Step {
    float seconds;
    const char* change;  // before the step
    size_t listed;
  };
  // Each row builds on the one before. 0.05 s is three frames, short of the 0.1 s interval; 0.12 s
  // becomes eight frames, about 0.133 s, so at least one refresh follows each change. In the last
  // row both objects are hidden, and the one still listed is b, from the refresh before.
  const Step steps[] = {
      {0.05f, "", 0},         // within the first interval
      {0.12f, "", 2},         // refreshed
      {0.12f, "hide a", 1},
      {0.12f, "hide b", 1},   // none found: the last list stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.change);
    if (std::string(s.change) == "hide a") a->SetActive(false);
    if (std::string(s.change) == "hide b") b->SetActive(false);
    // The small margin keeps rounding in the sum of 1/60 steps from adding a frame: 0.05 s must
    // give three, not four.
    for (float t = 0; t < s.seconds - 1e-4f; t += 1.f / 60) devices[0].Step(1.f / 60);
    EXPECT_EQ(listed(), s.listed);
  }
}

}  // namespace
