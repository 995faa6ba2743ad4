#pragma once
// AICharacterController: the brain of a zombie or an animal. On the server it looks for the
// nearest living object carrying one of its target tags, chases it, hits it within weapon reach,
// wanders about its home point when it has nothing to chase, hops when something stands in front
// of it, and on every peer it grumbles now and then. It never moves the body itself: it feeds the
// character's MoveToPosition and damage and attack-animation commands, whose pose and messages
// carry the result to the clients.
//
// The mood (aiState 0..3, aiTime frames to run) is its one state machine: only mood 0 attacks
// (unless BrutalMode), and mood 0 picks a new patrol point; the counter falls by one each server
// frame and draws a new mood when it runs out.
//
// A networked component with no fields and no messages of its own: it is on every peer so it can
// ask whether it runs on the server. Off the network (one device, tests) it decides where it is.
//
// Targets: a target is kept while its object is in the game, also after it died, until it is
// farther than DistanceMoveTo. A target that is destroyed, being destroyed (its player left) or
// switched off is dropped in the same frame.
//
// Parking: a brain with no target and nothing of its target tags within AwakeDistance (nor within
// its chase or attack reach) stands its body still and parks its motor, its walker, its animator
// and its character (so no pose goes out) until something comes near again. The far test runs
// every kFarCheckInterval seconds, each brain on its own phase; before parking the body stands for
// kSettleTime with its pose still going out, so the clients' copies stop where the server's does.
// A parked brain costs a hit-point comparison a frame and a tag search per interval; a hit wakes it
// the next frame. The zone switch (Desativarmotores) stays in charge: a brain it puts to sleep
// forgets its park, and its wake wakes a parked one. RushMode brains and an AwakeDistance of 0 or
// less never park.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/net/NetworkBehaviour.h"

namespace engine {
class GameObject;
}

namespace game {

class CharacterSystem;
class CharacterMotor;

class AICharacterController : public engine::net::NetworkBehaviour {
 public:
  std::vector<std::string> TargetTag{"Player"};  // searched in list order
  engine::Ref<engine::GameObject> ObjectTarget;  // the current target
  engine::Vec3 PositionTarget{0};                // the point the character is sent to
  engine::Ref<CharacterSystem> character;        // on the same object, found at start
  float DistanceAttack = 2;   // weapon reach; each server frame from the character's PrimaryWeaponDistance
  float DistanceMoveTo = 20;  // chase radius
  float TurnSpeed = 10;       // factor of the facing interpolation
  bool BrutalMode = false;    // attack whenever in reach, whatever the mood
  bool RushMode = false;      // accept targets at any distance
  float PatrolRange = 10;     // half side of the square about the home point patrol points come from
  engine::Vec3 positionTemp{0};  // home point: the position at start
  int aiTime = 0;             // mood counter, in server frames
  int aiState = 0;            // mood, 0..3; 0 is the active one
  float AttackDelay = 0.5f;   // least time between attacks, seconds
  float IdleSoundDelay = 10;  // upper bound of the random idle-sound interval, seconds
  int JumpRate = 20;          // exclusive upper bound of the random hop cool-down, tenths of a second
  // Beyond this from everything it hunts the brain parks. Zombieland's fog (exp-squared, density
  // 0.006) has taken half of a figure's colour by 140 units, where a zombie is a speck a few pixels
  // tall: just past it, a zombie that stands instead of wandering looks no different.
  float AwakeDistance = 150;

  // Seconds between a brain's far tests; its first comes at a random point of the first interval.
  static constexpr double kFarCheckInterval = 0.75;
  // Seconds a parking body stands with its pose going out before it parks: past the longest a
  // copy carries a pose on, so the last pose the copies hold is one of it standing.
  static constexpr double kSettleTime = 1.1;

  // How far ahead the hop test looks, units.
  static constexpr float kObstacleDistance = 1.0f;

  // Hits along `direction` when AttackDelay has passed since the last attack (strictly later).
  void Attack(engine::Vec3 targetDirectiom);
  // The same along the direction of this frame's decision (for an attack animation's event).
  void AIDoAttack();
  // The hop test: something within kObstacleDistance straight ahead asks the motor for a jump
  // once the cool-down has run out, and clears the request while it runs; nothing ahead leaves
  // the request as it was.
  void FrontObstacleChecker();

  // A new patrol point: the home point plus a random offset within PatrolRange on x and z.
  engine::Vec3 PatrolPoint();
  // This peer makes the brain's decisions: the server, or any device off the network.
  bool DecidesHere() const;
  // The direction of the last decision (PositionTarget minus the position, taken at its start).
  engine::Vec3 targetDirection() const { return targetDirectiom_; }

  // Parked: the body stands and its parts are off (see above). Settling: standing before parking.
  bool parked() const { return park_ == Park::Parked; }
  bool settling() const { return park_ == Park::Settling; }
  // Wakes a parking or parked brain at once (its parts back on); an awake one is left as it is.
  void WakeUp();

  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override;
  static void Describe(engine::ClassBuilder<AICharacterController>& c);

 protected:
  // One server frame's decision, steps 1 to 6; then MoveStep.
  void ServerFrame();
  // Step 7: where the character walks this frame. The plain brain walks straight at PositionTarget.
  virtual void MoveStep();
  // The target, or nullptr when it is gone, going or switched off.
  engine::GameObject* LiveTarget() const;
  CharacterMotor* motor() const;
  // The parts a park switches off beside the motor, the animator and the character: a navigating
  // brain's walker. Empty for the plain brain.
  virtual std::vector<engine::Component*> WalkerParts() const { return {}; }
  // The body is told to stand where it is (a navigating brain also stops its walker).
  virtual void StandStill();

 private:
  enum class Park { Awake, Settling, Parked };
  // The distance to the nearest object of the target tags in the game, or infinity.
  float NearestHunted() const;
  bool Far() const;
  // One server frame of a settling or parked brain; false when it woke and decides as usual.
  bool ParkFrame();
  void ParkParts();

  void Face(engine::Quat look, float t);
  void ChaseStep(float dist, engine::Quat look, float t, bool facing);
  void SearchStep();

  double attackTemp_ = 0;
  double jumpTemp_ = 0;
  double jumpTime_ = 0;
  double soundTime_ = 0;
  float soundTimeDuration_ = 0;
  engine::Vec3 targetDirectiom_{0};
  Park park_ = Park::Awake;
  double nextFarCheck_ = 0;
  double settleUntil_ = 0;
  engine::Vec3 standAt_{0};
  int parkedHP_ = 0;
  std::vector<engine::Ref<engine::Component>> parkedParts_;  // what the park switched off
};

}  // namespace game
