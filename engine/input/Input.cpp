// InputSystem: the live state events and scripts change, and the frame state FrameBegin latches.
//
// Sections: set-up · bindings · events · live state · fingers · latching the frame · reads ·
// cursor lock · scripted input · the static facade.
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/content/Assets.h"
#include "engine/core/Screen.h"
#include "engine/settings/SettingsStore.h"

namespace engine {

namespace {

constexpr double kTouchSettingPeriod = 1.0;  // seconds between reads of the "touch_controls" setting

void (*gMakeTouchControls)(World&) = nullptr;  // constant-initialised: set before any world

// Values inside the zone read 0 and the rest is stretched to start from 0 at its edge, so there is
// no jump on leaving it. With a zone of 0.2, -0.6 gives (0.6 - 0.2) / 0.8 = 0.5, returned as -0.5.
float DeadZone(float v, float zone) {
  float a = std::fabs(v);
  if (a <= zone) return 0;
  return std::copysign(std::min(1.f, (a - zone) / (1 - zone)), v);
}

// Lands exactly on the goal instead of stepping past it. From 0.2 toward 1 with steps of 0.5 it
// gives 0.7, then 1.
float MoveToward(float from, float to, float maxStep) {
  if (std::fabs(to - from) <= maxStep) return to;
  return from + std::copysign(maxStep, to - from);
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// --- set-up --------------------------------------------------------------------------------------

InputSystem::InputSystem(World& world)
    : world_(world),
      bindings_(InputBindings::Defaults()),
      screenSize_(float(Screen::width(world)), float(Screen::height(world))) {}

InputSystem::~InputSystem() {
  // The controls hear of it while this system's members still exist, since a destructor's body
  // runs before they are destroyed.
  if (touch_) touch_->InputGone();
}

void InputSystem::SetTouchControlsMaker(void (*make)(World& world)) { gMakeTouchControls = make; }

// Finds the world's input system or makes it on first use. The bindings file is read only when the
// system is made; later calls hand back the same one.
InputSystem& InputSystem::Of(World& world) {
  if (InputSystem* system = world.GetSystem<InputSystem>()) return *system;
  InputSystem& system = world.AddSystem<InputSystem>(world);
  system.LoadBindings(world.assets().folder() / "input" / "bindings.json");
  return system;
}

// Null only when there is no current world. Otherwise the system is made if need be, so even a
// plain read through Input can create it and load the bindings.
InputSystem* InputSystem::Current() {
  World* world = World::current();
  return world ? &Of(*world) : nullptr;
}

// --- bindings ------------------------------------------------------------------------------------

bool InputSystem::LoadBindings(const std::filesystem::path& file) {
  // With an error code, exists answers false rather than throwing when the check itself fails.
  // Such a file is treated like a missing one, which is no error: the defaults are used and the
  // answer is true.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    bindingsError_.clear();
    SetBindings(InputBindings::Defaults());
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that could not be opened has its fail bit set without end-of-file, which is what this
  // test picks out.
  if (!in.good() && !in.eof()) {
    bindingsError_ = file.string() + ": cannot be read";
  } else if (auto parsed = InputBindings::Parse(text.str(), file.string(), bindingsError_)) {
    bindingsError_.clear();
    SetBindings(std::move(*parsed));
    return true;
  }
  // bindings_ has not been touched on this path, and bindingsError_ keeps the reason.
  world_.log().WriteError("input bindings not loaded, keeping the current ones: " + bindingsError_);
  return false;
}

void InputSystem::SetBindings(InputBindings bindings) {
  bindings_ = std::move(bindings);
  // Key glides restart from 0 under the new bindings, and a name that is still unknown may be
  // logged once more.
  keySmoothed_.clear();
  unknownLogged_.clear();
  // Names no longer bound let go; names newly bound start from what is held now.
  for (auto it = live_.buttons.begin(); it != live_.buttons.end();)
    it = bindings_.FindButton(it->first) ? std::next(it) : live_.buttons.erase(it);
  // Also adds the entries of newly bound names to the live state. The latched frame is left alone,
  // so reads see the new names from the next FrameBegin on.
  RefreshButtons();
}

// --- events --------------------------------------------------------------------------------------

void InputSystem::DeviceKey(KeyCode key, bool down) {
  if (key == KeyCode::None) return;
  live_.keyboard[static_cast<int>(key)] = down;
  // The key comes before the named buttons, because ButtonSourceHeld reads the combined key state
  // that RefreshKey writes.
  RefreshKey(key);
  RefreshButtons();
}

void InputSystem::DeviceText(std::string_view text) { live_.text += text; }

// Only the position is scaled from window points to pixels; the delta is passed on as it came.
void InputSystem::DevicePointer(glm::vec2 points, glm::vec2 delta) { PointerMoved(points * pointerScale_, delta); }

void InputSystem::DeviceMouseButton(int button, bool down, glm::vec2 points) {
  if (button < 0 || button >= kMouseButtons) return;
  // The pointer is placed without adding to pointerDelta, so a click somewhere new does not turn
  // an axis bound to the mouse.
  live_.pointer = points * pointerScale_;
  live_.mouseDevice[button] = down;
  RefreshMouse(button);
  RefreshButtons();
}

void InputSystem::DeviceWheel(float y) { live_.scroll += y; }

// Indexing the map adds an entry for a new id and leaves a known pad's state as it is.
void InputSystem::DevicePadAdded(int32_t pad) { pads_[pad]; }

bool InputSystem::DevicePadRemoved(int32_t pad) {
  auto it = pads_.find(pad);
  if (it == pads_.end()) return false;
  pads_.erase(it);
  // The pad no longer counts as a source, so named buttons that only it was holding are let go.
  RefreshButtons();
  return true;
}

void InputSystem::DevicePadAxis(int32_t id, PadAxis axis, float value) {
  const int index = static_cast<int>(axis);
  if (index < 0 || index >= 6) return;
  // A pad not announced through DevicePadAdded gets its entry here.
  Pad& pad = pads_[id];
  pad.axes[index] = value;
  // Triggers report as axes but also act as buttons, pressed above half travel: 0.6 is down,
  // exactly 0.5 is not.
  if (axis == PadAxis::LeftTrigger) pad.buttons[int(PadButton::LeftTrigger)] = value > 0.5f;
  if (axis == PadAxis::RightTrigger) pad.buttons[int(PadButton::RightTrigger)] = value > 0.5f;
  RefreshButtons();
}

void InputSystem::DevicePadButton(int32_t pad, PadButton button, bool down) {
  const int index = static_cast<int>(button);
  if (index < 0 || index >= kPadButtonCount) return;
  pads_[pad].buttons[index] = down;
  RefreshButtons();
}

void InputSystem::DeviceFocusLost() { ReleaseDevices(); }

void InputSystem::SetDevice(std::unique_ptr<InputDevice> device) {
  device_ = std::move(device);
  SetScreenSize(screenSize_);  // the window's points-to-pixels scale
}

void InputSystem::SetScreenSize(glm::vec2 size) {
  // Written as a negated test so that NaN is refused too. A refused size leaves the previous size
  // and scale in place.
  if (!(size.x > 0 && size.y > 0 && size.x < 1e6f && size.y < 1e6f)) return;
  screenSize_ = size;
  pointerScale_ = {1, 1};
  if (!device_) return;
  const glm::ivec2 window = device_->WindowSize();
  // A 1600x1200 screen in an 800x600 window gives a scale of (2, 2), so the point (100, 50)
  // becomes the pixel (200, 100). A window without a size keeps the scale of 1 set above, which
  // avoids dividing by zero.
  if (window.x > 0 && window.y > 0) pointerScale_ = size / glm::vec2(float(window.x), float(window.y));
}

// --- live state ----------------------------------------------------------------------------------

void InputSystem::RefreshKey(KeyCode key) {
  int i = static_cast<int>(key);
  if (i <= 0 || i >= kKeyCodeCount) return;
  // The key is held while at least one source holds it: the keyboard, an on-screen button or a
  // script. Letting go of one source does not release it while another remains. Whoever changes a
  // source must call this afterwards, and then RefreshButtons.
  bool held = live_.keyboard[i] || live_.touchKeys[i] > 0 ||
              std::find(scripted_.keys_.begin(), scripted_.keys_.end(), key) != scripted_.keys_.end();
  live_.keys[i].Set(held);
}

void InputSystem::RefreshMouse(int button) {
  if (button < 0 || button >= kMouseButtons) return;
  // The finger acting as the pointer counts as button 0, next to the real mouse and scripts.
  bool held = live_.mouseDevice[button] || (button == 0 && live_.fingerPointer) ||
              std::find(scripted_.pointerButtons_.begin(), scripted_.pointerButtons_.end(), button) !=
                  scripted_.pointerButtons_.end();
  live_.mouse[button].Set(held);
}

void InputSystem::ReleaseDevices() {
  // Clears only what the keyboard and mouse hold. Each key and button is worked out again from its
  // remaining sources, so one that a script or on-screen button also holds stays down. Gamepads
  // are left alone.
  for (int i = 0; i < kKeyCodeCount; ++i) {
    if (!live_.keyboard[i]) continue;
    live_.keyboard[i] = false;
    RefreshKey(static_cast<KeyCode>(i));
  }
  for (int b = 0; b < kMouseButtons; ++b) {
    if (!live_.mouseDevice[b]) continue;
    live_.mouseDevice[b] = false;
    RefreshMouse(b);
  }
  RefreshButtons();
}

bool InputSystem::ButtonSourceHeld(const ButtonBinding& binding) const {
  // Keys and mouse buttons are read in their combined state, so a scripted key press also presses
  // the named buttons bound to that key. Gamepads are read directly, and one pad holding the
  // button is enough. Touch and scripts can also hold the button by its name.
  for (KeyCode key : binding.keys)
    if (live_.keys[static_cast<int>(key)].held) return true;
  for (int b : binding.mouseButtons)
    if (b >= 0 && b < kMouseButtons && live_.mouse[b].held) return true;
  for (PadButton b : binding.gamepadButtons)
    for (const auto& [id, pad] : pads_)
      if (pad.buttons[static_cast<int>(b)]) return true;
  if (auto it = live_.touchButtons.find(binding.name); it != live_.touchButtons.end() && it->second) return true;
  if (auto it = scripted_.buttons_.find(binding.name); it != scripted_.buttons_.end() && it->second) return true;
  return false;
}

// A named button changes exactly when one of its sources does; each change is an edge the next
// frame reports, so a press and a release between two frames both show.
void InputSystem::RefreshButtons() {
  // Indexing by name creates the entry of a button seen for the first time.
  for (const ButtonBinding& binding : bindings_.buttons) live_.buttons[binding.name].Set(ButtonSourceHeld(binding));
}

void InputSystem::PointerMoved(glm::vec2 position, glm::vec2 delta) {
  // One NaN would spoil the whole sum in pointerDelta, so such a move is dropped entirely.
  if (!Finite(position) || !Finite(delta)) return;
  live_.pointer = position;
  // Moves add up until FrameBegin takes them: moves of 3 and 4 between two frames read as 7.
  live_.pointerDelta += delta;
}

void InputSystem::SetTouchButton(std::string_view name, bool held) {
  auto it = live_.touchButtons.find(name);
  bool was = it != live_.touchButtons.end() && it->second;
  // Repeated reports of the same state must stop here, or the key counts below would no longer
  // match the presses.
  if (was == held) return;
  live_.touchButtons[std::string(name)] = held;
  if (const ButtonBinding* binding = bindings_.FindButton(name))
    for (KeyCode key : binding->keys) {
      // This is a count, not a flag, because two on-screen buttons may share a key. With both down
      // it is 2; releasing one leaves 1 and the key stays held.
      live_.touchKeys[static_cast<int>(key)] += held ? 1 : -1;
      RefreshKey(key);
    }
  RefreshButtons();
}

// --- fingers -------------------------------------------------------------------------------------

void InputSystem::Finger(int64_t finger, glm::vec2 position, TouchPhase phase) {
  if (!Finite(position)) return;
  // The first finger to land turns the controls on at once instead of waiting for the next
  // FrameBegin, unless touchForced_ says otherwise.
  if (phase == TouchPhase::Down && !touchSeen_) {
    touchSeen_ = true;
    touchShown_ = touchForced_.value_or(true);  // the controls take this very finger
  }
  // The on-screen controls take the fingers that land on them; the others are the pointer.
  if (touch_ && touch_->OnFinger(finger, position, phase)) return;
  if (phase == TouchPhase::Down) {
    // One finger at a time is the pointer. Others that land meanwhile are ignored, and their later
    // moves fail the comparison with pointerFinger_ below.
    if (pointerFinger_) return;
    pointerFinger_ = finger;
    // Set directly rather than through PointerMoved, so the jump from the old position to the
    // finger does not count as movement.
    live_.pointer = position;
    live_.fingerPointer = true;
    RefreshMouse(0);
    RefreshButtons();
  } else if (pointerFinger_ == finger) {
    // The delta is worked out before the call replaces live_.pointer. The Up event moves the
    // pointer too, so the release happens at the finger's last place.
    PointerMoved(position, position - live_.pointer);
    if (phase == TouchPhase::Up) {
      pointerFinger_.reset();
      live_.fingerPointer = false;
      RefreshMouse(0);
      RefreshButtons();
    }
  }
}

void InputSystem::UpdateTouchShown() {
  const double now = world_.clock().unscaledTime;
  // A negative time means not read yet. After that the setting and the device are asked once per
  // period of unscaled time, so pausing or slowing the game does not hold this up.
  if (touchSettingReadAt_ < 0 || now - touchSettingReadAt_ >= kTouchSettingPeriod) {
    touchSettingReadAt_ = now;
    if (SettingsStore* store = world_.settings()) touchSetting_ = store->GetInt("touch_controls", 0) != 0;
    // Only ever set to true here: once touch has been seen, a later answer of no does not take it
    // back.
    if (device_ && device_->HasTouchScreen()) touchSeen_ = true;
  }
  // A forced choice wins over everything, including a forced false on a device with a touch
  // screen.
  touchShown_ = touchForced_ ? *touchForced_ : (touchSeen_ || touchSetting_.value_or(false));
}

// --- latching the frame --------------------------------------------------------------------------

void InputSystem::FrameBegin() {
  UpdateTouchShown();
  // Tries again each frame while the wish and the applied state differ, for instance when the lock
  // was asked for before there was a window.
  if (appliedLock_ != cursorLocked_) ApplyCursorLock();
  // The first frame the controls are to be shown they are made, once; a game that removes or
  // disables them later keeps it that way.
  if (touchShown_ && !touch_ && !touchInstalled_) {
    touchInstalled_ = true;
    if (gMakeTouchControls) gMakeTouchControls(world_);
  }
  // Runs before the copies below, so whatever the controls change in the live state here still
  // belongs to this frame.
  if (touch_) touch_->Latch();

  // Keys, pointer buttons and named buttons: this frame's held/down/up, then the edges restart.
  // A button that went down since the last frame reads held for this frame even if it is
  // already up again, so a quick tap still acts once.
  auto latch = [](Edge& live, Edge& frame) {
    // A press and release between two frames leave live.held false with down and up both set. This
    // frame then reads held, down and up together, and the next reads none of them. live.held
    // itself is kept, so a button that stays down goes on reading held without a new down.
    frame = live;
    frame.held = live.held || live.down;
    live.down = live.up = false;
  };
  for (int i = 0; i < kKeyCodeCount; ++i) latch(live_.keys[i], frame_.keys[i]);
  for (int b = 0; b < kMouseButtons; ++b) latch(live_.mouse[b], frame_.mouse[b]);
  // Starting empty drops names that were unbound since the last frame.
  frame_.buttons.clear();
  for (auto& [name, edge] : live_.buttons) latch(edge, frame_.buttons[name]);

  frame_.pointer = live_.pointer;
  frame_.pointerDelta = live_.pointerDelta;
  frame_.scroll = live_.scroll;
  frame_.text = std::move(live_.text);
  // Kept aside because the live value is zeroed before the axes are worked out. touchStick is not
  // zeroed: it is a position that lasts, while the look value is movement to be used up once.
  const glm::vec2 touchLook = live_.touchLook;
  live_.pointerDelta = {0, 0};
  live_.touchLook = {0, 0};
  live_.scroll = 0;
  // A moved-from string may hold anything, so it is emptied explicitly.
  live_.text.clear();

  // A negative step would make MoveToward walk away from its goal.
  const float dt = std::max(0.f, world_.clock().unscaledDeltaTime);
  frame_.raw.clear();
  frame_.smoothed.clear();
  for (const AxisBinding& axis : bindings_.axes) {
    // An axis bound to the mouse measures movement, so it is neither smoothed nor limited to
    // -1..1, unlike the others.
    const bool pointerLike = axis.mouse != PointerAxis::None;
    const float sign = axis.invert ? -1.f : 1.f;
    // Several keys for one direction count once, so holding two positive keys still gives 1, and
    // opposite keys cancel to 0. The latched keys are read, so a quick tap moves the axis for one
    // frame.
    float digital = 0;
    for (KeyCode k : axis.positive)
      if (frame_.keys[static_cast<int>(k)].held) {
        digital += 1;
        break;
      }
    for (KeyCode k : axis.negative)
      if (frame_.keys[static_cast<int>(k)].held) {
        digital -= 1;
        break;
      }
    float analog = 0;
    if (axis.mouse == PointerAxis::X) analog += frame_.pointerDelta.x * axis.sensitivity;
    // Subtracted, so the axis rises as the pointer's y falls; LookY does the same below.
    if (axis.mouse == PointerAxis::Y) analog -= frame_.pointerDelta.y * axis.sensitivity;
    if (axis.gamepadAxis != PadAxis::None) {
      float v = DeadZone(PadAxisValue(axis.gamepadAxis), axis.deadZone);
      // On a movement axis the stick is a speed and must be scaled by the frame time: half
      // deflection at stickSpeed 100 over 0.02 s adds 1. Elsewhere its position is the value.
      analog += pointerLike ? v * axis.stickSpeed * dt : v;
    }
    switch (axis.touch) {
      case TouchAxis::StickX: analog += DeadZone(live_.touchStick.x, axis.deadZone); break;
      case TouchAxis::StickY: analog += DeadZone(live_.touchStick.y, axis.deadZone); break;
      case TouchAxis::LookX: analog += touchLook.x * axis.touchSensitivity; break;
      case TouchAxis::LookY: analog -= touchLook.y * axis.touchSensitivity; break;
      case TouchAxis::None: break;
    }
    // Added before the sign is applied, so an inverted axis inverts scripted values as well.
    analog += scripted_.axis(axis.name);

    float raw = (digital + analog) * sign;
    float keyPart = digital * sign;
    if (!pointerLike) {
      // Keys glide toward their value and back; sticks and scripts are taken as they are.
      float& s = keySmoothed_[axis.name];
      // Also reached with opposite keys held together, so the value then glides back to 0 at the
      // gravity rate.
      if (keyPart == 0) {
        s = MoveToward(s, 0, axis.gravity * dt);
      } else {
        // With snap, reversing direction drops the old value first: from 0.6 with the negative key
        // held, the glide starts at 0 instead of working its way down from 0.6.
        if (axis.snap && s * keyPart < 0) s = 0;
        // With a sensitivity of 3 and a frame of 0.1 s, a key takes the value to 0.3, 0.6, 0.9 and
        // then 1.
        s = MoveToward(s, keyPart, axis.sensitivity * dt);
      }
      // A key and a stick pushed the same way could add up to 2.
      raw = std::clamp(raw, -1.f, 1.f);
      frame_.smoothed[axis.name] = std::clamp(s + analog * sign, -1.f, 1.f);
    } else {
      frame_.smoothed[axis.name] = raw;
    }
    frame_.raw[axis.name] = raw;
  }
}

// Takes the pad deflected furthest, keeping its sign: 0.3 and -0.8 give -0.8. A pad at rest
// therefore never hides one in use, and with no pads the answer is 0. The axis is used as an
// index, so FrameBegin rules out PadAxis::None before calling.
float InputSystem::PadAxisValue(PadAxis axis) const {
  float best = 0;
  for (const auto& [id, pad] : pads_) {
    float v = pad.axes[static_cast<int>(axis)];
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// --- reads ---------------------------------------------------------------------------------------

namespace {
// Searches by string_view without building a std::string. The pointer is into the map, so it must
// not be kept past the next FrameBegin, which clears these maps.
template <class Map>
const typename Map::mapped_type* Lookup(const Map& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

float InputSystem::GetAxis(std::string_view name) const {
  if (const float* v = Lookup(frame_.smoothed, name)) return *v;
  // A name that is bound but not latched yet quietly reads 0. One that is not bound is logged
  // once, then remembered until SetBindings clears the list, so a read in every frame does not
  // flood the log. Axes and buttons share that list.
  if (!bindings_.FindAxis(name) &&
      std::find(unknownLogged_.begin(), unknownLogged_.end(), name) == unknownLogged_.end()) {
    unknownLogged_.emplace_back(name);
    world_.log().WriteError("no input axis named \"" + std::string(name) + "\"");
  }
  return 0;
}

float InputSystem::GetAxisRaw(std::string_view name) const {
  if (const float* v = Lookup(frame_.raw, name)) return *v;
  // FrameBegin fills raw and smoothed under the same names, so a name missing here is missing
  // there too; GetAxis then answers 0 and does the logging.
  return GetAxis(name);
}

bool InputSystem::GetButton(std::string_view name) const {
  // Reads the latched frame rather than the live state, so the answer does not change between two
  // FrameBegin calls.
  if (const Edge* e = Lookup(frame_.buttons, name)) return e->held;
  if (!bindings_.FindButton(name) &&
      std::find(unknownLogged_.begin(), unknownLogged_.end(), name) == unknownLogged_.end()) {
    unknownLogged_.emplace_back(name);
    world_.log().WriteError("no input button named \"" + std::string(name) + "\"");
  }
  return false;
}

bool InputSystem::GetButtonDown(std::string_view name) const {
  const Edge* e = Lookup(frame_.buttons, name);
  // For a missing name GetButton answers false and logs if the name is unknown.
  return e ? e->down : GetButton(name);
}

bool InputSystem::GetButtonUp(std::string_view name) const {
  const Edge* e = Lookup(frame_.buttons, name);
  return e ? e->up : GetButton(name);
}

bool InputSystem::GetKey(KeyCode key) const {
  int i = static_cast<int>(key);
  // Index 0 is never a key, and values out of range read as not held.
  return i > 0 && i < kKeyCodeCount && frame_.keys[i].held;
}
bool InputSystem::GetKeyDown(KeyCode key) const {
  int i = static_cast<int>(key);
  return i > 0 && i < kKeyCodeCount && frame_.keys[i].down;
}
bool InputSystem::GetKeyUp(KeyCode key) const {
  int i = static_cast<int>(key);
  return i > 0 && i < kKeyCodeCount && frame_.keys[i].up;
}
bool InputSystem::GetMouseButton(int button) const {
  // Unlike keys, mouse buttons start at index 0.
  return button >= 0 && button < kMouseButtons && frame_.mouse[button].held;
}
bool InputSystem::GetMouseButtonDown(int button) const {
  return button >= 0 && button < kMouseButtons && frame_.mouse[button].down;
}
bool InputSystem::GetMouseButtonUp(int button) const {
  return button >= 0 && button < kMouseButtons && frame_.mouse[button].up;
}

// --- cursor lock ---------------------------------------------------------------------------------

void InputSystem::SetCursorLocked(bool locked) {
  cursorLocked_ = locked;
  // Applied at once when possible; if the device cannot do so yet, FrameBegin keeps trying.
  ApplyCursorLock();
}

void InputSystem::ApplyCursorLock() {
  // Headless (tests, servers, bots): no device, or one without a window yet; only the flag.
  if (!device_ || appliedLock_ == cursorLocked_) return;
  // Recorded only when the device answers true. After false the two flags still differ, which is
  // what makes FrameBegin try again.
  if (device_->ApplyCursorLock(cursorLocked_))
    appliedLock_ = cursorLocked_;  // once per change, even where relative mode is refused
}

// --- scripted input ------------------------------------------------------------------------------

void ScriptedInput::SetAxis(std::string_view name, float value) {
  if (!std::isfinite(value)) value = 0;
  // Zero is stored as no entry. Other values last from frame to frame until they are set again or
  // cleared.
  if (value == 0) {
    if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
    return;
  }
  axes_[std::string(name)] = value;
}

float ScriptedInput::axis(std::string_view name) const {
  auto it = axes_.find(name);
  // No entry reads as 0, so FrameBegin can add the scripted part to each axis without checking.
  return it == axes_.end() ? 0.f : it->second;
}

void ScriptedInput::PressButton(std::string_view name) {
  // Stays down until ReleaseButton or Clear. A name without a binding is remembered but shows
  // nowhere, as RefreshButtons goes through the bound names only.
  buttons_[std::string(name)] = true;
  system_.RefreshButtons();
}

void ScriptedInput::ReleaseButton(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return;
  buttons_.erase(it);
  system_.RefreshButtons();
}

void ScriptedInput::PressKey(KeyCode key) {
  // A key is listed at most once, so one ReleaseKey undoes any number of presses.
  if (key == KeyCode::None || std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
  keys_.push_back(key);
  system_.RefreshKey(key);
  system_.RefreshButtons();
}

void ScriptedInput::ReleaseKey(KeyCode key) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return;
  // Removed before the refresh, because RefreshKey searches this list to decide whether the key is
  // held.
  keys_.erase(it);
  system_.RefreshKey(key);
  system_.RefreshButtons();
}

void ScriptedInput::MovePointer(glm::vec2 position) {
  // The delta is taken from the current pointer, so scripted moves turn mouse axes as real ones
  // do.
  system_.PointerMoved(position, position - system_.live_.pointer);
}

void ScriptedInput::PointerDown(int button) {
  if (button < 0 || button >= InputSystem::kMouseButtons) return;
  // Each button is listed once, as keys are, so a single PointerUp lets it go.
  if (std::find(pointerButtons_.begin(), pointerButtons_.end(), button) != pointerButtons_.end()) return;
  pointerButtons_.push_back(button);
  system_.RefreshMouse(button);
  system_.RefreshButtons();
}

void ScriptedInput::PointerUp(int button) {
  auto it = std::find(pointerButtons_.begin(), pointerButtons_.end(), button);
  if (it == pointerButtons_.end()) return;
  pointerButtons_.erase(it);
  system_.RefreshMouse(button);
  system_.RefreshButtons();
}

void ScriptedInput::Scroll(float delta) {
  // Adds to the wheel's own movement until the next FrameBegin; values that are not finite are
  // dropped.
  if (std::isfinite(delta)) system_.live_.scroll += delta;
}

void ScriptedInput::Type(std::string text) { system_.live_.text += text; }

void ScriptedInput::TouchDown(int finger, glm::vec2 position) {
  // The list pairs the events: a finger already down cannot land again, and moves or lifts of a
  // finger that is not down are ignored.
  if (std::find(fingers_.begin(), fingers_.end(), finger) != fingers_.end()) return;
  fingers_.push_back(finger);
  system_.Finger(finger, position, TouchPhase::Down);
}

void ScriptedInput::TouchMove(int finger, glm::vec2 position) {
  if (std::find(fingers_.begin(), fingers_.end(), finger) == fingers_.end()) return;
  system_.Finger(finger, position, TouchPhase::Move);
}

void ScriptedInput::TouchUp(int finger) {
  auto it = std::find(fingers_.begin(), fingers_.end(), finger);
  if (it == fingers_.end()) return;
  fingers_.erase(it);
  // A lift carries no position, so the last known one is used: the touch controls' record of this
  // finger if they have one, otherwise the pointer. For the finger acting as the pointer that
  // means a lift without movement.
  glm::vec2 at = system_.touch_ ? system_.touch_->FingerPosition(finger).value_or(system_.live_.pointer)
                                : system_.live_.pointer;
  system_.Finger(finger, at, TouchPhase::Up);
}

void ScriptedInput::Clear() {
  axes_.clear();
  buttons_.clear();
  // The list must be empty before the refreshes, since RefreshKey would otherwise find the keys in
  // it and keep them held. The pointer buttons below need the same order.
  std::vector<KeyCode> keys = std::move(keys_);
  keys_.clear();
  for (KeyCode k : keys) system_.RefreshKey(k);
  std::vector<int> pointer = std::move(pointerButtons_);
  pointerButtons_.clear();
  for (int b : pointer) system_.RefreshMouse(b);
  // A copy, because TouchUp erases from fingers_ while this loop runs.
  std::vector<int> fingers = fingers_;
  for (int f : fingers) TouchUp(f);
  // Comes last, when keys, pointer buttons and fingers are all let go, so named buttons settle on
  // the real devices and on-screen controls alone.
  system_.RefreshButtons();
}

// --- the static facade ---------------------------------------------------------------------------

float Input::GetAxis(std::string_view name) {
  // Without a current world there is no input system, and the facade answers with a neutral value:
  // 0, false or empty text.
  InputSystem* s = InputSystem::Current();
  return s ? s->GetAxis(name) : 0.f;
}
float Input::GetAxisRaw(std::string_view name) {
  InputSystem* s = InputSystem::Current();
  return s ? s->GetAxisRaw(name) : 0.f;
}
bool Input::GetButton(std::string_view name) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetButton(name);
}
bool Input::GetButtonDown(std::string_view name) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetButtonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetButtonUp(name);
}
bool Input::GetKey(KeyCode key) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetKeyUp(key);
}
bool Input::GetMouseButton(int button) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
  InputSystem* s = InputSystem::Current();
  return s && s->GetMouseButtonUp(button);
}
glm::vec2 Input::mousePosition() {
  InputSystem* s = InputSystem::Current();
  return s ? s->mousePosition() : glm::vec2(0, 0);
}
std::string_view Input::inputString() {
  InputSystem* s = InputSystem::Current();
  return s ? s->inputString() : std::string_view();
}
float Input::mouseScrollDelta() {
  InputSystem* s = InputSystem::Current();
  return s ? s->mouseScrollDelta() : 0.f;
}
void Input::SetCursorLocked(bool locked) {
  // Without a current world the request is dropped, not kept for a later one.
  if (InputSystem* s = InputSystem::Current()) s->SetCursorLocked(locked);
}
bool Input::cursorLocked() {
  InputSystem* s = InputSystem::Current();
  return s && s->cursorLocked();
}
bool Input::touchControlsShown() {
  InputSystem* s = InputSystem::Current();
  return s && s->touchControlsShown();
}

}  // namespace engine
