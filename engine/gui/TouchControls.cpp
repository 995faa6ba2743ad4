/*
 * Turns fingers into a move stick, a look drag and named buttons, and reports them to the input
 * system. OnFinger gives a finger its role on Down, and the finger keeps it until Up or
 * ReleaseAll, wherever it moves. Each held finger is in fingers_ and in exactly one of
 * stickFinger_, lookFinger_ and buttonFingers_, so these must change together. The layout is
 * computed from the screen size on each call, so drawing and hit tests agree. Input flows only
 * between OnEnable and OnDisable, while system_ is set.
 */
#include "engine/gui/TouchControls.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"

namespace engine {

void TouchControls::Describe(ClassBuilder<TouchControls>& c) {
  c.Field("stickRadius", &TouchControls::stickRadius);
  c.Field("margin", &TouchControls::margin);
  c.Field("buttonSize", &TouchControls::buttonSize);
  c.Field("buttonGap", &TouchControls::buttonGap);
  c.Field("opacity", &TouchControls::opacity);
}

TouchControls& TouchControls::Install(World& world) {
  World::Scope scope(world);
  // Controls already attached to the input system win, then any found in the world; only then is
  // an object made, so repeated calls do not pile up copies. An attached layer of another type is
  // passed over.
  if (InputSystem* input = world.GetSystem<InputSystem>(); input && input->touchControls())
    if (auto* shown = dynamic_cast<TouchControls*>(input->touchControls())) return *shown;
  if (TouchControls* existing = world.FindObjectOfType<TouchControls>()) return *existing;
  GameObject* object = world.CreateObject("TouchControls");
  world.DontDestroyOnLoad(*object);
  return *object->AddComponent<TouchControls>();
}

// Bottom row from the right: Jump, Fire1, Sprint; the row above: Fire2, Reload, Interact.
const std::vector<TouchControls::Button>& TouchControls::Buttons() {
  // The order is the layout: ButtonRect places a button by its index, and the first kActionButtons
  // go into the grid. Adding an action button means changing that constant as well.
  static const std::vector<Button> buttons = {
      {"Jump", "Jump"}, {"Fire1", "Fire"}, {"Sprint", "Run"},
      {"Fire2", "Aim"}, {"Reload", "Reload"}, {"Interact", "Use"},
      // The panel buttons, smaller, in a row along the top left (clear of the look area).
      {"Menu", "Menu"}, {"Inventory", "Bag"}, {"Scoreboard", "Score"},
  };
  return buttons;
}

glm::vec2 TouchControls::screen() const {
  // The fixed size lets the layout be asked for while the component is not attached.
  return system_ ? system_->screenSize() : glm::vec2(1280, 720);
}

Rect TouchControls::StickBase() const {
  glm::vec2 s = screen();
  // The same lower limit as in MoveStick, so the base is never empty. With the default fields on
  // 1280 x 720 the base is 220 wide with its corner at (48, 452).
  float r = std::max(1.f, stickRadius);
  return {margin, s.y - margin - 2 * r, 2 * r, 2 * r};
}

Rect TouchControls::LookArea() const {
  glm::vec2 s = screen();
  return {s.x / 2, 0, s.x / 2, s.y};
}

std::optional<Rect> TouchControls::ButtonRect(std::string_view name) const {
  const auto& buttons = Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].name != name) continue;
    glm::vec2 s = screen();
    // Counted from the left at 0.6 of the size: by default "Inventory", index 7, is in column 1,
    // at x = 48 + 57.6 + 16 = 121.6 and y = 24.
    if (i >= kActionButtons) {
      const float size = buttonSize * 0.6f;
      const float col = float(i - kActionButtons);
      return Rect{margin + col * (size + buttonGap), margin / 2, size, size};
    }
    // Columns count from the right and rows from the bottom. "Reload", index 4, is in column 1 of
    // row 1, by default at (1024, 464) on a 1280 x 720 screen.
    int col = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
    float x = s.x - margin - buttonSize - col * (buttonSize + buttonGap);
    float y = s.y - margin - buttonSize - row * (buttonSize + buttonGap);
    return Rect{x, y, buttonSize, buttonSize};
  }
  return std::nullopt;
}

