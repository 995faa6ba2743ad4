// Authored content: scene and template files read, checked in full and built into objects.
//
// Sections: probe components · fixture · scenes · templates · load errors · asset names ·
// template folders.
#include "engine/content/Assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Curve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

// --- probe components ---------------------------------------------------------------------------
// At file scope, so the registered names are the bare class names the fixture files use.

enum class ContentProbeMood { Calm = 0, Wary = 1, Angry = 2 };

// Something for a component reference to point at.
class ContentProbeMarker : public engine::Component {};
// The second argument names the base class as the registry sees it. This class has no fields, so a
// file can give it nothing beyond "type" and "enabled".
VANTOR_COMPONENT(ContentProbeMarker, engine::Component);

// A base and a derived class: the derived one is authored with its base's fields too.
class ContentProbeBase : public engine::Component {
 public:
  int Health = 0;
  // Describes Health alone. ContentProbeDerived does not repeat it, so Health reaches that class
  // through the base named in its registration.
  static void Describe(engine::ClassBuilder<ContentProbeBase>& c) { c.Field("Health", &ContentProbeBase::Health); }
};
VANTOR_COMPONENT(ContentProbeBase, engine::Component);

// Has a field of its own besides the inherited one, so that one authored component can mix both:
// the garden gives it "Health": 40 next to "Armor": 0.5.
class ContentProbeDerived : public ContentProbeBase {
 public:
  float Armor = 0;
  static void Describe(engine::ClassBuilder<ContentProbeDerived>& c) { c.Field("Armor", &ContentProbeDerived::Armor); }
};
// The base given here must be ContentProbeBase, not engine::Component: the garden scene authors
// Health on this type and points a Guard reference at it, and both depend on the registry knowing
// the link.
VANTOR_COMPONENT(ContentProbeDerived, ContentProbeBase);

// One field of every authored kind, and a record of what OnCreate saw.
class ContentProbeKinds : public engine::Component {
 public:
  // Starts at 11 rather than 0, so that a field left out of the file (still 11) can be told from
  // one that was overwritten with zero.
  int Count = 11;
  float Speed = 0;
  bool Armed = false;
  std::string Label;
  engine::Vec3 Offset{0};
  engine::Quat Turn = engine::math::Identity();
  engine::Color Tint;
  // Authored as the enumerator's integer: "Mood": 2 becomes Angry, while "Mood": "Angry" is a load
  // error.
  ContentProbeMood Mood = ContentProbeMood::Calm;
  std::vector<int> Numbers;
  std::vector<engine::Ref<engine::GameObject>> Targets;
  engine::AnimationCurve Falloff;
  engine::Ref<engine::GameObject> Partner;
  engine::Ref<ContentProbeMarker> Marker;
  // Typed on the base class, so it accepts an object carrying a ContentProbeDerived and refuses
  // one whose components are unrelated.
  engine::Ref<ContentProbeBase> Guard;
  engine::Prefab Spawn;

  // A count and not a flag, so that a component created twice fails the tests just as one never
  // created does.
  int createCalls = 0;
  // Copied inside OnCreate. Looking at Label after the load would only show that it was set at
  // some time, not that it was set before OnCreate ran.
  std::string labelAtCreate;
  // The same kind of snapshot for a reference, which can only be filled once the object it names
  // exists.
  bool partnerSetAtCreate = false;

  void OnCreate() override {
    ++createCalls;
    labelAtCreate = Label;
    partnerSetAtCreate = bool(Partner);
  }

  // The strings are the keys the files must use, matched exactly: "Cuont" is an unknown field. A
  // member added to the class but not here cannot be authored. createCalls, labelAtCreate and
  // partnerSetAtCreate are left out on purpose of that rule, since they record what happened and
  // are not content.
  static void Describe(engine::ClassBuilder<ContentProbeKinds>& c) {
    c.Field("Count", &ContentProbeKinds::Count);
    c.Field("Speed", &ContentProbeKinds::Speed);
    c.Field("Armed", &ContentProbeKinds::Armed);
    c.Field("Label", &ContentProbeKinds::Label);
    c.Field("Offset", &ContentProbeKinds::Offset);
    c.Field("Turn", &ContentProbeKinds::Turn);
    c.Field("Tint", &ContentProbeKinds::Tint);
    c.Field("Mood", &ContentProbeKinds::Mood);
    c.Field("Numbers", &ContentProbeKinds::Numbers);
    c.Field("Targets", &ContentProbeKinds::Targets);
    c.Field("Falloff", &ContentProbeKinds::Falloff);
    c.Field("Partner", &ContentProbeKinds::Partner);
    c.Field("Marker", &ContentProbeKinds::Marker);
    c.Field("Guard", &ContentProbeKinds::Guard);
    c.Field("Spawn", &ContentProbeKinds::Spawn);
  }
};
VANTOR_COMPONENT(ContentProbeKinds, engine::Component);

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;
using ::testing::HasSubstr;

// --- fixture ------------------------------------------------------------------------------------

