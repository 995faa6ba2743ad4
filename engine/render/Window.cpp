/*
 * Owns an SDL window with its OpenGL context, hands on its events and reads its pixels back.
 * Create builds up in order (video subsystem, window, context, GL functions) and calls Close when
 * a step after the first fails, so a false answer leaves nothing half open. UpdateSize is the one
 * place that sets width_ and height_; Create, PollEvents, SetFullscreen and SetScreenWorld go
 * through it, which keeps the Screen of the attached world in step. ReadPixels takes its picture
 * size from those same fields.
 */
#include "engine/render/Window.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlResources.h"

#include <stb_image_write.h>

namespace engine {

namespace {
// Raised before use, so the first context gets 1 and 0 is left for Close, which passes it once the
// context is gone. All windows share the count, so a recreated context gets a new number.
uint64_t nextContextGeneration = 0;
}

Color Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < size_t(width) * size_t(height) * 4) return {0, 0, 0, 0};
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

bool Image::WritePng(const std::filesystem::path& path) const {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
  return stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

Window::~Window() { Close(); }

// Undoes Create in reverse: the context goes before its window, and the window before the video
// subsystem. Each handle is cleared, so a second call does nothing. videoStarted_ pairs each quit
// with one init, as SDL counts them.
void Window::Close() {
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    gl::SetContextGeneration(0);
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
}

bool Window::Create(const WindowOptions& options, std::string& error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  videoStarted_ = true;
  // With no display SDL falls back to drawing off screen; a player would see nothing, so that
  // only counts when asked for by name (SDL_VIDEODRIVER=offscreen).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    error = "no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)";
    Close();
    return false;
  }
#if defined(__ANDROID__)
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  // SDL reads these attributes when it makes the window and the context, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("OpenGL 3.3 is not available (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
#if !defined(__ANDROID__)
  // Without this GLEW may leave functions unloaded in a core context, because it looks for them in
  // the old extension string.
  glewExperimental = GL_TRUE;
  GLenum glewStatus = glewInit();
  // GLEW can report a missing GLX display for a context it still loads; what counts is that the
  // 3.3 entry points are there.
  if (glewStatus != GLEW_OK && !glGenVertexArrays) {
    error = std::string("cannot load the OpenGL functions (") +
            reinterpret_cast<const char*>(glewGetErrorString(glewStatus)) + ")";
    Close();
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // 3.3 gives 33 and 4.1 gives 41, while 3.2 gives 32 and is refused; a driver too old to know the
  // queries leaves both numbers at 0.
  if (major * 10 + minor < 33 || !glGenVertexArrays || !glDrawElementsInstanced || !glVertexAttribDivisor) {
    const GLubyte* version = glGetString(GL_VERSION);
    error = std::string("OpenGL 3.3 is not available (the driver offers ") +
            (version ? reinterpret_cast<const char*>(version) : "nothing") + ")";
    Close();
    return false;
  }
#endif
  gl::SetContextGeneration(++nextContextGeneration);
  fullscreen_ = options.fullscreen;
  SetVsync(options.vsync);
  UpdateSize();
  return true;
}

void Window::UpdateSize() {
  if (!window_) return;
  // Pixels, not window units: a 1280 x 720 window on a display scaled by 2 can have 2560 x 1440.
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  if (screenWorld_) Screen::SetSize(*screenWorld_, width_, height_);
}

void Window::SetScreenWorld(World* world) {
  // Not owned, and used at every later size update, so pass null before the world is destroyed.
  screenWorld_ = world;
  UpdateSize();
}

void Window::PollEvents(const std::function<void(const SDL_Event&)>& handle) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) closeRequested_ = true;
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED))
      UpdateSize();
    if (handle) handle(event);
  }
}

void Window::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void Window::SetFullscreen(bool fullscreen) {
  if (!window_ || fullscreen == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = fullscreen;
  UpdateSize();
}

bool Window::SetVsync(bool vsync) { return window_ && SDL_GL_SetSwapInterval(vsync ? 1 : 0) == 0; }

Image Window::ReadPixels() const {
  Image image;
  if (!context_ || width_ <= 0 || height_ <= 0) return image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(size_t(width_) * size_t(height_) * 4);
  // Packs rows without padding. An alignment of 8 left by other code would stretch 3-pixel rows
  // from 12 to 16 bytes and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // GL's rows start at the bottom.
  size_t row = size_t(width_) * 4;
  std::vector<uint8_t> swap(row);
  // The middle row of an odd height stays put: with 5 rows, 0 swaps with 4 and 1 with 3.
  for (int y = 0; y < height_ / 2; ++y) {
    uint8_t* top = &image.rgba[size_t(y) * row];
    uint8_t* bottom = &image.rgba[size_t(height_ - 1 - y) * row];
    std::copy(top, top + row, swap.begin());
    std::copy(bottom, bottom + row, top);
    std::copy(swap.begin(), swap.end(), bottom);
  }
  return image;
}

}  // namespace engine
