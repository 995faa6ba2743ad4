#pragma once
// The device's input: keys, pointer, scroll, typed text, gamepads and the on-screen touch
// controls, read by the game as named axes and buttons.
//
// Latching: the platform's events (SdlInput) and scripted calls (ScriptedInput) arrive
// between frames and change the live state at once; InputSystem::FrameBegin turns the live state
// into this frame's state. Every read answers the frame's state, so "pressed this frame" holds
// for the whole frame, reading it twice gives the same answer, and a press and release that both
// came in between two frames still reads as pressed (and released) for that one frame.
//
// Sections: authored keys · scripted input · the system · the static facade. Key codes and the
// bindings of named axes and buttons are in InputBindings.h.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/content/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputDevice.h"
#include "engine/input/TouchLayer.h"

namespace engine {

// --- authored keys ---------------------------------------------------------------------------

// An authored key field (a shortcut button's key) reads a key's name, "Alpha1", or its number.
template <>
struct FieldCodec<KeyCode> {
  static const char* Name() { return "key"; }
  static bool Read(const nlohmann::json& value, KeyCode& out, FieldContext& ctx);
};

// --- scripted input --------------------------------------------------------------------------

class InputSystem;

// Input from code: tests, bots and the GUI recorder. Calls change the live state like the
// device's events do, and the next FrameBegin latches them. Held things stay held until released or
// Clear(); an axis keeps its value until set again.
class ScriptedInput {
 public:
  explicit ScriptedInput(InputSystem& system) : system_(system) {}

  // Adds `value` to the axis's other sources (the sum is clamped to [-1, 1]); 0 takes it away.
  void SetAxis(std::string_view name, float value);
  float axis(std::string_view name) const;
  void PressButton(std::string_view name);
  void ReleaseButton(std::string_view name);
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  void MovePointer(glm::vec2 position);  // pixels, top-left origin
  void PointerDown(int button = 0);
  void PointerUp(int button = 0);
  void Scroll(float delta);
  void Type(std::string text);
  // Fingers, in pixels; they reach the touch controls (and the pointer) like SDL finger events.
  void TouchDown(int finger, glm::vec2 position);
  void TouchMove(int finger, glm::vec2 position);
  void TouchUp(int finger);
  // Releases every scripted key, button, pointer button and finger, and zeroes the axes.
  void Clear();

 private:
  friend class InputSystem;
  InputSystem& system_;
  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, bool, std::less<>> buttons_;  // held
  std::vector<KeyCode> keys_;
  std::vector<int> pointerButtons_;
  std::vector<int> fingers_;
};

// --- the system ------------------------------------------------------------------------------

class InputSystem final : public WorldSystem {
 public:
  static constexpr int kMouseButtons = 5;

  explicit InputSystem(World& world);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The world's input, made on first use with assets/input/bindings.json (or the built-in
  // bindings when that file is missing; a broken file is logged and the built-in ones kept).
  static InputSystem& Of(World& world);
  // The current world's input, or null outside a world (made on first use inside one).
  static InputSystem* Current();

  ScriptedInput& scripted() { return scripted_; }

  // The platform's input device (SdlInput in the windowed game); none on servers, bots and in
  // most tests, which then keep the cursor lock as a flag only.
  void SetDevice(std::unique_ptr<InputDevice> device);
  InputDevice* device() const { return device_.get(); }

  // Replaces the bindings with the file's. A missing file means the built-in bindings (true);
  // a broken one keeps the current bindings and answers false, the reason in bindingsError().
  bool LoadBindings(const std::filesystem::path& file);
  void SetBindings(InputBindings bindings);
  const InputBindings& bindings() const { return bindings_; }
  const std::string& bindingsError() const { return bindingsError_; }

  void FrameBegin() override;

  // --- this frame's state (what Input reads) ---------------------------------------------------
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  glm::vec2 mousePosition() const { return frame_.pointer; }
  glm::vec2 mouseDelta() const { return frame_.pointerDelta; }  // pixels this frame, down positive
  std::string_view inputString() const { return frame_.text; }
  float mouseScrollDelta() const { return frame_.scroll; }

  // Cursor lock: relative mouse mode on the device's window when there is one (a window that
  // opens later gets it at the next frame); headless, only the flag.
  void SetCursorLocked(bool locked);
  bool cursorLocked() const { return cursorLocked_; }

  // Touch controls: shown once a finger has touched, when the device has a touch screen, or when
  // the "touch_controls" setting is on (or ForceTouchControls(true)); hidden otherwise. The first
  // frame they are shown, a TouchControls object is made unless one is already there (by the
  // maker engine/gui installs at start-up).
  bool touchControlsShown() const { return touchShown_; }
  static void SetTouchControlsMaker(void (*make)(World& world));
  void ForceTouchControls(std::optional<bool> shown) { touchForced_ = shown; }
  // The screen in pixels (Screen::SetSize tells it): fingers, which SDL gives in 0..1, are scaled
  // to it, and so are mouse positions where the window's pixels are finer than its points.
  void SetScreenSize(glm::vec2 size);
  void ScreenChanged(int width, int height) override { SetScreenSize({float(width), float(height)}); }
  glm::vec2 screenSize() const { return screenSize_; }

  int gamepadCount() const { return static_cast<int>(pads_.size()); }

