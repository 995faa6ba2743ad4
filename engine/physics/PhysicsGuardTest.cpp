// Bad values and callbacks that change the world mid-step: a NaN from game code or a file must
// not reach Bullet (it would spread to every body it touches), and a trigger must never be told
// something entered after it was told it left.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/PhysicsTestScene.h"

namespace {

using namespace physics_test;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool Finite(engine::Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class PhysicsGuard : public PhysicsScene {};

TEST_F(PhysicsGuard, NotANumberInABodysSettingsStaysOutOfTheWorld) {
  struct Case {
    const char* what;
    std::function<void(engine::Rigidbody&)> spoil;
  };
  const Case cases[] = {
      {"mass", [](engine::Rigidbody& b) { b.mass = kNaN; }},
      {"drag", [](engine::Rigidbody& b) { b.drag = kNaN; }},
      {"angular drag", [](engine::Rigidbody& b) { b.angularDrag = kNaN; }},
      {"centre of mass", [](engine::Rigidbody& b) { b.SetCenterOfMass(engine::Vec3(kNaN)); }},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* spoiled = Ball(std::string("spoiled ") + c.what, {x, 0, 0}, 0.5f, false);
    auto* neighbour = Ball(std::string("neighbour ") + c.what, {x + 0.9f, 0, 0}, 0.5f, false);
    c.spoil(*spoiled);
    spoiled->Rebuild();
    Step(5);
    EXPECT_TRUE(Finite(spoiled->transform().position()));
    EXPECT_TRUE(Finite(neighbour->transform().position())) << "the touching body stays sound";
    x += 10;
  }
}

struct Zone : engine::Component {
  std::vector<std::string> inside;
  engine::Collider* victim = nullptr;
  void OnTriggerEnter(engine::Collider& c) override {
    inside.push_back(c.name());
    if (victim && &c != victim) {
      victim->SetEnabled(false);  // one entrant switches the other off mid-dispatch
      victim = nullptr;
    }
  }
  void OnTriggerExit(engine::Collider& c) override { std::erase(inside, c.name()); }
};

TEST_F(PhysicsGuard, AColliderSwitchedOffDuringTheEntersIsNotAnnouncedAfterItsExit) {
  auto* zone = Box("zone", {0, 0, 0}, {4, 4, 4}, 0, true);
  auto* z = zone->gameObject().AddComponent<Zone>();
  auto* a = Ball("a", {0, 0, 0});
  auto* b = Ball("b", {0.5f, 0, 0});
  z->victim = a->gameObject().GetComponent<engine::Collider>();
  (void)b;
  Step(3);
  // Whichever entered first, the switched-off one must not be left inside for good.
  ASSERT_LE(z->inside.size(), 1u);
  if (!z->inside.empty()) {
    EXPECT_NE(z->inside.front(), "a");
  }
}

}  // namespace
