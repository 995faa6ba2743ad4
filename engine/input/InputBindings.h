#pragma once
// Key and gamepad names, and the bindings of named axes and buttons to them: the built-in ones
// and the strict reader of assets/input/bindings.json (InputBindings.cpp).
//
// Sections: key codes · bindings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// --- key codes -------------------------------------------------------------------------------

enum class KeyCode : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace, Delete,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Insert, Home, End, PageUp, PageDown,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash,
  BackQuote,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadEnter,
};
inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::KeypadEnter) + 1;

// The key's name as written in the bindings file ("Space", "LeftShift", "A", "Alpha1").
std::string_view KeyName(KeyCode key);
// KeyCode::None for a name that is not a key.
KeyCode KeyFromName(std::string_view name);

// --- bindings --------------------------------------------------------------------------------

// Gamepad axes are read with up and right positive (SDL's sticks report down as positive).
enum class PadAxis : int { None = -1, LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
// What an axis reads besides its keys.
enum class PointerAxis : int { None, X, Y };           // pointer delta in pixels, up positive
enum class TouchAxis : int { None, StickX, StickY, LookX, LookY };

struct AxisBinding {
  std::string name;
  std::vector<KeyCode> positive, negative;
  PointerAxis mouse = PointerAxis::None;
  PadAxis gamepadAxis = PadAxis::None;
  TouchAxis touch = TouchAxis::None;
  // Keys: the smoothed value moves toward the keys' value at `sensitivity` units per second and
  // back to 0 at `gravity` units per second; `snap` jumps to 0 when the opposite key is pressed.
  // Pointer and touch-look axes: pixels × sensitivity.
  float sensitivity = 3;
  float gravity = 3;
  bool snap = true;
  // Sticks: |value| below the dead zone reads 0; above it the rest is rescaled to reach 1.
  float deadZone = 0.19f;
  // Pointer-like axes read a stick as deflection × stickSpeed per second of frame time.
  float stickSpeed = 12;
  // Touch-look axes: pixels dragged in the look area × touchSensitivity.
  float touchSensitivity = 0.05f;
  bool invert = false;

  bool operator==(const AxisBinding&) const = default;
};

// Gamepad buttons, with the two triggers as buttons (pressed past half travel).
enum class PadButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger, RightTrigger,
};
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::RightTrigger) + 1;

struct ButtonBinding {
  std::string name;
  std::vector<KeyCode> keys;
  std::vector<int> mouseButtons;  // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
  std::vector<PadButton> gamepadButtons;

  bool operator==(const ButtonBinding&) const = default;
};

struct InputBindings {
  std::vector<AxisBinding> axes;
  std::vector<ButtonBinding> buttons;

  // "Horizontal", "Vertical", "Mouse X", "Mouse Y"; "Jump", "Fire1", "Fire2", "Fire3", "Sprint",
  // "Interact", "Reload", "Submit", "Cancel".
  static InputBindings Defaults();
  // Reads a bindings file's text strictly: an unknown field, a wrong type, an unknown key or
  // gamepad name, a repeated name or a value out of range is an error naming `source`, the
  // entry and the field; nullopt then, with the message in `error`.
  static std::optional<InputBindings> Parse(std::string_view text, std::string_view source, std::string& error);

  const AxisBinding* FindAxis(std::string_view name) const;
  const ButtonBinding* FindButton(std::string_view name) const;

  bool operator==(const InputBindings&) const = default;
};

}  // namespace engine
