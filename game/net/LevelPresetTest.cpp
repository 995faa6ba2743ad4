// The authored form of a level preset, and the level list the real menu carries.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/FieldReading.h"

#include "game/core/Vantor.h"
#include "game/net/LevelPreset.h"
#include "game/net/SceneManager.h"
#include "tests/support/GameFixture.h"

namespace {

using support::NoReferences;

// Each row is one JSON text with either the preset it must give or a piece of the message it must
// be refused with.
TEST(LevelPresetForm, ReadsItsTextsAndRefusesEverythingElse) {
  struct Case {
    const char* json;
    bool ok;
    const char* error;  // a fragment of the refusal
    game::LevelPreset want;
  };
  const Case cases[] = {
      {R"({"LevelName": "Zombie Land", "Detail": "Survive.", "SceneName": "zombieland", "Icon": "icons/zl"})", true,
       "", {"Zombie Land", "Survive.", "zombieland", "icons/zl"}},
      {R"({"SceneName": "camp"})", true, "", {"", "", "camp", ""}},
      {R"({})", true, "", {}},
      {R"("zombieland")", false, "expected a level preset object", {}},
      {R"({"SceneName": 3})", false, "SceneName: expected a text", {}},
      {R"({"Scene": "camp"})", false, "unknown level preset key 'Scene'", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    NoReferences ctx;
    // Starts out filled with "old" so that a key left out is seen to come back empty: after
    // {"SceneName": "camp"} the other three texts must be "", not "old".
    game::LevelPreset read{"old", "old", "old", "old"};
    bool ok = engine::FieldCodec<game::LevelPreset>::Read(nlohmann::json::parse(c.json), read, ctx);
    ASSERT_EQ(ok, c.ok) << ctx.error();
    if (!ok) {
      EXPECT_NE(ctx.error().find(c.error), std::string::npos) << ctx.error();
      // A refused row has no preset to compare, so its want stays empty and is not looked at.
      continue;
    }
    EXPECT_EQ(read.LevelName, c.want.LevelName);
    EXPECT_EQ(read.Detail, c.want.Detail);
    EXPECT_EQ(read.SceneName, c.want.SceneName);
    EXPECT_EQ(read.Icon, c.want.Icon);
  }
}

// Reads the presets from the scene manager of a running game device, so it fails when the menu's
// own content changes, not only when the codec does.
TEST(LevelPresetForm, TheMenuListsZombieland) {
  support::GameDevices game(1);
  game::SceneManager* levels = game.On(0, [] { return game::Vantor::sceneManager(); });
  ASSERT_NE(levels, nullptr);
  // Has to stop the test on failure, because the next lines index the first element.
  ASSERT_EQ(levels->LevelPresets.size(), 1u);
  EXPECT_EQ(levels->LevelPresets[0].SceneName, "zombieland");
  EXPECT_FALSE(levels->LevelPresets[0].LevelName.empty());
}

}  // namespace
