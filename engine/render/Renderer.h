#pragma once
// Renderer: draws one World into the current GL context (made by a Window).
//
// The frame loop of a program with a window:
//
//   engine::Window window;
//   std::string error;
//   if (!window.Create({.title = "Vantor"}, error)) { std::fprintf(stderr, "%s\n", error.c_str()); return 1; }
//   window.SetScreenWorld(&world);                // resizes reach engine::Screen
//   engine::Renderer renderer;
//   engine::GuiGlRenderer guiRenderer;
//   if (!renderer.Init(error)) { ...; return 1; }
//   engine::SdlInput& input = engine::SdlInput::Of(engine::InputSystem::Of(world));
//   input.SetWindow(window.handle());
//   while (!window.closeRequested() && !world.quitRequested()) {
//     window.PollEvents([&](const SDL_Event& e) { input.HandleEvent(e); });
//     world.Step(frameSeconds);
//     renderer.Render(world, window.width(), window.height());
//     renderer.DrawStats(engine::GuiSystem::Of(world).painter(), window.width());  // with showStats
//     guiRenderer.Render(engine::GuiSystem::Of(world).painter(), window.width(), window.height());
//     window.Swap();
//   }
//
// A window closed and made again is a new context: call Init again before drawing.
//
// What a frame draws, per enabled camera in depth order: the clear its clearFlags ask for (the
// sky gradient for Skybox), then every terrain, its trees and every enabled MeshRenderer on an
// active object, lit by the world's sun (Light::Sun), ambient light and fog (RenderSettings).
// Renderers with the same mesh and texture are drawn together in one instanced call, as are the
// trees of one prototype, so a frame's draw calls grow with the kinds of things, not their number.
#include <chrono>
#include <memory>
#include <string>

namespace engine {

class World;
class Painter2D;

struct FrameStats {
  int drawCalls = 0;
  long long triangles = 0;
  float frameMs = 0;  // CPU time of the last Render call
  int cameras = 0;
  std::string ToText() const;  // "12 draws  3400 tris  1.8 ms"
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and makes the GPU objects; needs a current GL 3.3 (or ES 3.0) context.
  bool Init(std::string& error);
  bool ready() const;
  // Compiles and links every shader in one dialect (GLSL 3.30 core, or GLSL ES 3.00, which a
  // desktop driver with ES3 compatibility also takes), so a test can check the phone's variant.
  static bool CompileShaders(bool es, std::string& error);

  // Draws the world to the default framebuffer of `width` x `height` pixels.
  const FrameStats& Render(World& world, int width, int height);
  const FrameStats& stats() const { return stats_; }

  // The on-screen counter: the last frame's stats as text in the top-right corner.
  bool showStats = false;
  void DrawStats(Painter2D& painter, int screenWidth) const;

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  FrameStats stats_;
};

}  // namespace engine
