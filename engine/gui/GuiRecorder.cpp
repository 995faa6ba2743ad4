/*
 * Drives a world's GUI from a test and reads back what it painted. The queries look straight into
 * the GuiSystem's painter, so they show the last frame stepped. The actions find a control there,
 * turn it into a point, feed the scripted input and call Step so that the world sees each change.
 * A control must therefore have been drawn by an earlier Step before it can be clicked, typed into
 * or dragged.
 */
#include "engine/gui/GuiRecorder.h"

#include <cstdio>

#include "engine/gui/GuiSystem.h"

namespace engine {

GuiRecorder::GuiRecorder(World& world, float frameTime) : world_(world), frameTime_(frameTime) {
  GuiSystem::Of(world_);
  InputSystem::Of(world_);
}

void GuiRecorder::Step(int frames) {
  for (int i = 0; i < frames; ++i) world_.Step(frameTime_);
}

ScriptedInput& GuiRecorder::input() { return InputSystem::Of(world_).scripted(); }

const std::vector<PaintCommand>& GuiRecorder::commands() const { return GuiSystem::Of(world_).painter().commands(); }
const std::vector<ControlRecord>& GuiRecorder::controls() const { return GuiSystem::Of(world_).painter().controls(); }

std::vector<std::string> GuiRecorder::texts() const {
  std::vector<std::string> found;
  for (const PaintCommand& c : commands())
    if (c.kind == PaintCommand::Kind::Text) found.push_back(c.plainText);
  return found;
}

// With partial set, an empty text matches as soon as one text command exists.
bool GuiRecorder::HasText(std::string_view text, bool partial) const {
  for (const PaintCommand& c : commands())
    if (c.kind == PaintCommand::Kind::Text && (partial ? c.plainText.find(text) != std::string::npos : c.plainText == text))
      return true;
  return false;
}

// The name pass runs to its end first, so a control named "Resume" wins over a later one that
// merely shows "Resume". The result points into the painter's own list and is not a copy; Click
// and Drag take the centre from it before they step.
const ControlRecord* GuiRecorder::Find(std::string_view nameOrText, std::string_view kind) const {
  const auto& all = controls();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((kind.empty() || it->kind == kind) && !it->name.empty() && it->name == nameOrText) return &*it;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((kind.empty() || it->kind == kind) && it->text == nameOrText) return &*it;
  return nullptr;
}

std::vector<ControlRecord> GuiRecorder::FindAll(std::string_view kind) const {
  std::vector<ControlRecord> found;
  for (const ControlRecord& c : controls())
    if (c.kind == kind) found.push_back(c);
  return found;
}

const PaintCommand* GuiRecorder::FindText(std::string_view text) const {
  for (const PaintCommand& c : commands())
    if (c.kind == PaintCommand::Kind::Text && c.plainText == text) return &c;
  return nullptr;
}

std::string GuiRecorder::Dump() const {
  std::string out;
  char line[160];
  for (const ControlRecord& c : controls()) {
    // The buffer cuts off an overlong kind; names and texts are appended as strings and stay
    // whole.
    std::snprintf(line, sizeof line, "%s name=\"", c.kind.c_str());
    out += line + c.name + "\" text=\"" + c.text + "\"";
    std::snprintf(line, sizeof line, " at (%g, %g, %g x %g)\n", c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    out += line;
  }
  for (const std::string& t : texts()) out += "text \"" + t + "\"\n";
  return out;
}

bool GuiRecorder::VisibleCenter(const ControlRecord& control, glm::vec2& center) const {
  const GuiSystem& gui = GuiSystem::Of(world_);
  Rect screen{0, 0, float(gui.screenWidth()), float(gui.screenHeight())};
  // Aiming at the visible part matters in scrolled views: a control 100 x 200 at the origin,
  // clipped to 100 x 50, is hit at (50, 25) and not at its hidden middle (50, 100). center is left
  // alone when nothing is visible.
  Rect visible = control.rect.Intersect(control.clip).Intersect(screen);
  if (visible.empty()) return false;
  center = visible.center();
  return true;
}

// One change per frame gives the GUI a frame with the pointer in place before the press, and one
// with the button held before the release.
bool GuiRecorder::ClickAt(glm::vec2 point) {
  input().MovePointer(point);
  Step();
  input().PointerDown(0);
  Step();
  input().PointerUp(0);
  Step();
  return true;
}

bool GuiRecorder::Click(std::string_view nameOrText) {
  const ControlRecord* control = Find(nameOrText);
  glm::vec2 center;
  if (!control || !VisibleCenter(*control, center)) return false;
  return ClickAt(center);
}

void GuiRecorder::PressKey(KeyCode key) {
  input().PressKey(key);
  Step();
  input().ReleaseKey(key);
  Step();
}

bool GuiRecorder::Type(std::string_view nameOrText, std::string_view text) {
  if (!Click(nameOrText)) return false;
  size_t start = 0;
  // The <= lets a text ending in '\n' finish with an empty piece, which types nothing. "ab\ncd"
  // takes seven frames: three for the click, one for "ab", two for Return, one for "cd". An empty
  // text just clicks.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) {
      input().Type(std::string(piece));
      Step();
    }
    if (end == std::string_view::npos) break;
    PressKey(KeyCode::Return);
    start = end + 1;
  }
  return true;
}

bool GuiRecorder::DragPoints(glm::vec2 from, glm::vec2 to, int moveFrames) {
  if (moveFrames < 1) moveFrames = 1;
  input().MovePointer(from);
  Step();
  input().PointerDown(0);
  Step();
  for (int i = 1; i <= moveFrames; ++i) {
    // The last step has a fraction of 1 and lands on the target before the release; four frames
    // stop at 1/4, 1/2, 3/4 and 1.
    input().MovePointer(from + (to - from) * (float(i) / float(moveFrames)));
    Step();
  }
  input().PointerUp(0);
  Step();
  return true;
}

bool GuiRecorder::Drag(std::string_view fromNameOrText, std::string_view toNameOrText, int moveFrames) {
  const ControlRecord* from = Find(fromNameOrText);
  const ControlRecord* to = Find(toNameOrText);
  glm::vec2 a, b;
  // Both points are fixed before the press, so a target that moves during the drag is not
  // followed.
  if (!from || !to || !VisibleCenter(*from, a) || !VisibleCenter(*to, b)) return false;
  return DragPoints(a, b, moveFrames);
}

void GuiRecorder::Scroll(glm::vec2 point, float delta) {
  // The move and the wheel are fed before the same Step, so no frame passes between them.
  input().MovePointer(point);
  input().Scroll(delta);
  Step();
}

}  // namespace engine