engine::WorldOptions ContentOptions(const support::TempFolder& assets, const support::TempFolder& data) {
  engine::WorldOptions options;
  options.assetsFolder = assets.path();
  options.dataFolder = data.path();
  // Most load error cases put a message in the log by design. The tests read it back through
  // world.log() instead of from the console.
  options.echoLogToStderr = false;
  return options;
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own two folders
// and its own world, and no kept template or loaded scene carries over from one test to the next.
class ContentTest : public ::testing::Test {
 protected:
  // Reads both folder members, which works only because they are declared above world: members are
  // initialised in declaration order, whatever this list says.
  ContentTest() : world(ContentOptions(assetsFolder, dataFolder)) {}

  // Writes a file below the assets folder, making its folders.
  void Write(const std::string& assetPath, const std::string& text) {
    std::filesystem::path file = assetsFolder.path() / assetPath;
    // Does nothing when the folder already exists, so several files can be written to one folder,
    // and the parent of "templates/Crate.json" is made on first use.
    std::filesystem::create_directories(file.parent_path());
    // Truncation lets a test replace a file it wrote before, as the Late template does. Binary
    // mode keeps line ends as given on every platform. The stream closes when the function
    // returns, so the loader then reads a complete file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A fatal assertion in a helper leaves only the helper. The calling test carries on, and its
    // load then reports the file as well.
    ASSERT_TRUE(out.good()) << file;
  }
  // Joins the path the same way Write does, so the result can be compared with the file path at
  // the front of a load message.
  std::string File(const std::string& assetPath) const { return (assetsFolder.path() / assetPath).string(); }

  engine::Prefab Template(const std::string& name) {
    std::string error;
    engine::Prefab prefab = world.assets().LoadTemplate(name, error);
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The caller
    // gets an empty Prefab on failure, so tests that go on to instantiate it check it again with
    // ASSERT_TRUE.
    EXPECT_TRUE(prefab) << error;
    return prefab;
  }

  // Both folders must stay declared before world. They are then made before it and destroyed after
  // it, so the world never outlives the folders its options point to.
  support::TempFolder assetsFolder{"vantor-content-assets"};
  support::TempFolder dataFolder{"vantor-content-data"};
  engine::World world;
};

// Compares each axis with an absolute tolerance, since positions that went through a rotation
// carry rounding errors.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}
// Compares the angle between the two rotations rather than the four components, so rounding in any
// single component does not matter by itself.
void ExpectSameRotation(Quat actual, Quat expected) { EXPECT_LT(engine::math::Angle(actual, expected), 0.01f); }

// A template whose root points into itself: its references must land in each copy.
constexpr const char* kCrate = R"({
  "name": "Crate", "tag": "Loot", "position": [9, 9, 9],
  "components": [{"type": "ContentProbeKinds", "Label": "crate", "Partner": "Lid", "Marker": "Lid",
                  "Targets": ["", "Lid/Hinge"]}],
  "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "ContentProbeMarker"}],
                "children": [{"name": "Hinge"}]}]
})";

// --- scenes -------------------------------------------------------------------------------------

// Comments of both kinds, a nested hierarchy, poses, tags, active flags and every field kind.
constexpr const char* kGarden = R"(// The garden: every authored form once.
{
  /* two roots; the first has a child with a hidden grandchild */
  "objects": [
    {"name": "Root", "tag": "Scene", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "ContentProbeMarker"}],
     "children": [
       {"name": "Child", "active": true, "position": [0, 0, 1],
        "components": [{"type": "ContentProbeKinds", "Count": -7, "Speed": 2.5, "Armed": true,
                        "Label": "gate", "Offset": [1, -2, 0.5], "Turn": [90, 0, 0],
                        "Tint": "#FF000080", "Mood": 2, "Numbers": [3, 1, 2],
                        "Targets": ["Root", "Root/Child/Hidden", "Other"],
                        "Falloff": [[0, 0], [2, 4]], "Partner": "Root/Child/Hidden",
                        "Marker": "Root", "Guard": "Other", "Spawn": "templates/Crate"}],
        "children": [
          {"name": "Hidden", "active": false, "tag": "Secret",
           "components": [{"type": "ContentProbeKinds", "enabled": false, "Label": "hidden"}]}
        ]}
     ]},
    {"name": "Other",  // a second root
     "components": [{"type": "ContentProbeDerived", "Health": 40, "Armor": 0.5},
                    {"type": "ContentProbeKinds", "Tint": [0.25, 0.5, 1],
                     "Turn": {"x": 0, "y": 0, "z": 0, "w": 2},
                     "Falloff": [{"time": 0, "value": 1, "in": 0, "out": 3}], "Spawn": null}]}
  ]
})";

// Loads the garden scene once per test and looks up the objects the tests share. A fatal failure
// in SetUp makes GoogleTest skip the test body, so the tests use these pointers without checking
// them again.
class ContentScene : public ContentTest {
 protected:
  void SetUp() override {
    // Must exist before the scene is loaded: the garden's Spawn field names this template, and a
    // prefab field whose file is missing fails the whole scene.
    Write("templates/Crate.json", kCrate);
    Write("scenes/garden.json", kGarden);
    // LoadSceneNow answers with the error text, so an empty string means success and a failure
    // prints its message here.
    ASSERT_EQ(world.LoadSceneNow("garden"), "");
    root = world.Find("Root");
    child = world.Find("Root/Child");
    other = world.Find("Other");
    ASSERT_TRUE(root && child && other);
    // Reached through its parent, because the world's own lookup passes over inactive objects and
    // would give null here.
    hidden = root->Find("Child/Hidden");
    ASSERT_NE(hidden, nullptr);
    kinds = child->GetComponent<ContentProbeKinds>();
    ASSERT_NE(kinds, nullptr);
  }

  // Plain pointers to objects the world holds. They stay good because no test on this fixture
  // loads another scene.
  GameObject* root = nullptr;
  GameObject* child = nullptr;
  GameObject* hidden = nullptr;
  GameObject* other = nullptr;
  ContentProbeKinds* kinds = nullptr;
};

