// Latching, axes, SDL events, gamepads and the cursor lock of the input system, headless.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "tests/support/Devices.h"

namespace engine {
namespace {

// Input is fed in here as a player, a bot or SDL would give it, and read back as the game sees it.
// Scripted calls and handmade SDL events collect in the InputSystem between frames, the latter
// through SdlInput::HandleEvent, and world.Step turns what has collected into the state that the
// key, button and axis reads answer from. So a typical test acts, steps and then checks, and a
// check made before the step still sees the frame before. Every step lasts a sixtieth of a second,
// which lets smoothed axes be compared with exact figures. SDL video stays off except in the tests
// that make a DummyWindow.
constexpr float kFrame = 1.f / 60.f;

// The members are built in the order they are declared, each from the one before: folder, world,
// input, sdl. Moving one would hand a constructor something not yet built. GoogleTest makes a new
// fixture for each test, so held keys and changed bindings do not carry over.
class InputFixture : public ::testing::Test {
 protected:
  // SdlInput::Of installs an SdlInput as the system's device when it finds none, so sdl refers to
  // an object that the input system owns.
  InputFixture() : world(support::QuietWorldOptions(folder)), input(InputSystem::Of(world)), sdl(SdlInput::Of(input)) {}
  // Edges such as GetKeyDown last one frame, so they are checked after a single step. Larger
  // counts let time pass for smoothing: 30 frames are half a second.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
  }

  support::TempFolder folder{"vantor-input"};
  World world;
  InputSystem& input;
  SdlInput& sdl;
};

// SDL_Event is a union, so it is zeroed whole before the key part is filled in. The scancode stays
// 0, which means KeyFromSdl has to find the key from its symbol alone.
SDL_Event KeyEvent(SDL_Keycode sym, bool down, bool repeat = false) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  return e;
}

