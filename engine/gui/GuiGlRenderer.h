#pragma once
// GuiGlRenderer: draws a Painter2D's commands into the current GL context with Dear ImGui's draw
// lists and its OpenGL3 backend: one draw list per frame, the shared font's atlas for text, each
// picture through its texture's GL name, and the painter's clip rectangles as scissors.
//
// Building the draw list needs no GL (BuildDrawList, for tests and counting); Render also submits
// it and needs a current context. The backend is set up again when the GL context changes.
#include <memory>

#include "engine/gui/Painter.h"

namespace engine {

class GuiGlRenderer {
 public:
  GuiGlRenderer();
  ~GuiGlRenderer();
  GuiGlRenderer(const GuiGlRenderer&) = delete;
  GuiGlRenderer& operator=(const GuiGlRenderer&) = delete;

  // Turns the commands into the draw list for a `width` × `height` pixel screen; answers the
  // number of draw calls it takes.
  int BuildDrawList(const Painter2D& painter, int width, int height);
  // Builds and draws over the current framebuffer. False (drawing nothing) without a GL context
  // or when the backend cannot start.
  bool Render(const Painter2D& painter, int width, int height);
  // The draw calls of the last build.
  int drawCalls() const { return drawCalls_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int drawCalls_ = 0;
};

}  // namespace engine
