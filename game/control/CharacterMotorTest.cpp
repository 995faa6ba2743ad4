// The motor on real physics: speeds, jumps, falls, slopes, the jump buffer, ladders and platforms.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/Time.h"
#include "game/control/FPSController.h"
#include "game/control/Ladder.h"
#include "tests/support/ControlTestScene.h"

namespace control_test {
VANTOR_COMPONENT(MotorEvents, engine::Component);
}  // namespace control_test

namespace {

using control_test::ControlScene;
using engine::Vec3;
using game::CharacterMotor;

class CharacterMotorTest : public ControlScene {};

TEST_F(CharacterMotorTest, TopSpeedFollowsDirectionAndBoost) {
  // Boost scales sideways speed once and forward speed three times over.
  struct Case {
    const char* name;
    Vec3 input;
    float boost;
    float speed;
  };
  // Forward boost counts three times, so 5 × 2 × 2 × 2 = 40, while sideways it counts once: 5 × 2
  // = 10. Input shorter than 1 scales the speed, so 0.5 gives 2.5.
  const Case cases[] = {
      {"forward", {0, 0, 1}, 1, 5},
      {"backward", {0, 0, -1}, 1, 5},
      {"sideways", {1, 0, 0}, 1, 5},
      {"forward boosted", {0, 0, 1}, 2, 40},
      {"sideways boosted", {-1, 0, 0}, 2, 10},
      {"half stick", {0, 0, 0.5f}, 1, 2.5f},
  };
  Ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterMotor* motor = Player();
    ASSERT_TRUE(Settle(*motor));
    motor->boostMults = c.boost;
    motor->inputMoveDirection = c.input;
    Step(100);  // 2 s: even 40 units per second is reached at 30 per second squared
    Vec3 before = motor->transform().position();
    Step(10);
    // Distance is measured as well as the motor's own velocity, because the velocity could read
    // correctly while the capsule is held back. At speed 5, ten steps of 0.02 s must cover 1 unit.
    Vec3 travelled = motor->transform().position() - before;
    EXPECT_NEAR(Horizontal(motor->movement.velocity), c.speed, 0.05f);
    EXPECT_NEAR(Horizontal(travelled) / (10 * kStep), c.speed, 0.05f);
    // The horizontal speeds carry no sign, so this dot product is what catches movement in the
    // opposite direction.
    EXPECT_GT(glm::dot(travelled, c.input), 0) << "moves the way it was asked";
    EXPECT_NEAR(motor->transform().position().y, 1.0f, 0.05f) << "stays on the ground";
    EXPECT_TRUE(motor->IsGrounded());
    // Each case spawns at the same default place, so the last character has to be gone before the
    // next one is made.
    world().Destroy(&motor->gameObject());
    Step();
  }
}

TEST_F(CharacterMotorTest, AccelerationIsLimitedOnTheGroundAndInTheAir) {
  Ground();
  CharacterMotor* motor = Player();
  ASSERT_TRUE(Settle(*motor));
  motor->inputMoveDirection = {0, 0, 1};
  // Five steps give 5 × 30 × 0.02 = 3, still under the top speed of 5, so it is the acceleration
  // limit that is measured and not the speed cap.
  Step(5);
  EXPECT_NEAR(Horizontal(motor->movement.velocity), 5 * 30 * kStep, 0.05f) << "30 per second squared";

  CharacterMotor* falling = Player({10, 50, 0});
  // A new motor starts with grounded set to true. One step without input lets it notice that it is
  // in the air, so that the five measured steps all use the air limit: 5 × 20 × 0.02 = 2.
  Step();
  falling->inputMoveDirection = {0, 0, 1};
  Step(5);
  EXPECT_FALSE(falling->IsGrounded());
  EXPECT_NEAR(Horizontal(falling->movement.velocity), 5 * 20 * kStep, 0.05f) << "20 per second squared";
}

