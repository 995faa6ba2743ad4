#pragma once
// InputField: an editable line of text. A press on it gives it the keyboard focus (a press
// anywhere else takes the focus away). While focused it takes the frame's typed text
// (Input::inputString()): printable characters are added up to characterLimit characters
// (0: no limit; counted in characters, not bytes), Backspace removes the last character,
// control characters and broken UTF-8 are dropped. Return confirms.
//
// Events, each given the text:
//   onValueChanged  after every change, typed or set in code (SetText);
//   onSubmit        on Return;
//   onEndEdit       when the edit ends: on Return, after onSubmit, or when the focus moves away.
// The shown text goes to textComponent (drawn as typed, without markup); the placeholder
// graphic shows while the text is empty.
#include <string>

#include "engine/gui/canvas/Selectable.h"
#include "engine/gui/canvas/Text.h"
#include "engine/gui/canvas/UIEvent.h"

namespace engine::ui {

class InputField : public Selectable {
 public:
  static void Describe(ClassBuilder<InputField>& c);

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;
  UIEvent<std::string> onValueChanged;
  UIEvent<std::string> onSubmit;
  UIEvent<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text (cut to characterLimit); onValueChanged runs when it changed.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends the edit (onEndEdit) when focused.
  void DeactivateInputField();

  void OnPointerDown(const PointerEventData& e) override;
  Color stateColor() const override;
  void OnEnable() override;
  void OnDisable() override;

  // Once a frame while focused, by the canvas system: applies the frame's typing.
  void ProcessTyping();

 private:
  friend class CanvasSystem;
  void Refresh();
  std::string Limited(std::string text) const;

  std::string text_;  // authored as "text"
  bool focused_ = false;
};

// UTF-8 helpers of the text field: the number of characters, and the length of the valid
// sequence starting at `i` (0 when the bytes there are not one).
size_t Utf8Length(std::string_view text);
size_t Utf8SequenceAt(std::string_view text, size_t i);
// Removes the last character (all of its bytes).
void Utf8PopBack(std::string& text);

}  // namespace engine::ui