// A which of 0 stands for an ordinary mouse. Passing SDL_TOUCH_MOUSEID instead makes the event
// look like one that SDL derived from a finger.
SDL_Event MouseButtonEvent(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Position and relative motion are separate fields and are not checked against each other, so a
// caller that wants a believable move must keep them in agreement.
SDL_Event MotionEvent(int x, int y, int dx, int dy, Uint32 which = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

// Scales -1..1 to SDL's 16-bit range, cutting off the fraction: 0.19 becomes 6225, not 6225.73.
// Tests that read sticks back therefore allow a small tolerance. The sign is SDL's own, so -1 on a
// Y axis means pushed up.
SDL_Event PadAxisEvent(SDL_JoystickID pad, SDL_GameControllerAxis axis, float value) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = Uint8(axis);
  e.caxis.value = Sint16(value * 32767);
  return e;
}

// The pad is an instance id. No test has to announce it first, since the input system accepts
// events from an id it has not met.
SDL_Event PadButtonEvent(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = Uint8(button);
  return e;
}

// --- latching --------------------------------------------------------------------------------

// One way of pressing a control and reading it back.
struct Source {
  const char* name;
  // Acting only queues the change; held, down and up show it after the next Step.
  std::function<void(InputSystem&, bool press)> act;
  std::function<bool(InputSystem&)> held, down, up;
};

// Each row presses by one route and may read by another: the SDL key R is read as the Reload
// button, and button A of pad 3 as Jump. Two rows share Jump, so one row's press must be let go
// before the next begins.
std::vector<Source> Sources() {
  return {
      {"scripted key", [](InputSystem& in, bool p) { p ? in.scripted().PressKey(KeyCode::R) : in.scripted().ReleaseKey(KeyCode::R); },
       [](InputSystem& in) { return in.GetKey(KeyCode::R); }, [](InputSystem& in) { return in.GetKeyDown(KeyCode::R); },
       [](InputSystem& in) { return in.GetKeyUp(KeyCode::R); }},
      {"SDL key as the Reload button", [](InputSystem& in, bool p) { SdlInput::Of(in).HandleEvent(KeyEvent(SDLK_r, p)); },
       [](InputSystem& in) { return in.GetButton("Reload"); }, [](InputSystem& in) { return in.GetButtonDown("Reload"); },
       [](InputSystem& in) { return in.GetButtonUp("Reload"); }},
      {"scripted button", [](InputSystem& in, bool p) { p ? in.scripted().PressButton("Jump") : in.scripted().ReleaseButton("Jump"); },
       [](InputSystem& in) { return in.GetButton("Jump"); }, [](InputSystem& in) { return in.GetButtonDown("Jump"); },
       [](InputSystem& in) { return in.GetButtonUp("Jump"); }},
      {"SDL mouse button", [](InputSystem& in, bool p) { SdlInput::Of(in).HandleEvent(MouseButtonEvent(SDL_BUTTON_LEFT, p, 5, 5)); },
       [](InputSystem& in) { return in.GetMouseButton(0); }, [](InputSystem& in) { return in.GetMouseButtonDown(0); },
       [](InputSystem& in) { return in.GetMouseButtonUp(0); }},
      {"gamepad button as Jump", [](InputSystem& in, bool p) { SdlInput::Of(in).HandleEvent(PadButtonEvent(3, SDL_CONTROLLER_BUTTON_A, p)); },
       [](InputSystem& in) { return in.GetButton("Jump"); }, [](InputSystem& in) { return in.GetButtonDown("Jump"); },
       [](InputSystem& in) { return in.GetButtonUp("Jump"); }},
  };
}

// Each gap between frames: the presses (P) and releases (R) in it, in order. Each frame: held,
// down, up as "HDU" with '-' for false.
struct LatchCase {
  const char* name;
  // gaps[f] is played just before frames[f] is checked, so the two lists have the same length.
  std::vector<std::string> gaps;
  std::vector<std::string> frames;
};

// Runs each case against each source. The cases to watch are those with two changes in one gap. A
// press and release together still read "HDU" for one frame, so a tap shorter than a frame is not
// lost. A release and new press of a held control also read "HDU", but then stay held as "H--".
TEST_F(InputFixture, PressedThisFrameLatchesForEveryKindOfControl) {
  const std::vector<LatchCase> cases = {
      {"press, hold, release", {"P", "", "R", ""}, {"HD-", "H--", "--U", "---"}},
      {"press and release in one gap", {"PR", ""}, {"HDU", "---"}},
      {"release and press again in one gap", {"P", "RP", ""}, {"HD-", "HDU", "H--"}},
      {"held across many frames", {"P", "", "", ""}, {"HD-", "H--", "H--", "H--"}},
      {"a second press without release changes nothing", {"P", "P", "R"}, {"HD-", "H--", "--U"}},
      {"a release of what was not held", {"R", ""}, {"---", "---"}},
  };
  for (const Source& source : Sources())
    for (const LatchCase& c : cases) {
      SCOPED_TRACE(std::string(source.name) + ": " + c.name);
      for (size_t f = 0; f < c.gaps.size(); ++f) {
        // All of a gap's operations arrive in order before the one Step that latches them.
        for (char op : c.gaps[f]) source.act(input, op == 'P');
        Step();
        for (int read = 0; read < 2; ++read) {  // reading never consumes
          std::string got = {source.held(input) ? 'H' : '-', source.down(input) ? 'D' : '-', source.up(input) ? 'U' : '-'};
          EXPECT_EQ(got, c.frames[f]) << "frame " << f << " read " << read;
        }
      }
      // The control is let go by its own route, because SDL presses were not made through
      // scripted(). The first of the two steps reports the release as an up edge and the second
      // lets that edge pass, so the next case starts with nothing held.
      source.act(input, false);
      input.scripted().Clear();
      Step(2);
    }
}

TEST_F(InputFixture, ReadsStayTheSameThroughTheFrameWhileEventsArriveForTheNext) {
  input.scripted().PressKey(KeyCode::Space);
  Step();
  input.scripted().ReleaseKey(KeyCode::Space);  // arrives during the frame: counts for the next
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));  // no world is current outside Step
  // The static Input calls answer for the current world, so one is made current for the rest of
  // the test.
  World::Scope scope(world);
  // The release has already arrived, yet the frame still reads as it was latched: held and just
  // pressed.
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
  // This step takes up the waiting release, and the key and the button bound to it go up in the
  // same frame.
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

// Jump is held while at least one of its sources is, and its edges belong to that combined state.
// The pad's press therefore gives no second down, and letting go of Space gives no up while the
// pad still holds.
TEST_F(InputFixture, AButtonHeldByTwoSourcesGoesUpOnlyWhenBothLetGo) {
  sdl.HandleEvent(KeyEvent(SDLK_SPACE, true));
  Step();
  sdl.HandleEvent(PadButtonEvent(1, SDL_CONTROLLER_BUTTON_A, true));
  Step();
  EXPECT_TRUE(input.GetButton("Jump"));
  EXPECT_FALSE(input.GetButtonDown("Jump"));
  sdl.HandleEvent(KeyEvent(SDLK_SPACE, false));
  Step();
  EXPECT_TRUE(input.GetButton("Jump"));
  EXPECT_FALSE(input.GetButtonUp("Jump"));
  sdl.HandleEvent(PadButtonEvent(1, SDL_CONTROLLER_BUTTON_A, false));
  Step();
  EXPECT_TRUE(input.GetButtonUp("Jump"));
}

