/*
 * Draws immediate-mode controls and answers their input in the same call, keeping no object per
 * control. A call looks up the current GuiSystem, shifts its rectangle by the open group's origin,
 * settles input against the shared state, draws through the painter and records the control there.
 * Skin, tints, focus, the held press and the "taken" marks live in that state, so the order of
 * calls decides which control gets a press or a wheel turn. Groups and scroll views push an origin
 * and a clip that their matching end call must pop.
 */
#include "engine/gui/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/gui/GuiFont.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/RichText.h"
#include "engine/render/Texture.h"

namespace engine {

// --- styles and skins --------------------------------------------------------------------------

glm::vec2 GUIStyle::CalcSize(std::string_view text, int defaultFontSize) const {
  // The style's own size wins; 0 or less falls back to the caller's default.
  float size = float(fontSize > 0 ? fontSize : defaultFontSize);
  // wordWrap plays no part here, so this is the size of the unwrapped text. Text measuring 80 x 14
  // with the default button padding (6, 6, 3, 3) gives 92 x 20.
  glm::vec2 measured = richText ? Painter2D().MeasureText(text, size, true) : GuiFont::Shared().Measure(text, size);
  return {measured.x + padding.left + padding.right, measured.y + padding.top + padding.bottom};
}

std::shared_ptr<GUISkin> GUISkin::MakeDefault() {
  auto skin = std::make_shared<GUISkin>();
  skin->name = "Default";
  const Color text{0.9f, 0.9f, 0.9f, 1};
  // Gives all four states the same look, so the code below only has to set the states that differ.
  auto style = [&](const char* name, TextAnchor alignment, Color background, RectOffset padding) {
    GUIStyle s;
    s.name = name;
    s.alignment = alignment;
    s.padding = padding;
    for (GUIStyleState* state : {&s.normal, &s.hover, &s.active, &s.focused}) {
      state->textColor = text;
      state->backgroundColor = background;
    }
    return s;
  };
  skin->box = style("box", TextAnchor::UpperCenter, {0.1f, 0.1f, 0.1f, 0.6f}, {4, 4, 4, 4});
  skin->button = style("button", TextAnchor::MiddleCenter, {0.25f, 0.25f, 0.28f, 0.9f}, {6, 6, 3, 3});
  skin->button.hover.backgroundColor = {0.35f, 0.35f, 0.4f, 0.95f};
  skin->button.hover.textColor = Color{1, 1, 1, 1};
  skin->button.active.backgroundColor = {0.15f, 0.15f, 0.18f, 1};
  // Zero alpha makes DrawBackground skip the fill, so a label shows only its text.
  skin->label = style("label", TextAnchor::UpperLeft, {0, 0, 0, 0}, {2, 2, 2, 2});
  skin->label.wordWrap = true;
  skin->textField = style("textfield", TextAnchor::MiddleLeft, {0.05f, 0.05f, 0.05f, 0.85f}, {4, 4, 2, 2});
  skin->textField.richText = false;
  skin->textField.focused.backgroundColor = {0.1f, 0.1f, 0.12f, 0.95f};
  // Copied after textField is complete, so the text area inherits its focused colour and its
  // disabled rich text; a textField setting added below this line would not carry over.
  skin->textArea = skin->textField;
  skin->textArea.name = "textarea";
  skin->textArea.alignment = TextAnchor::UpperLeft;
  skin->textArea.wordWrap = true;
  skin->scrollView = style("scrollview", TextAnchor::UpperLeft, {0, 0, 0, 0}, {});
  skin->verticalScrollbar = style("verticalscrollbar", TextAnchor::UpperLeft, {0.1f, 0.1f, 0.1f, 0.5f}, {});
  skin->verticalScrollbarThumb = style("verticalscrollbarthumb", TextAnchor::UpperLeft, {0.6f, 0.6f, 0.6f, 0.8f}, {});
  return skin;
}

// --- the current event -------------------------------------------------------------------------

GUIEvent& GUIEvent::current() {
  if (GuiSystem* gui = GuiSystem::Current()) return gui->currentEvent();
  // Outside a world the caller still gets a valid reference. It is reset on each call, so a Use()
  // or an edit made through an earlier reference does not linger, and each thread has its own.
  static thread_local GUIEvent none;
  none = GUIEvent{};
  return none;
}

// --- helpers -----------------------------------------------------------------------------------

namespace {

constexpr float kScrollbarWidth = 8;
constexpr float kWheelStep = 40;  // pixels per wheel notch

// Component-wise, alpha included: white changes nothing, and two half-transparent tints give a
// quarter.
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Groups and scroll views push origins that are already in screen coordinates, so one addition is
// enough at any nesting depth.
Rect ToScreen(GuiSystem& gui, Rect r) {
  glm::vec2 o = gui.origin();
  return {r.x + o.x, r.y + o.y, r.width, r.height};
}

// Identifies an unnamed control by its place, rounded to whole pixels: x of 10.2 and 10.4 both
// read as 10. A control that moves further gets a new key and loses any press or focus tied to the
// old one.
std::string RectKey(const Rect& r) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.0f,%.0f,%.0f,%.0f", r.x, r.y, r.width, r.height);
  return buffer;
}

// Reads and clears the pending name in one step, so it applies to one control only. A control that
// skipped this call would leak the name to the next one.
std::string TakeName(GuiSystem& gui) { return std::exchange(gui.state().nextControlName, std::string()); }

GUISkin& SkinOf(GuiSystem& gui) { return *gui.state().skin; }

// Never below 1 pixel, even when neither the style nor the skin sets a positive size.
float FontSizeOf(GuiSystem& gui, const GUIStyle& style) {
  return float(style.fontSize > 0 ? style.fontSize : std::max(1, SkinOf(gui).fontSize));
}

// Whether the pointer is over the part of `r` that is not clipped away.
bool Over(GuiSystem& gui, const Rect& r, glm::vec2 pointer) {
  return gui.painter().clip().Intersect(r).Contains(pointer);
}

// A picture wins over the colour and takes only the GUI tints; the state's backgroundColor matters
// only without one. The alpha test looks at the style's colour before tinting.
void DrawBackground(GuiSystem& gui, const Rect& r, const GUIStyleState& state) {
  const auto& st = gui.state();
  Color tint = Mul(st.color, st.backgroundColor);
  if (state.background) {
    gui.painter().Image(r, state.background, tint);
  } else if (state.backgroundColor.a > 0) {
    gui.painter().Fill(r, Mul(state.backgroundColor, tint));
  }
}

void DrawText(GuiSystem& gui, const Rect& r, std::string_view text, const GUIStyle& style, const GUIStyleState& state) {
  if (text.empty()) return;
  const auto& st = gui.state();
  Color color = Mul(Mul(state.textColor, st.color), st.contentColor);
  gui.painter().Text(style.padding.Remove(r), text, FontSizeOf(gui, style), color, style.alignment, style.richText,
                     style.wordWrap);
}

// The picture fitted into the padded rectangle, keeping its proportions, placed by alignment.
void DrawImage(GuiSystem& gui, const Rect& r, const std::shared_ptr<Texture>& image, const GUIStyle& style) {
  if (!image) return;
  Rect inner = style.padding.Remove(r);
  float w = float(image->width()), h = float(image->height());
  if (w <= 0 || h <= 0 || inner.empty()) return;
  // Capped at 1, so a picture shrinks to fit but is never enlarged: 200 x 100 in a 50 x 50 space
  // scales by 0.25 to 50 x 25, while 20 x 10 stays as it is.
  float scale = std::min(1.f, std::min(inner.width / w, inner.height / h));
  w *= scale;
  h *= scale;
  // Relies on TextAnchor numbering its nine values row by row from the upper left: value 5 gives
  // column 2 and row 1, the right edge at middle height.
  const int column = static_cast<int>(style.alignment) % 3, row = static_cast<int>(style.alignment) / 3;
  float x = column == 0 ? inner.x : column == 1 ? inner.x + (inner.width - w) / 2 : inner.xMax() - w;
  float y = row == 0 ? inner.y : row == 1 ? inner.y + (inner.height - h) / 2 : inner.yMax() - h;
  const auto& st = gui.state();
  gui.painter().Image({x, y, w, h}, image, Mul(st.color, st.contentColor));
}

// The text recorded for a control is what the player reads, without rich text tags.
std::string Shown(std::string_view text, const GUIStyle& style) {
  return style.richText ? StripRichText(text) : std::string(text);
}

// A null `image` pointer means a text label. A pointer to an empty texture still means a picture
// label, which then draws just its background.
void DrawLabel(Rect position, std::string_view text, const std::shared_ptr<Texture>* image, const GUIStyle& style) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return;
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  DrawBackground(*gui, r, style.normal);
  if (image) DrawImage(*gui, r, *image, style);
  else DrawText(*gui, r, text, style, style.normal);
  gui->painter().AddControl({"Label", name, Shown(text, style), r});
}

