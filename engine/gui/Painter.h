#pragma once
// Painter2D: the one 2D layer of a device. Both GUI toolkits (the retained canvas and the
// immediate-mode GUI) draw into it each frame; the GL renderer draws its commands over the 3D
// picture, and tests read them through GuiRecorder. GuiSystem clears it at the start of a frame.
//
// Coordinates are pixels with the origin at the top-left of the screen. Text is laid out when it
// is submitted (with the shared font, see GuiFont), so the layout is the same headless and drawn.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Math.h"

namespace engine {

class Texture;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  // Left and top edges inside, right and bottom edges outside.
  bool Contains(glm::vec2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
  bool empty() const { return !(width > 0 && height > 0); }
  // The overlap of two rectangles (zero-sized when they do not meet).
  Rect Intersect(const Rect& other) const;
  bool operator==(const Rect&) const = default;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// A control either toolkit drew this frame, for tests and tools: kind ("Button", "Label",
// "TextField", "Box", "Texture", "ScrollView", or the canvas's kinds), its name (a control name
// or an object's name), its text as shown (markup stripped) and its rectangle on screen.
struct ControlRecord {
  std::string kind;
  std::string name;
  std::string text;
  Rect rect;
  // Filled by AddControl: the part of the screen the control may draw on (its clip rectangle).
  Rect clip{};
  bool interactable = true;
};

// One laid-out piece of text: one line's run of one style.
struct TextSpan {
  std::string text;
  Color color;
  float size = 0;
  bool bold = false;
  bool italic = false;
  glm::vec2 position{0, 0};  // top-left of the span's line box
  float width = 0;
};

struct PaintCommand {
  enum class Kind { Fill, Image, Text };
  Kind kind = Kind::Fill;
  Rect rect;                          // where it was asked to go
  Rect clip;                          // the clip rectangle in force
  Color color{1, 1, 1, 1};            // fill colour, picture tint, or the text's base colour
  std::shared_ptr<Texture> texture;   // Image
  Rect uv{0, 0, 1, 1};                // Image: (0, 0) is the picture's first stored row, left
  // Text
  std::string text;                   // as submitted
  std::string plainText;              // as shown, markup stripped
  float fontSize = 0;
  TextAnchor anchor = TextAnchor::UpperLeft;
  bool richText = false;
  bool wordWrap = false;
  std::vector<TextSpan> spans;
  Rect bounds;                        // the laid-out text's extent
};

class Painter2D {
 public:
  Painter2D();

  void Clear();

  void Fill(Rect rect, Color color);
  void Image(Rect rect, std::shared_ptr<Texture> texture, Color tint = {1, 1, 1, 1}, Rect uv = {0, 0, 1, 1});
  // Lays the text out in `rect`: lines break at '\n' and, with `wordWrap`, at spaces (a word
  // wider than the rectangle breaks between characters). With `richText` the markup of
  // ParseRichText applies; without it the tags are drawn as they are.
  void Text(Rect rect, std::string_view text, float fontSize, Color color,
            TextAnchor anchor = TextAnchor::UpperLeft, bool richText = false, bool wordWrap = false);

  // Clip rectangles nest: each one is cut by the one in force. A pop without a push is ignored.
  void PushClip(Rect rect);
  void PopClip();
  Rect clip() const { return clips_.back(); }
  size_t clipDepth() const { return clips_.size() - 1; }

  // The size the text takes on one line per '\n' (no wrapping), markup stripped when rich.
  glm::vec2 MeasureText(std::string_view text, float fontSize, bool richText = false) const;

  void AddControl(ControlRecord control);

  const std::vector<PaintCommand>& commands() const { return commands_; }
  const std::vector<ControlRecord>& controls() const { return controls_; }

  // The clip rectangle in force when nothing is pushed: everything.
  static Rect Unclipped() { return {-1e7f, -1e7f, 2e7f, 2e7f}; }

 private:
  std::vector<PaintCommand> commands_;
  std::vector<ControlRecord> controls_;
  std::vector<Rect> clips_;
};

}  // namespace engine