// --- axes ------------------------------------------------------------------------------------

TEST_F(InputFixture, KeyAxesAreRawAtOnceAndGlideWhenSmoothed) {
  input.scripted().PressKey(KeyCode::D);
  Step();
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 3 * kFrame, 1e-5);  // sensitivity 3 per second
  // At 3 per second a frame adds 0.05, so the axis is full after 20 frames. The rest check that it
  // stops at 1.
  Step(30);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);

  // Opposite keys cancel.
  input.scripted().PressKey(KeyCode::LeftArrow);
  // D and LeftArrow sum to zero, so the smoothed value starts to fall from 1 and reaches 0.95
  // after this frame.
  Step();
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 1 - 3 * kFrame, 1e-5);  // gravity 3 per second

  // With snap, turning round starts from zero.
  input.scripted().ReleaseKey(KeyCode::D);
  // Only LeftArrow is left. Without snap the value would go on down from 0.95 to 0.90; with it the
  // value drops to zero first and then moves one frame's worth, to -0.05.
  Step();
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), -1);
  EXPECT_NEAR(input.GetAxis("Horizontal"), -3 * kFrame, 1e-5);

  input.scripted().ReleaseKey(KeyCode::LeftArrow);
  // One frame of gravity covers the remaining 0.05. The other frames check that the value rests at
  // zero instead of swinging past it.
  Step(30);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0);
}

TEST_F(InputFixture, AxisSourcesAddUpAndClamp) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    float scripted;
    float raw;
  };
  // The keys give -1, 0 or 1, the script's value is added, and the sum is clamped to -1..1. W with
  // 0.5 makes 1.5 and reads 1, W with -0.25 reads 0.75, and W with S cancels and leaves the
  // script's 0.3.
  const std::vector<Case> cases = {
      {"script alone", {}, 0.4f, 0.4f},
      {"script past full", {}, -3.f, -1.f},
      {"key and script the same way", {KeyCode::W}, 0.5f, 1.f},
      {"key and script against each other", {KeyCode::W}, -0.25f, 0.75f},
      {"both keys and a script", {KeyCode::W, KeyCode::S}, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) input.scripted().PressKey(k);
    input.scripted().SetAxis("Vertical", c.scripted);
    Step();
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), c.raw, 1e-5);
    // The key part is still gliding after one frame, so only the limits of the smoothed value are
    // checked.
    EXPECT_GE(input.GetAxis("Vertical"), -1);
    EXPECT_LE(input.GetAxis("Vertical"), 1);
    input.scripted().Clear();
    // A whole second lets the smoothed value come back to zero, so that a row does not start from
    // the one before.
    Step(60);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
  }
  // Scripted values are not smoothed: a bot at full stick moves at full speed from its first frame.
  input.scripted().SetAxis("Vertical", 1);
  Step();
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
}

TEST_F(InputFixture, PointerAxesAreThisFramesMotionTimesSensitivity) {
  // Motion within one gap adds up: 10 and 4 give 14 pixels across. SDL's y grows downwards, so -5
  // reads as +0.5. The position is simply that of the last event.
  sdl.HandleEvent(MotionEvent(110, 95, 10, -5));
  sdl.HandleEvent(MotionEvent(114, 95, 4, 0));
  Step();
  EXPECT_NEAR(input.GetAxis("Mouse X"), 1.4f, 1e-5);  // 14 pixels × 0.1
  EXPECT_NEAR(input.GetAxisRaw("Mouse Y"), 0.5f, 1e-5);  // up the screen is positive
  EXPECT_EQ(input.mousePosition(), glm::vec2(114, 95));
  // With no new motion the axes drop to zero at once; pointer axes do not glide.
  Step();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 0);

  // MovePointer takes a position, and the motion follows from the last one: 114 to 124 is 10 to
  // the right and 95 to 85 is 10 up, so both axes read 1.
  input.scripted().MovePointer({124, 85});
  Step();
  EXPECT_NEAR(input.GetAxis("Mouse X"), 1.f, 1e-5);
  EXPECT_NEAR(input.GetAxis("Mouse Y"), 1.f, 1e-5);
}