TEST_F(ContentScene, BuildsHierarchyWithTagsActiveFlagsAndPoses) {
  EXPECT_EQ(world.activeSceneName(), "garden");
  ASSERT_NE(world.activeScene(), nullptr);
  // Roots are compared in order, so this also checks that they come out in the order the file
  // lists them.
  EXPECT_EQ(world.activeScene()->GetRootGameObjects(), (std::vector<GameObject*>{root, other}));
  // Root, Child, Hidden and Other. The inactive object counts here, and the Crate template named
  // by Spawn adds none, as loading a template makes no objects.
  EXPECT_EQ(world.AllObjects().size(), 4u);

  EXPECT_EQ(root->tag(), "Scene");
  // The file gives Child no tag, so it shows the default that ObjectNode starts with.
  EXPECT_EQ(child->tag(), "Untagged");
  EXPECT_EQ(hidden->tag(), "Secret");
  EXPECT_EQ(child->parent(), root);
  EXPECT_EQ(hidden->parent(), child);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(world.Find("Root/Child/Hidden"), nullptr) << "an inactive object is not found by the world";

  ExpectNear(root->transform().localPosition(), {1, 2, 3});
  ExpectSameRotation(root->transform().localRotation(), engine::math::Euler(0, 90, 0));
  ExpectNear(root->transform().localScale(), {2, 2, 2});
  ExpectNear(child->transform().localPosition(), {0, 0, 1});
  // Child has no "scale" key. Its local scale stays 1 and does not take on the 2 of its parent,
  // which only shows in world space.
  ExpectNear(child->transform().localScale(), {1, 1, 1});
  // A quarter turn about Y takes the child's +Z offset (scaled by 2) to +X.
  ExpectNear(child->transform().position(), {3, 2, 3});
}

TEST_F(ContentScene, ReadsEveryFieldKind) {
  EXPECT_EQ(kinds->Count, -7);
  EXPECT_FLOAT_EQ(kinds->Speed, 2.5f);
  EXPECT_TRUE(kinds->Armed);
  EXPECT_EQ(kinds->Label, "gate");
  ExpectNear(kinds->Offset, {1, -2, 0.5f});
  ExpectSameRotation(kinds->Turn, engine::math::Euler(90, 0, 0));
  // Eight digits put alpha last: FF, 00, 00 give red 1, green 0, blue 0, and 80 in hexadecimal is
  // 128, so alpha is 128 / 255.
  EXPECT_EQ(kinds->Tint, (engine::Color{1, 0, 0, 128 / 255.f}));
  EXPECT_EQ(kinds->Mood, ContentProbeMood::Angry);
  EXPECT_EQ(kinds->Numbers, (std::vector<int>{3, 1, 2}));
  ASSERT_EQ(kinds->Falloff.keys().size(), 2u);
  // The keys are (0, 0) and (2, 4), a slope of 2, so the value at time 1 is 2. Keys written as
  // [time, value] carry no tangents in the file, and a curve that eased in and out would still
  // pass at the midpoint's ends but need not follow the line.
  EXPECT_FLOAT_EQ(kinds->Falloff.Evaluate(1), 2.f) << "[time, value] keys make a straight line";
  EXPECT_FLOAT_EQ(kinds->Falloff.Evaluate(2), 4.f);
  EXPECT_EQ(kinds->Spawn.name(), "templates/Crate");
  // Template() asks the loader again, so equality means that the scene load and a direct load
  // share one kept asset rather than each holding a copy.
  EXPECT_EQ(kinds->Spawn, Template("templates/Crate")) << "the field holds the kept template";

  auto* second = other->GetComponent<ContentProbeKinds>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Count, 11) << "a field not given keeps the class's value";
  // Three numbers leave alpha out, and it becomes 1.
  EXPECT_EQ(second->Tint, (engine::Color{0.25f, 0.5f, 1, 1}));
  // The file gives (0, 0, 0, 2), which has length 2 but the direction of identity, so a quaternion
  // need not be of unit length. One of length zero has no direction and is a load error.
  ExpectSameRotation(second->Turn, engine::math::Identity());
  ASSERT_EQ(second->Falloff.keys().size(), 1u);
  EXPECT_FLOAT_EQ(second->Falloff.keys()[0].value, 1.f);
  // The object form of a curve key carries its own tangents, here "out": 3, which the pair form
  // has no place for.
  EXPECT_FLOAT_EQ(second->Falloff.keys()[0].outTangent, 3.f);
  // An authored null is accepted and leaves the field empty. It is not treated as a missing
  // template.
  EXPECT_FALSE(second->Spawn);
}

TEST_F(ContentScene, DerivedClassTakesItsBaseFields) {
  auto* derived = other->GetComponent<ContentProbeDerived>();
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->Health, 40);
  EXPECT_FLOAT_EQ(derived->Armor, 0.5f);
}

TEST_F(ContentScene, ReferencesByPathResolveToTheNamedObjectAndComponent) {
  // Scene paths start with the name of a root object, as in "Root/Child/Hidden". The same path
  // given to world.Find yields null, so references are resolved by another rule than play-time
  // lookup.
  EXPECT_EQ(kinds->Partner.get(), hidden) << "an inactive object can be referenced";
  ASSERT_EQ(kinds->Targets.size(), 3u);
  EXPECT_EQ(kinds->Targets[0].get(), root);
  EXPECT_EQ(kinds->Targets[1].get(), hidden);
  EXPECT_EQ(kinds->Targets[2].get(), other);
  EXPECT_EQ(kinds->Marker.get(), root->GetComponent<ContentProbeMarker>());
  // The comparison above would also hold if both sides were null, so this line is what proves that
  // a component was found.
  EXPECT_NE(kinds->Marker.get(), nullptr);
  EXPECT_EQ(kinds->Guard.get(), other->GetComponent<ContentProbeDerived>()) << "a base reference takes a derived component";
  // Needed for the same reason: two null pointers would satisfy the check above.
  EXPECT_NE(kinds->Guard.get(), nullptr);
}

TEST_F(ContentScene, ActiveObjectsAwakeAfterTheirFieldsAndReferencesAreSet) {
  // Exactly one call: the object is awake when LoadSceneNow returns, and nothing in the load runs
  // OnCreate again.
  EXPECT_EQ(kinds->createCalls, 1);
  EXPECT_EQ(kinds->labelAtCreate, "gate");
  // Partner names Hidden, which lies below this object in the file. Its being set inside OnCreate
  // shows that references are filled after the objects exist but before any of them awakes.
  EXPECT_TRUE(kinds->partnerSetAtCreate);

  auto* asleep = hidden->GetComponent<ContentProbeKinds>();
  ASSERT_NE(asleep, nullptr);
  EXPECT_FALSE(asleep->enabled());
  // Being inactive and disabled delays OnCreate, not the reading of fields: the authored Label is
  // already in place.
  EXPECT_EQ(asleep->Label, "hidden");
  EXPECT_EQ(asleep->createCalls, 0) << "an inactive object's components wait to be created";
}

