#pragma once
// Window: the SDL2 window and its OpenGL 3.3 core context (OpenGL ES 3.0 on Android). Creating
// one is the only thing in the engine that needs a display; a device without a window runs
// headless with every component intact.
//
// Create answers false with a readable reason when there is no display or no GL 3.3, so the
// program can print it and exit non-zero. PollEvents hands every SDL event to the caller (the
// input layer takes them from there) after the window's own bookkeeping: a resize updates
// width()/height() and engine::Screen of the world set with SetScreenWorld.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class World;

// RGBA8 pixels, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Color At(int x, int y) const;  // (0, 0, 0, 0) outside the picture
  // Answers false when the file cannot be written.
  bool WritePng(const std::filesystem::path& path) const;
};

struct WindowOptions {
  std::string title = "Vantor";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool resizable = true;
  bool hidden = false;  // for tests and benchmarks: render without showing anything
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Create(const WindowOptions& options, std::string& error);
  bool isOpen() const { return window_ != nullptr; }

  // Every pending event goes to `handle`, in order. SDL_QUIT sets closeRequested.
  void PollEvents(const std::function<void(const SDL_Event&)>& handle);
  bool closeRequested() const { return closeRequested_; }
  void Swap();

  // Borderless fullscreen on the current display, or back to the windowed size.
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const { return fullscreen_; }
  // Answers false when the driver refuses (the setting then stays as it was).
  bool SetVsync(bool vsync);

  // The drawable size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // The world whose engine::Screen follows this window's size (and gets it at once).
  void SetScreenWorld(World* world);

  // The back buffer as it is now (call before Swap).
  Image ReadPixels() const;

  SDL_Window* handle() const { return window_; }
  SDL_GLContext glContext() const { return context_; }

 private:
  void UpdateSize();
  void Close();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoStarted_ = false;
  bool closeRequested_ = false;
  bool fullscreen_ = false;
  int width_ = 0, height_ = 0;
  World* screenWorld_ = nullptr;
};

}  // namespace engine
