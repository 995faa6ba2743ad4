// Input fields: focus by pressing, typing, Backspace, the character limit, and the
// value-changed, submit and end-of-edit events.
#include "engine/gui/canvas/InputField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/GuiRecorder.h"
#include "engine/gui/canvas/Image.h"
#include "tests/support/CanvasTesting.h"

namespace {

using canvastest::CanvasDevice;
using canvastest::CenterOf;
using engine::GameObject;
using engine::ui::InputField;

// Builds one field for each test: 200 × 30 at (100, 100), wired to a text and a placeholder. The
// three listeners write into the one events_ list, each with its own prefix, so a test can check
// the order between different events as well as their texts.
class CanvasInputField : public ::testing::Test {
 protected:
  CanvasInputField() {
    GameObject* root = &device_.MakeCanvas()->gameObject();
    fieldObject_ = device_.Box(root, "Name", 100, 100, 200, 30);
    fieldObject_->AddComponent<engine::ui::Image>();
    // Anchors (0, 0) to (1, 1) with a zero sizeDelta stretch the child over the field's whole
    // rectangle.
    GameObject* shown = device_.Element(fieldObject_, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    text_ = shown->AddComponent<engine::ui::Text>();
    GameObject* hint = device_.Element(fieldObject_, "Placeholder", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    placeholder_ = hint->AddComponent<engine::ui::Text>();
    placeholder_->text = "Your name";
    field_ = fieldObject_->AddComponent<InputField>();
    field_->textComponent = engine::Ref<engine::ui::Text>(text_);
    field_->placeholder = engine::Ref<engine::ui::Graphic>(placeholder_);
    field_->onValueChanged.AddListener([this](std::string t) { events_.push_back("changed " + t); });
    field_->onSubmit.AddListener([this](std::string t) { events_.push_back("submit " + t); });
    field_->onEndEdit.AddListener([this](std::string t) { events_.push_back("end " + t); });
    // Covers 400 to 450 on both axes, clear of the field, so that a press at (420, 420) lands
    // outside it.
    GameObject* elsewhere = device_.Box(root, "Elsewhere", 400, 400, 50, 50);
    elsewhere->AddComponent<engine::ui::Image>();
    device_.Step();
  }

  CanvasDevice device_;
  GameObject* fieldObject_;
  InputField* field_;
  engine::ui::Text* text_;
  engine::ui::Text* placeholder_;
  std::vector<std::string> events_;
};

TEST_F(CanvasInputField, EditsOnlyWhileFocusedAndFiresItsEvents) {
  // Nothing has the focus yet, so this typing must leave the text empty and the placeholder
  // showing.
  device_.Type("ignored");
  EXPECT_EQ(field_->text(), "");
  EXPECT_TRUE(placeholder_->enabled());

  device_.ClickAt(CenterOf(fieldObject_));
  ASSERT_TRUE(field_->isFocused());
  device_.Type("Camp");
  EXPECT_EQ(field_->text(), "Camp");
  EXPECT_EQ(text_->text, "Camp");
  EXPECT_FALSE(placeholder_->enabled());
  // The caret stands right after the shown text.
  const engine::PaintCommand* shownText = nullptr;
  const engine::PaintCommand* caret = nullptr;
  // The caret is taken to be the first fill painted after the text, which leaves out fills painted
  // before it. This relies on the paint order. Both pointers refer to entries in the painter's
  // command list, so they are used before the next input goes in.
  for (const engine::PaintCommand& c : device_.painter().commands()) {
    if (c.kind == engine::PaintCommand::Kind::Text && c.plainText == "Camp") shownText = &c;
    else if (shownText && !caret && c.kind == engine::PaintCommand::Kind::Fill) caret = &c;
  }
  ASSERT_NE(shownText, nullptr);
  ASSERT_NE(caret, nullptr);
  EXPECT_NEAR(caret->rect.x, shownText->bounds.xMax() + 1, 1e-3f);
  device_.Key(engine::KeyCode::Backspace);
  EXPECT_EQ(field_->text(), "Cam");
  device_.Key(engine::KeyCode::Return);
  EXPECT_FALSE(field_->isFocused());
  // Return submits before it ends the edit, and it adds no change of its own.
  const std::vector<std::string> confirmed = {"changed Camp", "changed Cam", "submit Cam", "end Cam"};
  EXPECT_EQ(events_, confirmed);

  // Pressing elsewhere ends the edit without a submit.
  events_.clear();
  device_.ClickAt(CenterOf(fieldObject_));
  // The text survived the first edit, so the new letter goes after "Cam" and makes "Camp".
  device_.Type("p");
  device_.ClickAt({420, 420});
  EXPECT_FALSE(field_->isFocused());
  EXPECT_EQ(events_, (std::vector<std::string>{"changed Camp", "end Camp"}));

  // Setting the text from code notifies too; the quiet form does not.
  events_.clear();
  field_->SetText("Base");
  field_->SetTextWithoutNotify("Hut");
  // One entry proves both halves: "Base" was reported and "Hut" was not, although the shown text
  // follows the quiet form too.
  EXPECT_EQ(events_, std::vector<std::string>{"changed Base"});
  EXPECT_EQ(text_->text, "Hut");
}

TEST_F(CanvasInputField, TypedTextIsFilteredAndLimitedInCharacters) {
  struct Case {
    std::string name;
    int limit;
    std::string typed;
    std::string expected;
    bool submitted;
  };
  // In "héllo" the é takes two bytes, so a limit of 3 keeps "hél", which is four bytes. 0xff never
  // starts a UTF-8 character and 0xc3 needs a continuation byte after it, so both go while the "b"
  // stays. The literals are split before "b" because a hex escape would otherwise take that letter
  // as one more digit.
  const Case cases[] = {
      {"plain", 0, "abc", "abc", false},
      {"backspace in the typed text", 0, "ab\bc", "ac", false},
      {"backspace removes a whole character", 0, "中文\b", "中", false},
      {"limit counts characters, not bytes", 3, "héllo", "hél", false},
      {"control characters are dropped", 0, "a\x01\x7f" "b\t", "ab", false},
      {"broken UTF-8 is dropped", 0, "a\xff\xc3" "b", "ab", false},
      {"return confirms, the rest is not typed", 0, "ab\ncd", "ab", true},
  };
  for (const Case& c : cases) {
    // One field serves all the cases, so the text, limit and events are reset before the focus is
    // given.
    field_->SetTextWithoutNotify("");
    field_->characterLimit = c.limit;
    events_.clear();
    field_->ActivateInputField();
    device_.Type(c.typed);
    EXPECT_EQ(field_->text(), c.expected) << c.name;
    // Of the typed characters only Return ends the edit, so a lost focus shows that it was
    // handled.
    EXPECT_EQ(!field_->isFocused(), c.submitted) << c.name;
    // Ends the edit of the cases without a Return, so that the next one starts unfocused.
    field_->DeactivateInputField();
  }
  // The limit holds for text set from code as well, not just for typing.
  field_->characterLimit = 2;
  field_->SetText("abcdef");
  EXPECT_EQ(field_->text(), "ab");
}

TEST_F(CanvasInputField, RecorderTypesIntoTheFieldByName) {
  engine::GuiRecorder gui(device_.world());
  gui.Step();
  // The recorder finds the field by its object's name. The newline at the end acts as Return,
  // which is why the focus is gone afterwards.
  ASSERT_TRUE(gui.Type("Name", "Ranger\n")) << gui.Dump();
  EXPECT_EQ(field_->text(), "Ranger");
  EXPECT_FALSE(field_->isFocused());
  // Only the last event is compared, so the number of changes reported along the way does not
  // matter.
  EXPECT_EQ(events_.back(), "end Ranger");
  gui.Step();
  const engine::ControlRecord* shown = gui.Find("Name", "TextField");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text, "Ranger");
}

TEST(CanvasUtf8, LengthsAndRemovals) {
  EXPECT_EQ(engine::ui::Utf8Length(""), 0u);
  EXPECT_EQ(engine::ui::Utf8Length("abc"), 3u);
  // Three, three and two bytes: eight bytes, but three characters.
  EXPECT_EQ(engine::ui::Utf8Length("玩家é"), 3u);
  EXPECT_EQ(engine::ui::Utf8SequenceAt("\xe0\x80\x80", 0), 0u);  // overlong
  EXPECT_EQ(engine::ui::Utf8SequenceAt("\xed\xa0\x80", 0), 0u);  // a surrogate
  EXPECT_EQ(engine::ui::Utf8SequenceAt("\xf0\x9f\x98\x80", 0), 4u);
  std::string s = "a玩";
  engine::ui::Utf8PopBack(s);
  EXPECT_EQ(s, "a");
  // A lone continuation byte at the end is removed by itself; the valid "a" before it must stay.
  s = "a\x80";
  engine::ui::Utf8PopBack(s);
  EXPECT_EQ(s, "a");
}

}  // namespace