// --- templates ----------------------------------------------------------------------------------

class ContentTemplate : public ContentTest {
 protected:
  // Writes the template without loading it, so each test decides when it is first read, and a
  // scene can be the one to cause that read.
  void SetUp() override { Write("templates/Crate.json", kCrate); }
};

TEST_F(ContentTemplate, InstantiatePlacesTheCopyAtTheWorldPose) {
  engine::Prefab crate = Template("templates/Crate");
  ASSERT_TRUE(crate);
  // engine::Instantiate takes no world argument and acts on the current one, so this scope makes
  // the fixture's world current for the rest of the test.
  engine::World::Scope scope(world);
  const Quat turn = engine::math::Euler(0, 90, 0);
  // The given position replaces the template root's authored [9, 9, 9]; the two are not added.
  GameObject* copy = engine::Instantiate(crate, {1, 2, 3}, turn);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Crate");
  EXPECT_EQ(copy->tag(), "Loot");
  ExpectNear(copy->transform().position(), {1, 2, 3});
  ExpectSameRotation(copy->transform().rotation(), turn);
  GameObject* lid = copy->Find("Lid");
  ASSERT_NE(lid, nullptr);
  // The lid sits at local (0, 1, 0). A turn about Y leaves that offset alone, so it lands at (1,
  // 2, 3) + (0, 1, 0) = (1, 3, 3).
  ExpectNear(lid->transform().position(), {1, 3, 3});

  // The parent is both moved and turned so that a pose wrongly taken as local would show. Local
  // (1, 2, 3) under it would end up near (12.8, 2, 1.4) in the world instead of at (1, 2, 3).
  GameObject* parent = world.CreateObject("Shelf");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(engine::math::Euler(0, 45, 0));
  GameObject* held = engine::Instantiate(crate, {1, 2, 3}, turn, parent);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->parent(), parent);
  ExpectNear(held->transform().position(), {1, 2, 3});
  ExpectSameRotation(held->transform().rotation(), turn);

  // The overload without a pose, which also takes no parent.
  GameObject* authored = engine::Instantiate(crate);
  ASSERT_NE(authored, nullptr);
  // Without a pose the template's own is used.
  ExpectNear(authored->transform().position(), {9, 9, 9});
}

TEST_F(ContentTemplate, EachCopyReferencesItsOwnObjectsAndAwakesInsideInstantiate) {
  engine::Prefab crate = Template("templates/Crate");
  ASSERT_TRUE(crate);
  engine::World::Scope scope(world);
  // Two copies of one Prefab, both alive at once, so that a reference leading into the other copy
  // or into the shared template data would be noticed.
  GameObject* first = engine::Instantiate(crate, {0, 0, 0}, engine::math::Identity());
  GameObject* second = engine::Instantiate(crate, {5, 0, 0}, engine::math::Identity());
  ASSERT_TRUE(first && second);
  ASSERT_NE(first, second);

  for (GameObject* copy : {first, second}) {
    SCOPED_TRACE(copy == first ? "first copy" : "second copy");
    auto* kinds = copy->GetComponent<ContentProbeKinds>();
    ASSERT_NE(kinds, nullptr);
    GameObject* lid = copy->Find("Lid");
    ASSERT_NE(lid, nullptr);
    // Paths in a template are relative to its root and leave out the root's name: "Lid", not
    // "Crate/Lid". That is why a copy can be renamed or put under a parent without breaking them.
    EXPECT_EQ(kinds->Partner.get(), lid);
    EXPECT_EQ(kinds->Marker.get(), lid->GetComponent<ContentProbeMarker>());
    ASSERT_EQ(kinds->Targets.size(), 2u);
    EXPECT_EQ(kinds->Targets[0].get(), copy) << "\"\" names the template's root";
    // The second entry goes two levels down from the copy's own root. The list keeps its authored
    // order, so index 1 is "Lid/Hinge".
    EXPECT_EQ(kinds->Targets[1].get(), copy->Find("Lid/Hinge"));
    // No frame has run: OnCreate ran inside Instantiate, after the fields were set.
    EXPECT_EQ(kinds->createCalls, 1);
    EXPECT_EQ(kinds->labelAtCreate, "crate");
    EXPECT_TRUE(kinds->partnerSetAtCreate);
  }
  // Crate, Lid and Hinge for each of two copies. No scene was loaded, and the template itself adds
  // no objects to the world.
  EXPECT_EQ(world.AllObjects().size(), 6u);
}

