#pragma once
// TouchControls: the on-screen controls of a phone. A move stick on the left feeds "Horizontal"
// and "Vertical"; a drag on the right half (the look area) feeds "Mouse X" and "Mouse Y"; six
// buttons on the lower right hold "Jump", "Fire1", "Fire2", "Interact", "Reload" and "Sprint",
// and three smaller ones along the top left "Menu", "Inventory" and "Scoreboard" (and the keys
// those buttons are bound to, so F and R work from the screen).
//
// The input system hands it every finger first (SDL finger events and scripted touches alike);
// the fingers it does not take are the pointer, so the GUI stays usable. While the cursor is
// free (a panel is open) it takes only fingers on its own stick base and buttons, and the look
// area is off; a finger landing on a GUI button or field drawn last frame is the pointer's too. It draws itself in the GUI pass while InputSystem::touchControlsShown().
//
// Authored fields: stickRadius, margin, buttonSize, buttonGap (pixels), opacity.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/gui/Painter.h"
#include "engine/input/Input.h"
#include "engine/input/TouchLayer.h"

namespace engine {

class InputSystem;
class World;

class TouchControls : public Component, public TouchLayer {
 public:
  static void Describe(ClassBuilder<TouchControls>& c);
  // The world's controls: the existing ones, or a new object kept across scene loads.
  static TouchControls& Install(World& world);

  float stickRadius = 110;
  float margin = 48;
  float buttonSize = 96;
  float buttonGap = 16;
  float opacity = 0.45f;

  struct Button {
    std::string name;   // the named button it holds
    std::string label;  // what it shows
  };
  static const std::vector<Button>& Buttons();
  static constexpr size_t kActionButtons = 6;  // the first six, in the grid; the rest on top

  // Layout on the input system's screen size.
  Rect StickBase() const;
  Rect LookArea() const;
  std::optional<Rect> ButtonRect(std::string_view name) const;

  // What the controls hold now.
  glm::vec2 stick() const { return stick_; }
  bool ButtonHeld(std::string_view name) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnGui() override;

 private:
  // TouchLayer, for the input system.
  bool OnFinger(int64_t finger, glm::vec2 position, TouchPhase phase) override;
  void Latch() override;
  std::optional<glm::vec2> FingerPosition(int64_t finger) const override;
  void InputGone() override { system_ = nullptr; }

  void ReleaseAll();
  bool OverGuiControl(glm::vec2 position) const;
  glm::vec2 screen() const;
  void MoveStick(glm::vec2 position);

  InputSystem* system_ = nullptr;  // set while enabled; cleared by the system if it goes first
  std::optional<int64_t> stickFinger_;
  glm::vec2 stickOrigin_{0, 0};
  glm::vec2 stick_{0, 0};
  std::optional<int64_t> lookFinger_;
  glm::vec2 lookLast_{0, 0};
  std::map<int64_t, std::string> buttonFingers_;
  std::map<int64_t, glm::vec2> fingers_;  // every finger the controls hold, where it is
};

}  // namespace engine