// Looks through the fingers, since several may hold the same button; it counts as held until the
// last of them lifts.
bool TouchControls::ButtonHeld(std::string_view name) const {
  for (const auto& [finger, button] : buttonFingers_)
    if (button == name) return true;
  return false;
}

void TouchControls::OnEnable() {
  system_ = &InputSystem::Of(world());
  system_->AttachTouchControls(this);
}

void TouchControls::OnDisable() {
  // Must come before system_ is cleared, or buttons still held would never be reported as
  // released.
  ReleaseAll();
  if (system_) system_->DetachTouchControls(this);
  system_ = nullptr;
}

void TouchControls::ReleaseAll() {
  // The map is emptied before the loop so that ButtonHeld finds nothing and each held name gets
  // its release. The explicit clear is needed because a moved-from map has unspecified contents.
  std::map<int64_t, std::string> buttons = std::move(buttonFingers_);
  buttonFingers_.clear();
  if (system_) {
    for (const auto& [finger, name] : buttons)
      if (!ButtonHeld(name)) system_->SetTouchButton(name, false);
    system_->SetTouchStick({0, 0});
  }
  stickFinger_.reset();
  lookFinger_.reset();
  stick_ = {0, 0};
  fingers_.clear();
}

void TouchControls::Latch() {
  // Controls hidden under a resting finger let go of everything; later events of that finger are
  // then refused by OnFinger as not held.
  if (system_ && !system_->touchControlsShown()) ReleaseAll();
}

std::optional<glm::vec2> TouchControls::FingerPosition(int64_t finger) const {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return std::nullopt;
  return it->second;
}

void TouchControls::MoveStick(glm::vec2 position) {
  // The offset is measured in stick radii, so 1 is full deflection. From an origin of (158, 562)
  // with radius 110, a finger at (158, 452) gives (0, -1), which the flip turns into (0, 1).
  glm::vec2 d = (position - stickOrigin_) / std::max(1.f, stickRadius);
  d.y = -d.y;  // up the screen is forward
  float length = std::sqrt(d.x * d.x + d.y * d.y);
  // Dividing by the length limits the stick to a circle and keeps its direction; shorter offsets
  // stay proportional.
  if (length > 1) d /= length;
  stick_ = d;
  system_->SetTouchStick(d);
}

// Events come between frames, so the painter still holds what the last frame drew: a finger on
// a GUI control there is the pointer's, even inside the look area or the left half.
bool TouchControls::OverGuiControl(glm::vec2 position) const {
  GuiSystem* gui = world().GetSystem<GuiSystem>();
  if (!gui) return false;
  for (const ControlRecord& c : gui->painter().controls()) {
    // The clip test leaves out the part of a control that is cut off, for example by a scroll
    // view.
    if (!c.interactable || !c.rect.Contains(position) || !c.clip.Contains(position)) continue;
    // Only these kinds block a finger. The records OnGui adds for the touch controls have other
    // kinds; if "TouchLook" counted, the look area would block itself.
    if (c.kind == "Button" || c.kind == "TextField" || c.kind == "Slider" || c.kind == "Toggle" ||
        c.kind == "ScrollView")
      return true;
  }
  return false;
}

