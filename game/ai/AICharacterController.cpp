#include "game/ai/AICharacterController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/ComponentRegistry.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/ai/AIAuthority.h"
#include "game/ai/TaggedObjects.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/CharacterMotor.h"

namespace game {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

double Now() { return engine::Time::timeAsDouble(); }

// The rotation that faces `direction` about the vertical axis only.
Quat YawTowards(Vec3 direction) {
  const float yaw = std::atan2(direction.x, direction.z) * 180.f / float(M_PI);
  return engine::math::AngleAxis(yaw, engine::math::kUp);
}

// The normalised linear blend of two rotations, along the shorter way.
Quat Nlerp(Quat from, Quat to, float t) {
  if (glm::dot(from, to) < 0) to = -to;
  Quat q = from * (1 - t) + to * t;
  return glm::normalize(q);
}

}  // namespace

bool AICharacterController::DecidesHere() const {
  engine::net::NetworkIdentity* id = identity();
  if (id && id->spawned()) return id->isServer();
  // Not on the network: a lone device decides; a client's copy waiting for its spawn does not.
  return AIDecidesOn(world());
}

CharacterMotor* AICharacterController::motor() const {
  CharacterSystem* c = character.get();
  return c ? c->Motor.get() : nullptr;
}

GameObject* AICharacterController::LiveTarget() const {
  GameObject* target = ObjectTarget.get();
  if (!target || target->destroying() || !target->activeInHierarchy()) return nullptr;
  return target;
}

Vec3 AICharacterController::PatrolPoint() {
  return positionTemp + Vec3(engine::Random::Range(-PatrolRange, PatrolRange), 0,
                             engine::Random::Range(-PatrolRange, PatrolRange));
}

void AICharacterController::OnStart() {
  character = gameObject().GetComponent<CharacterSystem>();
  positionTemp = transform().position();
  aiState = 0;
  attackTemp_ = jumpTemp_ = soundTime_ = Now();
  soundTimeDuration_ = engine::Random::Range(0.f, IdleSoundDelay);
  // Spread over the interval: a level's or a spawner's zombies made on one frame test on different ones.
  nextFarCheck_ = Now() + engine::Random::Range(0.f, float(kFarCheckInterval));
  // An AI character belongs to no player.
  if (CharacterSystem* c = character.get(); c && DecidesHere()) c->ID = "";
}

void AICharacterController::OnUpdate() {
  CharacterSystem* c = character.get();
  if (!c) return;
  // Each peer grumbles on its own clock.
  if (Now() > soundTime_ + soundTimeDuration_) {
    c->PlayIdleSound();
    soundTimeDuration_ = engine::Random::Range(0.f, IdleSoundDelay);
    soundTime_ = Now();
  }
  if (!c->IsAlive && park_ != Park::Awake) {
    // The death switch now owns the motor (a respawn turns it on); the rest comes back on.
    std::erase_if(parkedParts_, [&](const engine::Ref<engine::Component>& part) { return part.get() == motor(); });
    WakeUp();
  }
  if (c->IsAlive && DecidesHere()) ServerFrame();
}

void AICharacterController::OnDisable() { WakeUp(); }

void AICharacterController::ServerFrame() {
  if (park_ != Park::Awake && ParkFrame()) return;
  CharacterSystem& c = *character.get();
  if (CharacterMotor* m = motor()) m->IsServerControl = true;
  DistanceAttack = c.PrimaryWeaponDistance;

  // Measured before the chase refreshes PositionTarget: the first frame after a target is taken
  // still decides on the distance to the patrol point.
  const Vec3 position = transform().position();
  const float dist = glm::length(PositionTarget - position);
  targetDirectiom_ = PositionTarget - position;

  // The game clock, not the frame time: after 1/TurnSpeed seconds of play it faces at once.
  const float t = std::clamp(TurnSpeed * float(Now()), 0.f, 1.f);
  Quat look = transform().rotation();
  const bool facing = targetDirectiom_.x != 0 || targetDirectiom_.z != 0;
  if (facing) {
    look = YawTowards(targetDirectiom_);
    Face(look, t);
  }

  FrontObstacleChecker();

  if (!LiveTarget()) ObjectTarget = engine::Ref<GameObject>();
  if (ObjectTarget)
    ChaseStep(dist, look, t, facing);
  else
    SearchStep();

  MoveStep();

  if (!ObjectTarget && Now() >= nextFarCheck_) {
    nextFarCheck_ = Now() + kFarCheckInterval;
    if (Far()) {
      park_ = Park::Settling;
      settleUntil_ = Now() + kSettleTime;
      standAt_ = position;
      parkedHP_ = c.HP;
    }
  }
}