TEST_F(CharacterMotorTest, JumpLeavesAtTheSpeedOfItsBaseHeight) {
  Ground();
  CharacterMotor* motor = Player();
  ASSERT_TRUE(Settle(*motor));
  // The take-off speed comes from v² = 2 × height × gravity: 2 × 1.6 × 10 = 32, whose root is
  // about 5.657.
  EXPECT_NEAR(motor->CalculateJumpVerticalSpeed(1.6f), std::sqrt(32.f), 1e-4f);
  motor->inputJump = true;
  Step();
  EXPECT_TRUE(motor->IsJumping());
  EXPECT_FALSE(motor->IsGrounded());
  // The full take-off speed is still there after the step that jumps, so that step takes no
  // gravity off it.
  EXPECT_NEAR(motor->movement.velocity.y, 5.657f, 0.01f);
  EXPECT_EQ(events().Count("OnJump"), 1);

  // Then it lands again, once, and says so.
  motor->inputJump = false;
  // The loop is bounded at 200 steps (4 s), so a character that never lands fails the checks below
  // instead of hanging the test.
  for (int i = 0; i < 200 && !motor->IsGrounded(); ++i) Step();
  EXPECT_TRUE(motor->IsGrounded());
  EXPECT_FALSE(motor->IsJumping());
  EXPECT_EQ(events().Count("OnJump"), 1);
  EXPECT_EQ(events().events.back(), "OnLand");
  EXPECT_NEAR(motor->transform().position().y, 1.0f, 0.05f);
}

TEST_F(CharacterMotorTest, HoldingJumpHalvesGravityForTheExtraHeightTime) {
  // While airborne gravity pulls at 20; holding the button gives back 10 for extraHeight / 5.66 s.
  struct Case {
    const char* name;
    bool hold;
    int frames;
    float perFrameLoss;  // units per second lost each 0.02 s frame
  };
  // Ten frames are 0.2 s, inside the window of 1.6 / 5.66 = 0.283 s. Held, the jump loses 10 × 0.2
  // = 2 units per second; released, 10 × 0.4 = 4. Both are still rising from 5.657 at the end, so
  // no landing disturbs the figures.
  const Case cases[] = {
      {"held, early", true, 10, 10 * kStep},
      {"released at once", false, 10, 20 * kStep},
  };
  Ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterMotor* motor = Player();
    ASSERT_TRUE(Settle(*motor));
    motor->inputJump = true;
    Step();
    // Read after the jump step, so the loss counted below covers only the frames that follow
    // take-off.
    float start = motor->movement.velocity.y;
    motor->inputJump = c.hold;
    Step(c.frames);
    EXPECT_NEAR(motor->movement.velocity.y, start - c.frames * c.perFrameLoss, 0.02f);
    world().Destroy(&motor->gameObject());
    Step();
  }

  // Held for the whole jump: after ~0.28 s the full 20 applies again.
  CharacterMotor* motor = Player({20, 1.02f, 0});
  ASSERT_TRUE(Settle(*motor));
  motor->inputJump = true;
  Step();
  // Twenty steps are 0.4 s. The character is still in the air then, so the next step shows plain
  // falling gravity.
  Step(20);  // past the 0.283 s window
  float before = motor->movement.velocity.y;
  Step();
  EXPECT_NEAR(motor->movement.velocity.y, before - 20 * kStep, 0.01f);
}

TEST_F(CharacterMotorTest, HeldJumpRisesHigherThanATap) {
  Ground();
  float peaks[2] = {0, 0};
  for (int hold = 0; hold < 2; ++hold) {
    CharacterMotor* motor = Player({hold * 10.f, 1.02f, 0});
    ASSERT_TRUE(Settle(*motor));
    float ground = motor->transform().position().y;
    motor->inputJump = true;
    Step();
    // The button goes down for one step in both runs. Only the second run keeps it down, which
    // makes the first a tap.
    motor->inputJump = hold == 1;
    for (int i = 0; i < 100; ++i) {
      Step();
      peaks[hold] = std::max(peaks[hold], motor->transform().position().y - ground);
    }
  }
  // Tapped: v² / (2 × 20) = 0.8 (gravity doubles at once). Held: 10 for 0.283 s first.
  EXPECT_NEAR(peaks[0], 0.8f, 0.1f);
  // Held, the first 0.283 s climb 5.657 × 0.283 - 5 × 0.283² = 1.2 and leave a speed of 2.83,
  // which adds 2.83² / 40 = 0.2. The peak is near 1.4 against 0.8 for the tap, so a margin of 0.5
  // holds.
  EXPECT_GT(peaks[1], peaks[0] + 0.5f);
}

