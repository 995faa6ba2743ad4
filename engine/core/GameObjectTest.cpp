// Finding things: components on an object, below it and above it, and objects by name and tag.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::World;

// Carries an id so that a search result can be compared as a plain list of strings.
class Part : public Component {
 public:
  explicit Part(std::string id = "") : id(std::move(id)) {}
  std::string id;
};
// Adds no behaviour, only a type: a search for Hand leaves out plain Parts, while one for Part
// finds both, because GameObject matches components with dynamic_cast.
class Hand : public Part {
 public:
  using Part::Part;
};

// Body            Part(body)
//   Torso         Part(torso)
//     Arm         Hand(arm)    (inactive)
//     Head        Part(head)
//   Legs          Hand(legs)
class GameObjectTest : public ::testing::Test {
 protected:
  // scope_ is built from an element of devices_, so devices_ has to stay declared first; members
  // are initialised in declaration order.
  GameObjectTest() : devices_(1), scope_(devices_[0]) {
    // The order of creation sets the sibling order (Torso before Legs, Arm before Head), and the
    // lists expected below depend on it.
    body_ = Make("Body", nullptr);
    body_->AddComponent<Part>("body");
    torso_ = Make("Torso", body_);
    torso_->AddComponent<Part>("torso");
    arm_ = Make("Arm", torso_);
    arm_->AddComponent<Hand>("arm");
    arm_->SetActive(false);
    head_ = Make("Head", torso_);
    head_->AddComponent<Part>("head");
    head_->SetTag("Player");
    legs_ = Make("Legs", body_);
    legs_->AddComponent<Hand>("legs");
  }
  // With no parent the object stays a root. Passing false to SetParent keeps the local pose
  // instead of the world pose.
  GameObject* Make(const std::string& name, GameObject* parent) {
    GameObject* o = devices_[0].CreateObject(name);
    if (parent) o->SetParent(parent, false);
    return o;
  }
  // Keeps the order of the search result, so the comparisons check order as well as membership.
  static std::vector<std::string> Ids(const auto& parts) {
    std::vector<std::string> ids;
    for (auto* p : parts) ids.push_back(p->id);
    return ids;
  }

  support::Devices devices_;
  World::Scope scope_;
  // The world owns these objects and nothing clears the pointers, so a test that destroys one must
  // not use its pointer after the step.
  GameObject *body_, *torso_, *arm_, *head_, *legs_;
};

TEST_F(GameObjectTest, ChildrenAreSearchedDepthFirstInPreOrderSkippingInactiveOnes) {
  // The walk turns back at Arm without ending the search, so it still goes on to Head and then
  // Legs.
  EXPECT_EQ(Ids(body_->GetComponentsInChildren<Part>()), (std::vector<std::string>{"body", "torso", "head", "legs"}));
  EXPECT_EQ(Ids(body_->GetComponentsInChildren<Part>(true)),
            (std::vector<std::string>{"body", "torso", "arm", "head", "legs"}));
  EXPECT_EQ(body_->GetComponentInChildren<Hand>()->id, "legs") << "the inactive arm is skipped";
  EXPECT_EQ(body_->GetComponentInChildren<Hand>(true)->id, "arm");
  // The search climbs Head, Torso, Body, which hold plain Parts; Arm and Legs hold Hands but are
  // not ancestors of Head.
  EXPECT_EQ(head_->GetComponentInParent<Hand>(), nullptr);
  // The upward search does not look at the active flag, so the inactive Arm still answers for
  // itself.
  EXPECT_EQ(arm_->GetComponentInParent<Part>()->id, "arm") << "the object itself comes first";
  EXPECT_EQ(head_->GetComponentInParent<Part>()->id, "head");
  EXPECT_EQ(legs_->GetComponent<Part>()->id, "legs") << "a derived class is found by its base";
}

TEST_F(GameObjectTest, LookupsByTypeSeeWhatWasMadeDestroyedOrSwitchedOffSinceTheLastOne) {
  World& world = devices_[0];
  // Both types are looked up before anything changes, so a later answer left over from these calls
  // would show up as a wrong list.
  EXPECT_EQ(Ids(world.FindObjectsOfType<Part>()), (std::vector<std::string>{"body", "torso", "head", "legs"}));
  EXPECT_EQ(Ids(world.FindObjectsOfType<Hand>()), (std::vector<std::string>{"legs"}));
  GameObject* late = Make("Late", nullptr);
  late->AddComponent<Hand>("late");
  EXPECT_EQ(Ids(world.FindObjectsOfType<Hand>()), (std::vector<std::string>{"legs", "late"})) << "made since";
  EXPECT_EQ(Ids(world.FindObjectsOfType<Part>()), (std::vector<std::string>{"body", "torso", "head", "legs", "late"}));
  engine::Destroy(legs_);
  // Destroy takes effect at the end of a frame, so one has to run before the lookup.
  devices_.Step(1);
  EXPECT_EQ(Ids(world.FindObjectsOfType<Hand>()), (std::vector<std::string>{"late"})) << "destroyed since";
  // One Hand comes on as another goes off: the count stays at 1 while the member changes from late
  // to arm, which a check of the size alone would miss.
  arm_->SetActive(true);
  late->SetActive(false);
  EXPECT_EQ(Ids(world.FindObjectsOfType<Hand>()), (std::vector<std::string>{"arm"})) << "switched on and off since";
  EXPECT_EQ(world.FindObjectOfType<Hand>()->id, "arm");
  // Head itself stays and loses just its Part. Late is missing from the list below because it is
  // still inactive.
  engine::Destroy(head_->GetComponent<Part>());
  devices_.Step(1);
  EXPECT_EQ(Ids(world.FindObjectsOfType<Part>()), (std::vector<std::string>{"body", "torso", "arm"}))
      << "a component destroyed alone";
  for (int i = 0; i < 3; ++i) Make("More", nullptr)->AddComponent<Part>("more" + std::to_string(i));
  // Body, torso and arm plus the three new roots make 6.
  EXPECT_EQ(world.FindObjectsOfType<Part>().size(), 6u);
}

