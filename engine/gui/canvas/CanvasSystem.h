#pragma once
// CanvasSystem: one device's retained canvas. Each frame, from the 2D layer's draw hook (after
// the late updates, before the immediate-mode OnGui pass), it
//   1. lays out every root canvas (sortingOrder, then the order they were enabled) and lists
//      what they draw, in hierarchy order;
//   2. moves the pointer (Input's mouse or touch pointer): enter/exit, wheel, press, drag,
//      release, in that order (see CanvasEvents.h for who receives what);
//   3. hands the frame's typing to the focused input field;
//   4. lays out again (handlers move things) and draws into the Painter2D, registering buttons,
//      input fields, sliders and every other named raycast target as controls, so the GUI
//      recorder can find them by name or shown text.
// With the cursor locked (mouse look) the canvas sees no pointer: the hovered objects get
// their exits and a press in progress ends without a click.
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/gui/Painter.h"
#include "engine/gui/canvas/CanvasEvents.h"

namespace engine::ui {

class Canvas;
class Graphic;
class InputField;

class CanvasSystem final : public WorldSystem {
 public:
  explicit CanvasSystem(World& world);
  ~CanvasSystem() override;
  CanvasSystem(const CanvasSystem&) = delete;
  CanvasSystem& operator=(const CanvasSystem&) = delete;

  // The world's canvas system, made on first use.
  static CanvasSystem& Of(World& world);

  // What one frame draws, in draw order.
  struct Item {
    Ref<GameObject> object;
    Graphic* graphic = nullptr;  // good until the end of the frame it was listed in
    Rect rect;                   // pixels
    Rect clip = Painter2D::Unclipped();
    float unitScale = 1;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  std::vector<Item> Layout() const;
  // The topmost raycast target at a screen point (null when none): as the pointer sees it.
  GameObject* Raycast(glm::vec2 point) const;
  // Whether the pointer was over a canvas raycast target this frame (game input can ignore
  // clicks meant for the interface).
  bool pointerOverCanvas() const { return pointerOver_; }
  const PointerEventData& pointer() const { return pointer_; }

  // Keyboard focus for input fields: the focused field's edit ends (onEndEdit) when another
  // one takes the focus or the focus is cleared with null.
  void Focus(InputField* field);
  // Forgets the focus without ending the edit (a field being disabled).
  void DropFocus(InputField& field);
  InputField* focused() const { return focused_.get(); }

  // For Canvas.
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);

  // One canvas frame (the draw hook).
  void Run();

 private:
  void Collect(GameObject& object, const struct CanvasFrame& frame, const struct CanvasGroupState& groups,
               const Rect& clip, std::vector<Item>& out) const;
  const Item* Hit(const std::vector<Item>& items, glm::vec2 point) const;
  void MovePointer(const std::vector<Item>& items);
  void HoverTo(GameObject* target);
  void Press(GameObject* target);
  void DragStep();
  void Release(GameObject* target);
  void Draw(const std::vector<Item>& items);
  std::vector<Ref<Canvas>> SortedCanvases() const;

  World& world_;
  int hook_ = 0;
  std::vector<Ref<Canvas>> canvases_;
  PointerEventData pointer_;
  bool pointerKnown_ = false;
  bool pointerOver_ = false;
  bool pressing_ = false;
  bool eligibleForClick_ = false;
  std::vector<Ref<GameObject>> hovered_;  // leaf first
  Ref<InputField> focused_;
};

}  // namespace engine::ui