// --- parking ----------------------------------------------------------------------------------

float AICharacterController::NearestHunted() const {
  const Vec3 position = transform().position();
  float nearest = std::numeric_limits<float>::infinity();
  TaggedObjects& tagged = TaggedObjects::Of(world());
  for (const std::string& tag : TargetTag)
    for (GameObject* candidate : tagged.WithTag(tag)) {
      if (candidate->destroying() || !candidate->activeInHierarchy()) continue;
      nearest = std::min(nearest, glm::length(candidate->transform().position() - position));
    }
  return nearest;
}

bool AICharacterController::Far() const {
  if (RushMode || !(AwakeDistance > 0)) return false;
  return NearestHunted() > std::max({AwakeDistance, DistanceMoveTo, DistanceAttack});
}

void AICharacterController::StandStill() {
  if (CharacterMotor* m = motor()) m->inputJump = false;
  character->MoveToPosition(standAt_);
}

bool AICharacterController::ParkFrame() {
  CharacterSystem& c = *character.get();
  if (c.HP < parkedHP_) {
    WakeUp();
    return false;
  }
  parkedHP_ = c.HP;  // healed meanwhile: the next hit counts from here
  if (park_ == Park::Settling) {
    // Standing a moment, it still sees who comes near at once.
    if (!Far()) {
      WakeUp();
      return false;
    }
    if (CharacterMotor* m = motor()) m->IsServerControl = true;
    StandStill();
    if (Now() < settleUntil_) return true;
    // A body parked in the air would hang there: it lands first.
    if (CharacterMotor* m = motor(); m && m->enabled() && !m->IsGrounded()) return true;
    nextFarCheck_ = Now() + kFarCheckInterval;
    ParkParts();
    park_ = Park::Parked;
    return true;
  }
  if (Now() < nextFarCheck_) return true;
  nextFarCheck_ = Now() + kFarCheckInterval;
  if (Far()) return true;
  WakeUp();
  return false;
}

void AICharacterController::ParkParts() {
  CharacterSystem& c = *character.get();
  std::vector<engine::Component*> parts = WalkerParts();
  parts.push_back(motor());
  parts.push_back(c.animator.get());
  parts.push_back(&c);  // its frame pushes the pose
  for (engine::Component* part : parts)
    if (part && part->enabled()) {
      part->SetEnabled(false);
      parkedParts_.emplace_back(part);
    }
}

void AICharacterController::WakeUp() {
  if (park_ == Park::Awake) return;
  park_ = Park::Awake;
  for (const engine::Ref<engine::Component>& part : parkedParts_)
    if (engine::Component* p = part.get()) p->SetEnabled(true);
  parkedParts_.clear();
  nextFarCheck_ = Now() + kFarCheckInterval;
}

void AICharacterController::Face(Quat look, float t) { transform().SetRotation(Nlerp(transform().rotation(), look, t)); }

void AICharacterController::ChaseStep(float dist, Quat look, float t, bool facing) {
  PositionTarget = ObjectTarget->transform().position();
  if (aiTime <= 0) {
    aiState = engine::Random::Range(0, 4);
    aiTime = engine::Random::Range(10, 100);
  } else {
    aiTime -= 1;
  }
  if (dist <= DistanceAttack) {
    // Still walks into the target: the move step follows.
    if (aiState == 0 || BrutalMode) Attack(targetDirectiom_);
  } else if (dist <= DistanceMoveTo) {
    if (facing) Face(look, t);
  } else {
    ObjectTarget = engine::Ref<GameObject>();
    if (aiState == 0) {
      aiState = 1;
      aiTime = engine::Random::Range(10, 500);
      PositionTarget = PatrolPoint();
    }
  }
}

