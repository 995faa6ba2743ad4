// What the canvas draws into the 2D layer: hierarchy order, group alpha in the colours,
// filled bars, texts with their scale, and the controls the recorder finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/canvas/Button.h"
#include "engine/gui/canvas/CanvasGroup.h"
#include "engine/gui/canvas/CanvasUtil.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Slider.h"
#include "engine/gui/canvas/Text.h"
#include "engine/render/Texture.h"
#include "tests/support/CanvasTesting.h"

namespace {

using canvastest::CanvasDevice;
using engine::Color;
using engine::GameObject;
using engine::PaintCommand;

class CanvasDraw : public ::testing::Test {
 protected:
  CanvasDraw() { root_ = &device_.MakeCanvas()->gameObject(); }
  engine::ui::Image* ImageBox(GameObject* parent, const std::string& name, float x, float y, float w, float h, Color c) {
    auto* image = device_.Box(parent, name, x, y, w, h)->AddComponent<engine::ui::Image>();
    image->color = c;
    return image;
  }
  // The plain fills in painting order, so an index picks out an element by its place in the
  // hierarchy. The pointers lead into the painter's command list: call this again after each Step
  // instead of keeping the result.
  std::vector<const PaintCommand*> Fills() {
    std::vector<const PaintCommand*> fills;
    for (const PaintCommand& c : device_.painter().commands())
      if (c.kind == PaintCommand::Kind::Fill) fills.push_back(&c);
    return fills;
  }

