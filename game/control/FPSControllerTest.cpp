// The first-person controller and its views: look limits, smoothing, sensitivity and zoom, the
// movement it hands the character, who sees the body and the camera, the pointer lock, and the
// buttons wired through scripted input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/CameraSwing.h"
#include "game/control/FPSCamera.h"
#include "game/control/FPSController.h"
#include "game/control/FPSInputController.h"
#include "game/control/MouseLock.h"
#include "game/control/MouseLooking.h"
#include "game/control/PlayerView.h"
#include "game/hub/HubSystem.h"
#include "game/net/GameManager.h"
#include "tests/support/ControlTestScene.h"

namespace {

using control_test::ControlScene;
using engine::KeyCode;
using engine::Vec2;
using engine::Vec3;
using game::MouseLock;
namespace math = engine::math;

// Writes down what the input controller asked of it, then does it.
class RecordingController : public game::FPSController {
 public:
  // Movement and look are not logged here, since MoveCommand and Aim are not overridden, so tests
  // check those through the motor or the rotation instead. The log grows until a test clears it.
  std::vector<std::string> calls;
  void OutVehicle() override {
    // Logged before forwarding, so a call counts even when the base class finds nothing to act on,
    // such as a trigger with no item held.
    calls.push_back("OutVehicle");
    FPSController::OutVehicle();
  }
  void Trigger1(bool fire) override {
    calls.push_back(fire ? "Trigger1 on" : "Trigger1 off");
    FPSController::Trigger1(fire);
  }
  void Trigger2(bool fire) override {
    calls.push_back(fire ? "Trigger2 on" : "Trigger2 off");
    FPSController::Trigger2(fire);
  }
  void Reload() override {
    calls.push_back("Reload");
    FPSController::Reload();
  }
  void Interactive() override {
    calls.push_back("Interactive");
    FPSController::Interactive();
  }
  void Checking() override {
    calls.push_back("Checking");
    FPSController::Checking();
  }
  // Matches the exact text, including the " on" or " off" of a trigger. It tells that a call
  // happened at least once since the last clear, not how often or in what order.
  bool Called(const std::string& name) const {
    for (const std::string& c : calls)
      if (c == name) return true;
    return false;
  }
};

// Plain pointers into the world's objects. Destroying root leaves them unusable, which is why the
// table tests build a new Rig for each case. The input pointer stays null when Player is called
// with withInput false.
struct Rig {
  engine::GameObject* root = nullptr;
  game::CharacterMotor* motor = nullptr;
  game::CharacterSystem* character = nullptr;
  RecordingController* fps = nullptr;
  game::FPSInputController* input = nullptr;
  game::PlayerView* view = nullptr;
  engine::GameObject* body = nullptr;
  engine::GameObject* viewPart = nullptr;
  engine::Camera* camera = nullptr;
};

class FPSControllerTest : public ControlScene {
 protected:
  // The manager's PlayerID makes "7" the local player for the whole fixture. A rig built with any
  // other ID, the empty one included, stands for somebody else's character.
  FPSControllerTest() {
    Ground();
    manager_ = world().CreateObject("GameManager")->AddComponent<game::GameManager>();
    manager_->PlayerID = "7";
    game::HubSystem::Of(world()).gameManager = manager_;
  }

  // A player character as its template builds it: capsule, motor, character, a body with parts,
  // a view with the first-person camera, the view switch and the two controllers.
  Rig Player(const std::string& id, Vec3 position = {0, 1.02f, 0}, float yaw = 0, bool withInput = true) {
    Rig r;
    r.root = world().CreateObject("player" + id);
    r.root->transform().SetPosition(position);
    r.root->transform().SetEulerAngles({0, yaw, 0});
    r.root->AddComponent<engine::CharacterController>();
    r.motor = r.root->AddComponent<game::CharacterMotor>();
    r.character = r.root->AddComponent<game::CharacterSystem>();
    // Set before the test's first Step, so the components already see the final owner in their
    // first frame.
    r.character->ID = id;
    r.body = world().CreateObject("Body");
    r.body->SetParent(r.root, false);
    world().CreateObject("Arm")->SetParent(r.body, false);
    r.viewPart = world().CreateObject("View");
    r.viewPart->SetParent(r.root, false);
    r.viewPart->transform().SetLocalPosition({0, 0.8f, 0});
    r.camera = r.viewPart->AddComponent<engine::Camera>();
    // The base for the zoom test: this is the value normalFieldOfView() gives back and the one the
    // view returns to after zooming out.
    r.camera->fieldOfView = 40;
    r.viewPart->AddComponent<game::FPSCamera>()->MainCamera = r.camera;
    r.view = r.root->AddComponent<game::PlayerView>();
    r.view->PlayerObjects = {r.body};
    // The input controller looks its target up as an FPSController, so this recording subclass
    // takes the real one's place without further wiring.
    r.fps = r.root->AddComponent<RecordingController>();
    // Left out for tests that call the controller by hand: FPSInputController calls Aim and
    // MoveCommand every frame for the local player and would overwrite whatever the test had set.
    if (withInput) r.input = r.root->AddComponent<game::FPSInputController>();
    return r;
  }

