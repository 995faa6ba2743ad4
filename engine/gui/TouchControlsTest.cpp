// The on-screen controls: finger events on the stick, the look area and the buttons, and what
// they draw. The screen is the headless 1280 × 720.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gui/GuiSystem.h"
#include "engine/gui/TouchControls.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/settings/SettingsStore.h"
#include "tests/support/Devices.h"

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60.f;

class TouchFixture : public ::testing::Test {
 protected:
  TouchFixture()
      : world(support::QuietWorldOptions(folder)), input(InputSystem::Of(world)), touch(TouchControls::Install(world)) {}
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
  }
  glm::vec2 Centre(const char* button) { return touch.ButtonRect(button)->center(); }
  // An SDL finger event at a pixel position.
  void Finger(Uint32 type, SDL_FingerID id, glm::vec2 at) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / 1280.f;
    e.tfinger.y = at.y / 720.f;
    SdlInput::Of(input).HandleEvent(e);
  }
  std::vector<std::string> DrawnButtons() {
    std::vector<std::string> names;
    for (const ControlRecord& c : GuiSystem::Of(world).painter().controls())
      if (c.kind == "TouchButton") names.push_back(c.name);
    return names;
  }

  support::TempFolder folder{"vantor-touch"};
  World world;
  InputSystem& input;
  TouchControls& touch;
};

TEST_F(TouchFixture, HiddenUntilAFingerTouchesOrTheSettingAsks) {
  Step();
  EXPECT_FALSE(input.touchControlsShown());
  EXPECT_TRUE(DrawnButtons().empty());

  Finger(SDL_FINGERDOWN, 1, {640, 100});
  Finger(SDL_FINGERUP, 1, {640, 100});
  Step();
  EXPECT_TRUE(input.touchControlsShown());
  EXPECT_EQ(DrawnButtons(), (std::vector<std::string>{"Jump", "Fire1", "Sprint", "Fire2", "Reload", "Interact", "Menu",
                                                      "Inventory", "Scoreboard"}));
}

TEST_F(TouchFixture, TheTouchControlsSettingShowsThem) {
  ASSERT_NE(world.settings(), nullptr);
  world.settings()->SetInt("touch_controls", 1);
  Step();
  EXPECT_TRUE(input.touchControlsShown());
  input.ForceTouchControls(false);
  Step();
  EXPECT_FALSE(input.touchControlsShown());
  EXPECT_TRUE(DrawnButtons().empty());
}

TEST_F(TouchFixture, TheStickDrivesTheMoveAxes) {
  const glm::vec2 centre = touch.StickBase().center();
  struct Case {
    glm::vec2 offset;  // from the stick's centre, pixels (radius 110)
    float horizontal, vertical;
  };
  const std::vector<Case> cases = {
      {{110, 0}, 1, 0},
      {{-220, 0}, -1, 0},                  // past the rim: full deflection
      {{0, -110}, 0, 1},                   // up the screen is forward
      {{0, 55}, 0, -(0.5f - 0.19f) / 0.81f},  // half way, past the 0.19 dead zone
      {{10, -10}, 0, 0},                   // inside the dead zone
  };
  Finger(SDL_FINGERDOWN, 7, centre);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
    Finger(SDL_FINGERMOTION, 7, centre + c.offset);
    Step();
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), c.horizontal, 1e-4);
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), c.vertical, 1e-4);
    EXPECT_NEAR(input.GetAxis("Vertical"), c.vertical, 1e-4);  // not smoothed
    EXPECT_FALSE(input.GetMouseButton(0));  // the stick's finger is not the pointer
  }
  Finger(SDL_FINGERUP, 7, centre);
  Step();
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0);
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0);
}

TEST_F(TouchFixture, ButtonsHoldTheirNamedButtonAndItsKeys) {
  input.ForceTouchControls(true);
  Step();
  input.scripted().TouchDown(1, Centre("Interact"));
  Step();
  EXPECT_TRUE(input.GetButtonDown("Interact"));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::F));  // code that reads the F key works from the screen
  input.scripted().TouchUp(1);
  Step();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::F));

  // Two fingers on Jump: it is held until the last one lifts.
  input.scripted().TouchDown(2, Centre("Jump"));
  input.scripted().TouchDown(3, Centre("Jump"));
  Step();
  EXPECT_TRUE(input.GetKey(KeyCode::Space));
  input.scripted().TouchUp(2);
  Step();
  EXPECT_TRUE(input.GetButton("Jump"));
  EXPECT_FALSE(input.GetButtonUp("Jump"));
  input.scripted().TouchUp(3);
  Step();
  EXPECT_TRUE(input.GetButtonUp("Jump"));
  EXPECT_FALSE(input.GetKey(KeyCode::Space));

  // A keyboard Space held meanwhile is not let go by the screen.
  input.scripted().PressKey(KeyCode::Space);
  input.scripted().TouchDown(4, Centre("Jump"));
  input.scripted().TouchUp(4);
  Step();
  EXPECT_TRUE(input.GetKey(KeyCode::Space));
}

