// SdlInput: SDL's events translated for the InputSystem, and SDL's answers for the window.
#include "engine/input/SdlInput.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {

// The pads' axes and buttons are numbered in SDL's order.
static_assert(int(PadAxis::LeftY) == SDL_CONTROLLER_AXIS_LEFTY && int(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
// HandleEvent casts SDL's numbers straight to PadAxis and PadButton. These checks stop the build
// if a pinned value moves, which would otherwise send one control's events to another.
static_assert(int(PadButton::Back) == SDL_CONTROLLER_BUTTON_BACK && int(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// Each entry in controllers_ stands for one open made in HandleEvent, so each is closed once.
SdlInput::~SdlInput() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
}

// Finds the system's SdlInput or installs one. The cast gives null both when there is no device
// and when it is of another kind, and in either case SetDevice puts the new one in place. Later
// calls return the same object while it stays installed.
SdlInput& SdlInput::Of(InputSystem& input) {
  if (auto* sdl = dynamic_cast<SdlInput*>(input.device())) return *sdl;
  auto made = std::make_unique<SdlInput>(input);
  // Taken before the move, since made is empty once the input system owns the object.
  SdlInput& sdl = *made;
  input.SetDevice(std::move(made));
  return sdl;
}

// The size sent back is unchanged; the call is there so that the scale is worked out again for the
// new window. window_ must be set first, because WindowSize looks it up. The window is not owned,
// so pass null before destroying it.
void SdlInput::SetWindow(SDL_Window* window) {
  window_ = window;
  input_.SetScreenSize(input_.screenSize());  // the window's points-to-pixels scale
}

// With no window set, the one that belongs to the current OpenGL context is used. The result can
// still be null, which both callers check.
SDL_Window* SdlInput::Target() const { return window_ ? window_ : SDL_GL_GetCurrentWindow(); }

// Gives 0 × 0 both when SDL video is off and when there is no window, so a caller must not divide
// by the result unchecked.
glm::ivec2 SdlInput::WindowSize() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return {0, 0};
  int w = 0, h = 0;
  if (SDL_Window* window = Target()) SDL_GetWindowSize(window, &w, &h);
  return {w, h};
}

bool SdlInput::ApplyCursorLock(bool locked) {
  // Headless (tests, servers, bots) SDL video was never started.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !Target()) return false;
  // Relative mode belongs to SDL as a whole, not to one window. The window is needed only as a
  // condition, so unlocking without one also returns false.
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  return true;
}

bool SdlInput::HasTouchScreen() {
  // Touch devices are SDL video's business: only ask when the app started it.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  // Direct devices are those where the finger lies on the display itself; touchpads report one of
  // the indirect types.
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
    if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
  return false;
}

// Turns one SDL event into at most one call on the input system and drops what it has no use for.
// Values are put into the engine's terms here: button numbers, pad axes with up positive, fingers
// in screen pixels. When the game sees the change is the input system's business.
void SdlInput::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The key is already held, so a repeat carries no news. A key without a match is still
      // passed on, as KeyCode::None.
      if (event.key.repeat) break;
      input_.DeviceKey(KeyFromSdl(event.key.keysym), event.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      // The length is bounded by the array, so the read ends there even if no terminator is found.
      input_.DeviceText(std::string_view(event.text.text, strnlen(event.text.text, sizeof(event.text.text))));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as finger events
      input_.DevicePointer(glm::vec2(float(event.motion.x), float(event.motion.y)),
                           {float(event.motion.xrel), float(event.motion.yrel)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      // SDL counts left, middle, right, while the engine has right as 1 and middle as 2, hence the
      // table. A button beyond these five leaves -1 and is dropped.
      int button = -1;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        case SDL_BUTTON_X2: button = 4; break;
        default: break;
      }
      if (button < 0) break;
      input_.DeviceMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN,
                               glm::vec2(float(event.button.x), float(event.button.y)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      float y = float(event.wheel.y);
      // With flipped scrolling SDL reports the opposite sign, so it is turned back and the game
      // sees one direction for both settings.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      input_.DeviceWheel(y);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // A touchpad's fingers are the mouse's business, not the on-screen controls'.
      if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_TouchDeviceType type = SDL_GetTouchDeviceType(event.tfinger.touchId);
        // Only the two touchpad types are dropped; any other answer goes on as a touch on the
        // screen.
        if (type == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || type == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE) break;
      }
      const glm::vec2 screen = input_.screenSize();  // SDL gives fingers in 0..1 of the window
      // On a screen 1280 wide, an x of 0.5 becomes 640.
      glm::vec2 at{event.tfinger.x * screen.x, event.tfinger.y * screen.y};
      TouchPhase phase = event.type == SDL_FINGERDOWN     ? TouchPhase::Down
                         : event.type == SDL_FINGERMOTION ? TouchPhase::Move
                                                          : TouchPhase::Up;
      input_.Finger(static_cast<int64_t>(event.tfinger.fingerId), at, phase);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // Only an app that started SDL's controller support gets pads; tests and servers never do.
      if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) || !SDL_IsGameController(event.cdevice.which)) break;
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) break;
      // The added event names a device index, but all later events carry the instance id, so the
      // map is keyed by the id.
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      // SDL counts how often a pad is opened. Closing the extra one here leaves one open for each
      // entry, which the removal or the destructor ends.
      if (controllers_.count(id)) {
        SDL_GameControllerClose(controller);  // the same pad announced twice: one open is enough
      } else {
        controllers_[id] = controller;
      }
      input_.DevicePadAdded(id);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      if (!input_.DevicePadRemoved(event.cdevice.which)) break;
      // A pad known only from its events was never opened here, so it has no entry and nothing to
      // close.
      if (auto it = controllers_.find(event.cdevice.which); it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int axis = event.caxis.axis;
      // The cast below needs a number that PadAxis has: SDL's six axes, 0 to 5.
      if (axis < 0 || axis >= 6) break;
      // The 16-bit range reaches -32768, which would come out slightly below -1, so the value is
      // clamped.
      float v = std::clamp(event.caxis.value / 32767.f, -1.f, 1.f);
      if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;  // up positive
      input_.DevicePadAxis(event.caxis.which, static_cast<PadAxis>(axis), v);  // SDL's order
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int button = event.cbutton.button;
      // SDL has further buttons after the d-pad's right, such as paddles. They have no PadButton
      // and are dropped.
      if (button < 0 || button > int(PadButton::DpadRight)) break;
      input_.DevicePadButton(event.cbutton.which, static_cast<PadButton>(button),  // SDL's order
                             event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.DeviceFocusLost();
      break;
    default:
      break;
  }
}

// Goes by what the key types first and by its place on the keyboard second, so A is the key that
// types an a wherever the layout puts it. The ranges rely on KeyCode running without gaps in the
// same order as SDL: SDLK_c is 2 past SDLK_a and gives A + 2, which is C.
KeyCode KeyFromSdl(const SDL_Keysym& keysym) {
  const SDL_Keycode sym = keysym.sym;
  auto offset = [](KeyCode first, int n) { return static_cast<KeyCode>(static_cast<int>(first) + n); };
  if (sym >= SDLK_a && sym <= SDLK_z) return offset(KeyCode::A, sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return offset(KeyCode::Alpha0, sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return offset(KeyCode::F1, sym - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so it is outside this run and has its own case below.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return offset(KeyCode::Keypad1, sym - SDLK_KP_1);
  switch (sym) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_SEMICOLON: return KeyCode::Semicolon;
    case SDLK_QUOTE: return KeyCode::Quote;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_BACKSLASH: return KeyCode::Backslash;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    default: break;
  }
  // Layouts whose letter keys type other scripts: the key's place on the keyboard.
  const SDL_Scancode sc = keysym.scancode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return offset(KeyCode::A, sc - SDL_SCANCODE_A);
  // This also finds digits on layouts whose top row types signs: on a French keyboard the first
  // key types an ampersand, matches nothing above and becomes Alpha1 here. Scancodes put 0 after
  // 9, unlike the symbols, so 0 needs its own line.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return offset(KeyCode::Alpha1, sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return KeyCode::Alpha0;
  return KeyCode::None;
}

}  // namespace engine