  // --- for the input device ------------------------------------------------------------------
  // Events as the device translates them; positions in window points (scaled here to pixels),
  // pads by the device's number for them.
  void DeviceKey(KeyCode key, bool down);
  void DeviceText(std::string_view text);
  void DevicePointer(glm::vec2 points, glm::vec2 delta);
  void DeviceMouseButton(int button, bool down, glm::vec2 points);
  void DeviceWheel(float y);
  void DevicePadAdded(int32_t pad);
  bool DevicePadRemoved(int32_t pad);  // false when the pad was not known
  void DevicePadAxis(int32_t pad, PadAxis axis, float value);  // -1..1, up and right positive
  void DevicePadButton(int32_t pad, PadButton button, bool down);
  void DeviceFocusLost();  // the window lost focus: nothing stays held

  // --- for TouchControls ---------------------------------------------------------------------
  // A finger in pixels, as SDL finger events and scripted touches deliver it.
  void Finger(int64_t finger, glm::vec2 position, TouchPhase phase);
  void AttachTouchControls(TouchLayer* controls) { touch_ = controls; }
  void DetachTouchControls(TouchLayer* controls) {
    if (touch_ == controls) touch_ = nullptr;
  }
  // The enabled controls, if any.
  TouchLayer* touchControls() const { return touch_; }
  // A touch control's button, held or let go: the named button (such as "Jump") and the keys it
  // is bound to, so code that reads a key (F to interact) works from the screen too.
  void SetTouchButton(std::string_view name, bool held);
  // The move stick's deflection (x right, y up, length ≤ 1) and the look area's drag in pixels.
  void SetTouchStick(glm::vec2 value) { live_.touchStick = value; }
  void AddTouchLook(glm::vec2 pixels) { live_.touchLook += pixels; }

 private:
  friend class ScriptedInput;

  struct Edge {
    bool held = false, down = false, up = false;
    void Set(bool value) {
      if (value == held) return;
      held = value;
      (value ? down : up) = true;
    }
  };
  struct Pad {
    std::array<float, 6> axes{};
    std::array<bool, kPadButtonCount> buttons{};
  };
  struct Live {
    std::array<bool, kKeyCodeCount> keyboard{};
    std::array<int, kKeyCodeCount> touchKeys{};  // keys pressed by touch-control buttons
    std::array<Edge, kKeyCodeCount> keys{};
    std::array<bool, kMouseButtons> mouseDevice{};
    bool fingerPointer = false;  // the pointer finger holds button 0
    std::array<Edge, kMouseButtons> mouse{};
    std::map<std::string, Edge, std::less<>> buttons;
    std::map<std::string, bool, std::less<>> touchButtons;
    glm::vec2 pointer{0, 0};
    glm::vec2 pointerDelta{0, 0};
    glm::vec2 touchStick{0, 0};
    glm::vec2 touchLook{0, 0};
    float scroll = 0;
    std::string text;
  };
  struct Frame {
    std::array<Edge, kKeyCodeCount> keys{};
    std::array<Edge, kMouseButtons> mouse{};
    std::map<std::string, Edge, std::less<>> buttons;
    std::map<std::string, float, std::less<>> raw, smoothed;
    glm::vec2 pointer{0, 0};
    glm::vec2 pointerDelta{0, 0};
    float scroll = 0;
    std::string text;
  };

  void RefreshKey(KeyCode key);
  void RefreshMouse(int button);
  void ReleaseDevices();  // the window lost focus: nothing stays held
  void PointerMoved(glm::vec2 position, glm::vec2 delta);
  void RefreshButtons();
  bool ButtonSourceHeld(const ButtonBinding& binding) const;
  float PadAxisValue(PadAxis axis) const;
  float AxisRawValue(const AxisBinding& axis, float& digital) const;
  void UpdateTouchShown();
  void ApplyCursorLock();

  World& world_;
  InputBindings bindings_;
  std::string bindingsError_;
  ScriptedInput scripted_{*this};
  Live live_;
  Frame frame_;
  std::map<std::string, float, std::less<>> keySmoothed_;  // the keys' part of each axis, smoothed
  std::map<int32_t, Pad> pads_;
  std::optional<int64_t> pointerFinger_;
  mutable std::vector<std::string> unknownLogged_;  // names asked for that have no binding  // the finger acting as the pointer
  bool cursorLocked_ = false;
  std::optional<bool> appliedLock_;  // what the window was last told
  TouchLayer* touch_ = nullptr;  // kept consistent by TouchControls' enable and disable
  bool touchSeen_ = false;
  bool touchShown_ = false;
  bool touchInstalled_ = false;
  std::optional<bool> touchForced_;
  std::optional<bool> touchSetting_;
  double touchSettingReadAt_ = -1;
  glm::vec2 screenSize_{1280, 720};
  glm::vec2 pointerScale_{1, 1};  // window points to screen pixels
  std::unique_ptr<InputDevice> device_;  // closes what it opened (pads) when the system goes
};

// --- the static facade -----------------------------------------------------------------------

// The current world's input (World::current()); zeros and false outside a world.
struct Input {
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static glm::vec2 mousePosition();  // pixels, top-left origin
  static std::string_view inputString();  // text typed this frame (UTF-8)
  static float mouseScrollDelta();
  static void SetCursorLocked(bool locked);
  static bool cursorLocked();
  static bool touchControlsShown();
};

}  // namespace engine
