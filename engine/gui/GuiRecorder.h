#pragma once
// GuiRecorder: the recording backend tests drive the GUI with. After a frame it lists what the 2D
// layer holds (drawn texts and controls of both toolkits), finds a control by its name or its
// text, and clicks, types into or drags controls by feeding the world's ScriptedInput and stepping
// the world a frame at a time, the way a player's pointer would.
//
//   GuiRecorder gui(world);
//   gui.Step();
//   ASSERT_TRUE(gui.Click("Resume"));
//   EXPECT_TRUE(gui.HasText("Main menu"));
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/World.h"
#include "engine/gui/Painter.h"
#include "engine/input/Input.h"

namespace engine {

class GuiRecorder {
 public:
  explicit GuiRecorder(World& world, float frameTime = 1.f / 60.f);

  World& world() { return world_; }
  // Steps the world `frames` frames.
  void Step(int frames = 1);

  // --- what the last frame drew ---------------------------------------------------------------
  const std::vector<PaintCommand>& commands() const;
  const std::vector<ControlRecord>& controls() const;
  // Every drawn text as shown (markup stripped), in drawing order.
  std::vector<std::string> texts() const;
  // Whether some drawn text is `text`, or contains it when `partial`.
  bool HasText(std::string_view text, bool partial = false) const;
  // The last-drawn (topmost) control whose name is `nameOrText`, else whose text is; with a
  // `kind` only controls of that kind. Null when none matches.
  const ControlRecord* Find(std::string_view nameOrText, std::string_view kind = {}) const;
  std::vector<ControlRecord> FindAll(std::string_view kind) const;
  // The text command drawn with this text (as shown), or null.
  const PaintCommand* FindText(std::string_view text) const;
  // One line per control and text, for failure messages.
  std::string Dump() const;

  // --- acting ----------------------------------------------------------------------------------
  // Moves the pointer to the visible middle of the control and presses and releases it over
  // three frames (move, press, release). False, doing nothing, when no such control is drawn or
  // none of it is on screen.
  bool Click(std::string_view nameOrText);
  bool ClickAt(glm::vec2 point);
  // Clicks the field to focus it, then types `text` in one frame; a '\n' in the text presses
  // Return. False when the field is not drawn.
  bool Type(std::string_view nameOrText, std::string_view text);
  // Presses and releases a key over two frames.
  void PressKey(KeyCode key);
  // Presses on the first control, moves to the second over `moveFrames` frames, releases there.
  bool Drag(std::string_view fromNameOrText, std::string_view toNameOrText, int moveFrames = 4);
  bool DragPoints(glm::vec2 from, glm::vec2 to, int moveFrames = 4);
  // One wheel turn over a point, in one frame.
  void Scroll(glm::vec2 point, float delta);

 private:
  ScriptedInput& input();
  // The middle of the part of the control that is inside its clip and on screen.
  bool VisibleCenter(const ControlRecord& control, glm::vec2& center) const;

  World& world_;
  float frameTime_;
};

}  // namespace engine
