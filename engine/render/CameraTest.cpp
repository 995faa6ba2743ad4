// Camera maths without a display: projection of known points, field of view and aspect, points
// behind the camera, rays back into the world, and which camera draws when.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "tests/support/Devices.h"

namespace {

using engine::Camera;
using engine::CameraClearFlags;
using engine::Vec2;
using engine::Vec3;

class CameraMaths : public ::testing::Test {
 protected:
  // scope_ is made from the first device's world, so devices_ must be declared before it.
  // allCameras and main take no world and ask World::current instead.
  CameraMaths() : devices_(1), scope_(devices_[0]) {}

  Camera* MakeCamera(const std::string& name, Vec3 position, Vec3 euler = Vec3(0), float depth = 0) {
    engine::GameObject* o = devices_[0].CreateObject(name);
    o->transform().SetPosition(position);
    o->transform().SetEulerAngles(euler);
    auto* camera = o->AddComponent<Camera>();
    camera->depth = depth;
    return camera;
  }

  support::Devices devices_;
  engine::World::Scope scope_;
};

TEST_F(CameraMaths, ProjectsKnownPointsToPixelsFromTheTopLeft) {
  Camera* camera = MakeCamera("eye", {0, 0, 0});
  camera->fieldOfView = 90;  // tan(45) = 1: at distance d the screen's half height is d
  const Vec2 screen(800, 400);  // aspect 2: the half width is 2 d
  struct Case {
    const char* name;
    Vec3 world;
    Vec3 expected;
  };
  // For the last case the half height at distance 2 is 2 and the half width is 4. The point (1, 1)
  // is therefore a quarter of the way right and half of the way up: x = 400 + 100 and y = 200 -
  // 100.
  const Case cases[] = {
      {"straight ahead is the centre", {0, 0, 10}, {400, 200, 10}},
      {"up is towards the top", {0, 10, 10}, {400, 0, 10}},
      {"down is towards the bottom", {0, -5, 10}, {400, 300, 10}},
      {"right edge at twice the distance", {20, 0, 10}, {800, 200, 10}},
      {"left of centre", {-10, 0, 10}, {200, 200, 10}},
      {"depth is the distance along the view", {1, 1, 2}, {500, 100, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 p = camera->WorldToScreenPoint(c.world, screen);
    EXPECT_NEAR(p.x, c.expected.x, 1e-2f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-2f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
  }
}

TEST_F(CameraMaths, FollowsTheCameraTransformAndFieldOfView) {
  // Turned 90 degrees about Y the camera looks along +X, and its right is -Z.
  Camera* camera = MakeCamera("eye", {5, 2, 0}, {0, 90, 0});
  const Vec2 screen(1000, 1000);
  Vec3 ahead = camera->WorldToScreenPoint({15, 2, 0}, screen);
  EXPECT_NEAR(ahead.x, 500, 1e-2f);
  EXPECT_NEAR(ahead.y, 500, 1e-2f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f);
  Vec3 toRight = camera->WorldToScreenPoint({15, 2, -1}, screen);
  EXPECT_GT(toRight.x, 500) << "world -Z is on the right of a camera looking along +X";

  // A narrower field of view spreads the same point further from the centre.
  const float fovs[] = {90, 60, 30};
  float previous = 0;
  for (float fov : fovs) {
    SCOPED_TRACE(fov);
    camera->fieldOfView = fov;
    // Pixel y grows downwards, so subtracting it from the centre's 500 makes a point above the
    // view axis positive.
    float offset = 500 - camera->WorldToScreenPoint({15, 3, 0}, screen).y;
    // The point is 1 above the axis at distance 10. That gives about 50 pixels at 90 degrees, 87
    // at 60 and 187 at 30.
    EXPECT_NEAR(offset, 500 * (1.f / 10) / std::tan(fov * engine::math::kDeg2Rad / 2), 1e-2f);
    EXPECT_GT(offset, previous);
    previous = offset;
  }
}

TEST_F(CameraMaths, PointsBehindTheCameraHaveNegativeDepth) {
  Camera* camera = MakeCamera("eye", {0, 0, 0});
  const Vec2 screen(640, 480);
  EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}, screen).z, 0);
  // These two depths are closer than the near plane. The sign still holds because z is taken from
  // view space, before the projection.
  EXPECT_LT(camera->WorldToScreenPoint({3, 1, -0.01f}, screen).z, 0);
  EXPECT_GT(camera->WorldToScreenPoint({3, 1, 0.01f}, screen).z, 0);
  // Here the clip w is 0, so WorldToScreenPoint divides by 1e-6 instead: x becomes huge but stays
  // finite.
  Vec3 onPlane = camera->WorldToScreenPoint({1, 0, 0}, screen);
  EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y)) << "a point level with the eye stays finite";
}