void AICharacterController::SearchStep() {
  const Vec3 position = transform().position();
  float nearest = std::numeric_limits<float>::max();
  TaggedObjects& tagged = TaggedObjects::Of(world());
  for (const std::string& tag : TargetTag) {
    for (GameObject* candidate : tagged.WithTag(tag)) {
      if (candidate->destroying() || !candidate->activeInHierarchy()) continue;
      DamageManager* body = candidate->GetComponent<DamageManager>();
      if (!body || !body->IsAlive) continue;
      const float d = glm::length(candidate->transform().position() - position);
      // Equal distances go to the later candidate.
      if (d <= nearest && (d <= DistanceMoveTo || d <= DistanceAttack || RushMode) &&
          candidate != ObjectTarget.get()) {
        ObjectTarget = engine::Ref<GameObject>(candidate);
        nearest = d;
      }
    }
  }
  if (aiState == 0) {
    aiState = 1;
    aiTime = engine::Random::Range(10, 200);
    PositionTarget = PatrolPoint();
  }
  if (aiTime > 0) {
    aiTime -= 1;
  } else {
    aiState = engine::Random::Range(0, 4);
    aiTime = engine::Random::Range(10, 200);
  }
}

void AICharacterController::MoveStep() { character->MoveToPosition(PositionTarget); }

void AICharacterController::FrontObstacleChecker() {
  CharacterMotor* m = motor();
  if (!m) return;
  // Its own hit boxes and capsule are no obstacle.
  const auto* physics = world().GetSystem<engine::PhysicsSystem>();
  engine::RaycastHit hit;
  const bool blocked =
      physics && physics->RaycastPast(&gameObject(), transform().position(), transform().forward(), kObstacleDistance, hit);
  if (!blocked) return;
  if (Now() >= jumpTemp_ + jumpTime_) {
    m->inputJump = true;
    jumpTime_ = engine::Random::Range(0, JumpRate) * 0.1;
    jumpTemp_ = Now();
  } else {
    m->inputJump = false;
  }
}

void AICharacterController::Attack(Vec3 direction) {
  CharacterSystem* c = character.get();
  // An animation event reaches every peer's copy; only the server's may strike (a client's command
  // for a zombie it does not own would be refused and counted against it).
  if (!c || !DecidesHere() || !(Now() > attackTemp_ + AttackDelay)) return;
  const std::vector<Vec3> directions{engine::math::Normalized(direction)};
  c->Cmd<&CharacterSystem::CmddoDamage>(transform().position() + c->DamageOffset, directions, c->Damage,
                                        c->DamageLength, c->Penetrate, std::string(), c->Team.get());
  c->Cmd<&CharacterSystem::CmdAttackAnimation>(c->AttackType);
  attackTemp_ = Now();
}

void AICharacterController::AIDoAttack() { Attack(targetDirectiom_); }

void AICharacterController::Describe(engine::ClassBuilder<AICharacterController>& c) {
  c.Field("TargetTag", &AICharacterController::TargetTag);
  c.Field("ObjectTarget", &AICharacterController::ObjectTarget);
  c.Field("PositionTarget", &AICharacterController::PositionTarget);
  c.Field("DistanceAttack", &AICharacterController::DistanceAttack);
  c.Field("DistanceMoveTo", &AICharacterController::DistanceMoveTo);
  c.Field("TurnSpeed", &AICharacterController::TurnSpeed);
  c.Field("BrutalMode", &AICharacterController::BrutalMode);
  c.Field("RushMode", &AICharacterController::RushMode);
  c.Field("PatrolRange", &AICharacterController::PatrolRange);
  c.Field("AttackDelay", &AICharacterController::AttackDelay);
  c.Field("IdleSoundDelay", &AICharacterController::IdleSoundDelay);
  c.Field("JumpRate", &AICharacterController::JumpRate);
  c.Field("AwakeDistance", &AICharacterController::AwakeDistance);
  c.Message("AIDoAttack", &AICharacterController::AIDoAttack);
}

VANTOR_COMPONENT(AICharacterController, engine::net::NetworkBehaviour);

}  // namespace game