TEST_F(ContentTemplate, SceneObjectCopiesTemplateWithOverridesAndAdditions) {
  // Three roots: a copy with replaced values and additions, a copy that only changes its active
  // flag, and an ordinary object whose references reach into both copies by path.
  Write("scenes/yard.json", R"({"objects": [
    {"template": "templates/Crate", "name": "BigCrate", "tag": "Heavy", "position": [5, 0, 0],
     "components": [{"type": "ContentProbeMarker"}],
     "children": [{"name": "Sticker"}]},
    {"template": "templates/Crate", "active": false},
    {"name": "Watcher",
     "components": [{"type": "ContentProbeKinds", "Partner": "BigCrate/Lid/Hinge", "Marker": "BigCrate",
                     "Targets": ["BigCrate/Sticker", "Crate/Lid"]}]}
  ]})");
  ASSERT_EQ(world.LoadSceneNow("yard"), "");

  GameObject* big = world.Find("BigCrate");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->tag(), "Heavy");
  ExpectNear(big->transform().localPosition(), {5, 0, 0});
  // The template's child comes first and the scene's own child after it, so child indexes taken
  // from the template still hold in a copy that has additions.
  ASSERT_EQ(big->childCount(), 2u);
  EXPECT_EQ(big->GetChild(0)->name(), "Lid");
  EXPECT_EQ(big->GetChild(1)->name(), "Sticker");
  auto* kinds = big->GetComponent<ContentProbeKinds>();
  ASSERT_NE(kinds, nullptr) << "the template's components come with the copy";
  EXPECT_EQ(kinds->Label, "crate");
  // The template's "Lid" is resolved within this copy, although the scene renamed the root to
  // BigCrate and the second copy has a lid too.
  EXPECT_EQ(kinds->Partner.get(), big->Find("Lid")) << "the copy's references point into the copy";
  ASSERT_NE(big->GetComponent<ContentProbeMarker>(), nullptr) << "a component added by the scene";

  // The plain copy keeps the template's name, tag and pose; the scene only switched it off.
  std::vector<GameObject*> roots = world.activeScene()->GetRootGameObjects();
  ASSERT_EQ(roots.size(), 3u);
  // Taken by its place among the roots, since world.Find would not return an inactive object. The
  // size check above must come first.
  GameObject* plain = roots[1];
  EXPECT_EQ(plain->name(), "Crate");
  EXPECT_EQ(plain->tag(), "Loot");
  EXPECT_FALSE(plain->activeSelf());
  ExpectNear(plain->transform().localPosition(), {9, 9, 9});
  // Both know what they were made from, renamed or not, as copies made in play do.
  EXPECT_EQ(big->templateName(), "templates/Crate");
  EXPECT_EQ(plain->templateName(), "templates/Crate");
  // An object authored directly in a scene has an empty template name, which is how it is told
  // from a copy.
  EXPECT_EQ(world.Find("Watcher")->templateName(), "");

  auto* watcher = world.Find("Watcher")->GetComponent<ContentProbeKinds>();
  ASSERT_NE(watcher, nullptr);
  // From outside, a copy is addressed by the name the scene gave it, so the path begins with
  // "BigCrate" and not with the template's own "Crate". Below that, the template's children keep
  // their names.
  EXPECT_EQ(watcher->Partner.get(), big->Find("Lid/Hinge"));
  EXPECT_EQ(watcher->Marker.get(), big->GetComponent<ContentProbeMarker>());
  ASSERT_EQ(watcher->Targets.size(), 2u);
  // A child added by the scene can be referenced just like one that came from the template.
  EXPECT_EQ(watcher->Targets[0].get(), big->Find("Sticker"));
  // "Crate/Lid" leads to the second copy, the one that kept the template's name. That it is
  // switched off does not stop the reference.
  EXPECT_EQ(watcher->Targets[1].get(), plain->Find("Lid"));
}

TEST_F(ContentTemplate, LoadIsKeptButAFailedOneIsReadAgain) {
  // Two separate loads give equal prefabs, so the second answers with the asset kept by the first.
  EXPECT_EQ(Template("templates/Crate"), Template("templates/Crate"));

  // Text for an integer field makes this template fail its check, though the JSON itself is valid.
  Write("templates/Late.json", R"({"name": "Late", "components": [{"type": "ContentProbeKinds", "Count": "x"}]})");
  std::string error;
  EXPECT_FALSE(world.assets().LoadTemplate("templates/Late", error));
  EXPECT_THAT(error, HasSubstr("field 'Count'"));
  // Replaces the file under the same asset name. The next load can only succeed if it reads the
  // disk again.
  Write("templates/Late.json", R"({"name": "Late", "components": [{"type": "ContentProbeKinds", "Count": 4}]})");
  EXPECT_TRUE(Template("templates/Late")) << "a template that failed is not remembered as failed";
}

// --- load errors --------------------------------------------------------------------------------

// A scene with Root/Child carrying one ContentProbeKinds with the given fields.
std::string KindsOnChild(const std::string& fields) {
  // The fields are pasted after a comma and inside the component's braces, so pass at least one
  // "key": value pair without braces around the whole. For example, "Count": 2.5 in that form
  // gives a component with its type and that one field.
  return R"({"objects": [{"name": "Root", "children": [{"name": "Child", "components": [{"type": "ContentProbeKinds", )" +
         fields + "}]}]}]}";
}
// A scene with Root/Child, the child given by its own keys.
std::string ChildWith(const std::string& keys) {
  // As above, but the text lands among the child's own keys, so it can give "components",
  // "active", a pose or an unknown key. The name stays Child, which fixes the path in the message
  // as Root/Child.
  return R"({"objects": [{"name": "Root", "children": [{"name": "Child", )" + keys + "}]}]}";
}

// One broken set of files and what the message about it must contain. The test writes the files,
// loads the scene and checks the rest.
struct LoadErrorCase {
  // Also used as the test's name suffix, so it must be unique in the table and made of letters,
  // digits or underscores, as GoogleTest requires of parameter names.
  std::string what;  // the case's name
  // Holds every file the case needs, templates included. Empty when the case is about a file that
  // is not there.
  std::vector<std::pair<std::string, std::string>> files;  // asset path, content
  // Relative to the assets folder; the test turns it into the full path. For an error inside a
  // template this is still the scene, as the message starts there and then names the template's
  // file.
  std::string named;                                       // the file the message names
  std::vector<std::string> fragments;                      // also in the message
  // The scene name to load, without folder or extension. It has to match the files: "broken"
  // belongs to kBroken, and MissingScene is the one case that sets another.
  std::string scene = "broken";
};
// GoogleTest finds this by argument type when it prints a parameter. Without it, a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const LoadErrorCase& c, std::ostream* out) { *out << c.what; }

const std::string kBroken = "scenes/broken.json";

// A file nested `levels` deep (found by probing the content fuzzer: deeper ones overflowed the stack).
std::string NestedChildren(int levels) {
  std::string text = R"({"objects": [)";
  // Each step opens an object and its children list, which is two levels of JSON. With the outer
  // object and list, 50000 steps make 2 + 2 * 50000 = 100002 levels, far beyond the limit of 128.
  for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}