TEST_F(InputFixture, InvertFlipsTheWholeAxis) {
  InputBindings b = InputBindings::Defaults();
  for (AxisBinding& a : b.axes)
    if (a.name == "Mouse Y") a.invert = true;
  input.SetBindings(b);
  // The first move only sets a known starting point, and its own motion is used up by the step.
  // The 20 pixels down that follow would read -2, and inverted they read 2.
  input.scripted().MovePointer({0, 0});
  Step();
  input.scripted().MovePointer({0, 20});
  Step();
  EXPECT_NEAR(input.GetAxis("Mouse Y"), 2.f, 1e-5);
}

TEST_F(InputFixture, UnknownNamesReadZeroAndAreLoggedOnce) {
  Step();
  EXPECT_EQ(input.GetAxis("Strafe"), 0);
  EXPECT_EQ(input.GetAxisRaw("Strafe"), 0);
  EXPECT_FALSE(input.GetButtonDown("Crouch"));
  EXPECT_FALSE(input.GetButton("Crouch"));
  // Each name was asked for twice through two different methods, yet is logged once. A game that
  // reads a wrong name every frame would otherwise fill the log.
  EXPECT_EQ(world.log().Count("no input axis named \"Strafe\""), 1u);
  EXPECT_EQ(world.log().Count("no input button named \"Crouch\""), 1u);
}

// --- gamepads and dead zones -----------------------------------------------------------------

TEST_F(InputFixture, SticksReadZeroInsideTheDeadZoneAndRescaleOutside) {
  struct Case {
    float stick;
    float expected;
  };
  // Horizontal's dead zone is 0.19: the rest of the travel is spread over 0..1.
  const std::vector<Case> cases = {{0, 0},         {0.1f, 0},       {0.19f, 0},  {-0.18f, 0},
                                   {0.595f, 0.5f}, {-0.595f, -0.5f}, {1, 1},      {-1, -1}};
  // Outside the zone the value is (stick - 0.19) / (1 - 0.19) with the sign kept: 0.595 gives
  // 0.405 / 0.81 = 0.5. The edge itself, 0.19, still reads 0. The stick is not centred between
  // rows, since each event replaces the last value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stick);
    sdl.HandleEvent(PadAxisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, c.stick));
    Step();
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), c.expected, 2e-4);
    EXPECT_NEAR(input.GetAxis("Horizontal"), c.expected, 2e-4);  // sticks are not smoothed
  }
}

TEST_F(InputFixture, GamepadSticksMoveAndLookAndItsButtonsPress) {
  sdl.HandleEvent(PadAxisEvent(2, SDL_CONTROLLER_AXIS_LEFTY, -1));  // pushed up
  sdl.HandleEvent(PadAxisEvent(2, SDL_CONTROLLER_AXIS_RIGHTX, 1));
  // SDL reports a trigger as an axis, but the bindings let it press a button, here Fire1.
  sdl.HandleEvent(PadAxisEvent(2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1));
  Step();
  EXPECT_NEAR(input.GetAxis("Vertical"), 1, 1e-4);
  // A stick gives a speed where the mouse gives a distance, so full travel is worth 12 / 60 = 0.2
  // in one frame.
  EXPECT_NEAR(input.GetAxis("Mouse X"), 12 * kFrame, 1e-4);  // stick speed 12 per second
  EXPECT_TRUE(input.GetButtonDown("Fire1"));
  // Pad 2 was never announced; its first event was enough for it to be counted.
  EXPECT_EQ(input.gamepadCount(), 1);

  SDL_Event removed;
  std::memset(&removed, 0, sizeof removed);
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  // For a removal this field is the pad's instance id, the same id its axis events carried.
  removed.cdevice.which = 2;
  sdl.HandleEvent(removed);
  Step();
  EXPECT_EQ(input.gamepadCount(), 0);
  // Removing the pad lets go of what it held, so the game sees an ordinary release and not a
  // button stuck down.
  EXPECT_TRUE(input.GetButtonUp("Fire1"));
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
}

TEST_F(InputFixture, AnAddedPadIsNotOpenedWithoutSdlsControllerSupport) {
  SDL_Event added;
  std::memset(&added, 0, sizeof added);
  added.type = SDL_CONTROLLERDEVICEADDED;
  // For an added pad this field is a device index, not an instance id. HandleEvent stops before
  // using it, because SDL's controller subsystem was not started.
  added.cdevice.which = 0;
  sdl.HandleEvent(added);
  EXPECT_EQ(input.gamepadCount(), 0);
}