TEST_F(CharacterMotorTest, FallNeverExceedsTheFallCap) {
  Ground();
  // At 20 per second squared the cap is reached after 1 s and 10 units. Two more seconds at 20 add
  // 40, so the fall uses about 50 of the 80 units and is still going on when the checks run.
  CharacterMotor* motor = Player({0, 80, 0});
  float fastest = 0;
  for (int i = 0; i < 150; ++i) {  // 3 s: uncapped it would reach 60
    Step();
    fastest = std::min(fastest, motor->movement.velocity.y);
  }
  EXPECT_GE(fastest, -20.001f);
  EXPECT_NEAR(motor->movement.velocity.y, -20, 0.01f);
  EXPECT_FALSE(motor->IsGrounded());
  EXPECT_EQ(events().Count("OnFall"), 1) << "left the ground once at the start";
}

TEST_F(CharacterMotorTest, SlidesDownSlopesTooSteepToStandOn) {
  // 60 degrees is steeper than the controller's 45: slide at 15, input steering by its factors.
  struct Case {
    const char* name;
    Vec3 input;
    float speed;  // along the slope
  };
  const float degrees = 60;
  // Input along the slope changes the speed by speedControl: 15 × (1 + 0.4) = 21 downhill and 15 ×
  // (1 - 0.4) = 9 uphill. Across, sidewaysControl of 1 adds a sideways 15 at right angles to the
  // slide, so the length is 15 × √2, about 21.2.
  const Case cases[] = {
      {"no input", {0, 0, 0}, 15},
      {"pushing downhill", {0, 0, -1}, 15 * 1.4f},
      {"pushing uphill", {0, 0, 1}, 15 * 0.6f},
      {"across", {1, 0, 0}, 15 * std::sqrt(2.f)},
  };
  Slope(degrees, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offset is split because the capsule touches a slope with its rounded end: 0.52 along the
    // normal, then 0.5 straight up. On flat ground the same sum is 1.02, the starting height used
    // by the other tests.
    Vec3 start = SlopeSurface(degrees, 70) + SlopeNormal(degrees) * 0.52f + Vec3(0, 0.5f, 0);
    CharacterMotor* motor = Player(start);
    motor->inputMoveDirection = c.input;
    // The slide needs time to reach its steady speed before it is measured. The 65 steps in all
    // are 1.3 s, or less than 28 units of slope even at 21.2.
    Step(60);
    EXPECT_TRUE(motor->IsGrounded());
    EXPECT_TRUE(motor->IsSliding());
    Vec3 before = motor->transform().position();
    Step(5);
    Vec3 travelled = motor->transform().position() - before;
    EXPECT_NEAR(glm::length(travelled) / (5 * kStep), c.speed, c.speed * 0.08f);
    // The length above has no sign. Pushing uphill only slows the slide to 9, so even that case
    // must still move towards negative z.
    EXPECT_LT(travelled.z, 0) << "downhill";
    world().Destroy(&motor->gameObject());
    Step();
  }
}

TEST_F(CharacterMotorTest, GentleSlopesAreWalkedNotSlid) {
  Slope(20, 80);
  CharacterMotor* motor = Player(SlopeSurface(20, 40) + SlopeNormal(20) * 0.52f + Vec3(0, 0.5f, 0));
  ASSERT_TRUE(Settle(*motor));
  Vec3 before = motor->transform().position();
  Step(30);
  EXPECT_FALSE(motor->IsSliding());
  // Thirty steps are 0.6 s. A slide at 15 would have covered about 9 units, so 0.1 clearly tells
  // standing from sliding.
  EXPECT_LT(glm::length(motor->transform().position() - before), 0.1f) << "stands still without input";
}

