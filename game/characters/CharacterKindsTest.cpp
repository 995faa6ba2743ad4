// The character kinds on a host and its clients, from their real templates: the animator's
// parameters and states follow the motor, animals never jump, hard falls kill, a wolf's bite
// leaves only from the server, and a body without an animator still keeps its pose and hit
// points.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/ai/AICharacterController.h"
#include "game/characters/AnimalCharacter.h"
#include "game/characters/HumanCharacter.h"
#include "game/characters/PlayerCharacter.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/CombatTestWorld.h"
#include "tests/support/Devices.h"

namespace {

using combat_test::CombatNet;
using engine::GameObject;
using engine::Vec3;
using game::CharacterSystem;

// The real templates as a game spawns them; `owner` -1 is the server.
uint32_t SpawnKind(CombatNet& net, const std::string& templ, Vec3 at, const std::string& id = "", int owner = -1) {
  // The test devices read a folder of their own: the game's assets join it.
  if (!std::filesystem::exists(net.net().assets() / "templates/PlayerA.json"))
    std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  net.Register(templ);
  uint32_t netId = 0;
  {
    engine::World::Scope scope(net[0]);
    GameObject* o = engine::Instantiate(engine::LoadPrefab(templ), at, engine::math::Identity());
    if (!o) return 0;
    o->GetComponent<CharacterSystem>()->ID = id;
    // The body alone: these tests drive it themselves, where a zombie's or a wolf's brain would hunt.
    if (auto* brain = o->GetComponent<game::AICharacterController>()) brain->SetEnabled(false);
    if (!net.system(0).Spawn(*o, owner)) return 0;
    netId = o->GetComponent<engine::net::NetworkIdentity>()->netId();
  }
  bool everywhere = net.StepUntil(
      [&] {
        for (int i = 1; i <= net.joined(); ++i)
          if (!net.system(i).FindLocalObject(netId)) return false;
        return true;
      },
      300);
  return everywhere ? netId : 0;
}

template <class T = CharacterSystem>
T* On(CombatNet& net, int i, uint32_t netId) {
  auto* identity = net.system(i).FindLocalObject(netId);
  return identity ? identity->gameObject().GetComponent<T>() : nullptr;
}

void Floor(CombatNet& net, int i) {
  engine::World::Scope scope(net[i]);
  GameObject* floor = net[i].CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  auto* box = floor->AddComponent<engine::BoxCollider>();
  box->size = Vec3(200, 1, 200);
  box->Rebuild();
}

// A character of the template standing on a floor on the host.
uint32_t OnTheFloor(CombatNet& net, const std::string& templ) {
  Floor(net, 0);
  return SpawnKind(net, templ, {0, 0.05f, 0});
}

// Every template a game spawns characters from, with the kind it becomes.
TEST(CharacterTemplates, EachIsItsKindWithAnAnimatorAndADeadBodyThatFalls) {
  struct Case {
    const char* templ;
    const char* kind;
  };
  const Case cases[] = {{"templates/PlayerA", "PlayerCharacter"}, {"templates/PlayerB", "PlayerCharacter"},
                        {"templates/HumanZombie", "HumanCharacter"}, {"templates/Wolf", "AnimalCharacter"}};
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    std::string error;
    engine::Prefab prefab = devices[0].assets().LoadTemplate(c.templ, error);
    ASSERT_TRUE(prefab) << error;
    GameObject* o = engine::Instantiate(prefab, Vec3(0), engine::math::Identity());
    auto* character = o->GetComponent<CharacterSystem>();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(std::string(c.kind) == "PlayerCharacter", dynamic_cast<game::PlayerCharacter*>(character) != nullptr);
    EXPECT_EQ(std::string(c.kind) == "HumanCharacter", dynamic_cast<game::HumanCharacter*>(character) != nullptr);
    EXPECT_EQ(std::string(c.kind) == "AnimalCharacter", dynamic_cast<game::AnimalCharacter*>(character) != nullptr);
    auto* animator = o->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator && animator->controller());
    GameObject* body = engine::Instantiate(character->DeadReplacement, Vec3(0), engine::math::Identity());
    ASSERT_NE(body, nullptr);
    auto* fall = body->GetComponent<engine::Animator>();
    ASSERT_TRUE(fall && fall->controller()) << "the dead body falls";
  }
}