// --- SDL events ------------------------------------------------------------------------------

TEST_F(InputFixture, KeyboardEventsReachKeysAndButtons) {
  struct Case {
    SDL_Keycode sym;
    KeyCode key;
    const char* button;  // "" for none
  };
  // The rows reach KeyFromSdl's letter, digit and function key ranges as well as keys it lists
  // singly.
  const std::vector<Case> cases = {
      {SDLK_SPACE, KeyCode::Space, "Jump"},       {SDLK_f, KeyCode::F, "Interact"},
      {SDLK_r, KeyCode::R, "Reload"},             {SDLK_LSHIFT, KeyCode::LeftShift, "Sprint"},
      {SDLK_RETURN, KeyCode::Return, "Submit"},   {SDLK_ESCAPE, KeyCode::Escape, "Cancel"},
      {SDLK_BACKSPACE, KeyCode::Backspace, ""},   {SDLK_TAB, KeyCode::Tab, ""},
      {SDLK_e, KeyCode::E, ""},                   {SDLK_1, KeyCode::Alpha1, ""},
      {SDLK_F12, KeyCode::F12, ""},               {SDLK_UP, KeyCode::UpArrow, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KeyName(c.key)));
    sdl.HandleEvent(KeyEvent(c.sym, true));
    Step();
    EXPECT_TRUE(input.GetKeyDown(c.key));
    if (*c.button) {
      EXPECT_TRUE(input.GetButtonDown(c.button));
    }
    // HandleEvent drops repeats, so the key stays held without a second down edge.
    sdl.HandleEvent(KeyEvent(c.sym, true, /*repeat=*/true));  // auto-repeat is not a new press
    Step();
    EXPECT_FALSE(input.GetKeyDown(c.key));
    EXPECT_TRUE(input.GetKey(c.key));
    sdl.HandleEvent(KeyEvent(c.sym, false));
    Step();
    EXPECT_TRUE(input.GetKeyUp(c.key));
    if (*c.button) {
      EXPECT_TRUE(input.GetButtonUp(c.button));
    }
  }
}

TEST_F(InputFixture, KeyNamesRoundTrip) {
  // A name shared by two keys would read back as only one of them, so this also proves that the
  // names differ.
  for (int i = 1; i < kKeyCodeCount; ++i) EXPECT_EQ(int(KeyFromName(KeyName(KeyCode(i)))), i);
  EXPECT_EQ(KeyFromName("None"), KeyCode::None);
  // Case matters, and None is also the answer for a name that is not found.
  EXPECT_EQ(KeyFromName("space"), KeyCode::None);
}

TEST_F(InputFixture, TextTypedBetweenFramesIsThisFramesString) {
  SDL_Event text;
  std::memset(&text, 0, sizeof text);
  text.type = SDL_TEXTINPUT;
  // The two escaped bytes are one accented letter in UTF-8. Text is kept as bytes, so they must
  // come through unchanged.
  std::strcpy(text.text.text, "h\xc3\xa9");
  sdl.HandleEvent(text);
  // SDL's text and scripted text go into the same string in the order they arrive, and the next
  // frame starts empty.
  input.scripted().Type("llo");
  Step();
  EXPECT_EQ(input.inputString(), "h\xc3\xa9llo");
  Step();
  EXPECT_EQ(input.inputString(), "");
}

TEST_F(InputFixture, MouseButtonsPositionAndWheel) {
  // SDL numbers the right button 3, while the game reads it as mouse button 1.
  sdl.HandleEvent(MouseButtonEvent(SDL_BUTTON_RIGHT, true, 300, 200));
  SDL_Event wheel;
  std::memset(&wheel, 0, sizeof wheel);
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  sdl.HandleEvent(wheel);
  Step();
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  EXPECT_TRUE(input.GetButtonDown("Fire2"));
  EXPECT_FALSE(input.GetMouseButton(0));
  // No motion event was sent; the position came with the button event.
  EXPECT_EQ(input.mousePosition(), glm::vec2(300, 200));
  EXPECT_FLOAT_EQ(input.mouseScrollDelta(), 2);
  Step();
  EXPECT_FLOAT_EQ(input.mouseScrollDelta(), 0);
  // An index outside 0 to 4 reads as not pressed, whichever side it falls on.
  EXPECT_FALSE(input.GetMouseButton(7));
  EXPECT_FALSE(input.GetMouseButton(-1));
}