TEST_F(CharacterMotorTest, JumpBufferStartsAJumpOnLandingOnlyForARecentPress) {
  // Pressed n frames before landing and still held: a press under 0.2 s old jumps on landing.
  struct Case {
    int framesBeforeLanding;
    bool jumps;
  };
  // At 0.02 s a frame the presses are 0.06, 0.16, 0.24 and 0.6 s old on landing, which puts two on
  // each side of the 0.2 s limit.
  const Case cases[] = {{3, true}, {8, true}, {12, false}, {30, false}};
  Ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesBeforeLanding);
    // First find when a drop from this height lands.
    CharacterMotor* probe = Player({0, 8, 0});
    int landing = 0;
    for (int i = 1; i < 200 && landing == 0; ++i) {
      Step();
      // The first step is not accepted as a landing, because grounded starts out true on a new
      // motor.
      if (probe->IsGrounded() && i > 1) landing = i;
    }
    // The press happens at step landing - framesBeforeLanding, which must be at least 1 or the
    // loop below would never press the button.
    ASSERT_GT(landing, c.framesBeforeLanding);
    world().Destroy(&probe->gameObject());
    Step();

    CharacterMotor* motor = Player({0, 8, 0});
    // The probe's own fall and landing may have been recorded, and only the second character's
    // messages may count.
    events().events.clear();
    // The same drop lands on the same step as the probe's. Three steps more give a buffered jump
    // time to start but not to land, so IsJumping can still be checked.
    for (int i = 1; i <= landing + 3; ++i) {
      if (i == landing - c.framesBeforeLanding) motor->inputJump = true;
      Step();
    }
    EXPECT_EQ(events().Count("OnJump"), c.jumps ? 1 : 0);
    EXPECT_EQ(motor->IsJumping(), c.jumps);
    if (!c.jumps) {
      // Held on, nothing happens; released and pressed again, it jumps.
      Step(10);
      EXPECT_EQ(events().Count("OnJump"), 0);
      motor->inputJump = false;
      // The motor must see a step with the button up. Without it the button would look held
      // throughout and the next line would not count as a new press.
      Step();
      motor->inputJump = true;
      Step();
      EXPECT_EQ(events().Count("OnJump"), 1);
    }
    world().Destroy(&motor->gameObject());
    Step();
  }
}

TEST_F(CharacterMotorTest, ControlOffStopsInputAndJumps) {
  Ground();
  CharacterMotor* motor = Player();
  ASSERT_TRUE(Settle(*motor));
  motor->SetControllable(false);
  motor->inputMoveDirection = {0, 0, 1};
  motor->inputJump = true;
  Step(20);
  EXPECT_LT(Horizontal(motor->movement.velocity), 1e-3f);
  EXPECT_EQ(events().Count("OnJump"), 0);
  // The motor clears the wished-for direction itself while control is off, so the old input does
  // not take effect when control returns.
  EXPECT_EQ(motor->inputMoveDirection, Vec3(0));
}

TEST_F(CharacterMotorTest, OnlyTheDrivingPeerMovesIt) {
  // Neither this peer's own character nor the server's AI: the motor leaves it alone.
  Ground();
  CharacterMotor* motor = Player({0, 5, 0});
  motor->IsServerControl = false;
  // The character hangs 5 units up with forward input, so a single motor step would show as a fall
  // or a push. That is why the position can be compared exactly.
  motor->inputMoveDirection = {0, 0, 1};
  Vec3 before = motor->transform().position();
  Step(20);
  EXPECT_EQ(motor->transform().position(), before);
}

TEST_F(CharacterMotorTest, SetVelocityThrowsTheCharacter) {
  Ground();
  CharacterMotor* motor = Player();
  ASSERT_TRUE(Settle(*motor));
  motor->SetVelocity({3, 4, 0});
  // Checked before any step: SetVelocity itself takes the character off the ground and sends its
  // message.
  EXPECT_FALSE(motor->IsGrounded());
  EXPECT_EQ(events().Count("OnExternalVelocity"), 1);
  Step();
  // One step covers at most 4 × 0.02 = 0.08 up and 3 × 0.02 = 0.06 sideways. The limits of 0.05
  // and 0.02 leave room for gravity and air control.
  EXPECT_GT(motor->transform().position().y, 1.05f);
  EXPECT_GT(motor->transform().position().x, 0.02f);
}

// Moves its object along a constant velocity every physics step, like a lift or a ferry.
class Mover : public engine::Component {
 public:
  // Zero until a test sets it, so that the character can settle on a platform at rest.
  Vec3 velocity{0};
  void OnPhysicsStep() override {
    transform().SetPosition(transform().position() + velocity * engine::Time::deltaTime());
  }
};