TEST_F(GameObjectTest, ObjectsAreFoundByNamePathAndTag) {
  World& world = devices_[0];
  EXPECT_EQ(body_->Find("Torso/Head"), head_);
  EXPECT_EQ(body_->Find("Torso/Arm"), arm_) << "a child path finds inactive children too";
  EXPECT_EQ(body_->Find("Torso/Nose"), nullptr);
  // A name without a slash matches below the roots too: Head sits two levels down.
  EXPECT_EQ(world.Find("Head"), head_);
  EXPECT_EQ(world.Find("Body/Torso/Head"), head_);
  EXPECT_EQ(world.Find("Arm"), nullptr) << "the world finds active objects only";
  EXPECT_EQ(world.Find("Torso/Head"), nullptr) << "a path starts at a root";
  EXPECT_EQ(world.FindWithTag("Player"), head_);
  EXPECT_EQ(engine::FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(world.FindWithTag("Zumbi"), nullptr);
  // Only a root stores its scene, so a child's answer has to come from its root.
  EXPECT_EQ(head_->scene(), body_->scene());
  EXPECT_EQ(&head_->root(), body_);
}

TEST_F(GameObjectTest, ActiveInHierarchyFollowsTheParentsAndSiblingOrderIsKept) {
  // Switching Torso off leaves the flags of its children alone, which is why switching it on again
  // brings back Head but not Arm.
  torso_->SetActive(false);
  EXPECT_FALSE(head_->activeInHierarchy());
  EXPECT_TRUE(head_->activeSelf());
  torso_->SetActive(true);
  EXPECT_TRUE(head_->activeInHierarchy());
  EXPECT_FALSE(arm_->activeInHierarchy()) << "its own flag still holds it off";
  EXPECT_EQ(torso_->GetChild(0), arm_);
  // Moving Head to the front shifts Arm from index 0 to 1.
  head_->SetSiblingIndex(0);
  EXPECT_EQ(torso_->GetChild(0), head_);
  EXPECT_EQ(arm_->GetSiblingIndex(), 1);
}

// What caches a world pose (physics keeps its colliders') asks whether the pose may have changed:
// every setter, a parent's change and a re-parenting say yes; reading says no.
TEST_F(GameObjectTest, TransformChangesAreSeenUpTheChain) {
  World& world = devices_[0];
  GameObject* other = Make("Other", nullptr);
  // A reading of the world's change counter; ChangedSince answers relative to it, so it has to be
  // taken before the change under test.
  uint64_t read = world.transformChanges();
  EXPECT_FALSE(head_->transform().ChangedSince(read));
  (void)head_->transform().position();
  (void)head_->transform().lossyScale();
  EXPECT_FALSE(head_->transform().ChangedSince(read)) << "reading changes nothing";
  using Change = void (*)(engine::Transform&);
  // The lambdas capture nothing, so they convert to plain function pointers. A new Transform
  // setter is covered only once it is listed here.
  const Change changes[] = {
      [](engine::Transform& t) { t.SetLocalPosition({1, 0, 0}); },
      [](engine::Transform& t) { t.SetLocalRotation(engine::math::Euler({0, 30, 0})); },
      [](engine::Transform& t) { t.SetLocalScale({2, 2, 2}); },
      [](engine::Transform& t) { t.SetLocalEulerAngles({0, 60, 0}); },
      [](engine::Transform& t) { t.SetPosition({0, 5, 0}); },
      [](engine::Transform& t) { t.SetRotation(engine::math::Euler({10, 0, 0})); },
      [](engine::Transform& t) { t.Translate({0, 0, 1}); },
      [](engine::Transform& t) { t.Rotate({0, 5, 0}); },
      [](engine::Transform& t) { t.LookAt({9, 9, 9}); },
  };
  for (Change change : changes) {
    for (GameObject* moved : {head_, torso_, body_}) {
      // Read afresh for each of the 27 cases (9 changes on 3 objects), or an earlier change would
      // answer for a later one.
      read = world.transformChanges();
      change(moved->transform());
      EXPECT_TRUE(head_->transform().ChangedSince(read)) << moved->name();
      // Legs hangs from Body alone, so of the three moved objects only Body may affect it.
      EXPECT_EQ(legs_->transform().ChangedSince(read), moved == body_) << "a sibling's branch stays";
    }
  }
  read = world.transformChanges();
  // The local pose is kept, so what changes here is the chain of parents above Head.
  head_->SetParent(other, false);
  EXPECT_TRUE(head_->transform().ChangedSince(read)) << "a new parent moves it";
  // A new reading puts the re-parenting in the past, leaving Torso's move as the only change the
  // last check could see.
  read = world.transformChanges();
  EXPECT_FALSE(head_->transform().ChangedSince(read));
  torso_->transform().SetLocalPosition({3, 0, 0});
  EXPECT_FALSE(head_->transform().ChangedSince(read)) << "its old parent no longer carries it";
}

}  // namespace