  engine::ScriptedInput& scripted() { return engine::InputSystem::Of(world()).scripted(); }

  // One frame of look input through the controller (no input controller on the rig).
  void Look(Rig& r, Vec2 input) {
    // Aim only stores the direction; the turn happens when Step runs the controller's update.
    // Tests pass {0, 0} for a still frame, so that an earlier direction is not applied again.
    r.fps->Aim(input);
    Step();
  }
  // DeltaAngle from 0 gives a signed angle, so an Euler reading of 330 comes back as -30 and can
  // be compared with a limit directly.
  static float Yaw(const engine::Transform& t) { return math::DeltaAngle(0, t.eulerAngles().y); }
  // Local, so the body's rotation stays out of it, and negated because a positive Euler x looks
  // down while the controller counts up as positive. A local x of 352.5 reads as 7.5.
  static float Pitch(const engine::Transform& t) { return -math::DeltaAngle(0, t.localEulerAngles().x); }

  game::GameManager* manager_ = nullptr;
};

TEST_F(FPSControllerTest, LookTurnsTheBodyAndPitchesTheView) {
  Rig r = Player("7", {0, 1.02f, 0}, 0, false);
  MouseLock::SetMouseLocked(true);
  // A share of 1 goes the whole way to the target in one frame, so the result is simply input
  // times sensitivity: 1 * 15 = 15 for yaw and 0.5 * 15 = 7.5 for pitch.
  r.fps->delayMouse = 1;
  // Lets the controller start and find its character, motor and camera before the first look.
  Step();
  Look(r, {1, 0.5f});
  EXPECT_NEAR(r.fps->rotationYaw(), 15, 1e-3f);
  EXPECT_NEAR(r.fps->rotationPitch(), 7.5f, 1e-3f);
  EXPECT_NEAR(Yaw(r.root->transform()), 15, 0.01f) << "the body yaws";
  EXPECT_NEAR(Pitch(r.root->transform()), 0, 0.01f) << "the body never pitches";
  EXPECT_NEAR(Pitch(r.viewPart->transform()), 7.5f, 0.01f) << "the view pitches";
  // Checks the sign against the world itself, because the Pitch helper flips signs and could agree
  // with a view that tilts the wrong way.
  EXPECT_GT(r.viewPart->transform().forward().y, 0) << "positive look input looks up";
  EXPECT_GT(r.root->transform().forward().x, 0) << "positive look input turns right";
}

TEST_F(FPSControllerTest, LookLimitsSmoothingAndSensitivity) {
  struct Case {
    const char* name;
    std::function<void(game::FPSController&)> setup;
    // Frames with {0, 0} count too: smoothing goes on closing the gap to the target after the
    // input has stopped.
    std::vector<Vec2> inputs;  // one per frame
    float yaw, pitch;
  };
  // Smoothing: the target is 15, and half the gap each frame gives 7.5, 11.25, then 13.125, which
  // is 15 * 0.875. Pitch: an input of 3 asks for 45 degrees a frame, so the second frame already
  // meets the limit of 60. The stored target must be clamped as well, or the single step back of
  // 15 would not show as 45 at once. Full turn: 180, then 360, then 375, which wraps to 15.
  const std::vector<Case> cases = {
      {"sensitivity", [](game::FPSController& c) { c.delayMouse = 1, c.sensitivityX = 10, c.sensitivityY = 4; },
       {{1, 1}}, 10, 4},
      {"smoothing takes half the way each frame", [](game::FPSController& c) { c.delayMouse = 0.5f; },
       {{1, 0}, {0, 0}, {0, 0}}, 15 * 0.875f, 0},
      {"pitch stops at 60 however long it is pushed", [](game::FPSController& c) { c.delayMouse = 1; },
       {{0, 3}, {0, 3}, {0, 3}, {0, 3}}, 0, 60},
      {"and comes straight back from the limit", [](game::FPSController& c) { c.delayMouse = 1; },
       {{0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, -1}}, 0, 45},
      {"pitch stops at -60 too", [](game::FPSController& c) { c.delayMouse = 1; },
       {{0, -5}, {0, -5}}, 0, -60},
      {"yaw limits", [](game::FPSController& c) { c.delayMouse = 1, c.minimumX = -30, c.maximumX = 30; },
       {{-1, 0}, {-1, 0}, {-1, 0}}, -30, 0},
      {"a full turn starts over", [](game::FPSController& c) { c.delayMouse = 1; },
       {{12, 0}, {12, 0}, {1, 0}}, 15, 0},
  };
  // The flag is shared by all controllers, so setting it once serves every case; without it the
  // look would not run at all.
  MouseLock::SetMouseLocked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = Player("7", {0, 1.02f, 0}, 0, false);
    c.setup(*r.fps);
    Step();
    for (Vec2 input : c.inputs) Look(r, input);
    EXPECT_NEAR(r.fps->rotationYaw(), c.yaw, 1e-3f);
    EXPECT_NEAR(r.fps->rotationPitch(), c.pitch, 1e-3f);
    EXPECT_NEAR(Pitch(r.viewPart->transform()), c.pitch, 0.01f);
    // The old player has to go before the next case builds another with the same ID, and the Step
    // gives the world a frame to finish that.
    world().Destroy(r.root);
    Step();
  }
}