TEST_F(CameraMaths, DegenerateSettingsStillGiveFiniteAnswers) {
  Camera* camera = MakeCamera("eye", {0, 0, 0});
  // The camera works with 0.01, 179, 0.01 and 60 degrees for these.
  const float fovs[] = {0, 180, -5, NAN};
  for (float fov : fovs) {
    SCOPED_TRACE(fov);
    camera->fieldOfView = fov;
    // A near plane of 0 is used as 1e-4, which puts the far plane at about 0.0011. The point at
    // distance 10 lies far beyond that and must still project.
    camera->nearClipPlane = 0;
    camera->farClipPlane = 0;
    Vec3 p = camera->WorldToScreenPoint({1, 1, 10}, {640, 480});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    engine::Ray ray = camera->ScreenPointToRay({10, 10}, {640, 480});
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-4f);
  }
  // Without a usable size the aspect falls back to 1. The camera still carries the NaN field of
  // view from the last pass of the loop.
  EXPECT_TRUE(std::isfinite(camera->WorldToScreenPoint({1, 1, 10}, {0, 0}).z)) << "a zero-sized screen";
}

TEST_F(CameraMaths, ScreenPointsGoBackToTheWorld) {
  Camera* camera = MakeCamera("eye", {1, 2, 3}, {20, -35, 0});
  camera->fieldOfView = 70;
  const Vec2 screen(1280, 720);
  const Vec3 points[] = {{4, 1, 12}, {-3, 5, 20}, {1, 2, 8}};
  for (Vec3 world : points) {
    Vec3 p = camera->WorldToScreenPoint(world, screen);
    // The z that WorldToScreenPoint returns is the depth ScreenToWorldPoint expects, so its result
    // can be passed on unchanged.
    Vec3 back = camera->ScreenToWorldPoint(p, screen);
    EXPECT_NEAR(glm::distance(back, world), 0, 1e-3f);
    engine::Ray ray = camera->ScreenPointToRay(Vec2(p), screen);
    // The ray starts on the near plane and not at the eye, so the direction is measured from its
    // own origin.
    Vec3 toPoint = glm::normalize(world - ray.origin);
    EXPECT_NEAR(glm::dot(toPoint, ray.direction), 1, 1e-5f) << "the ray through a pixel passes through its point";
    // Projecting the origin back gives its distance along the view axis, which is the near plane's
    // even for a pixel away from the centre.
    EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin, screen).z, camera->nearClipPlane, 1e-4f);
  }
}

TEST_F(CameraMaths, CamerasDrawInDepthOrderAndMainIsTheTaggedOne) {
  Camera* items = MakeCamera("items", {0, 0, 0}, Vec3(0), 1);
  items->clearFlags = CameraClearFlags::DepthOnly;
  Camera* world = MakeCamera("world", {0, 0, 0}, Vec3(0), -1);
  Camera* overlay = MakeCamera("overlay", {0, 0, 0}, Vec3(0), 1);  // same depth as items: creation order
  // This camera has the lowest depth of all, so it would come first if disabled cameras were
  // counted.
  Camera* off = MakeCamera("off", {0, 0, 0}, Vec3(0), -5);
  off->SetEnabled(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{world, items, overlay}));

  EXPECT_EQ(Camera::main(), world) << "untagged: the lowest camera that clears the screen";
  overlay->gameObject().SetTag("MainCamera");
  // The tag outweighs depth: overlay is at 1 and world at -1.
  EXPECT_EQ(Camera::main(), overlay);
  overlay->gameObject().SetActive(false);
  // An inactive object's camera is not found, so its tag no longer counts and the untagged rule
  // applies again.
  EXPECT_EQ(Camera::main(), world);
  world->SetEnabled(false);
  // Only items is left to draw, and it clears nothing but depth.
  EXPECT_EQ(Camera::main(), nullptr) << "a depth-only camera is never the main one by default";
}

TEST(CameraMask, DrawsOnlyTheLayersInItsMask) {
  Camera camera;
  // The default mask of -1 has all 32 bits set, so the first and the last layer both pass.
  EXPECT_TRUE(camera.Draws(0) && camera.Draws(31));
  camera.cullingMask = 1 << 8;
  EXPECT_TRUE(camera.Draws(8));
  EXPECT_FALSE(camera.Draws(0));
  // Draws checks the range before it shifts, because shifting a 32-bit value by -1 or 32 is
  // undefined.
  EXPECT_FALSE(camera.Draws(-1) || camera.Draws(32));
}

}  // namespace
