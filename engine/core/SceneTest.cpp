// Scene loads: the only scene, the survivors, the background load and the loaded notice.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::World;

// Remembers the scene-loaded notices it saw and keeps its object across loads when asked.
class SceneProbe : public Component {
 public:
  // Set from the scene file's "Keep" value before OnCreate runs, which already reads it.
  bool Keep = false;
  std::vector<std::string> loaded;
  int created = 0;

  // Records the callbacks in the order they arrive, so a test can check that the loaded notice
  // comes after create and enable.
  std::vector<std::string> order;
  void OnCreate() override {
    ++created;
    order.push_back("create");
    if (Keep) engine::DontDestroyOnLoad(gameObject());
  }
  void OnEnable() override { order.push_back("enable"); }
  void OnSceneLoaded(engine::Scene& scene) override {
    loaded.push_back(scene.name());
    order.push_back("loaded");
  }

  // The field name given here has to match the key used in the scene files.
  static void Describe(engine::ClassBuilder<SceneProbe>& c) { c.Field("Keep", &SceneProbe::Keep); }
};
// Makes the class known by the type name that the scene files use; broken.json names a type that
// has no such registration.
VANTOR_COMPONENT(SceneProbe, engine::Component);

class SceneTest : public ::testing::Test {
 protected:
  // The scene files are written after the devices exist, which works because a scene is read only
  // when a test loads it.
  SceneTest() : devices_(1, Options(assets_.path())) {
    Write("scenes/menu.json", R"({"objects": [
      {"name": "Manager", "components": [{"type": "SceneProbe", "Keep": true}]},
      {"name": "Title", "components": [{"type": "SceneProbe"}]}
    ]})");
    Write("scenes/level.json", R"({"objects": [
      {"name": "Terrain", "children": [{"name": "Tree", "components": [{"type": "SceneProbe"}]}]}
    ]})");
    Write("scenes/broken.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})");
  }
  static support::DevicesOptions Options(const std::filesystem::path& assets) {
    support::DevicesOptions o;
    o.assetsFolder = assets;
    return o;
  }
  void Write(const std::string& name, const std::string& text) {
    support::WriteFile(assets_.path() / name, text);
  }
  World& world() { return devices_[0]; }

  // Declared before devices_, whose options take this folder's path during construction.
  support::TempFolder assets_{"vantor-scenes"};
  support::Devices devices_;
};

TEST_F(SceneTest, LoadingAsTheOnlySceneKeepsOnlyTheSurvivors) {
  // An empty string means success; otherwise the returned text is the error.
  ASSERT_EQ(world().LoadSceneNow("menu"), "");
  EXPECT_EQ(world().activeSceneName(), "menu");
  // Held as Refs because Title is destroyed by the load below, and a raw pointer could not be
  // asked whether its target is still there.
  Ref<GameObject> manager(world().Find("Manager")), title(world().Find("Title"));
  ASSERT_TRUE(manager && title);
  Ref<SceneProbe> keeper(manager->GetComponent<SceneProbe>());

  world().LoadScene("level");  // at the end of the frame
  EXPECT_EQ(world().activeSceneName(), "menu");
  world().Step(0.02f);
  EXPECT_EQ(world().activeSceneName(), "level");
  EXPECT_TRUE(manager) << "kept across the load";
  EXPECT_FALSE(title) << "the old scene's objects are gone";
  ASSERT_NE(world().Find("Terrain/Tree"), nullptr);
  // The survivor hears both loads but is created once: it is carried over, not rebuilt from the
  // file.
  EXPECT_EQ(keeper->loaded, (std::vector<std::string>{"menu", "level"}));
  EXPECT_EQ(keeper->created, 1);
  auto* tree = world().Find("Terrain/Tree")->GetComponent<SceneProbe>();
  EXPECT_EQ(tree->loaded, (std::vector<std::string>{"level"}));
  EXPECT_EQ(tree->order, (std::vector<std::string>{"create", "enable", "loaded"}))
      << "the notice follows the new scene's creation";
}

TEST_F(SceneTest, OnlyTheLastOfSeveralLoadsInOneFrameHappens) {
  ASSERT_EQ(world().LoadSceneNow("level"), "");
  std::vector<std::string> heard;
  // Added after the first load, so heard holds only what comes out of the three requests below.
  world().AddSceneLoadedListener([&](engine::Scene& s) { heard.push_back(s.name()); });
  auto earlier = world().LoadSceneAsync("level");
  world().LoadScene("broken");
  world().LoadScene("menu");
  world().Step(0.02f);
  // Neither overtaken request gives a notice, and "broken" can't disturb the frame because a later
  // request replaced it.
  EXPECT_EQ(heard, (std::vector<std::string>{"menu"}));
  EXPECT_EQ(world().activeSceneName(), "menu");
  // The overtaken load is finished as failed rather than left pending, so code waiting on isDone()
  // does not wait forever.
  EXPECT_TRUE(earlier->isDone());
  EXPECT_TRUE(earlier->failed()) << "a background load that was overtaken says so";
}