TEST_F(CharacterMotorTest, MovingPlatformCarriesTheCharacter) {
  struct Case {
    const char* name;
    Vec3 velocity;
  };
  const Case cases[] = {{"sideways", {2, 0, 0}}, {"forward", {0, 0, -1.5f}}, {"rising", {0, 0.5f, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is 0.5 high and centred at -0.25, so its top lies at 0, the height a character
    // spawned at 1.02 settles on.
    engine::BoxCollider* platform = Box("platform", {0, -0.25f, 0}, Vec3(6, 0.5f, 6));
    Mover* mover = platform->gameObject().AddComponent<Mover>();
    CharacterMotor* motor = Player({0, 1.02f, 0});
    ASSERT_TRUE(Settle(*motor));
    mover->velocity = c.velocity;
    Vec3 offset = motor->transform().position() - platform->transform().position();
    // In 1 s the platform travels 2, 1.5 or 0.5 units. A character left behind would be off by far
    // more than the 0.1 allowed.
    Step(50);
    Vec3 nowOffset = motor->transform().position() - platform->transform().position();
    EXPECT_NEAR(nowOffset.x, offset.x, 0.1f);
    EXPECT_NEAR(nowOffset.z, offset.z, 0.1f);
    EXPECT_NEAR(nowOffset.y, offset.y, 0.1f);
    EXPECT_TRUE(motor->IsGrounded());
    world().Destroy(&platform->gameObject());
    world().Destroy(&motor->gameObject());
    Step();
  }
}

class LadderTest : public ControlScene {
 protected:
  // A wall 2 high with a deep top (z 2..12) and a ladder volume against its face (z 1.5..2).
  LadderTest() {
    Ground();
    Box("ledge", {0, 1, 7}, Vec3(6, 2, 10));
    // The volume is 2.3 high and starts at the ground, so it reaches 0.3 above the ledge's top at
    // 2.
    Box("ladder", {0, 1.15f, 1.75f}, Vec3(2, 2.3f, 0.5f), true)->gameObject().AddComponent<game::Ladder>();
  }
  // A player a step from the ladder's foot facing it, with the controller the ladder looks for.
  CharacterMotor* Climber(Vec3 position = {0, 1.02f, 0.2f}) {
    CharacterMotor* motor = Player(position);
    controller_ = motor->gameObject().AddComponent<game::FPSController>();
    return motor;
  }
  // In play FPSController::Move stores the raw stick and hands a scaled direction to the
  // character. Here both values are written directly. controller_ belongs to the last Climber
  // made, so pass that same motor.
  void Push(CharacterMotor& motor, float forward) {
    controller_->inputDirection = {0, 0, forward};
    motor.inputMoveDirection = {0, 0, forward};
  }
  game::FPSController* controller_ = nullptr;
};

TEST_F(LadderTest, ForwardClimbsAtTheInputSpeedWithoutGravity) {
  struct Case {
    float forward;
    float risePerStep;
  };
  for (Case c : {Case{1, 0.02f}, Case{0.5f, 0.01f}}) {
    SCOPED_TRACE(c.forward);
    CharacterMotor* motor = Climber();
    ASSERT_TRUE(Settle(*motor));
    Push(*motor, c.forward);
    // All 60 steps of climbing add at most 60 × 0.02 = 1.2, so the feet stay below the ledge at 2
    // and the rise is measured on the ladder alone.
    Step(40);  // onto the ladder
    float y0 = motor->transform().position().y;
    Step(20);
    EXPECT_NEAR(motor->transform().position().y - y0, 20 * c.risePerStep, 0.01f);
    EXPECT_LT(motor->transform().position().z, 1.55f) << "held by the wall";
    world().Destroy(&motor->gameObject());
    Step();
  }
}

TEST_F(LadderTest, BackwardInMidAirGoesStraightDown) {
  // The centre at 2.2 puts the feet at 1.2. Going down 0.4 therefore ends well above the ground,
  // which would otherwise stop the descent.
  CharacterMotor* motor = Climber({0, 2.2f, 1.45f});
  Push(*motor, 1);
  Step(5);  // holding on
  Push(*motor, -1);
  Vec3 before = motor->transform().position();
  Step(20);
  Vec3 after = motor->transform().position();
  EXPECT_NEAR(after.y - before.y, -0.4f, 0.02f) << "down at the input speed";
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.z, before.z, 1e-3f) << "no step back off the ladder";
}

TEST_F(LadderTest, ClimbingOffTheTopLandsOnTheLedge) {
  CharacterMotor* motor = Climber();
  ASSERT_TRUE(Settle(*motor));
  Push(*motor, 1);
  bool onTop = false;
  for (int i = 0; i < 400 && !onTop; ++i) {
    Step();
    // Being past z = 3 as well as grounded means a whole unit in from the edge, so standing at the
    // ladder's foot or touching the rim does not count.
    onTop = motor->transform().position().z > 3 && motor->IsGrounded();
  }
  ASSERT_TRUE(onTop);
  EXPECT_NEAR(motor->transform().position().y, 3.0f, 0.06f) << "standing on the ledge's top";
}

TEST_F(LadderTest, SomethingWithoutAControllerIsNotClimbed) {
  CharacterMotor* motor = Player({0, 1.02f, 0.2f});  // no FPSController
  ASSERT_TRUE(Settle(*motor));
  motor->inputMoveDirection = {0, 0, 1};
  // The walk reaches the ladder early in these 1.2 s, and a climb at 0.02 per step would have
  // raised the character by more than half a unit.
  Step(60);
  EXPECT_NEAR(motor->transform().position().y, 1.0f, 0.05f);
}

}  // namespace