// The two presets of a player look different, so players tell each other apart.
TEST(CharacterTemplates, ThePlayerPresetsDifferInColourAndShape) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  GameObject* a = engine::Instantiate(engine::LoadPrefab("templates/PlayerA"), Vec3(0), engine::math::Identity());
  GameObject* b = engine::Instantiate(engine::LoadPrefab("templates/PlayerB"), Vec3(0), engine::math::Identity());
  ASSERT_TRUE(a && b);
  int differing = 0;
  for (const char* part : {"Body/Spine/Torso", "Body/Spine/Head", "Body/LegL/Mesh"}) {
    auto* ra = a->Find(part)->GetComponent<engine::MeshRenderer>();
    auto* rb = b->Find(part)->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(ra && rb) << part;
    if (!(ra->color == rb->color)) ++differing;
  }
  EXPECT_EQ(differing, 3) << "shirt, skin and trousers";
  EXPECT_NE(a->Find("Body/Spine/Torso")->transform().localScale(), b->Find("Body/Spine/Torso")->transform().localScale());
}

// The motor's speed sets the parameters, and the controllers' states follow them.
TEST(CharacterAnimationParameters, FollowTheMotorsSpeed) {
  struct Case {
    const char* templ;
    float input;  // of the motor's top speed
    const char* parameter;
    int value;
    const char* legs;  // the state of the legs' layer once settled
  };
  const Case cases[] = {
      {"templates/PlayerA", 0, "LowerState", 0, "Idle"},     {"templates/PlayerA", 0.05f, "LowerState", 0, "Idle"},
      {"templates/PlayerA", 0.3f, "LowerState", 1, "Walk"},  {"templates/PlayerA", 1, "LowerState", 1, "Run"},
      {"templates/HumanZombie", 0, "LowerState", 0, "Idle"}, {"templates/HumanZombie", 0.3f, "LowerState", 1, "Walk"},
      {"templates/HumanZombie", 1, "LowerState", 1, "Run"},  {"templates/Wolf", 0, "StateAnimation", 0, "Idle"},
      {"templates/Wolf", 0.05f, "StateAnimation", 0, "Idle"}, {"templates/Wolf", 0.3f, "StateAnimation", 1, "Walk"},
      {"templates/Wolf", 1, "StateAnimation", 1, "Run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " at " + std::to_string(c.input));
    CombatNet net(1);
    uint32_t id = OnTheFloor(net, c.templ);
    ASSERT_NE(id, 0u);
    CharacterSystem* ch = On(net, 0, id);
    ch->Motor->IsServerControl = true;  // a player's motor runs on its owner's device; here the host's
    net.Step(60);                       // the wolf lands
    for (int frame = 0; frame < 90; ++frame) {
      ch->Motor->inputMoveDirection = Vec3(0, 0, c.input);
      net.Step(1);
    }
    engine::Animator* animator = ch->animator.get();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetInteger(c.parameter), c.value);
    EXPECT_NEAR(animator->GetFloat("Speed"), glm::length(ch->Motor->OjectVelocity), 1e-4f);
    EXPECT_EQ(animator->GetCurrentStateName(0), c.legs);
    if (dynamic_cast<game::AnimalCharacter*>(ch) == nullptr) {
      EXPECT_EQ(animator->GetInteger("UpperState"), 1);
      EXPECT_EQ(animator->GetCurrentStateName(1), "Aim") << "the upper body aims";
    }
  }
}

