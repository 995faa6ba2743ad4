/*
 * Keeps an editable line of UTF-8 text in text_, which Refresh copies to the text component and
 * uses to show or hide the placeholder. ProcessTyping applies a frame's characters to a copy,
 * stores and announces the result once, then handles Return. Focus changes go through the
 * CanvasSystem. The UTF-8 helpers let the limit and backspace work on whole characters, not bytes.
 */
#include "engine/gui/canvas/InputField.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/CanvasSystem.h"
#include "engine/input/Input.h"

namespace engine::ui {

void InputField::Describe(ClassBuilder<InputField>& c) {
  c.Field("text", &InputField::text_);
  c.Field("textComponent", &InputField::textComponent);
  c.Field("placeholder", &InputField::placeholder);
  c.Field("characterLimit", &InputField::characterLimit);
  c.Field("onValueChanged", &InputField::onValueChanged);
  c.Field("onSubmit", &InputField::onSubmit);
  c.Field("onEndEdit", &InputField::onEndEdit);
}
VANTOR_COMPONENT(InputField, engine::ui::Selectable);

// Returns the byte length of the character starting at i, or 0 when the bytes there are broken or
// cut short; i must be inside s. The lead byte 0xE2, for example, asks for three bytes, and the
// two after it must have the form 10xxxxxx.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (n == 2 && b < 0xC2) return 0;
  if (n == 3) {
    unsigned char c = byte(i + 1);
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0)) return 0;
  }
  if (n == 4) {
    unsigned char c = byte(i + 1);
    if ((b == 0xF0 && c < 0x90) || b > 0xF4 || (b == 0xF4 && c >= 0x90)) return 0;
  }
  return n;
}

size_t Utf8Length(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceAt(s, i);
    // A broken byte counts as one character, which also keeps the loop moving.
    i += n ? n : 1;
    ++count;
  }
  return count;
}

void Utf8PopBack(std::string& s) {
  if (s.empty()) return;
  // Walks back over at most three continuation bytes to the lead byte, since a character has no
  // more than four bytes.
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && s.size() - i < 4) --i;
  if (Utf8SequenceAt(s, i) == s.size() - i) s.erase(i);
  else s.pop_back();  // a stray byte goes on its own
}

// Cuts at the start of the first character past the limit, so none is split; a limit of zero or
// less means no limit.
std::string InputField::Limited(std::string s) const {
  if (characterLimit <= 0) return s;
  size_t count = 0;
  for (size_t i = 0; i < s.size();) {
    if (count == size_t(characterLimit)) {
      s.erase(i);
      break;
    }
    size_t n = Utf8SequenceAt(s, i);
    i += n ? n : 1;
    ++count;
  }
  return s;
}

// The comparison comes after the cut, so a text that differs only past the limit notifies nobody.
// text_ is stored before the event, so listeners read the new value.
void InputField::SetText(std::string text) {
  std::string next = Limited(std::move(text));
  if (next == text_) return;
  text_ = std::move(next);
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = Limited(std::move(text));
  Refresh();
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  CanvasSystem::Of(world()).Focus(this);
}

void InputField::DeactivateInputField() {
  // Without this check, deactivating an unfocused field would end another field's edit.
  if (focused_) CanvasSystem::Of(world()).Focus(nullptr);
}

void InputField::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button == 0) ActivateInputField();
}

Color InputField::stateColor() const {
  if (focused_ && IsInteractable()) return highlightedColor;
  return Selectable::stateColor();
}

void InputField::OnEnable() {
  // A scene sets text_ directly, bypassing SetText, so the limit is applied here, without
  // notifying.
  text_ = Limited(std::move(text_));
  Refresh();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Closing the panel drops the focus without ending the edit: nothing was confirmed.
  if (CanvasSystem* system = world().GetSystem<CanvasSystem>(); system && focused_) system->DropFocus(*this);
}

void InputField::Refresh() {
  if (Text* t = textComponent.get()) {
    t->text = text_;
    t->richText = false;  // typed text is shown as typed
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ProcessTyping() {
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  std::string_view typed = Input::inputString();
  std::string next = text_;
  bool backspaceTyped = false, returnTyped = false;
  // Kept in step with next, so typing a backspace and then a character into a full field works: at
  // limit 5, the count goes 5, 4, 5.
  size_t count = Utf8Length(next);
  // Reading stops at the first Return; whatever was typed after it in the same frame is dropped.
  for (size_t i = 0; i < typed.size() && !returnTyped;) {
    size_t n = Utf8SequenceAt(typed, i);
    if (n == 0) {  // broken UTF-8 is dropped
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(typed[i]);
    if (c == '\b') {
      backspaceTyped = true;
      if (!next.empty()) {
        Utf8PopBack(next);
        --count;
      }
    } else if (c == '\n' || c == '\r') {
      returnTyped = true;
    } else if (n > 1 || (c >= 0x20 && c != 0x7F)) {
      if (characterLimit <= 0 || count < size_t(characterLimit)) {
        next.append(typed.substr(i, n));
        ++count;
      }
    }
    i += n;
  }
  // Keys, for input sources whose typed text carries no control characters.
  if (!backspaceTyped && Input::GetKeyDown(KeyCode::Backspace)) Utf8PopBack(next);
  if (!returnTyped && (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)))
    returnTyped = true;

  // One notification covers the whole frame's typing, and none is sent if the text ends up as it
  // began.
  if (next != text_) {
    text_ = std::move(next);
    Refresh();
    onValueChanged.Invoke(text_);
  }
  // A listener may have moved the focus already; then there is no edit left to confirm.
  if (returnTyped && focused_) {
    // Submit comes before the focus is cleared, so onSubmit listeners run before onEndEdit.
    onSubmit.Invoke(text_);
    DeactivateInputField();
  }
}

}  // namespace engine::ui