void DrawBox(Rect position, std::string_view text, const GUIStyle& style) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return;
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  DrawBackground(*gui, r, style.normal);
  DrawText(*gui, r, text, style, style.normal);
  gui->painter().AddControl({"Box", name, Shown(text, style), r});
}

// Settles the press first, then the release, then the look, so a press and release that arrive in
// one frame still make a click. The click is answered at the release, not at the press.
bool DoButton(Rect position, std::string_view text, const std::shared_ptr<Texture>* image, const GUIStyle& style) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return false;
  auto& st = gui->state();
  InputSystem& input = InputSystem::Of(gui->world());
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  // The button's identity across frames and repeated passes: what it is and where it is.
  std::string key = "Button|" + name + "|" + RectKey(r) + "|" + std::string(text);
  // Keeps a picture button apart from a text button with no text in the same place.
  if (image && *image) key += "|image";

  const glm::vec2 pointer = input.mousePosition();
  const bool over = Over(*gui, r, pointer);
  // The first button drawn under the pointer takes the press. pressTaken stops overlapping buttons
  // and repeated passes from claiming it again.
  if (over && input.GetMouseButtonDown(0) && !st.pressTaken) {
    st.pressTaken = true;
    st.pressedKey = key;
  }
  bool clicked = false;
  // Only the button that took the press may consume the release. The press ends even when the
  // pointer has left, and `clicked` then stays false, so dragging off before letting go cancels.
  if (!st.pressedKey.empty() && st.pressedKey == key && input.GetMouseButtonUp(0) && !st.releaseTaken) {
    st.releaseTaken = true;
    st.pressedKey.clear();
    clicked = over;
  }

  const bool held = st.pressedKey == key && input.GetMouseButton(0);
  // A held button shows as active only while the pointer is over it; dragged off, it looks normal
  // although it still owns the press.
  const GUIStyleState& state = held && over ? style.active : over ? style.hover : style.normal;
  DrawBackground(*gui, r, state);
  if (image) DrawImage(*gui, r, *image, style);
  else DrawText(*gui, r, text, style, state);
  gui->painter().AddControl({"Button", name, Shown(text, style), r});
  return clicked;
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a character is never
// cut in half: for C3 A9 both bytes go.
void PopLastCodepoint(std::string& text) {
  if (text.empty()) return;
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  text.resize(end);
}

