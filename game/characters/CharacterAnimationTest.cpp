// The upper body follows the owner's view on every peer: a player's copies on the host and on
// another client pitch as its owner looks up and down, and the owner sends its view only when it
// moved by more than a small angle, at most at the send rate.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterAnimation.h"
#include "game/characters/CharacterSystem.h"
#include "tests/support/CombatTestWorld.h"

namespace {

using combat_test::CombatNet;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// Client device 1's player (templates/PlayerA), seen by the host and client device 2.
uint32_t ClientPlayer(CombatNet& net) {
  if (!std::filesystem::exists(net.net().assets() / "templates/PlayerA.json"))
    std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  net.Register("templates/PlayerA");
  int owner = net.ConnectionOf(1);
  uint32_t netId = 0;
  {
    engine::World::Scope scope(net[0]);
    GameObject* o = engine::Instantiate(engine::LoadPrefab("templates/PlayerA"), Vec3(0), engine::math::Identity());
    if (!o) return 0;
    o->GetComponent<game::CharacterSystem>()->ID = std::to_string(owner);
    if (!net.system(0).Spawn(*o, owner)) return 0;
    netId = o->GetComponent<engine::net::NetworkIdentity>()->netId();
  }
  bool everywhere = net.StepUntil(
      [&] { return net.system(1).FindLocalObject(netId) && net.system(2).FindLocalObject(netId); }, 300);
  return everywhere ? netId : 0;
}

GameObject* Object(CombatNet& net, int i, uint32_t id) {
  auto* identity = net.system(i).FindLocalObject(id);
  return identity ? &identity->gameObject() : nullptr;
}
game::CharacterAnimation* Animation(CombatNet& net, int i, uint32_t id) {
  GameObject* o = Object(net, i, id);
  return o ? o->GetComponent<game::CharacterAnimation>() : nullptr;
}
// How far device i's upper spine is pitched, in degrees (up is positive, as the view's).
float SpinePitch(CombatNet& net, int i, uint32_t id) {
  Vec3 forward = Object(net, i, id)->Find("Body/Spine")->transform().localRotation() * engine::math::kForward;
  return std::asin(std::clamp(forward.y, -1.f, 1.f)) * engine::math::kRad2Deg;
}
// The owner looks up (positive) or down, as FPSController pitches its view.
void Look(CombatNet& net, uint32_t id, float pitch) {
  engine::World::Scope scope(net[1]);
  Object(net, 1, id)->Find("FPSView")->transform().SetLocalRotation(engine::math::AngleAxis(pitch, -engine::math::kRight));
}

TEST(CharacterUpperBody, ARemotePeerSeesTheOwnersUpperBodyPitchAsItLooksUpAndDown) {
  CombatNet net;
  uint32_t id = ClientPlayer(net);
  ASSERT_NE(id, 0u) << net.Logs();
  net.Step(10);
  for (float pitch : {30.f, -45.f, 10.f, 0.f}) {
    SCOPED_TRACE("looking at " + std::to_string(pitch));
    Look(net, id, pitch);
    for (int i : {0, 2})
      EXPECT_TRUE(net.StepUntil([&] { return std::abs(SpinePitch(net, i, id) - pitch) < 0.5f; }, 30))
          << "device " << i << " shows " << SpinePitch(net, i, id);
    EXPECT_NEAR(SpinePitch(net, 1, id), pitch, 0.5f) << "the owner's own body too";
  }
}

// A player looking about sends its view a few times a second, one standing still never, and
// once more where it comes to rest.
TEST(CharacterUpperBody, TheOwnerSendsItsViewOnlyWhenItMovedAndAtMostAtTheSendRate) {
  struct Case {
    const char* what;
    float degreesPerFrame;
    int frames;
    int fewest, most;  // sends over the frames
  };
  const Case cases[] = {
      {"still", 0, 120, 0, 0},
      // 30 degrees in two seconds: a send each time it has gone 3 degrees on.
      {"slowly", 0.25f, 120, 7, 10},
      // 120 degrees in half a second, a send's worth every frame: the send rate holds it to 15.
      {"quickly", 4, 30, 10, 16},
      // Less than the tolerance while it moves: nothing until it rests.
      {"a twitch", 0.1f, 15, 0, 0},
  };
  CombatNet net;
  uint32_t id = ClientPlayer(net);
  ASSERT_NE(id, 0u) << net.Logs();
  float pitch = -70;
  Look(net, id, pitch);
  net.Step(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int before = Animation(net, 1, id)->turnsSent();
    for (int frame = 0; frame < c.frames; ++frame) {
      pitch += c.degreesPerFrame;
      Look(net, id, pitch);
      net.Step(1);
    }
    int sent = Animation(net, 1, id)->turnsSent() - before;
    EXPECT_GE(sent, c.fewest);
    EXPECT_LE(sent, c.most);
    // At rest the last turn goes too, and the others' spines end where the owner looks.
    net.Step(20);
    for (int i : {0, 2}) EXPECT_NEAR(SpinePitch(net, i, id), pitch, 0.1f) << "device " << i;
  }
  EXPECT_EQ(net.system(0).stats().commandsOverRate, 0u);
}

// The server takes a rotation, and only a rotation, from the owner.
TEST(CharacterUpperBody, TheServerTakesOnlyARotation) {
  struct Case {
    const char* what;
    Quat sent;
    bool taken;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Quat turned = engine::math::AngleAxis(20, engine::math::kRight);
  const Case cases[] = {{"a rotation", turned, true},
                        {"nearly one", turned * 1.05f, true},
                        {"zero", Quat(0, 0, 0, 0), false},
                        {"twice too long", turned * 2.f, false},
                        {"not a number", Quat(nan, 0, 0, 0), false},
                        {"infinite", Quat(1, std::numeric_limits<float>::infinity(), 0, 0), false}};
  CombatNet net;
  uint32_t id = ClientPlayer(net);
  ASSERT_NE(id, 0u) << net.Logs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World::Scope scope(net[0]);
    game::CharacterAnimation* anim = Animation(net, 0, id);
    anim->CmdCameraUpdate(engine::math::Identity());
    anim->CmdCameraUpdate(c.sent);
    Quat now = anim->syncedTurn();
    EXPECT_NEAR(glm::dot(now, now), 1, 1e-4f);
    EXPECT_EQ(engine::math::Angle(now, turned) < 0.01f, c.taken);
  }
}

}  // namespace
