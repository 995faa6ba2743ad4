#pragma once
// SdlInput: SDL as a device's input. It translates SDL's keyboard, mouse, wheel, text, finger,
// gamepad and window-focus events for the world's InputSystem, opens and closes the gamepads
// SDL announces, and answers for the window: its size in points, relative mouse mode for the
// cursor lock, and whether a touch screen is attached.
//
//   engine::SdlInput& sdl = engine::SdlInput::Of(engine::InputSystem::Of(world));
//   sdl.SetWindow(window.handle());
//   window.PollEvents([&](const SDL_Event& e) { sdl.HandleEvent(e); });
//
// Only what SDL video or controller support the program started is asked of SDL; without them
// (tests feeding events) the cursor lock stays a flag and no pad is opened.
#include <SDL.h>

#include <map>

#include "engine/input/Input.h"
#include "engine/input/InputDevice.h"

namespace engine {

class SdlInput final : public InputDevice {
 public:
  explicit SdlInput(InputSystem& input) : input_(input) {}
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // The input's SDL device, made its device on first use.
  static SdlInput& Of(InputSystem& input);

  // One SDL event: keys, pointer, wheel, text, fingers, gamepads. Other events are ignored.
  void HandleEvent(const SDL_Event& event);
  // The window the cursor lock applies to (the app's); null: SDL's current GL window, if any.
  void SetWindow(SDL_Window* window);

  glm::ivec2 WindowSize() override;
  bool ApplyCursorLock(bool locked) override;
  bool HasTouchScreen() override;

 private:
  SDL_Window* Target() const;

  InputSystem& input_;
  SDL_Window* window_ = nullptr;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

// The key an SDL key event names (layout-aware), or None for keys the game does not know.
KeyCode KeyFromSdl(const SDL_Keysym& keysym);

}  // namespace engine