TEST(CharacterAnimationParameters, AnAttackShootsOrStrikesByItsTypeAndTheWolfBites) {
  struct Case {
    const char* templ;
    int type;
    int layer;
    const char* state;
  };
  const Case cases[] = {{"templates/PlayerA", 1, 1, "Shoot"}, {"templates/PlayerA", 3, 1, "Shoot"},
                        {"templates/PlayerA", 0, 1, "Strike"}, {"templates/HumanZombie", 0, 1, "Strike"},
                        {"templates/Wolf", 0, 0, "Attack"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + " type " + std::to_string(c.type));
    CombatNet net(2);
    uint32_t id = OnTheFloor(net, c.templ);
    ASSERT_NE(id, 0u);
    net.Step(20);
    {
      engine::World::Scope scope(net[0]);
      On(net, 0, id)->AttackAnimation(c.type);
    }
    for (int i : {0, 1}) {
      ASSERT_TRUE(net.StepUntil([&] { return On(net, i, id)->animator->GetCurrentStateName(c.layer) == c.state; }, 30))
          << "device " << i;
      if (c.layer == 1) {
        EXPECT_EQ(On(net, i, id)->animator->GetInteger("Shoot_Type"), c.type);
      }
    }
    // Back to aiming (or standing) once the clip has played.
    ASSERT_TRUE(net.StepUntil([&] { return On(net, 1, id)->animator->GetCurrentStateName(c.layer) != c.state; }, 120));
  }
}

// A jump button held down lifts a player off the ground and never an animal.
TEST(CharacterKinds, AnAnimalNeverLeavesTheGroundByJumping) {
  struct Case {
    const char* templ;
    bool jumps;
  };
  for (const Case& c : {Case{"templates/PlayerA", true}, Case{"templates/Wolf", false}}) {
    SCOPED_TRACE(c.templ);
    CombatNet net(1);
    uint32_t id = OnTheFloor(net, c.templ);
    ASSERT_NE(id, 0u);
    CharacterSystem* ch = On(net, 0, id);
    ch->Motor->IsServerControl = true;
    net.Step(90);
    ASSERT_TRUE(ch->Motor->IsGrounded());
    float ground = ch->transform().position().y, highest = ground;
    for (int frame = 0; frame < 120; ++frame) {
      {
        engine::World::Scope scope(net[0]);
        ch->Motor->inputJump = true;  // before the frame: its physics step comes first
      }
      net.Step(1);
      highest = std::max(highest, ch->transform().position().y);
      {
        engine::World::Scope scope(net[0]);
        ch->Motor->inputJump = true;  // and as an AI would, after the character's update
      }
    }
    EXPECT_EQ(highest > ground + 0.3f, c.jumps) << "rose " << highest - ground;
  }
}

// Falling faster than 20 units a second kills at once, whoever drives the fall.
TEST(CharacterKinds, AFallAtTwentyFiveKillsAndAtNineteenDoesNot) {
  struct Case {
    const char* templ;
    bool clientOwned;
    float speed;
    bool dies;
    int frames = 120;  // of a client's fall at that speed, before it stands still
  };
  const Case cases[] = {{"templates/PlayerA", false, 19, false}, {"templates/PlayerA", false, 25, true},
                        {"templates/Wolf", false, 19, false},    {"templates/Wolf", false, 25, true},
                        {"templates/PlayerA", true, 19, false},  {"templates/PlayerA", true, 25, true},
                        // One move's jolt (a step down, a spawn) is not a fall.
                        {"templates/PlayerA", true, 36, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ) + (c.clientOwned ? " of a client" : " of the server") + " at " +
                 std::to_string(c.speed));
    CombatNet net(2);
    int owner = c.clientOwned ? net.ConnectionOf(1) : -1;
    uint32_t id = SpawnKind(net, c.templ, {0, 500, 0}, c.clientOwned ? std::to_string(owner) : "", owner);
    ASSERT_NE(id, 0u);
    if (!c.clientOwned) {
      // Nothing below: the motor falls at its top speed from the first frames.
      CharacterSystem* ch = On(net, 0, id);
      ch->Motor->IsServerControl = true;
      ch->Motor->gravity = 20;
      ch->Motor->maxFallSpeed = c.speed;
      net.Step(120);
    } else {
      // The owner's device moves it and says how fast in its poses.
      for (int frame = 0; frame < 120; ++frame) {
        {
          engine::World::Scope scope(net[1]);
          CharacterSystem* ch = On(net, 1, id);
          float speed = frame < c.frames ? c.speed : 0;
          ch->Motor->OjectVelocity = Vec3(0, -speed, 0);
          ch->transform().SetPosition(ch->transform().position() + Vec3(0, -speed / 60, 0));
        }
        net.Step(1);
      }
    }
    for (int i : {0, 1}) EXPECT_EQ(On(net, i, id)->IsAlive, !c.dies) << "device " << i;
    if (c.dies) {
      EXPECT_EQ(On(net, 0, id)->LastHitByID.get(), "") << "nobody is credited with a fall";
    }
  }
}