TEST_F(SceneTest, ABrokenSceneLeavesTheCurrentOneInPlace) {
  ASSERT_EQ(world().LoadSceneNow("level"), "");
  // Compared after the failed load to show that no object of the half-read scene, such as X, stays
  // behind.
  size_t before = world().AllObjects().size();
  world().LoadScene("broken");
  world().Step(0.02f);
  EXPECT_EQ(world().activeSceneName(), "level");
  EXPECT_NE(world().Find("Terrain"), nullptr);
  EXPECT_EQ(world().AllObjects().size(), before);
  // The error has to name both the file and the unknown type, so that a content mistake can be
  // found from the message alone.
  EXPECT_NE(world().lastSceneError().find("broken.json"), std::string::npos) << world().lastSceneError();
  EXPECT_NE(world().lastSceneError().find("NoSuchThing"), std::string::npos);
  EXPECT_TRUE(world().log().Contains("NoSuchThing"));
  // A scene with no file is reported through the same returned text.
  EXPECT_NE(world().LoadSceneNow("nowhere"), "");
}

TEST_F(SceneTest, ABackgroundLoadReportsProgressAndCompletesOnce) {
  ASSERT_EQ(world().LoadSceneNow("menu"), "");
  auto load = world().LoadSceneAsync("level");
  int completions = 0;
  load->OnCompleted([&](engine::SceneLoad& l) {
    ++completions;
    EXPECT_FALSE(l.failed());
  });
  EXPECT_FLOAT_EQ(load->progress(), 0.f);
  // The load takes two frames here: the first leaves progress strictly between 0 and 1, the second
  // puts the scene in place and runs the notice.
  world().Step(0.02f);
  EXPECT_FALSE(load->isDone());
  EXPECT_GT(load->progress(), 0.f);
  EXPECT_LT(load->progress(), 1.f);
  EXPECT_EQ(world().activeSceneName(), "menu") << "the old scene plays on while the new one loads";
  world().Step(0.02f);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.f);
  EXPECT_EQ(world().activeSceneName(), "level");
  EXPECT_EQ(completions, 1) << "the notice comes in the frame the load completes";
  world().Step(0.02f);
  EXPECT_EQ(completions, 1);
  int late = 0;
  load->OnCompleted([&](engine::SceneLoad&) { ++late; });
  // The callback runs inside OnCompleted itself, since no frame is stepped in between.
  EXPECT_EQ(late, 1) << "asking after completion answers at once";

  auto failing = world().LoadSceneAsync("broken");
  world().Step(0.02f);
  // A broken scene gets the same two frames, and its failure shows on the handle while "level"
  // stays active.
  world().Step(0.02f);
  EXPECT_TRUE(failing->isDone());
  EXPECT_TRUE(failing->failed());
  EXPECT_EQ(world().activeSceneName(), "level");
}

TEST_F(SceneTest, ListenersHearEveryLoad) {
  std::vector<std::string> heard;
  int id = world().AddSceneLoadedListener([&](engine::Scene& s) { heard.push_back(s.name()); });
  // LoadSceneNow notifies its listeners before it returns, so no Step is needed.
  world().LoadSceneNow("menu");
  world().LoadSceneNow("level");
  world().RemoveSceneLoadedListener(id);
  // The third load comes after the removal and must not appear in heard.
  world().LoadSceneNow("menu");
  EXPECT_EQ(heard, (std::vector<std::string>{"menu", "level"}));
}

TEST_F(SceneTest, FindsTheSingleActiveInstanceAndAllInCreationOrder) {
  world().LoadSceneNow("menu");
  // The free function FindObjectOfType takes no world and needs a current one; the calls on
  // world() do not.
  World::Scope scope(world());
  auto all = world().FindObjectsOfType<SceneProbe>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->name(), "Manager");
  EXPECT_EQ(all[1]->name(), "Title");
  world().Find("Manager")->SetActive(false);
  EXPECT_EQ(engine::FindObjectOfType<SceneProbe>()->name(), "Title") << "inactive objects are not found";
  // Looking up by name skips inactive objects too, so a caller that will need the object again has
  // to keep a Ref before deactivating it.
  EXPECT_EQ(world().Find("Manager"), nullptr);
}

}  // namespace
