#pragma once
// The immediate-mode GUI, called from a component's OnGui: each call draws into the device's 2D
// layer (Painter2D) and answers the control's input for this frame.
//
//   if (GUI::Button({10, 10, 120, 30}, "Resume")) ...;
//   GUI::BeginGroup({x, y, 450, 350});   // coordinates inside are relative to the group
//   scroll = GUI::BeginScrollView({0, 0, 450, 350}, scroll, {0, 0, 430, 35 * n});
//   ...
//   GUI::EndScrollView(); GUI::EndGroup();
//
// State (the skin, colours, focus, the pressed button) belongs to the current world's GuiSystem;
// outside a world the calls draw nothing and answer false. Input is read from the current world's
// Input: a button reports a click once per press and release inside it, however many times a GUI
// pass runs in a frame, and typed text reaches the focused text field once per frame.
//
// Sections: styles and skins · the current event · the GUI facade.
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/Math.h"
#include "engine/gui/Painter.h"
#include "engine/input/Input.h"

namespace engine {

class Texture;

// --- styles and skins ------------------------------------------------------------------------

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  Rect Remove(Rect r) const { return {r.x + left, r.y + top, r.width - left - right, r.height - top - bottom}; }
};

// How a style looks in one state of its control.
struct GUIStyleState {
  Color textColor{1, 1, 1, 1};
  std::shared_ptr<Texture> background;  // stretched over the control when set
  Color backgroundColor{0, 0, 0, 0};    // filled when there is no background picture
};

struct GUIStyle {
  std::string name;
  GUIStyleState normal, hover, active, focused;
  RectOffset padding;
  int fontSize = 0;  // 0: the skin's fontSize
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  bool richText = true;

  // The size `text` takes in this style at `defaultFontSize` when fontSize is 0, padding included.
  glm::vec2 CalcSize(std::string_view text, int defaultFontSize = 14) const;
};

// The styles of the standard controls. A game changes a skin's styles in place ("labels are
// 35 px from here on"), and those changes last: the world's default skin is the world's own.
struct GUISkin {
  std::string name;
  int fontSize = 14;
  GUIStyle box, button, label, textField, textArea, scrollView, verticalScrollbar, verticalScrollbarThumb;

  // A fresh copy of the built-in look.
  static std::shared_ptr<GUISkin> MakeDefault();
};

// --- the current event -----------------------------------------------------------------------

enum class EventType { Repaint, MouseDown, MouseUp, MouseDrag, KeyDown, KeyUp, ScrollWheel, Used };

// What happened this frame, as one event: a key that went down (keyCode), else a pointer press
// or release, else a wheel turn, else Repaint.
struct GUIEvent {
  EventType type = EventType::Repaint;
  KeyCode keyCode = KeyCode::None;
  char32_t character = 0;  // the first character typed this frame
  glm::vec2 mousePosition{0, 0};
  int button = 0;

  void Use() { type = EventType::Used; }
  bool isKey() const { return type == EventType::KeyDown || type == EventType::KeyUp; }
  bool isMouse() const { return type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseDrag; }

  // The current world's event of this frame; a Repaint event outside a world. Reads as
  // GUIEvent::current().keyCode or GUIEvent::current()->keyCode.
  static GUIEvent& current();
  GUIEvent* operator->() { return this; }
};

// --- the GUI facade --------------------------------------------------------------------------

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

struct GUI {
  // GUI::skin = someSkin (nullptr: the default skin); GUI::skin->label.fontSize = 35;
  // GUISkin& s = GUI::skin();
  struct SkinSlot {
    SkinSlot& operator=(std::shared_ptr<GUISkin> skin);
    SkinSlot& operator=(std::nullptr_t) { return *this = std::shared_ptr<GUISkin>(); }
    GUISkin* operator->() const { return &(*this)(); }
    GUISkin& operator()() const;
    operator GUISkin&() const { return (*this)(); }
  };
  // GUI::color = {1, 1, 1, 0.5f}; Color c = GUI::color();
  struct ColorSlot {
    explicit constexpr ColorSlot(int which) : which_(which) {}
    ColorSlot& operator=(Color color);
    Color operator()() const;
    operator Color() const { return (*this)(); }

   private:
    int which_;
  };
  static inline SkinSlot skin{};
  static inline ColorSlot color{0};            // tints everything drawn
  static inline ColorSlot contentColor{1};     // tints texts and pictures
  static inline ColorSlot backgroundColor{2};  // tints backgrounds

  static void Label(Rect position, std::string_view text);
  static void Label(Rect position, std::string_view text, const GUIStyle& style);
  static void Label(Rect position, const std::shared_ptr<Texture>& image);
  static void Label(Rect position, const std::shared_ptr<Texture>& image, const GUIStyle& style);
  // True in the frame the pointer is released over the button it was pressed on.
  static bool Button(Rect position, std::string_view text);
  static bool Button(Rect position, std::string_view text, const GUIStyle& style);
  static bool Button(Rect position, const std::shared_ptr<Texture>& image);
  static bool Button(Rect position, const std::shared_ptr<Texture>& image, const GUIStyle& style);
  static void Box(Rect position, std::string_view text = {});
  static void Box(Rect position, std::string_view text, const GUIStyle& style);
  static void DrawTexture(Rect position, const std::shared_ptr<Texture>& image, ScaleMode mode = ScaleMode::StretchToFill,
                          bool alphaBlend = true, float imageAspect = 0);

  // Edits `text` in place while the field has keyboard focus: typed characters are added (up to
  // `maxLength` characters; 0 or less: no limit), Backspace removes the last one, and Return is
  // never added (nor anything typed after it in the same frame). A click focuses the field; a
  // press anywhere else takes the focus away. Answers whether the text changed.
  static bool TextField(Rect position, std::string& text, int maxLength = 0);
  static bool TextField(Rect position, std::string& text, int maxLength, const GUIStyle& style);

  // Groups nest; inside, coordinates are relative to the group and drawing is clipped to it.
  static void BeginGroup(Rect position);
  static void EndGroup();
  // Shows `viewRect` (content coordinates) through `position`, scrolled by `scrollPosition`;
  // the wheel over it scrolls, and so does dragging its scrollbar (shown when the content is
  // taller than the view). Answers the new scroll position, kept inside the content.
  static glm::vec2 BeginScrollView(Rect position, glm::vec2 scrollPosition, Rect viewRect);
  static void EndScrollView();

  // Names the next control drawn, so FocusControl and tests can find it.
  static void SetNextControlName(std::string name);
  static void FocusControl(std::string name);
  static std::string GetNameOfFocusedControl();
};

}  // namespace engine