// The bite clip plays on every peer; only the server's copy bites, so a watching client never
// sends a command for a wolf it does not own (which the server would count against it).
TEST(CharacterKinds, AWolfBitesFromTheServerOnlyAndHurtsWhatStandsBeforeIt) {
  CombatNet net(2);
  uint32_t wolf = OnTheFloor(net, "templates/Wolf");
  // Both within the bite's reach of its muzzle; one in front, one behind.
  uint32_t victim = SpawnKind(net, "templates/PlayerA", {0, 0, 1.2f}, "7");
  uint32_t behind = SpawnKind(net, "templates/PlayerA", {0, 0, -0.75f}, "8");
  ASSERT_TRUE(wolf && victim && behind);
  net.Step(60);
  for (int bite = 0; bite < 20; ++bite) {
    {
      engine::World::Scope scope(net[0]);
      On(net, 0, wolf)->AttackAnimation(0);
    }
    net.Step(45);
  }
  EXPECT_EQ(net.system(0).stats().droppedCommands, 0u);
  EXPECT_TRUE(net.system(1).clientConnected()) << net.Logs();
  EXPECT_LT(On(net, 0, victim)->HP.get(), 100) << "bitten in front";
  EXPECT_EQ(On(net, 0, behind)->HP.get(), 100) << "not behind";
  EXPECT_EQ(On(net, 0, victim)->LastHitByID.get(), "") << "a bite credits nobody";
  EXPECT_EQ(On(net, 0, wolf)->spdMovAtkMult, 1) << "it walks again after its bite";
}

// Without looks a body still moves on the others' screens and keeps its hit points in bounds.
TEST(CharacterKinds, ABodyWithoutAnAnimatorStillKeepsItsPoseAndHitPoints) {
  for (const char* kind : {"HumanCharacter", "PlayerCharacter", "AnimalCharacter"}) {
    SCOPED_TRACE(kind);
    CombatNet net(2);
    const std::string templ = std::string("templates/test/Bare") + kind;
    support::WriteFile(net.net().assets() / (templ + ".json"), std::string(R"({"name": "Bare", "components": [
        {"type": "NetworkIdentity"}, {"type": ")") + kind + R"(", "HPmax": 50, "HP": 50}]})");
    uint32_t id = SpawnKind(net, templ, {0, 0, 0});
    ASSERT_NE(id, 0u);
    {
      engine::World::Scope scope(net[0]);
      CharacterSystem* ch = On(net, 0, id);
      ch->HP = 80;
      ch->transform().SetPosition({3, 0, 0});
    }
    net.Step(30);
    EXPECT_EQ(On(net, 0, id)->HP.get(), 50);
    EXPECT_NEAR(On(net, 1, id)->transform().position().x, 3, 0.01f);
  }
}

}  // namespace