// SDL can send a mouse event for a finger besides the finger event itself. Taking both would count
// one touch twice, so HandleEvent drops those marked with SDL_TOUCH_MOUSEID.
TEST_F(InputFixture, MouseEventsMadeUpFromFingersAreLeftToTheFingerEvents) {
  sdl.HandleEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 10, 10, SDL_TOUCH_MOUSEID));
  sdl.HandleEvent(MotionEvent(50, 50, 40, 40, SDL_TOUCH_MOUSEID));
  Step();
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);
}

// Once focus is gone, the key and button releases may never reach this window. Without the forced
// release W would keep the player walking. It arrives as normal up edges, so game code needs no
// special case.
TEST_F(InputFixture, LosingWindowFocusLetsGoOfHeldKeys) {
  sdl.HandleEvent(KeyEvent(SDLK_w, true));
  sdl.HandleEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 1, 1));
  Step();
  SDL_Event focus;
  std::memset(&focus, 0, sizeof focus);
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  sdl.HandleEvent(focus);
  Step();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::W));
  EXPECT_TRUE(input.GetButtonUp("Fire1"));
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0);
}

TEST_F(InputFixture, CursorLockHeadlessKeepsTheFlagOnly) {
  World::Scope scope(world);
  EXPECT_FALSE(Input::cursorLocked());
  // With no SDL video to act on, ApplyCursorLock returns false, but the flag the game reads
  // changes all the same.
  Input::SetCursorLocked(true);
  EXPECT_TRUE(Input::cursorLocked());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // nothing started SDL video on the way
  Input::SetCursorLocked(false);
  EXPECT_FALSE(Input::cursorLocked());
}

// SDL's dummy video driver: a real window with no display, for the tests that need one.
class DummyWindow {
 public:
  DummyWindow() {
    // SDL picks its driver when video starts, so the hint has to be set before that.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // On failure the window stays null, and each test checks for that before going on.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) window = SDL_CreateWindow("input test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  }
  // The window goes before the subsystem it belongs to. Video must be off again afterwards because
  // the headless cursor test expects it not to be started, and the hint is reset so that it does
  // not steer a later start.
  ~DummyWindow() {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  SDL_Window* window = nullptr;
};

TEST_F(InputFixture, CursorLockDrivesRelativeMouseModeOnAWindowEvenOneThatOpensLater) {
  DummyWindow dummy;
  ASSERT_NE(dummy.window, nullptr) << SDL_GetError();
  input.SetCursorLocked(true);  // no window known yet: only the flag
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  sdl.SetWindow(dummy.window);
  // The system asks its device again each frame until the lock can be applied, so this step is
  // where the earlier request takes hold.
  Step();
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  // Once a window is known, a change goes through at once without a step.
  input.SetCursorLocked(false);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  input.SetCursorLocked(true);
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  input.SetCursorLocked(false);
  // The dummy window is destroyed at the end of this body, before the fixture, so the SdlInput
  // must not keep pointing at it.
  sdl.SetWindow(nullptr);
}

TEST_F(InputFixture, MousePositionsAreInScreenPixelsOnAWindowWithFinerPixelsThanPoints) {
  DummyWindow dummy;
  ASSERT_NE(dummy.window, nullptr) << SDL_GetError();
  sdl.SetWindow(dummy.window);
  input.SetScreenSize({128, 128});  // 64 × 64 points drawn at twice the pixels
  // The scale is 128 / 64 = 2, so the position 10, 20 becomes 20, 40. The relative motion of 3 is
  // left unscaled and gives 3 × 0.1 = 0.3.
  sdl.HandleEvent(MotionEvent(10, 20, 3, 0));
  Step();
  EXPECT_EQ(input.mousePosition(), glm::vec2(20, 40));
  EXPECT_NEAR(input.GetAxis("Mouse X"), 0.3f, 1e-5);  // look speed does not change with the density
  sdl.HandleEvent(MouseButtonEvent(SDL_BUTTON_LEFT, true, 32, 32));
  Step();
  EXPECT_EQ(input.mousePosition(), glm::vec2(64, 64));
  sdl.SetWindow(nullptr);
}

TEST(InputFacade, AnswersNothingOutsideAWorld) {
  // The checks below mean something only while no world is current.
  ASSERT_EQ(World::current(), nullptr);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::F));
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_FALSE(Input::touchControlsShown());
  // There is no world to keep the flag, so setting it has no effect.
  Input::SetCursorLocked(true);
  EXPECT_FALSE(Input::cursorLocked());
}

}  // namespace
}  // namespace engine