// Counts characters rather than bytes, since maxLength is a limit in characters. NextCodepoint
// moves `i` forward.
size_t CountCodepoints(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    NextCodepoint(text, i);
    ++n;
  }
  return n;
}

bool DoTextField(Rect position, std::string& text, int maxLength, const GUIStyle& style) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return false;
  auto& st = gui->state();
  InputSystem& input = InputSystem::Of(gui->world());
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  // A named field keeps its key when it moves or resizes; an unnamed one is known only by its
  // rectangle.
  const std::string key = "TextField|" + (name.empty() ? RectKey(r) : name);

  if (Over(*gui, r, input.mousePosition()) && input.GetMouseButtonDown(0)) {
    st.focusClaimed = true;
    st.focusedName = name;
    st.focusedKey = key;
  }
  // A named field is focused by name alone, which lets FocusControl reach it before it has a key.
  // An unnamed field needs its key to match and no name to hold the focus.
  const bool focused = name.empty() ? (st.focusedName.empty() && st.focusedKey == key) : st.focusedName == name;
  if (focused) st.focusedKey = key;

  bool changed = false;
  // The key is listed before editing, so a later pass in the same frame finds it and does not type
  // the same characters again.
  if (focused && std::find(st.typedThisFrame.begin(), st.typedThisFrame.end(), key) == st.typedThisFrame.end()) {
    st.typedThisFrame.push_back(key);
    const std::string_view typed = input.inputString();
    bool backspaceTyped = false;
    size_t length = CountCodepoints(text);
    for (size_t i = 0; i < typed.size();) {
      const size_t begin = i;
      const char32_t c = NextCodepoint(typed, i);
      if (c == '\n' || c == '\r') break;  // Return ends this frame's editing
      // Must come before the control character test below, which would otherwise discard the
      // backspace.
      if (c == '\b') {
        backspaceTyped = true;
        if (!text.empty()) {
          PopLastCodepoint(text);
          --length;
          changed = true;
        }
        continue;
      }
      // Drops control characters, DEL and U+FFFD, the Unicode replacement character.
      if (c < 0x20 || c == 0x7f || c == 0xfffd) continue;
      // Skips instead of stopping, so a later backspace still counts: with a limit of 3 and "abc",
      // typing d, backspace, e gives "abe". Text that is already too long is not trimmed.
      if (maxLength > 0 && length >= size_t(maxLength)) continue;
      text.append(typed, begin, i - begin);
      ++length;
      changed = true;
    }
    // Covers input that reports the Backspace key without a '\b' character; the flag prevents
    // deleting twice when both arrive.
    if (!backspaceTyped && input.GetKeyDown(KeyCode::Backspace) && !text.empty()) {
      PopLastCodepoint(text);
      changed = true;
    }
  }

  const GUIStyleState& state = focused ? style.focused : style.normal;
  DrawBackground(*gui, r, state);
  gui->painter().PushClip(r);
  // Typed tags must appear literally and on one line, or the caret, measured on the plain text,
  // would not match what is drawn.
  GUIStyle plain = style;
  plain.wordWrap = false;
  plain.richText = false;
  DrawText(*gui, r, text, plain, state);
  if (focused) {
    // The caret after the last character.
    Rect inner = style.padding.Remove(r);
    float size = FontSizeOf(*gui, style);
    float width = GuiFont::Shared().Measure(text, size).x;
    const int column = static_cast<int>(style.alignment) % 3;
    // Centred text ends at half the sum of both widths: in a 100 wide space, 40 wide text runs
    // from 30 to 70. Right-aligned text always ends at the right edge.
    float x = column == 0 ? inner.x + width : column == 1 ? inner.x + (inner.width + width) / 2 : inner.xMax();
    Color caret = Mul(state.textColor, gui->state().color);
    gui->painter().Fill({std::floor(x) + 1, inner.y + (inner.height - size) / 2, 1, size}, caret);
  }
  gui->painter().PopClip();
  gui->painter().AddControl({"TextField", name, text, r});
  return changed;
}

}  // namespace