// True means the controls took the finger, false leaves it to the pointer.
bool TouchControls::OnFinger(int64_t finger, glm::vec2 position, TouchPhase phase) {
  if (!system_ || !isActiveAndEnabled()) return false;
  if (phase == TouchPhase::Down) {
    if (!system_->touchControlsShown() || fingers_.count(finger)) return false;
    const bool locked = system_->cursorLocked();
    // Buttons are tried before the stick and the look area because the grid lies inside the look
    // area. They work whether or not the cursor is locked.
    for (const Button& button : Buttons()) {
      if (!ButtonRect(button.name)->Contains(position)) continue;
      // Read before the finger is recorded, so a second finger on a held button sends no second
      // press.
      bool was = ButtonHeld(button.name);
      buttonFingers_[finger] = button.name;
      fingers_[finger] = position;
      if (!was) system_->SetTouchButton(button.name, true);
      return true;
    }
    Rect base = StickBase();
    glm::vec2 centre = base.center();
    glm::vec2 off = position - centre;
    // The base is hit as a circle, so the corners of its square do not count.
    const bool onBase = std::sqrt(off.x * off.x + off.y * off.y) <= base.width / 2;
    const bool open = locked && !OverGuiControl(position);  // nothing of the GUI under the finger
    if (!stickFinger_ && (onBase || (open && position.x < screen().x / 2))) {
      // On the base the stick deflects from its centre; elsewhere on the left it starts where
      // the thumb landed.
      stickFinger_ = finger;
      // A thumb landing off centre on the base deflects the stick at once; one landing elsewhere
      // starts at zero.
      stickOrigin_ = onBase ? centre : position;
      fingers_[finger] = position;
      MoveStick(position);
      return true;
    }
    if (open && !lookFinger_ && LookArea().Contains(position)) {
      lookFinger_ = finger;
      lookLast_ = position;
      fingers_[finger] = position;
      return true;
    }
    return false;
  }

  auto held = fingers_.find(finger);
  if (held == fingers_.end()) return false;
  held->second = position;
  if (auto b = buttonFingers_.find(finger); b != buttonFingers_.end()) {
    if (phase == TouchPhase::Up) {
      // The name is copied because erasing the entry destroys the string. The erase must precede
      // ButtonHeld, or this finger would still count as holding the button.
      std::string name = b->second;
      buttonFingers_.erase(b);
      if (!ButtonHeld(name)) system_->SetTouchButton(name, false);
    }
  } else if (stickFinger_ == finger) {
    if (phase == TouchPhase::Up) {
      stickFinger_.reset();
      stick_ = {0, 0};
      system_->SetTouchStick({0, 0});
    } else {
      MoveStick(position);
    }
  } else if (lookFinger_ == finger) {
    // The step is taken before lookLast_ moves on, and also on Up, so the last bit of a drag is
    // not lost.
    system_->AddTouchLook(position - lookLast_);
    lookLast_ = position;
    if (phase == TouchPhase::Up) lookFinger_.reset();
  }
  if (phase == TouchPhase::Up) fingers_.erase(finger);
  return true;
}

void TouchControls::OnGui() {
  if (!system_ || !system_->touchControlsShown()) return;
  Painter2D& painter = GuiSystem::Of(world()).painter();
  const float a = std::clamp(opacity, 0.f, 1.f);

  Rect base = StickBase();
  painter.Fill(base, {1, 1, 1, a * 0.5f});
  float knob = base.width * 0.4f;
  // While held, the knob is drawn around the point the stick is measured from, which may lie away
  // from the base; the base stays in its corner.
  glm::vec2 centre = stickFinger_ ? stickOrigin_ : base.center();
  // The stick's y points up and the screen's down, so the flip made in MoveStick is undone here.
  glm::vec2 at = centre + glm::vec2(stick_.x, -stick_.y) * (base.width / 2);
  painter.Fill({at.x - knob / 2, at.y - knob / 2, knob, knob}, {1, 1, 1, a});
  painter.AddControl({"TouchStick", "Move", "", base});
  // Nothing is painted for the look area; the record alone tells tests and tools where it is.
  painter.AddControl({"TouchLook", "Look", "", LookArea()});

  for (const Button& button : Buttons()) {
    Rect r = *ButtonRect(button.name);
    const bool down = ButtonHeld(button.name);
    painter.Fill(r, down ? Color{1, 1, 1, a} : Color{0.1f, 0.1f, 0.1f, a});
    // Labels ignore the opacity field and stay opaque, turning black on the light fill of a held
    // button.
    painter.Text(r, button.label, buttonSize * 0.22f, down ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1},
                 TextAnchor::MiddleCenter);
    painter.AddControl({"TouchButton", button.name, button.label, r});
  }
}

VANTOR_COMPONENT(TouchControls, engine::Component);

namespace {
// The input system makes the controls the first frame they are to be shown.
[[maybe_unused]] const bool kMakerInstalled =
    (InputSystem::SetTouchControlsMaker([](World& world) { TouchControls::Install(world); }), true);
}  // namespace

}  // namespace engine
