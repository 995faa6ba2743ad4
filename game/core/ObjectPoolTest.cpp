// The component pool: reuse through a template's list, copies that were destroyed meanwhile,
// objects that never came from it, lists dropped by Clear, and a pool that went with its scene.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/World.h"
#include "game/core/ObjectPool.h"
#include "game/core/ObjectPoolExtensions.h"
#include "tests/support/Devices.h"

namespace {

using engine::GameObject;
using game::ObjectPool;
using game::ObjectPoolExtensions;

// Counts the "OnSpawned" messages its object receives.
class SpawnCounter : public engine::Component {
 public:
  int spawned = 0;
  void OnSpawned() { ++spawned; }
  // Registering the method under the message's name lets the pool's SendMessage reach it.
  static void Describe(engine::ClassBuilder<SpawnCounter>& c) { c.Message("OnSpawned", &SpawnCounter::OnSpawned); }
};
VANTOR_COMPONENT(SpawnCounter, engine::Component);

// Runs one device on a temporary assets folder with a template and two small scenes, and keeps
// that device current through scope_ while a test body runs. Whatever steps the device or loads a
// scene drops the scope first and makes a new one afterwards, as Step does.
class Pool : public ::testing::Test {
 protected:
  Pool() {
    Write("templates/Shot.json", R"({"name": "Shot", "components": [{"type": "SpawnCounter"}]})");
    Write("scenes/yard.json", R"({"objects": [{"name": "Ground"}]})");
    Write("scenes/field.json", R"({"objects": [{"name": "Grass"}]})");
    support::DevicesOptions o;
    o.assetsFolder = assets_.path();
    devices_ = std::make_unique<support::Devices>(1, o);
    world().LoadSceneNow("yard");
    scope_ = std::make_unique<engine::World::Scope>(world());
    shot = engine::LoadPrefab("templates/Shot");
  }
  ~Pool() override { scope_.reset(); }

  void Write(const std::string& name, const std::string& text) {
    support::WriteFile(assets_.path() / name, text);
  }
  engine::World& world() { return (*devices_)[0]; }
  void Step() {
    scope_.reset();
    devices_->Step();
    scope_ = std::make_unique<engine::World::Scope>(world());
  }
  static int Spawned(GameObject* o) { return o->GetComponent<SpawnCounter>()->spawned; }

  // Members are destroyed in reverse order, so the device ends before the assets folder it was
  // given.
  support::TempFolder assets_{"vantor-pool-assets"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::World::Scope> scope_;
  engine::Prefab shot;
};

TEST_F(Pool, IsMadeOnFirstUseAsOneSceneObject) {
  ObjectPool* pool = ObjectPool::instance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->gameObject().name(), "_ObjectPool");
  EXPECT_EQ(pool->transform().localPosition(), engine::Vec3(0));
  EXPECT_EQ(pool->gameObject().scene(), world().activeScene());
  ObjectPool::CreatePool(shot);
  // CreatePool goes through instance() too, so it must have found the pool made above and not
  // added a second.
  EXPECT_EQ(ObjectPool::instance(), pool);
  EXPECT_EQ(engine::FindObjectsOfType<ObjectPool>().size(), 1u);
}

TEST_F(Pool, WithoutAListCopiesAreNotRememberedAndRecyclingDestroysThem) {
  // CreatePool is left out on purpose: without a list, SpawnCopy returns before it remembers the
  // copy or sends the message.
  GameObject* copy = ObjectPool::Spawn(shot, {1, 2, 3});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Shot");
  EXPECT_EQ(copy->transform().position(), engine::Vec3(1, 2, 3));
  EXPECT_EQ(Spawned(copy), 0) << "only a pooled spawn says OnSpawned";
  engine::Ref<GameObject> ref(copy);
  ObjectPool::Recycle(copy);
  // The Ref is checked after a step, by which time the destruction has taken effect.
  Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ObjectPool::Count(shot), 0);
}