// --- the GUI facade ------------------------------------------------------------------------------

GUI::SkinSlot& GUI::SkinSlot::operator=(std::shared_ptr<GUISkin> skin) {
  // Null selects the default skin, so the pointer that the readers dereference without a check is
  // not emptied here.
  if (GuiSystem* gui = GuiSystem::Current()) gui->state().skin = skin ? std::move(skin) : gui->state().defaultSkin;
  return *this;
}

GUISkin& GUI::SkinSlot::operator()() const {
  if (GuiSystem* gui = GuiSystem::Current()) return *gui->state().skin;
  // Lives as long as the thread, so references handed out outside a world stay valid, and changes
  // made through them remain visible on that thread.
  static thread_local std::shared_ptr<GUISkin> none = GUISkin::MakeDefault();
  return *none;
}

GUI::ColorSlot& GUI::ColorSlot::operator=(Color color) {
  if (GuiSystem* gui = GuiSystem::Current()) {
    auto& st = gui->state();
    (which_ == 0 ? st.color : which_ == 1 ? st.contentColor : st.backgroundColor) = color;
  }
  return *this;
}

// Reads as white, the neutral tint, outside a world, where assignments are dropped.
Color GUI::ColorSlot::operator()() const {
  if (GuiSystem* gui = GuiSystem::Current()) {
    const auto& st = gui->state();
    return which_ == 0 ? st.color : which_ == 1 ? st.contentColor : st.backgroundColor;
  }
  return {1, 1, 1, 1};
}

// `skin->label` resolves even outside a world, through the fallback skin, so the style reference
// is valid before DrawLabel returns early.
void GUI::Label(Rect position, std::string_view text) { Label(position, text, skin->label); }
void GUI::Label(Rect position, std::string_view text, const GUIStyle& style) { DrawLabel(position, text, nullptr, style); }
void GUI::Label(Rect position, const std::shared_ptr<Texture>& image) { Label(position, image, skin->label); }
void GUI::Label(Rect position, const std::shared_ptr<Texture>& image, const GUIStyle& style) {
  DrawLabel(position, {}, &image, style);
}