std::string NestedFieldValue(int levels) {
  // Nests inside a single field value instead of through objects, so the limit is also tried where
  // no child objects are involved. The brackets balance and the JSON is well formed, which leaves
  // depth as the reason for refusal.
  return R"({"objects": [{"name": "Root", "components": [{"type": "ContentProbeKinds", "Numbers": )" +
         std::string(size_t(levels), '[') + std::string(size_t(levels), ']') + "}]}]}";
}

std::vector<LoadErrorCase> LoadErrorCases() {
  // The location every case built by the helper below must report: the object path and the
  // component type.
  const std::vector<std::string> kindsOnChild = {"object 'Root/Child'", "component 'ContentProbeKinds'"};
  // Builds the common case of one bad field on Root/Child. It takes the fragments by value because
  // it puts the two location fragments in front of those the case gives.
  auto on = [&](std::string what, std::string fields, std::vector<std::string> fragments) {
    fragments.insert(fragments.begin(), kindsOnChild.begin(), kindsOnChild.end());
    return LoadErrorCase{std::move(what), {{kBroken, KindsOnChild(fields)}}, kBroken, std::move(fragments)};
  };
  return {
      // Unknown names.
      {"UnknownComponent", {{kBroken, ChildWith(R"("components": [{"type": "ContentProbeNoSuch"}])")}}, kBroken,
       {"object 'Root/Child'", "unknown component 'ContentProbeNoSuch'"}},
      on("UnknownField", R"("Cuont": 3)", {"unknown field 'Cuont'"}),
      {"UnknownObjectKey", {{kBroken, ChildWith(R"("colour": "red")")}}, kBroken,
       {"object 'Root/Child'", "unknown field 'colour'"}},
      {"UnknownSceneKey", {{kBroken, R"({"objects": [], "lights": []})"}}, kBroken, {"unknown field 'lights'"}},
      {"NameNotText", {{kBroken, R"({"objects": [{"name": "Root", "children": [{"name": 5}]}]})"}}, kBroken,
       {"under 'Root'", "field 'name'", "expected a text"}},
      {"ComponentWithoutType", {{kBroken, ChildWith(R"("components": [{"Count": 1}])")}}, kBroken,
       {"object 'Root/Child'", "without a \"type\""}},
      // Wrong types, field by field.
      on("TextForInteger", R"("Count": "three")", {"field 'Count'", "expected an integer, found a text"}),
      on("FloatForInteger", R"("Count": 2.5)", {"field 'Count'", "expected an integer, found 2.5"}),
      on("IntegerTooLarge", R"("Count": 3000000000)", {"field 'Count'", "out of range"}),
      on("IntegerTooSmall", R"("Count": -3000000000)", {"field 'Count'", "out of range"}),
      on("TextForFloat", R"("Speed": "fast")", {"field 'Speed'", "expected a number"}),
      on("NumberForBool", R"("Armed": 1)", {"field 'Armed'", "expected true or false"}),
      on("NumberForText", R"("Label": 5)", {"field 'Label'", "expected a text"}),
      on("ShortVector", R"("Offset": [1, 2])", {"field 'Offset'", "expected [x, y, z], found a list of 2"}),
      on("TextInVector", R"("Offset": [1, "2", 3])", {"field 'Offset'", "of numbers"}),
      on("LongRotation", R"("Turn": [1, 2, 3, 4])", {"field 'Turn'", "Euler degrees"}),
      on("ZeroQuaternion", R"("Turn": {"x": 0, "y": 0, "z": 0, "w": 0})", {"field 'Turn'", "must not be zero"}),
      on("ShortColourText", R"("Tint": "#12345")", {"field 'Tint'", "#RRGGBB"}),
      on("ColourNotHex", R"("Tint": "#GG0000")", {"field 'Tint'", "hexadecimal"}),
      on("ColourOfTwo", R"("Tint": [1, 0])", {"field 'Tint'", "expected a colour"}),
      on("EnumByName", R"("Mood": "Angry")", {"field 'Mood'", "expected an integer"}),
      on("TextInIntegerList", R"("Numbers": [1, "two"])", {"field 'Numbers'", "item 1: expected an integer"}),
      on("CurveKeyOfOne", R"("Falloff": [[0]])", {"field 'Falloff'", "[time, value]"}),
      on("ReferenceNotText", R"("Partner": 3)", {"field 'Partner'", "expected a path or null"}),
      on("PrefabNotText", R"("Spawn": 3)", {"field 'Spawn'", "expected an asset name"}),
      {"ActiveNotBool", {{kBroken, ChildWith(R"("active": "yes")")}}, kBroken,
       {"object 'Root/Child'", "field 'active'", "true or false"}},
      {"ShortPosition", {{kBroken, ChildWith(R"("position": [1, 2])")}}, kBroken,
       {"object 'Root/Child'", "field 'position'", "[x, y, z]"}},
      {"RotationNotList", {{kBroken, ChildWith(R"("rotation": "up")")}}, kBroken,
       {"object 'Root/Child'", "field 'rotation'"}},
      {"EnabledNotBool", {{kBroken, KindsOnChild(R"("enabled": "no")")}}, kBroken,
       {"object 'Root/Child'", "component 'ContentProbeKinds'", "field 'enabled'"}},
      // References.
      on("DanglingReference", R"("Partner": "Root/Nobody")", {"field 'Partner'", "'Root/Nobody' names no object"}),
      on("DanglingReferenceInList", R"("Targets": ["Root", "Root/Gone"])", {"field 'Targets'", "'Root/Gone'"}),
      on("ReferenceToObjectWithoutComponent", R"("Marker": "Root")",
         {"field 'Marker'", "names an object without a ContentProbeMarker"}),
      on("BaseReferenceToUnrelatedComponent", R"("Guard": "Root/Child")",
         {"field 'Guard'", "without a ContentProbeBase"}),
      {"ReferenceToAddedChildHiddenByTemplateChild",
       {{"templates/Crate.json", kCrate},
        {kBroken, R"({"objects": [
           {"template": "templates/Crate", "children": [{"name": "Lid", "components": [{"type": "ContentProbeDerived"}]}]},
           {"name": "Watcher", "components": [{"type": "ContentProbeKinds", "Guard": "Crate/Lid"}]}]})"}},
       kBroken, {"object 'Watcher'", "field 'Guard'", "'Crate/Lid' names an object without a ContentProbeBase"}},
      // Templates.
      on("MissingPrefab", R"("Spawn": "templates/Missing")", {"field 'Spawn'", "templates/Missing.json"}),
      {"MissingTemplate", {{kBroken, R"({"objects": [{"name": "Yard", "children": [{"template": "templates/Missing", "name": "Shed"}]}]})"}},
       kBroken, {"object 'Yard/Shed'", "field 'template'", "templates/Missing.json", "cannot be read"}},
      {"TemplateContainsItself",
       {{"templates/Loop.json", R"({"name": "Loop", "children": [{"template": "templates/Loop", "name": "Inner"}]})"},
        {kBroken, R"({"objects": [{"template": "templates/Loop"}]})"}},
       kBroken, {"object 'Loop'", "templates/Loop.json: object 'Loop/Inner'", "field 'template'", "contains itself"}},
      {"TemplatesContainEachOther",
       {{"templates/Hen.json", R"({"name": "Hen", "children": [{"template": "templates/Egg"}]})"},
        {"templates/Egg.json", R"({"name": "Egg", "children": [{"template": "templates/Hen"}]})"},
        {kBroken, R"({"objects": [{"template": "templates/Hen"}]})"}},
       kBroken, {"templates/Egg.json: object 'Egg/Hen'", "template 'templates/Hen' contains itself"}},
      {"ErrorInsideTemplate",
       {{"templates/Bad.json", R"({"name": "Bad", "children": [{"name": "Arm", "components": [{"type": "ContentProbeKinds", "Partner": "Leg"}]}]})"},
        {kBroken, R"({"objects": [{"template": "templates/Bad", "name": "Robot"}]})"}},
       kBroken, {"templates/Bad.json: object 'Bad/Arm'", "field 'Partner'", "'Leg' names no object"}},
      {"TemplateNotText", {{kBroken, R"({"objects": [{"name": "Yard", "children": [{"template": 7}]}]})"}}, kBroken,
       {"object 'Yard/GameObject'", "field 'template'", "expected an asset name"}},
      {"UnsafeTemplateName", {{kBroken, R"({"objects": [{"template": "../secret", "name": "Sneak"}]})"}}, kBroken,
       {"object 'Sneak'", "'../secret' is not an asset name"}},
      on("UnsafePrefabName", R"("Spawn": "/etc/passwd")", {"field 'Spawn'", "'/etc/passwd' is not an asset name"}),
      // Files.
      {"MalformedJson",
       {{kBroken, "// broken on purpose\n{\"objects\": [\n  /* one root */\n    {\"name\": \"Root\",, }\n]}\n"}},
       kBroken, {"broken.json:4:21: not valid JSON"}},
      {"TruncatedJson", {{kBroken, "{\"objects\": ["}}, kBroken, {"broken.json:1:", "not valid JSON"}},
      {"SceneNotAnObject", {{kBroken, "[]"}}, kBroken, {"must be an object"}},
      {"ChildrenNestedTooDeep", {{kBroken, NestedChildren(50000)}}, kBroken, {"nested deeper than 128 levels"}},
      {"FieldValueNestedTooDeep", {{kBroken, NestedFieldValue(200000)}}, kBroken, {"nested deeper than 128 levels"}},
      {"MissingScene", {}, "scenes/nowhere.json", {"cannot be read"}, "nowhere"},
  };
}

// Combines the shared fixture with a parameter, so each case in the table runs as its own test
// with new folders and a new world.
class ContentLoadError : public ContentTest, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(ContentLoadError, NamesTheFileObjectAndFieldAndLeavesTheCurrentScene) {
  const LoadErrorCase& c = GetParam();
  // A good scene is loaded first so that there is something to lose: the checks at the end need a
  // current scene that the failed load could have damaged.
  Write("scenes/home.json", R"({"objects": [{"name": "Home", "children": [{"name": "Porch"}]}]})");
  ASSERT_EQ(world.LoadSceneNow("home"), "");
  // Keeps the object pointers, not a count. The comparison at the end thus fails even if the home
  // scene had been torn down and built again with equal content.
  const std::vector<GameObject*> before = world.AllObjects();
  for (const auto& [path, text] : c.files) Write(path, text);

  const std::string error = world.LoadSceneNow(c.scene);
  // The full path is expected, not just the asset name, so the message leads straight to the file
  // on disk.
  EXPECT_THAT(error, HasSubstr(File(c.named)));
  // Each fragment is looked for on its own, so their order in the message is not checked here. The
  // frame test below compares one complete message.
  for (const std::string& fragment : c.fragments) EXPECT_THAT(error, HasSubstr(fragment));
  // One failure is reported in three places with the same text: the return value, lastSceneError()
  // and the log.
  EXPECT_EQ(world.lastSceneError(), error);
  EXPECT_TRUE(world.log().Contains(error));

  EXPECT_EQ(world.activeSceneName(), "home");
  EXPECT_NE(world.Find("Home/Porch"), nullptr);
  EXPECT_EQ(world.AllObjects(), before) << "nothing of the broken scene is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentLoadError, ::testing::ValuesIn(LoadErrorCases()),
                         [](const ::testing::TestParamInfo<LoadErrorCase>& info) { return info.param.what; });

TEST_F(ContentTest, SceneThatFailsDuringAFrameLeavesTheCurrentOne) {
  Write("scenes/home.json", R"({"objects": [{"name": "Home"}]})");
  // The same broken content as a table case, but loaded through the calls game code uses, which
  // give no error text back directly.
  Write("scenes/broken.json", KindsOnChild(R"("Count": "x")"));
  ASSERT_EQ(world.LoadSceneNow("home"), "");
  GameObject* home = world.Find("Home");

  world.LoadScene("broken");
  world.Step(1.f / 60);
  // Compared whole, which fixes the order of the parts: file, object path, component type, field,
  // then what was wrong.
  EXPECT_EQ(world.lastSceneError(), File("scenes/broken.json") +
                                        ": object 'Root/Child': component 'ContentProbeKinds': field 'Count': "
                                        "expected an integer, found a text");
  EXPECT_TRUE(world.log().Contains(world.lastSceneError()));
  EXPECT_EQ(world.activeSceneName(), "home");
  // The same pointer as before, so the object was kept and not rebuilt.
  EXPECT_EQ(world.Find("Home"), home);

  std::shared_ptr<engine::SceneLoad> load = world.LoadSceneAsync("broken");
  // Steps at most five frames, so a load that never finishes fails at the next assertion instead
  // of hanging the test run.
  for (int frame = 0; frame < 5 && !load->isDone(); ++frame) world.Step(1.f / 60);
  ASSERT_TRUE(load->isDone());
  // Done and failed are separate answers: a failed load also counts as done, so a caller waiting
  // on isDone() alone has to ask for failed() as well.
  EXPECT_TRUE(load->failed());
  EXPECT_THAT(load->error(), HasSubstr("object 'Root/Child'"));
  EXPECT_EQ(world.AllObjects(), (std::vector<GameObject*>{home}));
}

// --- asset names --------------------------------------------------------------------------------

TEST_F(ContentTest, AssetNamesOutsideTheAssetsFolderAreRefused) {
  Write("scenes/ok.json", R"({"objects": []})");
  // The rule covers more than "..": a leading slash, a backslash, ".." in the middle of a path, a
  // "." segment and a doubled slash are refused too, so an asset has one spelling.
  for (const char* name : {"../x", "/etc/passwd", "a\\b", "scenes/../../x", "./x", "a//b", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(engine::content::Assets::IsSafeName(name));
    // Scene and template loading are checked apart because each refuses the name itself, with its
    // own wording. The wording also shows that the name was refused for its form and not because
    // no such file exists.
    EXPECT_THAT(world.LoadSceneNow(name), HasSubstr("is not a scene name"));
    std::string error;
    EXPECT_FALSE(world.assets().LoadTemplate(name, error));
    EXPECT_THAT(error, HasSubstr("is not an asset name"));
  }
  // A dot inside a segment is allowed; "a.b" differs from the "." and ".." segments above. Only
  // the form is judged here, as no files by the last two names exist.
  for (const char* name : {"ok", "templates/items/Axe", "a.b"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(engine::content::Assets::IsSafeName(name));
  }
  // A last check that a well-formed name still loads, so the refusals above are not just a loader
  // that refuses everything.
  EXPECT_EQ(world.LoadSceneNow("ok"), "");
}

// --- template folders ---------------------------------------------------------------------------

TEST_F(ContentTest, LoadAllTemplatesAnswersAFolderInNameOrder) {
  // Written in an order that is not alphabetical, so the sorted result cannot come from the order
  // of creation.
  for (const char* name : {"Wind", "Birds", "Rain"})
    Write(std::string("SoundGroups/") + name + ".json", std::string(R"({"name": ")") + name + "\"}");
  // Not a .json file. It must be passed over without an error, as reading it as a template would
  // fail the whole folder.
  Write("SoundGroups/notes.txt", "not a template");
  std::string error;
  std::vector<engine::Prefab> groups = world.assets().LoadAllTemplates("SoundGroups", error);
  EXPECT_EQ(error, "");
  std::vector<std::string> names;
  // The names include the folder, in the same form LoadTemplate takes, so an entry can be loaded
  // again by its name.
  for (const engine::Prefab& p : groups) names.push_back(p.name());
  EXPECT_EQ(names, (std::vector<std::string>{"SoundGroups/Birds", "SoundGroups/Rain", "SoundGroups/Wind"}));
  ASSERT_EQ(groups.size(), 3u);
  // The asset name comes from the path and the root's name from the file's "name" key, so
  // "SoundGroups/Birds" holds an object called "Birds".
  EXPECT_EQ(groups[0].asset()->root.name, "Birds");
  // Loading by folder and loading by name share the same kept asset.
  EXPECT_EQ(groups[0], Template("SoundGroups/Birds"));
}

TEST_F(ContentTest, LoadAllTemplatesFailsWholeOnOneBadFileOrAMissingFolder) {
  // A is valid and comes before B in name order, so the empty result shows that good templates are
  // not handed out when a later one fails.
  Write("Bells/A.json", R"({"name": "A"})");
  Write("Bells/B.json", R"({"name": "B", "components": [{"type": "ContentProbeNoSuch"}]})");
  std::string error;
  EXPECT_TRUE(world.assets().LoadAllTemplates("Bells", error).empty());
  // The message names the file at fault inside the folder, not the folder that was asked for.
  EXPECT_THAT(error, HasSubstr(File("Bells/B.json") + ": object 'B': unknown component 'ContentProbeNoSuch'"));

  // Cleared between calls so that a message left from the call before cannot satisfy the next
  // check.
  error.clear();
  EXPECT_TRUE(world.assets().LoadAllTemplates("Nowhere", error).empty());
  EXPECT_THAT(error, HasSubstr(File("Nowhere")));
  error.clear();
  // Refused for the form of the name, like a template name with ".." in it, and with another
  // message than a well-formed folder that does not exist.
  EXPECT_TRUE(world.assets().LoadAllTemplates("../Bells", error).empty());
  EXPECT_THAT(error, HasSubstr("not an asset folder"));
}

}  // namespace