TEST_F(TouchFixture, TheLookAreaTurnsWhileTheCursorIsLockedAndIsThePointerOtherwise) {
  input.ForceTouchControls(true);
  input.SetCursorLocked(true);
  Step();
  input.scripted().TouchDown(5, {900, 200});
  Step();
  input.scripted().TouchMove(5, {1000, 180});
  Step();
  EXPECT_NEAR(input.GetAxis("Mouse X"), 100 * 0.05f, 1e-4);
  EXPECT_NEAR(input.GetAxis("Mouse Y"), 20 * 0.05f, 1e-4);
  EXPECT_FALSE(input.GetMouseButton(0));
  Step();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);
  input.scripted().TouchUp(5);

  // A GUI button drawn last frame in the look area takes its finger as the pointer.
  Step();
  GuiSystem::Of(world).painter().AddControl({"Button", "Menu", "Menu", {1000, 50, 100, 40}});
  input.scripted().TouchDown(9, {1050, 70});
  Step();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), glm::vec2(1050, 70));
  input.scripted().TouchUp(9);
  Step();

  input.SetCursorLocked(false);  // a panel is open: the finger is the pointer
  input.scripted().TouchDown(6, {900, 200});
  Step();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), glm::vec2(900, 200));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);
  input.scripted().TouchUp(6);
  Step();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(TouchFixture, TheStickFollowsTheThumbAnywhereOnTheLeftWhileLocked) {
  input.ForceTouchControls(true);
  input.SetCursorLocked(true);
  Step();
  input.scripted().TouchDown(1, {400, 200});
  input.scripted().TouchMove(1, {510, 200});
  Step();
  EXPECT_NEAR(input.GetAxisRaw("Horizontal"), 1, 1e-4);
  input.scripted().TouchUp(1);

  input.SetCursorLocked(false);
  input.scripted().TouchDown(2, {400, 200});
  Step();
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0);
  EXPECT_TRUE(input.GetMouseButton(0));
}

TEST_F(TouchFixture, DisablingTheControlsLetsGoOfEverything) {
  input.ForceTouchControls(true);
  Step();
  input.scripted().TouchDown(1, Centre("Fire1"));
  input.scripted().TouchDown(2, touch.StickBase().center() + glm::vec2(0, -110));
  Step();
  EXPECT_TRUE(input.GetButton("Fire1"));
  EXPECT_NEAR(input.GetAxisRaw("Vertical"), 1, 1e-4);
  touch.SetEnabled(false);
  Step();
  EXPECT_TRUE(input.GetButtonUp("Fire1"));
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0);
  input.scripted().Clear();  // the fingers lift later: nothing breaks
  Step();
  EXPECT_FALSE(input.GetButton("Fire1"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(TouchControlsMade, TheFirstFrameTheyAreShownOnceAndKeptAcrossScenes) {
  support::TempFolder folder("vantor-touch");
  World world(support::QuietWorldOptions(folder));
  InputSystem& input = InputSystem::Of(world);
  world.Step(kFrame);
  EXPECT_TRUE(world.FindObjectsOfType<TouchControls>().empty());  // a desktop never gets them

  input.scripted().TouchDown(1, {640, 360});  // the first finger shows them
  input.scripted().TouchUp(1);
  world.Step(kFrame);
  world.Step(kFrame);
  auto made = world.FindObjectsOfType<TouchControls>();
  ASSERT_EQ(made.size(), 1u);
  TouchControls& touch = *made[0];
  input.scripted().TouchDown(2, touch.ButtonRect("Reload")->center());
  world.Step(kFrame);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::R));

  touch.SetEnabled(false);  // the game turned them off: they let go and stay off
  world.Step(kFrame);
  EXPECT_TRUE(input.GetKeyUp(KeyCode::R));
  world.Step(kFrame);
  EXPECT_EQ(world.FindObjectsOfType<TouchControls>().size(), 1u);
  EXPECT_FALSE(touch.enabled());
}

}  // namespace
}  // namespace engine