bool GUI::Button(Rect position, std::string_view text) { return Button(position, text, skin->button); }
bool GUI::Button(Rect position, std::string_view text, const GUIStyle& style) {
  return DoButton(position, text, nullptr, style);
}
bool GUI::Button(Rect position, const std::shared_ptr<Texture>& image) { return Button(position, image, skin->button); }
bool GUI::Button(Rect position, const std::shared_ptr<Texture>& image, const GUIStyle& style) {
  return DoButton(position, {}, &image, style);
}

void GUI::Box(Rect position, std::string_view text) { Box(position, text, skin->box); }
void GUI::Box(Rect position, std::string_view text, const GUIStyle& style) { DrawBox(position, text, style); }

void GUI::DrawTexture(Rect position, const std::shared_ptr<Texture>& image, ScaleMode mode, bool alphaBlend,
                      float imageAspect) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui || !image) return;
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  const auto& st = gui->state();
  Color tint = Mul(st.color, st.contentColor);
  // Without blending the tint is made opaque, so a faded GUI::color does not fade the picture.
  if (!alphaBlend) tint.a = 1;
  // A positive imageAspect overrides the picture's own proportions; a picture of zero height
  // counts as square to avoid dividing by zero.
  float aspect = imageAspect > 0 ? imageAspect : image->height() > 0 ? float(image->width()) / float(image->height()) : 1;
  Rect uv{0, 0, 1, 1}, at = r;
  if (mode != ScaleMode::StretchToFill && r.height > 0 && r.width > 0 && aspect > 0) {
    const float rectAspect = r.width / r.height;
    if (mode == ScaleMode::ScaleToFit) {
      // A picture of aspect 2 in a 100 x 100 rectangle becomes 100 x 50, moved down by 25.
      if (aspect > rectAspect) at = {r.x, r.y + (r.height - r.width / aspect) / 2, r.width, r.width / aspect};
      else at = {r.x + (r.width - r.height * aspect) / 2, r.y, r.height * aspect, r.height};
    } else if (aspect > rectAspect) {  // crop the sides
      // The same picture when cropped keeps half its width: u starts at 0.25 and spans 0.5.
      float keep = rectAspect / aspect;
      uv = {(1 - keep) / 2, 0, keep, 1};
    } else {  // crop top and bottom
      float keep = aspect / rectAspect;
      uv = {0, (1 - keep) / 2, 1, keep};
    }
  }
  gui->painter().Image(at, image, tint, uv);
  // Records the rectangle asked for, not the smaller one a fitted picture may cover.
  gui->painter().AddControl({"Texture", name, "", r});
}

bool GUI::TextField(Rect position, std::string& text, int maxLength) {
  return TextField(position, text, maxLength, skin->textField);
}
bool GUI::TextField(Rect position, std::string& text, int maxLength, const GUIStyle& style) {
  return DoTextField(position, text, maxLength, style);
}

void GUI::BeginGroup(Rect position) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return;
  Rect r = ToScreen(*gui, position);
  // A group records no control, but it must still use up a pending name so the first control
  // inside does not get it.
  TakeName(*gui);
  gui->painter().PushClip(r);
  gui->state().frames.push_back({{r.x, r.y}, false});
}

// Frame and clip are pushed as a pair and must be popped as a pair, or later controls would be
// shifted or clipped by a closed group.
void GUI::EndGroup() {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui || gui->state().frames.empty()) return;  // an end without a begin changes nothing
  gui->state().frames.pop_back();
  gui->painter().PopClip();
}