namespace {

// Reading a field requires a context. The motor's settings hold no authored references or prefabs,
// so this one ignores references and refuses to load anything.
class ScratchContext : public engine::FieldContext {
 public:
  void DeferReference(std::string, const std::type_info*, std::function<void(engine::GameObject*)>) override {}
  engine::Prefab LoadPrefab(const std::string&, std::string& error) override {
    error = "no assets here";
    return {};
  }
};

TEST_F(CharacterMotorTest, TemplatesAuthorTheMotorsSettings) {
  struct Case {
    const char* field;
    const char* json;
    bool accepted;
    std::function<bool(const CharacterMotor&)> holds;
  };
  // A refused object must change nothing: baseHeight 2 next to the unauthored "jumping" key leaves
  // 1.6 in place. In an accepted object, settings that are not mentioned keep their defaults, such
  // as perpAmount 2.
  const std::vector<Case> cases = {
      {"jumping", R"({"baseHeight": 2, "extraHeight": 0.5})", true,
       [](const CharacterMotor& m) { return m.jumping.baseHeight == 2 && m.jumping.extraHeight == 0.5f && m.jumping.perpAmount == 2; }},
      {"jumping", R"({"baseHeight": 2, "jumping": true})", false,
       [](const CharacterMotor& m) { return m.jumping.baseHeight == 1.6f && !m.jumping.jumping; }},
      {"jumping", R"({"baseHeight": "high"})", false, [](const CharacterMotor& m) { return m.jumping.baseHeight == 1.6f; }},
      {"movingPlatform", R"({"enabled": false, "movementTransfer": 3})", true,
       [](const CharacterMotor& m) {
         return !m.movingPlatform.enabled && m.movingPlatform.movementTransfer == game::MovementTransferOnJump::PermaLocked;
       }},
      {"movingPlatform", R"({"movementTransfer": 7})", false,
       [](const CharacterMotor& m) { return m.movingPlatform.movementTransfer == game::MovementTransferOnJump::PermaTransfer; }},
      {"sliding", R"({"slidingSpeed": 10, "speedControl": 0})", true,
       [](const CharacterMotor& m) { return m.sliding.slidingSpeed == 10 && m.sliding.speedControl == 0 && m.sliding.sidewaysControl == 1; }},
      {"sliding", "[1, 2]", false, [](const CharacterMotor& m) { return m.sliding.slidingSpeed == 15; }},
  };
  // The class and its fields are looked up by name, so this also checks that the motor is
  // registered and describes these three records.
  const engine::ComponentClass* cls = engine::ComponentRegistry::Instance().Find("CharacterMotor");
  ASSERT_NE(cls, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.json);
    const engine::FieldInfo* field = cls->FindField(c.field);
    ASSERT_NE(field, nullptr);
    CharacterMotor motor;
    ScratchContext ctx;
    // An error text has to go with every refusal and with no success, which the next line checks.
    EXPECT_EQ(field->read(motor, nlohmann::json::parse(c.json), ctx), c.accepted) << ctx.error();
    EXPECT_EQ(ctx.error().empty(), c.accepted);
    EXPECT_TRUE(c.holds(motor));
  }
}

}  // namespace