TEST_F(FPSControllerTest, ZoomNarrowsTheViewAndSlowsTheLook) {
  Rig r = Player("7", {0, 1.02f, 0}, 0, false);
  MouseLock::SetMouseLocked(true);
  r.fps->delayMouse = 1;
  Step();
  EXPECT_FLOAT_EQ(r.fps->normalFieldOfView(), 40);
  // Zoom is a toggle: this call zooms in, and the same call further down zooms out again.
  r.fps->Zoom(20);
  EXPECT_TRUE(r.fps->zooming);
  Look(r, {1, 0});
  // The multiplier is target over normal field of view, 20 / 40, and applies in full from the
  // first frame. It does not follow the camera, which is still easing and stands at 30 by the end
  // of this frame.
  EXPECT_NEAR(r.fps->sensitivityXMult, 0.5f, 1e-6f);
  EXPECT_NEAR(r.fps->rotationYaw(), 7.5f, 1e-3f) << "20 of 40 degrees: half the turn";
  EXPECT_NEAR(r.camera->fieldOfView, 30, 1e-3f) << "half way there each frame";
  Look(r, {0, 0});
  // Half of the remaining gap again: 30 - (30 - 20) / 2 = 25.
  EXPECT_NEAR(r.camera->fieldOfView, 25, 1e-3f);
  // Twenty more halvings shrink the remaining 5 degrees to about 0.000005, well inside the
  // tolerance below.
  for (int i = 0; i < 20; ++i) Look(r, {0, 0});
  EXPECT_NEAR(r.camera->fieldOfView, 20, 1e-3f);

  r.fps->Zoom(20);  // again: back out
  EXPECT_FALSE(r.fps->zooming);
  for (int i = 0; i < 20; ++i) Look(r, {0, 0});
  EXPECT_NEAR(r.camera->fieldOfView, 40, 1e-3f);
  EXPECT_FLOAT_EQ(r.fps->sensitivityXMult, 1);
}

TEST_F(FPSControllerTest, KickOffsetsThePitchAndFades) {
  Rig r = Player("7", {0, 1.02f, 0}, 0, false);
  MouseLock::SetMouseLocked(true);
  Step();
  r.fps->Kick({0, 5});
  Look(r, {0, 0});
  // The fade comes before the view is turned, so the first frame shows 5 * 0.95 = 4.75 and not the
  // full 5. The kick also skips the look smoothing: delayMouse is at its default of 0.5 here, yet
  // the whole 4.75 reaches the view.
  EXPECT_NEAR(r.fps->kick().y, 4.75f, 1e-4f) << "5 % less each frame";
  EXPECT_NEAR(Pitch(r.viewPart->transform()), 4.75f, 0.01f);
  Look(r, {0, 0});
  EXPECT_NEAR(r.fps->kick().y, 4.5125f, 1e-4f);
  // Stun replaces the vertical kick instead of adding to it. What is left of the earlier kick is
  // dropped, and one fade gives -2 * 0.95 = -1.9.
  r.fps->Stun(-2);
  Look(r, {0, 0});
  EXPECT_NEAR(Pitch(r.viewPart->transform()), -1.9f, 0.01f);
}