glm::vec2 GUI::BeginScrollView(Rect position, glm::vec2 scrollPosition, Rect viewRect) {
  GuiSystem* gui = GuiSystem::Current();
  if (!gui) return scrollPosition;
  auto& st = gui->state();
  InputSystem& input = InputSystem::Of(gui->world());
  Rect r = ToScreen(*gui, position);
  std::string name = TakeName(*gui);
  const std::string key = "ScrollView|" + (name.empty() ? RectKey(r) : name);

  // Content smaller than the view leaves a range of 0, which pins that axis in place.
  const float maxX = std::max(0.f, viewRect.width - position.width);
  const float maxY = std::max(0.f, viewRect.height - position.height);
  glm::vec2 scroll = scrollPosition;
  // std::clamp lets NaN through, so it has to be removed before the clamping below.
  if (!std::isfinite(scroll.x)) scroll.x = 0;
  if (!std::isfinite(scroll.y)) scroll.y = 0;
  const float wheel = input.mouseScrollDelta();
  // The first view drawn under the pointer takes the wheel turn, which keeps repeated passes from
  // scrolling twice.
  if (wheel != 0 && std::isfinite(wheel) && !st.wheelTaken && Over(*gui, r, input.mousePosition()) &&
      std::find(st.scrolledThisFrame.begin(), st.scrolledThisFrame.end(), key) == st.scrolledThisFrame.end()) {
    st.wheelTaken = true;
    st.scrolledThisFrame.push_back(key);
    // A positive turn moves towards the start of the content, 40 pixels per notch; the wheel
    // scrolls sideways only when there is nothing to scroll vertically.
    if (maxY > 0) scroll.y -= wheel * kWheelStep;
    else scroll.x -= wheel * kWheelStep;
  }
  scroll.x = std::clamp(scroll.x, 0.f, maxX);
  scroll.y = std::clamp(scroll.y, 0.f, maxY);

  // The vertical scrollbar: pressing its track grabs it, and while held the content follows the
  // pointer (the way a finger scrolls on a phone).
  const Rect track{r.xMax() - kScrollbarWidth, r.y, kScrollbarWidth, r.height};
  // The thumb's share of the track is the view's share of the content, at least 12 pixels and at
  // most the whole track: a 350 high view of 700 high content gets 175.
  const float thumb = std::min(track.height, std::max(12.f, r.height * position.height / std::max(1.f, viewRect.height)));
  // A thumb shorter than the track also keeps the division below from being by zero.
  if (maxY > 0 && r.height > thumb) {
    const std::string barKey = key + "|bar";
    const glm::vec2 pointer = input.mousePosition();
    // Uses the same press marks as the buttons, and runs before the controls inside are drawn, so
    // a press on the bar cannot also press a button beneath it.
    if (input.GetMouseButtonDown(0) && !st.pressTaken && Over(*gui, track, pointer)) {
      st.pressTaken = true;
      st.pressedKey = barKey;
    }
    // Includes the release frame, so the last pointer position counts. The thumb centres on the
    // pointer: with a 350 track, a 175 thumb and maxY 350, a pointer 175 down the track gives (175
    // - 87.5) / 175 * 350 = 175.
    if (st.pressedKey == barKey && (input.GetMouseButton(0) || input.GetMouseButtonUp(0)) && std::isfinite(pointer.y))
      scroll.y = std::clamp((pointer.y - track.y - thumb / 2) / (track.height - thumb) * maxY, 0.f, maxY);
  }

  const GUISkin& skin = SkinOf(*gui);
  DrawBackground(*gui, r, skin.scrollView.normal);
  if (maxY > 0 && r.height > 0) {
    DrawBackground(*gui, track, skin.verticalScrollbar.normal);
    const float travel = std::max(0.f, track.height - thumb);
    DrawBackground(*gui, {track.x + 1, r.y + travel * scroll.y / maxY, kScrollbarWidth - 2, thumb},
                   skin.verticalScrollbarThumb.normal);
  }
  gui->painter().AddControl({"ScrollView", name, "", r});
  gui->painter().PushClip(r);
  // Subtracting the scroll moves the content up: with the view at y 100, viewRect.y 0 and a scroll
  // of 40, content at y 60 lands at 120.
  st.frames.push_back({{r.x - viewRect.x - scroll.x, r.y - viewRect.y - scroll.y}, true});
  // The position is not stored here; the caller must keep it and pass it back on the next call.
  return scroll;
}

// Works because a scroll view pushes the same one frame and one clip as a group.
void GUI::EndScrollView() { EndGroup(); }

void GUI::SetNextControlName(std::string name) {
  if (GuiSystem* gui = GuiSystem::Current()) gui->state().nextControlName = std::move(name);
}

void GUI::FocusControl(std::string name) {
  if (GuiSystem* gui = GuiSystem::Current()) {
    gui->state().focusedName = std::move(name);
    // Drops the focus of an unnamed field too, so FocusControl with an empty name leaves no text
    // field focused.
    gui->state().focusedKey.clear();
  }
}

// Also empty while an unnamed field has the focus, so an empty answer does not prove that nothing
// is focused.
std::string GUI::GetNameOfFocusedControl() {
  GuiSystem* gui = GuiSystem::Current();
  return gui ? gui->state().focusedName : std::string();
}

}  // namespace engine
