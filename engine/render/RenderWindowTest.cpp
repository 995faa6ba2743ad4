// A real window on a private X server with Mesa's software GL: the sky, a box and a plane drawn
// and read back, the item-view camera drawing over the world camera, and a screenshot on disk.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "tests/support/Devices.h"
#include "tests/support/Xvfb.h"

namespace {

using engine::Color;
using engine::Vec3;

// Adds one coloured primitive to the scene as its own object, named after its mesh. Layer 0 is
// seen by the world camera; the item box passes 8 to land on the layer that camera skips.
engine::MeshRenderer* Shape(engine::World& world, const char* mesh, Vec3 at, Vec3 scale, Color color, int layer = 0) {
  engine::GameObject* o = world.CreateObject(mesh);
  o->transform().SetPosition(at);
  o->transform().SetLocalScale(scale);
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  renderer->mesh = mesh;
  renderer->color = color;
  renderer->layer = layer;
  return renderer;
}

// These helpers compare channels with each other because lighting scales a surface's colour:
// half-lit red (0.45, 0.05, 0.05) still passes, grey (0.5, 0.5, 0.5) does not. The floor on the
// main channel rejects near-black.
bool Reddish(Color c) { return c.r > 0.3f && c.r > c.g * 2 && c.r > c.b * 2; }
bool Greenish(Color c) { return c.g > 0.2f && c.g > c.r * 1.5f && c.g > c.b * 1.5f; }
bool Bluish(Color c) { return c.b > 0.3f && c.b > c.r * 2 && c.b > c.g * 2; }

TEST(RenderWindow, DrawsSkyBoxAndPlaneAndTheItemCameraOnTop) {
  if (support::Xvfb::Find().empty()) GTEST_SKIP() << "Xvfb is not installed";
  std::string error;
  auto xvfb = support::Xvfb::Start(320, 240, error);
  ASSERT_TRUE(xvfb) << error;
  xvfb->ExportDisplay();
  support::IgnoreSystemLeaks systemLeaks;

  support::Devices devices(1);
  engine::World& world = devices[0];
  engine::World::Scope scope(world);
  engine::Window window;
  engine::WindowOptions options;
  options.title = "render test";
  options.width = 320;
  options.height = 240;
  options.vsync = false;
  options.resizable = false;
  ASSERT_TRUE(window.Create(options, error)) << error;
  ASSERT_EQ(window.width(), 320);
  ASSERT_EQ(window.height(), 240);
  // Declared after the window, so it is destroyed first, while the GL context its objects live in
  // still exists. Init likewise has to wait for Create.
  engine::Renderer renderer;
  ASSERT_TRUE(renderer.Init(error)) << error;
  EXPECT_TRUE(engine::Renderer::CompileShaders(false, error)) << error;
  // This extension is what lets a desktop driver accept #version 300 es; without it the phone
  // variant can't be compiled here and is left untested.
  if (glewIsSupported("GL_ARB_ES3_compatibility")) {
    EXPECT_TRUE(engine::Renderer::CompileShaders(true, error)) << "the phones' shaders: " << error;
  }

  engine::GameObject* eye = world.CreateObject("eye");
  eye->transform().SetPosition({0, 2, -6});
  eye->transform().LookAt({0, 0.5f, 0});
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->cullingMask = ~(1 << 8);
  engine::GameObject* sun = world.CreateObject("sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<engine::Light>();
  Shape(world, "Plane", {0, 0, 0}, Vec3(1), {0.2f, 0.8f, 0.2f, 1});
  Shape(world, "Box", {0, 0.5f, 0}, Vec3(1), {0.9f, 0.1f, 0.1f, 1});

  const engine::Vec2 screen(320, 240);
  // Projects a world point through the main camera to find its pixel. It uses the camera's pose at
  // the time of the call, so image and pose must belong together.
  auto pixelAt = [&](const engine::Image& image, Vec3 world) {
    Vec3 p = camera->WorldToScreenPoint(world, screen);
    return image.At(int(p.x), int(p.y));
  };

  engine::FrameStats stats = renderer.Render(world, window.width(), window.height());
  // Read before Swap, since the back buffer's contents are undefined afterwards.
  engine::Image image = window.ReadPixels();
  window.Swap();
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 240);
  // Each distinct mix of layer, mesh and texture makes one instanced draw, so the two shapes give
  // two, plus one for the sky.
  EXPECT_EQ(stats.drawCalls, 3) << "sky, plane, box";
  std::set<uint32_t> colours;
  // Colours are packed as 0xRRGGBB without alpha, so pure red becomes 0xFF0000 and the set counts
  // distinct visible colours.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 | image.rgba[i + 2]);
  EXPECT_GE(colours.size(), 4u) << "sky, ground and at least two lit faces of the box";
  // The ground sample lies left of the box and nearer the eye, where the box can't cover it.
  Color sky = image.At(160, 2), box = pixelAt(image, {0, 0.5f, 0}), ground = pixelAt(image, {-1.5f, 0, -2});
  EXPECT_TRUE(Reddish(box)) << box.r << " " << box.g << " " << box.b;
  EXPECT_TRUE(Greenish(ground)) << ground.r << " " << ground.g << " " << ground.b;
  EXPECT_GT(sky.b, sky.r) << "a blue sky";
  Color horizonSky = image.At(160, 60);
  EXPECT_FALSE(horizonSky == sky) << "the sky is a gradient, not the clear colour";
  EXPECT_FALSE(sky == box);

  // The item view: a blue box behind the red one, on a layer only a depth-only camera draws.
  Shape(world, "Box", {0, 0.5f, 3}, Vec3(0.5f), {0.1f, 0.1f, 0.9f, 1}, 8);
  // Same pose as the main camera, so pixelAt, which projects through that one, also finds points
  // drawn by this one.
  engine::GameObject* itemEye = world.CreateObject("item eye");
  itemEye->transform().SetPosition({0, 2, -6});
  itemEye->transform().LookAt({0, 0.5f, 0});
  auto* itemCamera = itemEye->AddComponent<engine::Camera>();
  itemCamera->depth = 1;
  // Clearing depth alone wipes the red box's nearer values, so the blue box passes the depth test
  // while the colours already drawn stay.
  itemCamera->clearFlags = engine::CameraClearFlags::DepthOnly;
  itemCamera->cullingMask = 1 << 8;
  stats = renderer.Render(world, window.width(), window.height());
  image = window.ReadPixels();
  window.Swap();
  EXPECT_EQ(stats.cameras, 2);
  EXPECT_TRUE(Bluish(pixelAt(image, {0, 0.5f, 3}))) << "drawn over the world, though behind the red box";
  EXPECT_TRUE(Greenish(pixelAt(image, {-1.5f, 0, -2}))) << "the depth-only camera keeps the world's colours";

  // Inside the red box every face turns away from the eye and is not drawn.
  engine::Image inside;
  {
    engine::Vec3 at = eye->transform().position();
    engine::Quat facing = eye->transform().rotation();
    eye->transform().SetPosition({0, 0.5f, 0});
    eye->transform().SetRotation(engine::math::Euler(0, 180, 0));
    renderer.Render(world, window.width(), window.height());
    inside = window.ReadPixels();
    window.Swap();
    eye->transform().SetPositionAndRotation(at, facing);
  }
  // Every eighth pixel both ways gives 40 x 30 = 1200 samples; ASSERT stops at the first red one
  // instead of reporting hundreds.
  for (int y = 0; y < 240; y += 8)
    for (int x = 0; x < 320; x += 8) ASSERT_FALSE(Reddish(inside.At(x, y))) << "back face drawn at " << x << ", " << y;
  EXPECT_GT(inside.At(160, 2).b, inside.At(160, 2).r) << "the sky shows through";

  if (const char* keep = std::getenv("VANTOR_KEEP_SHOTS")) image.WritePng(std::string(keep) + "/render-test.png");
  // A resize reaches the window's size, engine::Screen and the caller's event handler.
  window.SetScreenWorld(&world);
  EXPECT_EQ(engine::Screen::width(), 320);
  SDL_SetWindowSize(window.handle(), 200, 150);
  int resizeEvents = 0;
  // Resizing is asynchronous under X11, so this polls for at most 400 x 5 ms, about two seconds,
  // and leaves as soon as the new width shows.
  for (int i = 0; i < 400 && window.width() != 200; ++i) {
    window.PollEvents([&](const SDL_Event& e) { resizeEvents += e.type == SDL_WINDOWEVENT; });
    if (window.width() != 200) SDL_Delay(5);  // the X server answers in its own time
  }
  EXPECT_EQ(window.width(), 200);
  EXPECT_EQ(window.height(), 150);
  EXPECT_EQ(engine::Screen::width(), 200);
  EXPECT_EQ(engine::Screen::height(), 150);
  EXPECT_GT(resizeEvents, 0);
  EXPECT_EQ(window.ReadPixels().width, 200);

  support::TempFolder folder("vantor-render");
  // image is still the two-camera frame read before the resize, hence the width of 320 below.
  ASSERT_TRUE(image.WritePng(folder.path() / "shot.png"));
  auto back = engine::Texture::FromFile(folder.path() / "shot.png", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->width(), 320);
  EXPECT_EQ(back->pixels(), image.rgba) << "the screenshot holds the read-back pixels, top row first";
}

TEST(RenderWindow, WithoutADisplayCreateFailsWithAReason) {
  // Nobody listens on that display, and SDL's off-screen fallback does not count as one.
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  // optional keeps an unset variable apart from an empty one, and the string copies the value,
  // since getenv's pointer may not survive setenv.
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
  setenv("DISPLAY", ":65000", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  support::IgnoreSystemLeaks systemLeaks;
  engine::Window window;
  std::string error;
  // EXPECT rather than ASSERT from here on: an early return would skip the loop that restores the
  // environment for later tests in this process.
  EXPECT_FALSE(window.Create({}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(window.isOpen());
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i])
      setenv(names[i], saved[i]->c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