TEST_F(FPSControllerTest, LookRunsOnlyForThisPlayersCharacterWithThePointerLocked) {
  struct Case {
    const char* name;
    std::string id;
    bool locked;
    bool turns;
  };
  const Case cases[] = {
      {"own character, locked", "7", true, true},
      {"own character, a panel open", "7", false, false},
      {"someone else's character", "8", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = Player(c.id, {0, 1.02f, 0}, 0, false);
    // Set in every case, because the flag would otherwise carry over from the case before.
    MouseLock::SetMouseLocked(c.locked);
    r.fps->delayMouse = 1;
    Step();
    Look(r, {1, 1});
    // A look that runs turns 15 degrees here and one that is held back turns none, so 1 degree
    // separates the two clearly.
    EXPECT_EQ(std::abs(Yaw(r.root->transform())) > 1, c.turns);
    EXPECT_EQ(std::abs(r.fps->rotationPitch()) > 1, c.turns);
    world().Destroy(r.root);
    Step();
  }
}

TEST_F(FPSControllerTest, ASpawnYawTurnsBodyAndViewAlike) {
  Rig r = Player("7", {0, 1.02f, 0}, 90, false);
  MouseLock::SetMouseLocked(true);
  Step();
  Look(r, {0, 0});
  EXPECT_NEAR(r.root->transform().forward().x, 1, 1e-3f);
  // The view is a child of the body and inherits its 90 degrees. If the spawn yaw were applied to
  // the view a second time, it would face 180 and forward.x would be near 0.
  EXPECT_NEAR(r.viewPart->transform().forward().x, 1, 1e-3f) << "the camera looks where the body faces";
}

TEST_F(FPSControllerTest, MoveHandsTheCharacterASquaredStickInTheViewsHeading) {
  struct Case {
    const char* name;
    Vec3 stick;
    float yaw;
    // The length of the stick is limited to 1 and then squared, while its direction is kept: 0.5
    // gives 0.25 and 3 gives 1. The diagonal {0.6, 0.8} has length 1 and stays as it is; squaring
    // each component would bend it to {0.36, 0.64}.
    Vec3 direction;  // of the motor's input, as a share of full deflection
  };
  const Case cases[] = {
      {"full forward", {0, 0, 1}, 0, {0, 0, 1}},
      {"half forward is a quarter", {0, 0, 0.5f}, 0, {0, 0, 0.25f}},
      {"beyond full is full", {0, 0, 3}, 0, {0, 0, 1}},
      {"diagonal keeps its direction", {0.6f, 0, 0.8f}, 0, {0.6f, 0, 0.8f}},
      {"turned right, forward is +x", {0, 0, 1}, 90, {1, 0, 0}},
      {"still", {0, 0, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = Player("7", {0, 1.02f, 0}, c.yaw, false);
    Step();
    // No Step follows, so Move has to write the motor's input within the call.
    r.fps->Move(c.stick);
    // The raw stick is stored, before limiting, squaring or turning: a push of 3 stays 3 here
    // although the motor gets no more than full speed.
    EXPECT_EQ(r.fps->inputDirection, c.stick);
    float walk = r.character->MoveSpeed;
    // Dividing by the walking speed leaves the share of full deflection, so the table holds
    // whatever MoveSpeed is.
    Vec3 got = r.motor->inputMoveDirection / walk;
    EXPECT_NEAR(got.x, c.direction.x, 1e-4f);
    EXPECT_NEAR(got.y, c.direction.y, 1e-4f);
    EXPECT_NEAR(got.z, c.direction.z, 1e-4f);
    world().Destroy(r.root);
    Step();
  }
}

TEST_F(FPSControllerTest, PlayerViewShowsTheCameraOnlyToTheLocalPlayer) {
  struct Case {
    const char* name;
    std::string id;
    bool own;
  };
  const Case cases[] = {{"local player", "7", true}, {"another player", "8", false}, {"no owner", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = Player(c.id, {0, 1.02f, 0}, 0, false);
    Step(2);
    EXPECT_EQ(r.viewPart->activeSelf(), c.own) << "first-person camera";
    EXPECT_EQ(r.body->activeSelf(), !c.own) << "own body";
    // activeSelf is the object's own flag and says nothing of its parent's, so this holds only if
    // the part was switched itself.
    EXPECT_EQ(r.body->GetChild(0)->activeSelf(), !c.own) << "and its parts";
    world().Destroy(r.root);
    Step();
  }

  // A character that becomes the player's (its ID arrives) switches the next frame.
  Rig r = Player("8", {0, 1.02f, 0}, 0, false);
  Step(2);
  EXPECT_FALSE(r.viewPart->activeSelf());
  // Ownership can change after the start, so PlayerView must look at the ID again later and not
  // settle the matter once.
  r.character->ID = "7";
  Step(2);
  EXPECT_TRUE(r.viewPart->activeSelf());
  EXPECT_FALSE(r.body->activeSelf());
}

TEST_F(FPSControllerTest, OnlyTheLocalPlayersControllerLocksThePointer) {
  // This rig has an input controller as well, but its update returns at the local player check,
  // ahead of the line that locks the pointer.
  Player("8", {5, 1.02f, 0});
  Step(3);
  EXPECT_FALSE(MouseLock::MouseLocked()) << "a remote player's copy never locks it";
  EXPECT_FALSE(engine::Input::cursorLocked());

  Player("7");
  Step(2);
  EXPECT_TRUE(MouseLock::MouseLocked());
  EXPECT_TRUE(engine::Input::cursorLocked()) << "the input layer's cursor follows the flag";

  // A panel that frees the pointer keeps it free; neither controller takes it back.
  MouseLock::SetMouseLocked(false);
  // The input controller locks the pointer once and remembers it in lockedForPlayer_, so further
  // frames do not undo what a panel has set.
  Step(3);
  EXPECT_FALSE(MouseLock::MouseLocked());
  EXPECT_FALSE(engine::Input::cursorLocked());
}

TEST_F(FPSControllerTest, EscapeFreesThePointerAndAClickTakesItBack) {
  Rig r = Player("7");
  Step(2);
  ASSERT_TRUE(MouseLock::MouseLocked());
  // Handled by MouseLock::HandleDesktopKeys, which the input controller calls last in its update.
  scripted().PressKey(KeyCode::Escape);
  Step();
  scripted().ReleaseKey(KeyCode::Escape);
  EXPECT_FALSE(MouseLock::MouseLocked());
  EXPECT_FALSE(engine::Input::cursorLocked());

  r.fps->calls.clear();
  scripted().PointerDown(0);
  // Pressed in the same frame as the pointer, as a real click would be. The input controller
  // decides about the triggers first and handles the locking click at the end, so the pointer
  // still counts as free when Fire1 is read. With the order reversed, this click would also fire.
  scripted().PressButton("Fire1");
  Step();
  EXPECT_TRUE(MouseLock::MouseLocked());
  EXPECT_FALSE(r.fps->Called("Trigger1 on")) << "the click that locks is not a shot";
  scripted().PointerUp(0);
  scripted().ReleaseButton("Fire1");
  Step();

  // Freed by a panel instead, a click leaves it free.
  MouseLock::SetMouseLocked(false);
  // The pointer is free as before, but not through Escape this time, so the click must not lock
  // it. Otherwise, clicking inside an open panel would take the pointer away.
  scripted().PointerDown(0);
  Step();
  scripted().PointerUp(0);
  EXPECT_FALSE(MouseLock::MouseLocked());
}

TEST_F(FPSControllerTest, ButtonsReachTheControllerThroughTheInputLayer) {
  struct Case {
    const char* name;
    std::function<void(engine::ScriptedInput&)> press, release;
    std::vector<std::string> pressFrame;    // calls that must happen in the press frame
    std::vector<std::string> notPressFrame;  // and must not
    std::vector<std::string> nextFrame;      // calls that must happen in the frame after, still held
    std::vector<std::string> notNextFrame;
  };
  // Fire1 is read as held and stays on in the second frame. Fire2, F and R are read as pressed
  // this frame, so they act once however long they are held. The triggers are called each frame
  // with their state while the pointer is locked, which is why Fire2 shows up as "Trigger2 off" in
  // the second frame instead of vanishing.
  const std::vector<Case> cases = {
      {"Fire1 is held and released",
       [](engine::ScriptedInput& s) { s.PressButton("Fire1"); }, [](engine::ScriptedInput& s) { s.ReleaseButton("Fire1"); },
       {"Trigger1 on"}, {"Trigger1 off"}, {"Trigger1 on"}, {}},
      {"Fire2 fires on the press frame only",
       [](engine::ScriptedInput& s) { s.PressButton("Fire2"); }, [](engine::ScriptedInput& s) { s.ReleaseButton("Fire2"); },
       {"Trigger2 on"}, {"Trigger2 off"}, {"Trigger2 off"}, {"Trigger2 on"}},
      {"F gets out of a vehicle, then interacts",
       [](engine::ScriptedInput& s) { s.PressKey(KeyCode::F); }, [](engine::ScriptedInput& s) { s.ReleaseKey(KeyCode::F); },
       {"OutVehicle", "Interactive"}, {}, {}, {"OutVehicle", "Interactive"}},
      {"R reloads once",
       [](engine::ScriptedInput& s) { s.PressKey(KeyCode::R); }, [](engine::ScriptedInput& s) { s.ReleaseKey(KeyCode::R); },
       {"Reload"}, {}, {}, {"Reload"}},
      {"nothing pressed still checks what is aimed at",
       [](engine::ScriptedInput&) {}, [](engine::ScriptedInput&) {},
       {"Checking", "Trigger1 off", "Trigger2 off"}, {"Reload", "Interactive"}, {"Checking"}, {}},
  };
  // One player serves all cases, so each case must end with its button released and a frame run,
  // or the next would start with it still down.
  Rig r = Player("7");
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.fps->calls.clear();
    c.press(scripted());
    Step();
    for (const std::string& call : c.pressFrame) EXPECT_TRUE(r.fps->Called(call)) << call;
    for (const std::string& call : c.notPressFrame) EXPECT_FALSE(r.fps->Called(call)) << call;
    // Cleared between the two frames, so that the second pair of lists judges the second frame
    // alone.
    r.fps->calls.clear();
    Step();
    for (const std::string& call : c.nextFrame) EXPECT_TRUE(r.fps->Called(call)) << call;
    for (const std::string& call : c.notNextFrame) EXPECT_FALSE(r.fps->Called(call)) << call;
    c.release(scripted());
    Step();
  }
}

TEST_F(FPSControllerTest, DesktopKeysAndMousePlayTheCharacter) {
  // The keys a desktop player uses, through the game's default bindings.
  struct Case {
    const char* name;
    KeyCode key;
    std::function<bool(const Rig&)> happened;
  };
  const std::vector<Case> cases = {
      {"W walks forward", KeyCode::W, [](const Rig& r) { return r.motor->inputMoveDirection.z > 0; }},
      {"S walks back", KeyCode::S, [](const Rig& r) { return r.motor->inputMoveDirection.z < 0; }},
      {"A steps left", KeyCode::A, [](const Rig& r) { return r.motor->inputMoveDirection.x < 0; }},
      {"D steps right", KeyCode::D, [](const Rig& r) { return r.motor->inputMoveDirection.x > 0; }},
      {"Space jumps", KeyCode::Space, [](const Rig& r) { return r.motor->inputJump; }},
      {"Shift sprints", KeyCode::LeftShift, [](const Rig& r) { return r.motor->boostMults == 1.4f; }},
      {"F interacts", KeyCode::F, [](const Rig& r) { return r.fps->Called("Interactive"); }},
      {"R reloads", KeyCode::R, [](const Rig& r) { return r.fps->Called("Reload"); }},
  };
  Rig r = Player("7");
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards against a state left over from the case before, which would let the check after the
    // key press pass for the wrong reason.
    EXPECT_FALSE(c.happened(r)) << "before the key";
    r.fps->calls.clear();
    scripted().PressKey(c.key);
    // Several frames, since a key drives its axis gradually and not at full strength at once.
    Step(5);
    // These two act only in the frame of the press. Letting go and pressing again between two
    // frames makes the check rest on one frame with a new press, not on the five before it.
    if (c.key == KeyCode::F || c.key == KeyCode::R) {
      r.fps->calls.clear();
      scripted().ReleaseKey(c.key);
      scripted().PressKey(c.key);
      Step();
    }
    EXPECT_TRUE(c.happened(r));
    scripted().ReleaseKey(c.key);
    Step(200);  // key axes glide back to rest, the boost decays
    r.fps->calls.clear();
  }

  // Moving the mouse with the pointer locked turns the player.
  scripted().MovePointer({640, 360});
  // Gives the pointer a known resting place first, so that the next move is a plain 60 to the
  // right.
  Step();
  scripted().MovePointer({700, 360});
  Step(3);
  EXPECT_GT(r.fps->rotationYaw(), 1);
}

TEST_F(FPSControllerTest, WithThePointerFreeTriggersStopButTheRestGoesOn) {
  Rig r = Player("7");
  Step(2);
  MouseLock::SetMouseLocked(false);
  r.fps->calls.clear();
  scripted().PressButton("Fire1");
  scripted().PressKey(KeyCode::R);
  scripted().SetAxis("Vertical", 1);
  Step();
  EXPECT_FALSE(r.fps->Called("Trigger1 on"));
  // With the pointer free the trigger calls are skipped altogether, not sent as false, so neither
  // form is logged.
  EXPECT_FALSE(r.fps->Called("Trigger1 off"));
  EXPECT_TRUE(r.fps->Called("Reload"));
  EXPECT_TRUE(r.fps->Called("Checking"));
  EXPECT_GT(r.motor->inputMoveDirection.z, 0) << "movement continues";
}

TEST_F(FPSControllerTest, JumpMoveAndSprintDriveTheMotor) {
  Rig r = Player("7");
  Step(2);
  scripted().PressButton("Jump");
  scripted().SetAxis("Vertical", 1);
  Step();
  EXPECT_TRUE(r.motor->inputJump);
  // A full stick squared is still 1, so the motor gets exactly MoveSpeed. A scripted axis takes
  // its value at once, unlike one driven by a key.
  EXPECT_NEAR(r.motor->inputMoveDirection.z, r.character->MoveSpeed, 1e-4f);
  scripted().ReleaseButton("Jump");
  scripted().SetAxis("Vertical", 0);
  Step();
  EXPECT_FALSE(r.motor->inputJump);
  EXPECT_EQ(r.motor->inputMoveDirection, Vec3(0));

  // Sprint holds the boost at 1.4; let go, it falls back toward 1 at (1 - boost) per second.
  scripted().PressKey(KeyCode::LeftShift);
  Step(5);
  // The input controller writes 1.4 again in every frame the key is held, which makes up for the
  // decay.
  EXPECT_FLOAT_EQ(r.motor->boostMults, 1.4f);
  scripted().ReleaseKey(KeyCode::LeftShift);
  Step();
  // One frame of decay takes away the excess over 1 times the step: (1.4 - 1) * kStep.
  EXPECT_NEAR(r.motor->boostMults, 1.4f - 0.4f * kStep, 1e-4f);
  Step(200);
  EXPECT_LT(r.motor->boostMults, 1.01f);
  // The decay is proportional to the excess, so the boost comes ever closer to 1 without passing
  // below it.
  EXPECT_GT(r.motor->boostMults, 1.0f);
}

TEST_F(FPSControllerTest, ARemotePlayersControllerIgnoresInput) {
  Rig r = Player("8");
  Step(2);
  r.fps->calls.clear();
  scripted().PressButton("Jump");
  scripted().PressKey(KeyCode::R);
  scripted().SetAxis("Vertical", 1);
  Step();
  // Not even Checking or "Trigger1 off" may appear, though both are logged every frame for a local
  // player with the pointer locked. The motor checks below cover movement, which the log leaves
  // out.
  EXPECT_TRUE(r.fps->calls.empty());
  EXPECT_FALSE(r.motor->inputJump);
  EXPECT_EQ(r.motor->inputMoveDirection, Vec3(0));
}

class MouseLookingTest : public ControlScene {};

TEST_F(MouseLookingTest, FollowsTheLookAxesWithItsDelay) {
  engine::GameObject* o = world().CreateObject("scope");
  auto* look = o->AddComponent<game::MouseLooking>();
  // Here the delay is a divisor, unlike FPSController's share: 2 means half of the gap is closed
  // each frame.
  look->delayMouse = 2;
  look->sensitivityX = 10;
  // A value that would stand out if it were used; the check near the end expects it to have been
  // overwritten with 10.
  look->sensitivityY = 99;  // follows sensitivityX
  Step();
  engine::InputSystem::Of(world()).scripted().SetAxis("Mouse X", 1);
  Step();
  EXPECT_NEAR(look->rotationYaw(), 5, 1e-3f) << "half of the 10 degrees asked for";
  // A scripted axis keeps its value until changed. The target stays at 10 after this, so the next
  // frame goes from 5 to 5 + (10 - 5) / 2 = 7.5.
  engine::InputSystem::Of(world()).scripted().SetAxis("Mouse X", 0);
  Step();
  EXPECT_NEAR(look->rotationYaw(), 7.5f, 1e-3f) << "keeps easing toward its target";
  EXPECT_NEAR(math::DeltaAngle(0, o->transform().localEulerAngles().y), 7.5f, 0.01f);
  EXPECT_FLOAT_EQ(look->sensitivityY, 10);

  look->Stun(10);
  Step();
  EXPECT_GT(-math::DeltaAngle(0, o->transform().localEulerAngles().x), 5) << "a stun kicks the pitch";
}

}  // namespace

namespace {

TEST_F(FPSControllerTest, OperationsReachTheMotorAndTheCamera) {
  struct Case {
    const char* name;
    std::function<void(game::FPSController&)> call;
    std::function<bool(const Rig&)> holds;
  };
  // Each predicate is read straight after its call, with no frame between, so the operations must
  // take effect at once. Climb shows it best: the player has to rise from 1.02 to above 1.5 inside
  // the call itself.
  const std::vector<Case> cases = {
      {"Boost sets the motor's multiplier", [](game::FPSController& c) { c.Boost(2); },
       [](const Rig& r) { return r.motor->boostMults == 2; }},
      {"Jump holds the motor's jump", [](game::FPSController& c) { c.Jump(true); },
       [](const Rig& r) { return r.motor->inputJump; }},
      {"MoveCommand on foot moves and jumps", [](game::FPSController& c) { c.MoveCommand({0, 0, 1}, true); },
       [](const Rig& r) { return r.motor->inputJump && r.motor->inputMoveDirection.z > 0; }},
      {"Climb lifts at once", [](game::FPSController& c) { c.Climb(50); },
       [](const Rig& r) { return r.motor->climb && r.root->transform().position().y > 1.5f; }},
      {"HideGun(false) switches the first-person camera off", [](game::FPSController& c) { c.HideGun(false); },
       [](const Rig& r) { return !r.camera->enabled(); }},
      {"HideGun(true) on again", [](game::FPSController& c) { c.HideGun(false), c.HideGun(true); },
       [](const Rig& r) { return r.camera->enabled(); }},
      {"no item held: triggers and reload do nothing", [](game::FPSController& c) {
         // The point is that these calls return normally with empty hands; the predicate only
         // confirms that no item was there.
         c.Trigger1(true), c.Trigger2(true), c.Reload();
       }, [](const Rig& r) { return r.fps->FPSItem() == nullptr; }},
      {"no vehicle: driving does nothing", [](game::FPSController& c) { c.Drive({1, 1}, true), c.OutVehicle(); },
       [](const Rig& r) { return r.motor->inputMoveDirection == Vec3(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r = Player("7", {0, 1.02f, 0}, 0, false);
    // The controller finds its motor and character at start, so it needs a frame before its
    // operations have anything to reach.
    Step();
    c.call(*r.fps);
    EXPECT_TRUE(c.holds(r));
    world().Destroy(r.root);
    Step();
  }
  // Whole turns are taken off before the limits apply: -370 becomes -10 and 370 becomes 10.
  // Clamping first would give -360 and 360. An angle within one turn is only clamped, so 80
  // becomes 60.
  EXPECT_FLOAT_EQ(game::FPSController::ClampAngle(-370, -360, 360), -10);
  EXPECT_FLOAT_EQ(game::FPSController::ClampAngle(370, -360, 360), 10);
  EXPECT_FLOAT_EQ(game::FPSController::ClampAngle(80, -60, 60), 60);
}

TEST_F(MouseLookingTest, CameraSwingRocksWithTheClock) {
  engine::GameObject* o = world().CreateObject("swing");
  auto* swing = o->AddComponent<game::CameraSwing>();
  swing->Speed = {0, 2, 0};
  float expected = 0;
  for (int i = 0; i < 50; ++i) {
    Step();
    // Read after the Step, so the test uses the same clock value as the swing did in that frame.
    // The amount is added per frame and not scaled by the frame time.
    expected += 2 * std::sin(engine::Time::time());
  }
  EXPECT_NEAR(math::DeltaAngle(0, o->transform().eulerAngles().y), expected, 0.01f);
  // Makes sure the expected angle is not close to zero, where a swing that did not move at all
  // would pass the check above.
  EXPECT_GT(std::abs(expected), 1);
}

}  // namespace
