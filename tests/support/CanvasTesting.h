/*
 * Sets up one simulated device with a screen and drives its canvas by scripted input. A test makes
 * a canvas, hangs elements under it, then moves, clicks or types. The input helpers step the
 * device themselves, so a frame has run on the new input when they return. The element helpers
 * step nothing, so new elements have not been through a frame until the test runs one.
 */
#pragma once
// Helpers for the canvas tests: a device with a screen, elements made in code, and the
// scripted pointer stepped a frame at a time.
#include <string>

#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/core/Screen.h"
#include "engine/gui/canvas/Canvas.h"
#include "engine/gui/canvas/CanvasSystem.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/input/Input.h"
#include "tests/support/Devices.h"

namespace canvastest {

// The defaults put a 100 by 100 element with its (0, 0) corner on the parent's. Box fills these
// fields by position, so their order matters.
struct Placement {
  engine::Vec2 anchorMin{0, 0}, anchorMax{0, 0}, pivot{0, 0}, position{0, 0}, size{100, 100};
};

class CanvasDevice {
 public:
  explicit CanvasDevice(support::DevicesOptions options = {}, int width = 800, int height = 600)
      : devices_(1, std::move(options)), scope_(devices_[0]) {
    engine::GuiSystem::Of(world());
    engine::InputSystem::Of(world());
    engine::Screen::SetSize(world(), width, height);
  }

  engine::World& world() { return devices_[0]; }
  support::Devices& devices() { return devices_; }
  engine::ScriptedInput& input() { return engine::InputSystem::Of(world()).scripted(); }
  const engine::Painter2D& painter() { return engine::GuiSystem::Of(world()).painter(); }

  engine::ui::Canvas* MakeCanvas(const std::string& name = "Canvas") {
    return world().CreateObject(name)->AddComponent<engine::ui::Canvas>();
  }
  // A child element with a RectTransform placed as asked.
  engine::GameObject* Element(engine::GameObject* parent, const std::string& name, const Placement& p) {
    engine::GameObject* o = world().CreateObject(name);
    // A null parent leaves the element without one.
    if (parent) o->SetParent(parent, false);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.position;
    rt->sizeDelta = p.size;
    return o;
  }
  // A top-left-anchored box at (x, y) of w × h canvas units.
  engine::GameObject* Box(engine::GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    return Element(parent, name, {{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
  }

  void Step(int frames = 1) { devices_.Step(frames); }
  void MoveTo(engine::Vec2 p) {
    input().MovePointer(p);
    Step();
  }
  void Down() {
    input().PointerDown(0);
    Step();
  }
  void Up() {
    input().PointerUp(0);
    Step();
  }
  // Takes three frames: the pointer arrives, presses and releases in separate ones, so the press
  // finds it already in place.
  void ClickAt(engine::Vec2 p) {
    MoveTo(p);
    Down();
    Up();
  }
  void Type(const std::string& text) {
    input().Type(text);
    Step();
  }
  // Press and release get a frame each; with both in one frame, the key would already be up when
  // the frame ran.
  void Key(engine::KeyCode key) {
    input().PressKey(key);
    Step();
    input().ReleaseKey(key);
    Step();
  }

 private:
  // The order of these two members matters: scope_ is built from a world inside devices_, so
  // devices_ must be constructed first and destroyed last.
  support::Devices devices_;
  engine::World::Scope scope_;
};

// The element must have a RectTransform, since the lookup is not checked for null; those made by
// Element do.
inline engine::Vec2 CenterOf(engine::GameObject* o) {
  return o->GetComponent<engine::ui::RectTransform>()->screenRect().center();
}

}  // namespace canvastest
