// The immediate-mode GUI driven the way the game's screens are tested: a component draws in its
// OnGui, GuiRecorder reads what was drawn and clicks and types through the scripted input.
#include "engine/gui/Gui.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/gui/GuiRecorder.h"
#include "engine/gui/GuiSystem.h"
#include "engine/core/Screen.h"
#include "engine/render/Texture.h"
#include "tests/support/Devices.h"

namespace engine {
namespace {

class Drawer : public Component {
 public:
  std::function<void()> draw;
  void OnGui() override {
    if (draw) draw();
  }
};

class GuiTest : public ::testing::Test {
 protected:
  GuiTest() : devices_(1), gui_(devices_[0]) {}

  World& world() { return devices_[0]; }
  void Draw(std::function<void()> draw) {
    World::Scope scope(world());
    world().CreateObject("Screen")->AddComponent<Drawer>()->draw = std::move(draw);
  }

  support::Devices devices_;
  GuiRecorder gui_;
};

TEST_F(GuiTest, ButtonPressedOnceInAPassThatRunsTwiceReportsOneClick) {
  int clicks = 0;
  Draw([&] {
    for (int pass = 0; pass < 2; ++pass)  // a layout pass and a repaint pass
      if (GUI::Button({100, 100, 120, 40}, "Resume")) ++clicks;
  });
  gui_.Step();
  ASSERT_TRUE(gui_.Click("Resume")) << gui_.Dump();
  EXPECT_EQ(clicks, 1);
  gui_.Step(3);
  EXPECT_EQ(clicks, 1) << "a click is reported in one frame only";
}

TEST_F(GuiTest, ButtonClicksOnlyWhenPressedAndReleasedInside) {
  int a = 0, b = 0;
  Draw([&] {
    if (GUI::Button({0, 0, 100, 50}, "A")) ++a;
    if (GUI::Button({200, 0, 100, 50}, "B")) ++b;
  });
  gui_.Step();
  // Pressed on A, released over B: nothing.
  ASSERT_TRUE(gui_.Drag("A", "B"));
  EXPECT_EQ(a + b, 0);
  // Pressed outside every button, released over A: nothing.
  gui_.DragPoints({50, 300}, {50, 25});
  EXPECT_EQ(a + b, 0);
  ASSERT_TRUE(gui_.Click("B"));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(gui_.Click("C")) << "no such control";
}

TEST_F(GuiTest, GroupsNestCoordinatesAndClipToTheGroup) {
  int clicks = 0;
  Draw([&] {
    GUI::BeginGroup({100, 50, 400, 300});
    GUI::BeginGroup({20, 30, 200, 100});
    GUI::Label({5, 5, 100, 20}, "inner");
    if (GUI::Button({150, 60, 100, 30}, "Half out")) ++clicks;  // its right half is clipped away
    GUI::EndGroup();
    GUI::Label({0, 0, 100, 20}, "outer");
    GUI::EndGroup();
    GUI::Label({0, 0, 100, 20}, "screen");
  });
  gui_.Step();
  struct Case {
    const char* text;
    Rect rect;
  } cases[] = {
      {"inner", {125, 85, 100, 20}},
      {"Half out", {270, 140, 100, 30}},
      {"outer", {100, 50, 100, 20}},
      {"screen", {0, 0, 100, 20}},
  };
  for (const Case& c : cases) {
    const ControlRecord* control = gui_.Find(c.text);
    ASSERT_NE(control, nullptr) << c.text;
    EXPECT_EQ(control->rect, c.rect) << c.text;
  }
  EXPECT_EQ(gui_.Find("Half out")->clip, (Rect{120, 80, 200, 100}));
  // A press on the clipped part of the button is not a press on the button.
  gui_.ClickAt({340, 155});
  EXPECT_EQ(clicks, 0);
  ASSERT_TRUE(gui_.Click("Half out"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, ScrollViewsClipTheirContentAndScrollWithTheWheel) {
  glm::vec2 scroll{0, 0};
  int clicked = -1;
  Draw([&] {
    scroll = GUI::BeginScrollView({10, 10, 200, 100}, scroll, {0, 0, 180, 35 * 10});
    for (int i = 0; i < 10; ++i)
      if (GUI::Button({0, 35.f * i, 150, 30}, "Row " + std::to_string(i))) clicked = i;
    GUI::EndScrollView();
  });
  gui_.Step();
  EXPECT_EQ(gui_.Find("Row 2")->rect, (Rect{10, 80, 150, 30}));
  EXPECT_EQ(gui_.Find("Row 5")->clip, (Rect{10, 10, 200, 100}));
  EXPECT_FALSE(gui_.Click("Row 5")) << "row 5 is below the view and cannot be reached";

  gui_.Scroll({50, 50}, -2);  // two notches toward the end
  EXPECT_EQ(scroll, glm::vec2(0, 80));
  EXPECT_EQ(gui_.Find("Row 5")->rect, (Rect{10, 105, 150, 30}));
  ASSERT_TRUE(gui_.Click("Row 3"));
  EXPECT_EQ(clicked, 3);

  // The scroll position stays inside the content: 350 high in a 100 high view.
  for (int i = 0; i < 5; ++i) gui_.Scroll({50, 50}, -3);
  EXPECT_EQ(scroll, glm::vec2(0, 250));
  gui_.Scroll({50, 50}, 100);
  EXPECT_EQ(scroll, glm::vec2(0, 0));
  // The wheel outside the view scrolls nothing.
  gui_.Scroll({500, 500}, -1);
  EXPECT_EQ(scroll, glm::vec2(0, 0));

  // Dragging the scrollbar (the view's right 8 pixels) to the bottom scrolls to the end, and a
  // press on the bar is no press on the content.
  clicked = -1;
  gui_.DragPoints({206, 15}, {206, 200});
  EXPECT_EQ(scroll, glm::vec2(0, 250));
  EXPECT_EQ(clicked, -1);
}

TEST_F(GuiTest, TextFieldEditsItsStringInPlace) {
  std::string chat = "hi", other;
  bool returnSeen = false;
  Draw([&] {
    GUI::SetNextControlName("Chattext");
    GUI::TextField({10, 210, 200, 20}, chat, 12);
    GUI::SetNextControlName("Other");
    GUI::TextField({10, 250, 200, 20}, other);
    if (GUIEvent::current().keyCode == KeyCode::Return) returnSeen = true;
  });
  gui_.Step();
  auto& scripted = InputSystem::Of(world()).scripted();

  // Nothing has focus: typing goes nowhere.
  scripted.Type("x");
  gui_.Step();
  EXPECT_EQ(chat, "hi");

  // Focus by name, then type, with multi-byte characters counted as one each.
  {
    World::Scope scope(world());
    GUI::FocusControl("Chattext");
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Chattext");
  }
  scripted.Type(" 玩家");
  gui_.Step();
  EXPECT_EQ(chat, "hi 玩家");
  gui_.PressKey(KeyCode::Backspace);
  EXPECT_EQ(chat, "hi 玩");
  // The length limit: 12 characters.
  scripted.Type("abcdefghijklmn");
  gui_.Step();
  EXPECT_EQ(chat, "hi 玩abcdefgh");
  // Return is not typed, ends this frame's typing and is the current event's key.
  scripted.Type("!\nlost");
  scripted.PressKey(KeyCode::Return);
  gui_.Step();
  scripted.ReleaseKey(KeyCode::Return);
  EXPECT_EQ(chat, "hi 玩abcdefgh");
  EXPECT_TRUE(returnSeen);

  // A click moves the focus to the other field; the named one keeps its text.
  chat.clear();
  ASSERT_TRUE(gui_.Type("Other", "no"));
  EXPECT_EQ(other, "no");
  EXPECT_EQ(chat, "");
  {
    World::Scope scope(world());
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Other");
  }
  // A press on nothing takes the focus away.
  gui_.ClickAt({600, 600});
  scripted.Type("z");
  gui_.Step();
  EXPECT_EQ(other, "no");
  World::Scope scope(world());
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "");
}

TEST_F(GuiTest, TypedTextReachesAFieldOnceWhenThePassRunsTwice) {
  std::string name;
  Draw([&] {
    for (int pass = 0; pass < 2; ++pass) {
      GUI::SetNextControlName("Name");
      GUI::TextField({0, 0, 200, 30}, name);
    }
  });
  gui_.Step();
  ASSERT_TRUE(gui_.Type("Name", "abc"));
  EXPECT_EQ(name, "abc");
}

TEST_F(GuiTest, SkinsChangeTheDrawnFontSizeAndLastForTheWorld) {
  auto big = GUISkin::MakeDefault();
  big->label.fontSize = 35;
  big->button.fontSize = 22;
  Draw([&] {
    GUI::Label({0, 0, 300, 40}, "default");
    GUI::skin = big;
    GUI::Label({0, 50, 300, 40}, "big");
    GUI::Button({0, 100, 300, 40}, "button");
    GUI::skin = nullptr;
    GUI::skin->label.alignment = TextAnchor::MiddleCenter;  // changes the world's default skin
    GUI::Label({0, 150, 300, 40}, "centred");
  });
  gui_.Step();
  EXPECT_EQ(gui_.FindText("default")->fontSize, 14);
  EXPECT_EQ(gui_.FindText("big")->fontSize, 35);
  EXPECT_EQ(gui_.FindText("button")->fontSize, 22);
  EXPECT_EQ(gui_.FindText("centred")->anchor, TextAnchor::MiddleCenter);
  gui_.Step();
  EXPECT_EQ(gui_.FindText("default")->anchor, TextAnchor::MiddleCenter) << "the change lasts into the next frame";
  EXPECT_EQ(gui_.FindText("default")->fontSize, 14) << "each frame's pass starts from the default skin";
}

TEST_F(GuiTest, EachComponentsPassStartsFromTheDefaults) {
  auto big = GUISkin::MakeDefault();
  big->label.fontSize = 35;
  Draw([&] {
    GUI::skin = big;
    GUI::color = {1, 0, 0, 1};
    GUI::BeginGroup({100, 100, 50, 50});  // left open
    GUI::Label({0, 0, 300, 20}, "first");
  });
  Draw([&] { GUI::Label({0, 0, 300, 20}, "second"); });
  gui_.Step();
  const PaintCommand* first = gui_.FindText("first");
  const PaintCommand* second = gui_.FindText("second");
  ASSERT_TRUE(first && second) << gui_.Dump();
  EXPECT_EQ(first->fontSize, 35);
  EXPECT_EQ(second->fontSize, 14);
  EXPECT_EQ(second->color, GUISkin::MakeDefault()->label.normal.textColor);
  EXPECT_EQ(gui_.Find("second")->rect, (Rect{0, 0, 300, 20}));
  EXPECT_EQ(second->clip, Painter2D::Unclipped());
}

TEST_F(GuiTest, ColoursTintTextsAndBackgrounds) {
  Draw([&] {
    GUI::color = {1, 1, 1, 0.5f};
    GUI::contentColor = {1, 0, 0, 1};
    GUI::Box({0, 0, 100, 100}, "boxed");
  });
  gui_.Step();
  const PaintCommand* text = gui_.FindText("boxed");
  ASSERT_NE(text, nullptr);
  EXPECT_FLOAT_EQ(text->color.g, 0);
  EXPECT_FLOAT_EQ(text->color.a, 0.5f);
  const PaintCommand& fill = gui_.commands().front();
  ASSERT_EQ(fill.kind, PaintCommand::Kind::Fill);
  EXPECT_GT(fill.color.g, 0) << "the content colour leaves backgrounds alone";
  EXPECT_FLOAT_EQ(fill.color.a, GUISkin::MakeDefault()->box.normal.backgroundColor.a * 0.5f);
}

TEST_F(GuiTest, DrawTextureScalesAsAsked) {
  auto wide = std::make_shared<Texture>(200, 100, std::vector<uint8_t>(200 * 100 * 4, 255));
  struct Case {
    ScaleMode mode;
    Rect at, uv;
  } cases[] = {
      {ScaleMode::StretchToFill, {0, 0, 100, 100}, {0, 0, 1, 1}},
      {ScaleMode::ScaleToFit, {0, 25, 100, 50}, {0, 0, 1, 1}},
      {ScaleMode::ScaleAndCrop, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    Draw([&, mode = c.mode] { GUI::DrawTexture({0, 0, 100, 100}, wide, mode); });
    gui_.Step();
    ASSERT_FALSE(gui_.commands().empty());
    const PaintCommand& image = gui_.commands().back();
    EXPECT_EQ(image.rect, c.at);
    EXPECT_EQ(image.uv, c.uv);
    World::Scope scope(world());
    for (Drawer* d : world().FindObjectsOfType<Drawer>()) world().Destroy(&d->gameObject());
  }
}

TEST_F(GuiTest, ScreenSizeIsPerWorld) {
  support::Devices two(2);
  Screen::SetSize(two[1], 800, 480);
  struct Case {
    int device, width, height;
  } cases[] = {{0, 1280, 720}, {1, 800, 480}};
  for (const Case& c : cases) {
    World::Scope scope(two[c.device]);
    EXPECT_EQ(Screen::width(), c.width);
    EXPECT_EQ(Screen::height(), c.height);
  }
}

TEST_F(GuiTest, CanvasDrawHooksRunBeforeTheGuiPassInOrder) {
  std::vector<std::string> order;
  GuiSystem& system = GuiSystem::Of(world());
  system.AddDrawHook([&] { order.push_back("late canvas"); }, 10);
  int early = system.AddDrawHook([&] { order.push_back("canvas"); }, 0);
  Draw([&] { order.push_back("gui"); });
  gui_.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"canvas", "late canvas", "gui"}));
  system.RemoveDrawHook(early);
  order.clear();
  gui_.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"late canvas", "gui"}));
}

TEST_F(GuiTest, UnbalancedGroupsDoNotLeakIntoTheNextFrame) {
  Draw([&] {
    GUI::EndGroup();  // an end with no begin is ignored
    GUI::BeginGroup({100, 100, 50, 50});
    GUI::Label({0, 0, 10, 10}, "left open");
  });
  gui_.Step();
  gui_.Step();
  EXPECT_EQ(gui_.Find("left open")->rect, (Rect{100, 100, 10, 10}));
  EXPECT_EQ(world().log().Count("never ended"), 1u) << "said once, not every frame";
}

}  // namespace
}  // namespace engine