TEST_F(Pool, ARecycledCopyIsReusedDetachedPosedAndTold) {
  ObjectPool::CreatePool(shot);
  GameObject* copy = ObjectPool::Spawn(shot, {1, 0, 0}, engine::math::Euler(0, 45, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Spawned(copy), 1);
  EXPECT_EQ(ObjectPool::Count(shot), 0);

  ObjectPool::Recycle(copy);
  EXPECT_EQ(ObjectPool::Count(shot), 1);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->parent(), &ObjectPool::instance()->gameObject());

  // Position and rotation both differ from the first spawn, so a pose left over from it would
  // show.
  SpawnCounter* again = ObjectPool::Spawn<SpawnCounter>(shot, {5, 6, 7}, engine::math::Euler(0, 90, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(&again->gameObject(), copy) << "the waiting copy, not a new one";
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_EQ(copy->transform().localPosition(), engine::Vec3(5, 6, 7));
  // Compared as an angle with a small tolerance, since rounding may change the quaternion's parts
  // slightly.
  EXPECT_LT(engine::math::Angle(copy->transform().localRotation(), engine::math::Euler(0, 90, 0)), 0.01f);
  // One message for each time the copy was handed out; the count carries over because the same
  // component lives on.
  EXPECT_EQ(again->spawned, 2);
  EXPECT_EQ(ObjectPool::Count(shot), 0);
}

TEST_F(Pool, AListOfDestroyedCopiesGivesAFreshCopyAndIsEmptied) {
  ObjectPool::CreatePool(shot);
  std::vector<engine::Ref<GameObject>> old;
  // Both copies are spawned before either is recycled. Recycling in between would let the second
  // spawn reuse the first copy, and the list would end up with one entry instead of two.
  for (int i = 0; i < 2; ++i) old.emplace_back(ObjectPool::Spawn(shot));
  for (auto& o : old) ObjectPool::Recycle(o.get());
  ASSERT_EQ(ObjectPool::Count(shot), 2);
  for (auto& o : old) engine::Destroy(o);
  Step();
  ASSERT_FALSE(old[0] || old[1]);
  EXPECT_EQ(ObjectPool::Count(shot), 2) << "dead entries wait until a spawn looks at them";

  GameObject* fresh = ObjectPool::Spawn(shot, {0, 3, 0});
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->name(), "Shot");
  EXPECT_EQ(Spawned(fresh), 1);
  // The search for a live copy dropped both dead entries, and the fresh copy went straight out, so
  // the count falls from 2 to 0.
  EXPECT_EQ(ObjectPool::Count(shot), 0);
  ObjectPool::Recycle(fresh);
  EXPECT_EQ(ObjectPool::Count(shot), 1) << "and the fresh copy is remembered";
}

TEST_F(Pool, RecyclingWhatDidNotComeFromThePoolDestroysIt) {
  ObjectPool::CreatePool(shot);
  engine::Ref<GameObject> stranger(engine::CreateObject("Stranger"));
  engine::Ref<GameObject> twice(ObjectPool::Spawn(shot));
  // The stranger never had an entry in handedOut_, and the other copy loses its entry with its
  // first Recycle, so both end up destroyed by the same branch.
  ObjectPool::Recycle(stranger.get());
  ObjectPool::Recycle(twice.get());
  ObjectPool::Recycle(twice.get());  // already back: no longer remembered
  ObjectPool::Recycle(static_cast<GameObject*>(nullptr));
  Step();
  EXPECT_FALSE(stranger);
  EXPECT_FALSE(twice);
}

TEST_F(Pool, RecyclingAfterClearMakesTheListAgain) {
  ObjectPool::CreatePool(shot);
  GameObject* a = ObjectPool::Spawn(shot);
  GameObject* b = ObjectPool::Spawn(shot);
  // When Clear runs, one copy waits in the list and the other is still out, which shows that it
  // drops the lists but not the record of copies handed out.
  ObjectPool::Recycle(a);
  ObjectPool::Clear();
  EXPECT_EQ(ObjectPool::Count(shot), 0);
  ObjectPool::Recycle(b);  // still remembered: back into a list made again
  EXPECT_EQ(ObjectPool::Count(shot), 1);
  EXPECT_FALSE(b->activeSelf());
  // The list made again holds b alone; a's entry went with Clear, so a is not offered although
  // nothing destroyed it.
  EXPECT_EQ(ObjectPool::Spawn(shot), b);
}

TEST_F(Pool, APoolThatWentWithItsSceneIsMadeAgain) {
  ObjectPool::CreatePool(shot);
  // Leaves one copy waiting, so the count of 0 after the load shows that the list really went.
  ObjectPool::Recycle(ObjectPool::Spawn(shot));
  engine::Ref<ObjectPool> first(ObjectPool::instance());
  scope_.reset();
  ASSERT_EQ(world().LoadSceneNow("field"), "");
  scope_ = std::make_unique<engine::World::Scope>(world());
  ASSERT_FALSE(first) << "not kept across loads";

  ObjectPool* second = ObjectPool::instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().scene(), world().activeScene());
  EXPECT_EQ(ObjectPool::Count(shot), 0) << "the lists went with the old pool";
  // The new pool starts without lists. Without this call the copy below would not be remembered,
  // its Recycle would destroy it, and the count would stay 0.
  ObjectPool::CreatePool(shot);
  GameObject* copy = ObjectPool::Spawn(shot);
  ASSERT_NE(copy, nullptr);
  ObjectPool::Recycle(copy);
  EXPECT_EQ(ObjectPool::Count(shot), 1);
}

TEST_F(Pool, AnEmptyTemplateGivesNothing) {
  engine::Prefab none;
  // The empty template is turned away before the pool is looked up, so these calls don't make one
  // either.
  ObjectPool::CreatePool(none);
  EXPECT_EQ(ObjectPool::Spawn(none), nullptr);
  EXPECT_EQ(ObjectPool::Count(none), 0);
}

TEST_F(Pool, TheExtensionsForwardToThePool) {
  ObjectPoolExtensions::CreatePool(shot);
  GameObject* copy = ObjectPoolExtensions::Spawn(shot, {2, 0, 0});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Spawned(copy), 1);
  // Passing the component picks the other overload, which recycles the object the component sits
  // on.
  ObjectPoolExtensions::Recycle(copy->GetComponent<SpawnCounter>());
  EXPECT_EQ(ObjectPoolExtensions::Count(shot), 1);
  EXPECT_EQ(ObjectPoolExtensions::Spawn<SpawnCounter>(shot, {}, engine::math::Identity())->spawned, 2);
}

// A plain test without the fixture, whose scope would make a device current. Count turns the empty
// template away first, so it is instance() that meets the absent device.
TEST(PoolWithoutADevice, AnswersNothing) {
  ASSERT_EQ(engine::World::current(), nullptr);
  EXPECT_EQ(ObjectPool::instance(), nullptr);
  EXPECT_EQ(ObjectPool::Count(engine::Prefab()), 0);
}

}  // namespace