  CanvasDevice device_;
  GameObject* root_;
};

TEST_F(CanvasDraw, HierarchyOrderIsDrawOrder) {
  ImageBox(root_, "A", 0, 0, 10, 10, {1, 0, 0, 1});
  GameObject* b = &ImageBox(root_, "B", 0, 0, 10, 10, {0, 1, 0, 1})->gameObject();
  // A child is painted straight after its parent and before the parent's next sibling, so BChild
  // comes between B and C.
  ImageBox(b, "BChild", 0, 0, 5, 5, {0, 0, 1, 1});
  ImageBox(root_, "C", 0, 0, 10, 10, {1, 1, 1, 1});
  // Steps a frame before reading, so each call sees the sibling changes made just above it. Every
  // name is followed by a space, the last one too.
  auto order = [&] {
    device_.Step();
    std::string names;
    for (const engine::ControlRecord& c : device_.painter().controls()) names += c.name + " ";
    return names;
  };
  EXPECT_EQ(order(), "A B BChild C ");
  // Moving B takes its child along: the pair stays together and in the same order at either end.
  engine::ui::SetAsLastSibling(*b);
  EXPECT_EQ(order(), "A C B BChild ");
  engine::ui::SetAsFirstSibling(*b);
  EXPECT_EQ(order(), "B BChild A C ");
  // The canvas itself stays, but with no children left it records no control.
  engine::ui::DestroyChildren(*root_);
  EXPECT_EQ(order(), "");
}

TEST_F(CanvasDraw, GroupAlphaMultipliesDrawnColours) {
  GameObject* outer = device_.Box(root_, "Outer", 0, 0, 100, 100);
  outer->AddComponent<engine::ui::CanvasGroup>()->alpha = 0.5f;
  ImageBox(outer, "Half", 0, 0, 10, 10, {1, 0, 0, 0.8f});
  GameObject* inner = device_.Box(outer, "Inner", 0, 0, 100, 100);
  auto* innerGroup = inner->AddComponent<engine::ui::CanvasGroup>();
  innerGroup->alpha = 0.5f;
  ImageBox(inner, "Quarter", 0, 0, 10, 10, {0, 1, 0, 1});
  // A Text is painted as a Text command, not a Fill, so the count of fills below stays at two.
  auto* label = device_.Box(inner, "Label", 0, 0, 50, 20)->AddComponent<engine::ui::Text>();
  label->text = "Hello";
  label->color = {1, 1, 1, 1};

  device_.Step();
  auto fills = Fills();
  ASSERT_EQ(fills.size(), 2u);
  // Outer's 0.5 times the picture's own 0.8.
  EXPECT_FLOAT_EQ(fills[0]->color.a, 0.4f);
  // Both groups apply to a picture in Inner: 0.5 × 0.5 × 1. The label below must come to the same
  // value.
  EXPECT_FLOAT_EQ(fills[1]->color.a, 0.25f);
  const PaintCommand* text = nullptr;
  for (const PaintCommand& c : device_.painter().commands())
    if (c.kind == PaintCommand::Kind::Text) text = &c;
  ASSERT_NE(text, nullptr);
  EXPECT_FLOAT_EQ(text->color.a, 0.25f);

  innerGroup->ignoreParentGroups = true;  // starts afresh: only its own half
  device_.Step();
  EXPECT_FLOAT_EQ(Fills()[1]->color.a, 0.5f);

  innerGroup->alpha = 0;  // invisible: not drawn at all
  device_.Step();
  // The fill that remains is Half, which is in Outer but not in Inner.
  EXPECT_EQ(Fills().size(), 1u);
}

TEST_F(CanvasDraw, FilledImagesAndSlidersShowTheirPart) {
  struct Case {
    engine::ui::Image::FillMethod method;
    int origin;
    float amount;
    engine::Rect shown;
  };
  // On a bar of 100 × 10, origin 0 fills from the left or from the bottom and origin 1 from the
  // right or from the top. A quarter from the right therefore starts at 75, and half from the
  // bottom starts at y 5.
  const Case cases[] = {
      {engine::ui::Image::FillMethod::Horizontal, 0, 0.25f, {0, 0, 25, 10}},
      {engine::ui::Image::FillMethod::Horizontal, 1, 0.25f, {75, 0, 25, 10}},
      {engine::ui::Image::FillMethod::Vertical, 0, 0.5f, {0, 5, 100, 5}},
      {engine::ui::Image::FillMethod::Vertical, 1, 0.5f, {0, 0, 100, 5}},
      {engine::ui::Image::FillMethod::Horizontal, 0, 7.f, {0, 0, 100, 10}},  // clamped
  };
  for (const Case& c : cases) {
    engine::Rect shown, uv;
    engine::ui::FilledPart({0, 0, 100, 10}, c.method, c.origin, c.amount, shown, uv);
    EXPECT_EQ(shown, c.shown) << int(c.method) << " " << c.origin << " " << c.amount;
  }

  // A slider fills its bar from its value; dragging across it sets the value.
  GameObject* bar = device_.Box(root_, "Health", 100, 100, 200, 20);
  // The bar has a picture of its own, painted first, so the slider's moving part is the fill at
  // index 1.
  bar->AddComponent<engine::ui::Image>()->color = {0.1f, 0.1f, 0.1f, 1};
  auto* fill = ImageBox(bar, "Fill", 0, 0, 200, 20, {1, 0, 0, 1});
  fill->type = engine::ui::Image::Type::Filled;
  auto* slider = bar->AddComponent<engine::ui::Slider>();
  slider->fillImage = engine::Ref<engine::ui::Image>(fill);
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  // Setting the value from code also calls the listeners, which is why 0.75 leads the list of
  // values below. The filled part is then 0.75 × 200 = 150 pixels wide.
  slider->SetValue(0.75f);
  device_.Step();
  EXPECT_FLOAT_EQ(Fills()[1]->rect.width, 150);
  // The bar spans x 100 to 300, so 150 gives (150 − 100) / 200 = 0.25. The later 350 would give
  // 1.25 and is held at 1.
  device_.MoveTo({150, 110});
  device_.Down();
  device_.MoveTo({350, 110});  // past the end: full
  device_.Up();
  EXPECT_EQ(values, (std::vector<float>{0.75f, 0.25f, 1.f}));
}

TEST_F(CanvasDraw, MissingPictureDrawsAPlainFillAndIsLoggedOnce) {
  auto* icon = ImageBox(root_, "Icon", 0, 0, 32, 32, {0, 1, 0, 1});
  icon->sprite = "textures/icons/none-such.png";
  // Three frames ask for the same absent picture. The log must still hold one line, and the fills
  // show just the last frame's work.
  device_.Step(3);
  ASSERT_EQ(Fills().size(), 1u);
  EXPECT_EQ(Fills()[0]->rect, (engine::Rect{0, 0, 32, 32}));
  EXPECT_EQ(device_.world().log().Count("none-such"), 1u);
  // A picture set in code replaces the authored one.
  icon->SetSprite(engine::Texture::Solid({1, 0, 0, 1}, 2));
  device_.Step();
  // With a real texture the element is painted as an Image command, and the plain fill that stood
  // in for it is gone.
  EXPECT_TRUE(Fills().empty());
  ASSERT_FALSE(device_.painter().commands().empty());
  EXPECT_EQ(device_.painter().commands().back().kind, PaintCommand::Kind::Image);
}

TEST_F(CanvasDraw, ControlsCarryTheirKindTextAndState) {
  GameObject* play = device_.Box(root_, "Play", 10, 10, 100, 30);
  play->AddComponent<engine::ui::Image>();
  auto* button = play->AddComponent<engine::ui::Button>();
  auto* label = device_.Box(play, "Label", 0, 0, 100, 30)->AddComponent<engine::ui::Text>();
  label->text = "<b>Play</b>";
  device_.Step();
  const engine::ControlRecord* found = nullptr;
  for (const engine::ControlRecord& c : device_.painter().controls())
    if (c.kind == "Button") found = &c;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Play");
  // The text comes from the Text on the child object, with its markup tags removed.
  EXPECT_EQ(found->text, "Play");
  EXPECT_TRUE(found->interactable);
  EXPECT_EQ(found->rect, (engine::Rect{10, 10, 100, 30}));

  button->interactable = false;
  device_.Step();
  // The list is searched again because the record found above belongs to the frame before the
  // change.
  for (const engine::ControlRecord& c : device_.painter().controls()) {
    if (c.kind == "Button") {
      EXPECT_FALSE(c.interactable);
    }
  }
}

}  // namespace
