// A turning object: Axis degrees a second about its own axes.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "game/world/Rotation.h"
#include "tests/support/Devices.h"

namespace {

// Runs each row on a device of its own for 100 frames of 0.02 s, two seconds in all. The result is
// compared as the angle between two rotations, so equal turns written with different Euler numbers
// still match.
TEST(RotatingObject, TurnsByItsAxisEverySecondAboutItsOwnAxes) {
  struct Case {
    const char* what;
    engine::Vec3 start;  // Euler degrees
    // True leaves the component's own Axis untouched, and the row's axis is then not read.
    bool defaultAxis;
    engine::Vec3 axis;
    engine::Vec3 after2s;  // Euler degrees after two seconds
  };
  // In the third row 15 a second for two seconds adds 30 about the object's own x; turning about
  // the world's x would end elsewhere.
  const Case cases[] = {
      {"the default: a degree a second about up", {0, 0, 0}, true, {}, {0, 2, 0}},
      {"a quarter turn a second", {0, 0, 0}, false, {0, 45, 0}, {0, 90, 0}},
      {"about its own x once tipped", {0, 90, 0}, false, {15, 0, 0}, {30, 90, 0}},
      {"standing still", {10, 20, 30}, false, {0, 0, 0}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::DevicesOptions options;
    options.frameTime = 0.02f;
    support::Devices devices(1, options);
    game::Rotation* turning = nullptr;
    {
      engine::World::Scope scope(devices[0]);
      engine::GameObject* object = devices[0].CreateObject("Sign");
      object->transform().SetRotation(engine::math::Euler(c.start));
      turning = object->AddComponent<game::Rotation>();
      if (!c.defaultAxis) turning->Axis = c.axis;
    }
    devices.Step(100);
    EXPECT_LT(engine::math::Angle(turning->transform().rotation(), engine::math::Euler(c.after2s)), 0.1f);
  }
}

}  // namespace
