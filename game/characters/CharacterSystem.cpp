#include "game/characters/CharacterSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fail.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/SyncVarField.h"
#include "engine/physics/CharacterController.h"
#include "game/characters/CharacterRecords.h"
#include "game/characters/ShotLimits.h"
#include "game/combat/FPSRayActive.h"
#include "game/control/CharacterMotor.h"
#include "game/control/ItemInHand.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/ChatLog.h"
#include "game/net/KillFeed.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/net/ProvenIdentities.h"
#include "game/net/ScoreManager.h"
#include "game/world/LevelBounds.h"

// Sections: creation and the frame; pose synchronisation; movement; attacks and damage; the
// kill feed; interaction and pickups; saving; spawn requests and chat; registration.

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {
bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return engine::math::IsFinite(v); }
bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

void PlayRandom(engine::AudioSource* source, const std::vector<std::shared_ptr<const engine::AudioClip>>& clips) {
  if (!source || clips.empty()) return;
  const auto& clip = clips[size_t(engine::Random::Range(0, int(clips.size())))];
  if (clip) source->PlayOneShot(clip, 1);
}
}  // namespace

// --- creation and the frame ---------------------------------------------------------------------

void CharacterSystem::PlayAttackAnimation(bool, int) {}
void CharacterSystem::PlayMoveAnimation(float) {}

void CharacterSystem::OnCreate() {
  DamageManager::OnCreate();
  SetupAwake();
}

void CharacterSystem::SetupAwake() {
  world().DontDestroyOnLoad(gameObject());
  FindParts();
  spdMovAtkMult = 1;
  Vec3 position = transform().position();
  Quat rotation = transform().rotation();
  pose_.Seed(position, rotation);
  PoseTakenAt(position, engine::Time::timeAsDouble());
  if (!isClient() || isServer()) {
    syncPosition_ = position;
    syncRotation_ = rotation;
  }
}

void CharacterSystem::FindParts() {
  engine::GameObject& self = gameObject();
  if (!Motor) Motor = self.GetComponent<CharacterMotor>();
  if (!controller) controller = self.GetComponent<engine::CharacterController>();
  if (!Audiosource) Audiosource = self.GetComponent<engine::AudioSource>();
  if (!animator) animator = self.GetComponent<engine::Animator>();
  if (!rayActive) rayActive = self.GetComponent<FPSRayActive>();
  if (!inventory) inventory = self.GetComponent<CharacterInventory>();
}

void CharacterSystem::OnStart() {
  DamageManager::OnStart();
  // Parts listed after this component on the template were not there yet at creation.
  FindParts();
}

void CharacterSystem::OnUpdate() { UpdateFunction(); }

void CharacterSystem::UpdateFunction() {
  UpdatePosition();
  DamageUpdate();
}

void CharacterSystem::OnStartClient() {
  DamageManager::OnStartClient();
  pose_.Hold(transform().position(), transform().rotation(), engine::Time::timeAsDouble());
}

// --- pose synchronisation -----------------------------------------------------------------------

bool CharacterSystem::IsLocalPlayerCharacter() const {
  if (!IsMine) return false;
  const engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) return true;  // an offline character: its ID decides
  return id->isLocalPlayer();
}

bool CharacterSystem::DrivesPose() const {
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) return true;  // not networked: nobody else moves it
  return id->hasAuthority();
}

Vec3 CharacterSystem::MotorVelocity() const {
  CharacterMotor* motor = Motor.get();
  return motor ? motor->OjectVelocity : Vec3(0);
}

void CharacterSystem::SetMotorVelocity(Vec3 velocity) {
  if (CharacterMotor* motor = Motor.get()) motor->OjectVelocity = velocity;
}

void CharacterSystem::UpdatePosition() {
  if (DrivesPose()) {
    if (IsAlive) PushPose();
  } else {
    CharacterPose::Pose target = pose_.Aim(engine::Time::timeAsDouble(), IsAlive);
    if (!gameObject().parent())
      transform().SetPosition(engine::math::Lerp(transform().position(), target.position, 0.5f));
    transform().SetRotation(glm::slerp(transform().rotation(), target.rotation, 0.5f));
  }
  MoveAnimation();
}

void CharacterSystem::PushPose() {
  std::optional<Vec3> motorVelocity;
  if (Motor) motorVelocity = MotorVelocity();
  std::optional<CharacterPose::Pose> send = pose_.Drive(transform().position(), transform().rotation(), motorVelocity,
                                                        engine::Time::deltaTime(), engine::Time::timeAsDouble());
  if (send) Cmd<&CharacterSystem::CmdUpdateTransform>(send->position, send->rotation, send->velocity);
}

const char* CharacterSystem::PoseRefusal(Vec3 position, Quat rotation, Vec3 velocity, double now) const {
  if (!Finite(position) || !Finite(rotation) || !Finite(velocity)) return "not a finite pose";
  if (!LevelBounds::Of(world()).Contains(position)) return "outside the level";
  double length = std::sqrt(double(rotation.x) * rotation.x + double(rotation.y) * rotation.y +
                            double(rotation.z) * rotation.z + double(rotation.w) * rotation.w);
  if (!(std::abs(length - 1) <= kRotationSlack)) return "not a rotation";
  if (!(glm::length(velocity) <= kMaxPoseSpeed)) return "faster than a character moves";
  double since = std::max(0.0, now - takenTime_);
  bool recordMove = now <= recordMoveUntil_;
  if (!recordMove && !(glm::length(position - takenPosition_) <= kMaxPoseSpeed * since + kPoseJumpSlack))
    return "too far from its last pose";
  return nullptr;
}

void CharacterSystem::PoseTakenAt(Vec3 position, double now) {
  takenPosition_ = position;
  takenTime_ = now;
  takenVelocity_ = Vec3(0);
  fastFallSince_ = -1;
}

void CharacterSystem::CmdUpdateTransform(engine::net::WirePosition wirePosition, engine::net::WireRotation wireRotation,
                                         engine::net::WireVelocity wireVelocity) {
  Vec3 position = wirePosition;
  Quat rotation = wireRotation;
  Vec3 velocity = wireVelocity;
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  int sender = system ? system->commandSender() : -1;
  if (!Finite(position) || !Finite(rotation) || !Finite(velocity)) {
    engine::Log::Info("CmdUpdateTransform of " + gameObject().name() + " refused: not a finite pose");
    return;
  }
  if (FromRemoteClient()) {
    double now = engine::Time::timeAsDouble();
    const char* why = PoseRefusal(position, rotation, velocity, now);
    bool logNow = why && now >= nextPoseRefusalLog_;
    if (logNow) nextPoseRefusalLog_ = now + kPoseRefusalLogInterval;
    VANTOR_FAIL_IF(logNow, , "CmdUpdateTransform of " + gameObject().name() + " from connection " +
                                 std::to_string(sender) + " refused: " + why);
    if (why) return;  // refused again within the interval: not logged again
    if (std::abs(glm::dot(rotation, rotation) - 1) > 1e-5f) rotation = glm::normalize(rotation);
    if (glm::length(position - takenPosition_) > kPoseJumpSlack) recordMoveUntil_ = -1;  // the one jump is spent
    // Not a move by the server: a fall the earlier poses reported goes on being timed.
    takenPosition_ = position;
    takenTime_ = now;
    takenVelocity_ = velocity;
  }
  // Everyone but the one who sent it: the owner already stands there.
  if (sender >= 0)
    RpcExcept<&CharacterSystem::RpcUpdateTransform>(sender, position, rotation, velocity);
  else
    Rpc<&CharacterSystem::RpcUpdateTransform>(position, rotation, velocity);
}

void CharacterSystem::RpcUpdateTransform(engine::net::WirePosition position, engine::net::WireRotation rotation,
                                         engine::net::WireVelocity velocity) {
  ++posesHeard_;
  if (DrivesPose()) return;  // our own pose: an echo would pull us back
  pose_.Receive({position, rotation, velocity}, engine::Time::timeAsDouble(), posesHeard_ > 1);
  SetMotorVelocity(velocity);
}

void CharacterSystem::OnSyncPositionChanged(Vec3 position) {
  syncPosition_ = position;
  // The server moved the character (a respawn): the driver follows, remote copies aim there.
  pose_.Teleport(position, engine::Time::timeAsDouble(), DrivesPose());
  PoseTakenAt(position, engine::Time::timeAsDouble());
  transform().SetPosition(position);
}

void CharacterSystem::OnRespawnPosition(Vec3 position) {
  transform().SetPosition(position);
  // Through the synchronised teleport: the owner's client moves there too. Nudged when it would
  // not change, so a respawn at the previous spawn point still reaches the owner.
  if (syncPosition_.get() == position) syncPosition_ = position + Vec3(0, 1e-3f, 0);
  syncPosition_ = position;
  if (!HostRunsHooks()) OnSyncPositionChanged(position);
}

bool CharacterSystem::FallCheck() {
  // Only the server's hit points count: a client's check would only play pain sounds.
  if (!IsAlive || !isServer()) return false;
  Vec3 velocity;
  if (DrivesPose()) {
    engine::CharacterController* c = controller.get();
    if (!c) return false;
    velocity = c->velocity();
  } else {
    // A client's character falls on its owner's device: its pose carries the speed.
    velocity = takenVelocity_;
  }
  double now = engine::Time::timeAsDouble();
  if (!(velocity.y < -kFallDeathSpeed)) {
    fastFallSince_ = -1;
    return false;
  }
  // A controller's speed is what one move covered: a step down, a push out of a wall or the
  // first move after a spawn reads as a fast fall for a step. A fall is one that lasts.
  if (fastFallSince_ < 0) fastFallSince_ = now;
  if (now - fastFallSince_ < kFallDeathTime) return false;
  world().log().Write(gameObject().name() + " fell to its death at " + std::to_string(-velocity.y) +
                      " units a second" + (DrivesPose() ? "" : " (its owner's pose)"));
  ApplyDamage(10000, velocity, "", "");
  return true;
}

// --- movement -----------------------------------------------------------------------------------

void CharacterSystem::MoveAnimation() { PlayMoveAnimation(glm::length(MotorVelocity())); }

void CharacterSystem::Move(Vec3 directionVector) {
  CharacterMotor* motor = Motor.get();
  if (!motor || !motor->isActiveAndEnabled()) return;
  motor->inputMoveDirection = directionVector;
}

void CharacterSystem::MoveTo(Vec3 dir) {
  float speed = Sprint ? MoveSpeedMax : MoveSpeed;
  Move(dir * speed * spdMovAtkMult);
  MoveAnimation();
}

void CharacterSystem::MoveToPosition(Vec3 position) {
  float speed = Sprint ? MoveSpeedMax : MoveSpeed;
  Vec3 d = position - transform().position();
  float length = glm::length(d);
  if (length > 1) d /= length;  // at most one unit: slower within one unit of the point
  d.y = 0;
  float dLength = glm::length(d);
  Move(engine::math::Normalized(d) * speed * dLength * spdMovAtkMult);
  if (dLength > 0) {
    Quat look = engine::math::LookRotation(d);
    float t = std::clamp(engine::Time::deltaTime() * TurnSpeed * dLength, 0.f, 1.f);
    transform().SetRotation(glm::slerp(transform().rotation(), look, t));
  }
  MoveAnimation();
}

// --- attacks and damage -------------------------------------------------------------------------

void CharacterSystem::AttackAnimation() { Cmd<&CharacterSystem::CmdAttackAnimation>(AttackType); }

void CharacterSystem::AttackAnimation(int attacktype) {
  AttackType = attacktype;
  Cmd<&CharacterSystem::CmdAttackAnimation>(attacktype);
}

void CharacterSystem::AttackTo(Vec3 direction, int attacktype) {
  Cmd<&CharacterSystem::CmdattackTo>(direction, attacktype);
}

void CharacterSystem::CmdAttackAnimation(int attacktype) { Rpc<&CharacterSystem::RpcAttackAnimation>(attacktype); }

void CharacterSystem::RpcAttackAnimation(int attacktype) { PlayAttackAnimation(true, attacktype); }

void CharacterSystem::CmdattackTo(Vec3, int attacktype) {
  if (!isServer()) return;
  PlayAttackAnimation(true, attacktype);
}

void CharacterSystem::DoDamage(Vec3 origin, const std::vector<Vec3>& direction, int damage, float distance,
                               int penetrate, const std::string& id, const std::string& team) {
  Cmd<&CharacterSystem::CmddoDamage>(origin, direction, damage, distance, penetrate, id, team);
}

void CharacterSystem::DoDamage() {
  std::vector<Vec3> directions{transform().forward()};
  Vec3 origin = transform().position() + DamageOffset;
  Cmd<&CharacterSystem::CmddoDamage>(origin, directions, Damage, DamageLength, Penetrate, ID.get(), Team.get());
}

void CharacterSystem::DoOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                      const std::string& id, const std::string& team) {
  // The attacker hears its bite land at once, before the server's answer comes back.
  if (rayActive && rayActive->OverlapTest(origin, direction, damage, distance, dot, id, team)) PlayDamageSound();
  Cmd<&CharacterSystem::CmddoOverlapDamage>(origin, direction, damage, distance, dot, id, team);
}

const char* CharacterSystem::ShotOverLimits(const ShotLimits& limits, size_t pellets, int damage, float distance,
                                            int penetrate) {
  // Checked before the allowance: a refused shot spends none of it.
  if (damage > limits.damage) return "more damage than any held item deals";
  if (pellets > limits.pellets) return "more pellets than any held item fires";
  if (distance > limits.distance) return "further than any held item reaches";
  if (penetrate > limits.penetrate) return "more victims than any held item passes through";
  if (!shotAllowance_.Take(engine::Time::timeAsDouble(), limits.fireRate))
    return "more shots a second than any held item fires";
  return nullptr;
}

bool CharacterSystem::RefuseFromClient(const char* command, Vec3 origin, const std::vector<Vec3>& directions,
                                       float distance, float dot, int damage) {
  const char* why = nullptr;
  if (!IsAlive)
    why = "the character is dead";
  else if (!Finite(origin) || !Finite(distance) || !Finite(dot) ||
           std::any_of(directions.begin(), directions.end(), [](Vec3 d) { return !Finite(d); }))
    why = "not a finite value";
  else if (directions.size() > kMaxShotDirections)
    why = "too many directions";
  else if (damage < 0)
    why = "negative damage";
  else if (glm::length(origin - transform().position()) > kMaxOriginDistance)
    why = "the origin is away from the character";
  return LogRefusal(command, why);
}

bool CharacterSystem::RefuseOverLimits(const char* command, size_t pellets, int damage, float distance,
                                       int penetrate) {
  // A device without a catalog has no held items to judge by: the checks above stand alone.
  const ShotLimits* limits = CatalogShotLimits::Of(world());
  return limits && LogRefusal(command, ShotOverLimits(*limits, pellets, damage, distance, penetrate));
}

bool CharacterSystem::LogRefusal(const char* command, const char* why) {
  if (!why) return false;
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  engine::Log::Info(std::string(command) + " of " + gameObject().name() + " from connection " +
                    std::to_string(system ? system->commandSender() : -1) + " refused: " + why);
  return true;
}

void CharacterSystem::CmddoDamage(Vec3 origin, const std::vector<Vec3>& direction, int damage, float distance,
                                  int penetrate, const std::string& id, const std::string& team) {
  if (FromRemoteClient()) {
    if (RefuseFromClient("CmddoDamage", origin, direction, distance, 0, damage) ||
        RefuseOverLimits("CmddoDamage", direction.size(), damage, distance, penetrate))
      return;
    // A client's shot is credited to its own character, whoever it claims to be.
    Rpc<&CharacterSystem::RpcdoDamage>(origin, direction, damage, distance, penetrate, ID.get(), Team.get());
    return;
  }
  Rpc<&CharacterSystem::RpcdoDamage>(origin, direction, damage, distance, penetrate, id, team);
}

void CharacterSystem::RpcdoDamage(Vec3 origin, const std::vector<Vec3>& direction, int damage, float distance,
                                  int penetrate, const std::string& id, const std::string& team) {
  doDamage(origin, direction, damage, distance, penetrate, id, team);
}

void CharacterSystem::CmddoOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                         const std::string& id, const std::string& team) {
  if (FromRemoteClient()) {
    // Bites are the animals': a player's held items only shoot and strike along rays.
    if (RefuseFromClient("CmddoOverlapDamage", origin, {direction}, distance, dot, damage) ||
        (CatalogShotLimits::Of(world()) && LogRefusal("CmddoOverlapDamage", "no held item bites")))
      return;
    Rpc<&CharacterSystem::RpcdoOverlapDamage>(origin, direction, damage, distance, dot, ID.get(), Team.get());
    return;
  }
  Rpc<&CharacterSystem::RpcdoOverlapDamage>(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::RpcdoOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                         const std::string& id, const std::string& team) {
  doOverlapDamage(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::doDamage(Vec3 origin, const std::vector<Vec3>& direction, int damage, float distance,
                               int penetrate, const std::string& id, const std::string& team) {
  if (rayActive && rayActive->ShootRay(origin, direction, damage, distance, penetrate, id, team)) PlayDamageSound();
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) inv->EquipmentOnAction();
}

void CharacterSystem::doOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                      const std::string& id, const std::string& team) {
  if (rayActive && rayActive->Overlap(origin, direction, damage, distance, dot, id, team)) PlayDamageSound();
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) inv->EquipmentOnAction();
}

void CharacterSystem::PlayIdleSound() { PlayRandom(Audiosource.get(), SoundIdle); }

void CharacterSystem::PlayDamageSound() { PlayRandom(Audiosource.get(), DamageSound); }

// --- the kill feed ------------------------------------------------------------------------------

void CharacterSystem::OnKilled(const std::string&, const std::string& me, const std::string&) {
  const std::string& killer = LastHitByID.get();
  if (me.empty() || killer.empty() || killer == ID.get()) return;
  const std::string killerName = KillFeedName(killer), victimName = KillFeedName(ID.get());
  if (KillFeed* feed = engine::FindObjectOfType<KillFeed>()) feed->PushKillText(killerName, victimName, "Kill");
  // The devices that do not have this character (it is out of their players' sight) write the
  // line from the server's word.
  NetworkSyncObject* shared = isServer() ? Vantor::NetworkObject() : nullptr;
  if (ScoreManager* scores = shared ? shared->scoreManager.get() : nullptr; scores && identity())
    scores->TellKillOutOfSight(*identity(), killerName, victimName);
}

std::string CharacterSystem::KillFeedName(const std::string& id) {
  // The roster's name first: the server cleaned it, and every peer holds the same roster.
  NetworkSyncObject* shared = Vantor::NetworkObject();
  PlayersManager* roster = shared ? shared->playersManager.get() : nullptr;
  if (std::string name = roster ? roster->GetPlayerData(id).Name : ""; !name.empty()) return name;
  // Else every peer has a copy of every player's character with its synchronised name, so every
  // peer writes the same line.
  for (CharacterSystem* character : engine::FindObjectsOfType<CharacterSystem>())
    if (character->ID.get() == id && !character->UserName.get().empty()) return character->UserName.get();
  return "N/A";
}

// --- interaction and pickups --------------------------------------------------------------------

void CharacterSystem::Checking(Vec3 origin, Vec3 direction) {
  if (rayActive) rayActive->CheckingRay(origin, direction);
}

void CharacterSystem::Interactive(Vec3 origin, Vec3 direction) {
  engine::net::NetworkIdentity* id = identity();
  if (id && id->spawned() && !id->hasAuthority()) return;  // only the owner interacts
  Cmd<&CharacterSystem::CmdInteractive>(origin, direction);
  if (rayActive) rayActive->ActiveLocalRay(origin, direction);
}

void CharacterSystem::CmdInteractive(Vec3 origin, Vec3 direction) {
  if (FromRemoteClient() && RefuseFromClient("CmdInteractive", origin, {direction}, 0, 0)) return;
  if (rayActive) rayActive->ActiveRay(origin, direction);
}

ItemInHand* CharacterSystem::HeldItem() {
  CharacterInventory* inv = inventory.get();
  engine::GameObject* held = inv ? inv->FPSEquipment.get() : nullptr;
  return held ? held->GetComponent<ItemInHand>() : nullptr;
}

void CharacterSystem::PickupItemCallback(ItemData* item) {
  if (!item) return;
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) {
    // Not a network object (a game with no network running): it is its own owner.
    if (TakeItem(item->ItemID, item->NumTag.get(), item->Quantity.get())) item->HandedOver();
    return;
  }
  const std::string what = "Pickup of " + item->ItemID + " by " + gameObject().name() + " refused: ";
  VANTOR_FAIL_IF(!isServer(), , what + "only the server hands items over");
  VANTOR_FAIL_IF(!inventory, , what + "the character has no inventory");
  ItemManager* catalog = Vantor::itemManager();
  VANTOR_FAIL_IF(!catalog || !catalog->GetItemDataByID(item->ItemID), , what + "not in the catalog");
  VANTOR_FAIL_IF(id->connectionToClient() < 0, , what + "the character has no owner to receive it");
  Target<&CharacterSystem::TargetReciveItem>(item->ItemID, item->NumTag.get(), item->Quantity.get());
  // One line per item that leaves the level for a player: what a server's log is read for
  // when a player says an item went missing or came twice.
  world().log().Write("Item " + item->ItemID + " x" + std::to_string(item->Quantity.get()) + " handed to " +
                      UserID.get());
  item->HandedOver();
}

void CharacterSystem::TargetReciveItem(const std::string& itemid, int numtag, int num) { TakeItem(itemid, numtag, num); }

bool CharacterSystem::TakeItem(const std::string& itemid, int numtag, int num) {
  ItemManager* manager = Vantor::itemManager();
  const std::string what = "Item " + itemid + " for " + gameObject().name() + " lost: ";
  VANTOR_FAIL_IF(!manager, false, what + "no catalog here");
  VANTOR_FAIL_IF(!inventory, false, what + "the character has no inventory");
  const ItemData* item = manager->GetItemDataByID(itemid);
  VANTOR_FAIL_IF(!item, false, what + "not in the catalog");
  // An item that does not fit goes back to the ground at the feet rather than vanishing.
  if (inventory->ReceiveItem(itemid, numtag, num)) {
    if (item->SoundPickup) engine::AudioSource::PlayClipAtPoint(item->SoundPickup, transform().position(), 1.f);
    // The HUD sits above the characters: its pickup line hears of it by name.
    if (IsMine) Vantor::SendMessage(&Vantor::Hud, "ShowPickup", item->ItemName + " x" + std::to_string(num));
  }
  return true;
}

void CharacterSystem::PickupItemBackpackCallback(ItemBackpack* item) {
  if (!item) return;
  const std::string what = "Backpack pickup by " + gameObject().name() + " refused: ";
  VANTOR_FAIL_IF(!inventory, , what + "the character has no inventory");
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) {
    // Not a network object: it is its own owner.
    TargetReciveItemBackpack(item->SyncItemdata);
    item->HandedOver();
    return;
  }
  VANTOR_FAIL_IF(!isServer(), , what + "only the server hands backpacks over");
  VANTOR_FAIL_IF(id->connectionToClient() < 0, , what + "the character has no owner to receive it");
  Target<&CharacterSystem::TargetReciveItemBackpack>(item->SyncItemdata);
  item->HandedOver();
}

void CharacterSystem::TargetReciveItemBackpack(const std::string& itemdata) {
  if (itemdata.empty()) return;
  CharacterInventory* inv = inventory.get();
  VANTOR_FAIL_IF(!inv, , "Backpack for " + gameObject().name() + " lost: the character has no inventory");
  inv->AddItemFromText(itemdata);
}

// A storage box (ItemStocker) opens here once that class arrives: the server pairs the two
// inventories as each other's PeerTrade and hands the box to the owner's client.
void CharacterSystem::PickupStockCallback(ItemStocker*) {}

void CharacterSystem::TargetReciveStock(engine::Ref<engine::GameObject>) {}

// --- saving -------------------------------------------------------------------------------------

// The records sit above the characters: they are reached through the hub as CharacterRecords.
namespace {
CharacterRecords* Records() { return Vantor::As<CharacterRecords>(&Vantor::playerSave); }
}  // namespace

void CharacterSystem::SaveCharacterData() {
  if (CharacterRecords* records = Records())
    Cmd<&CharacterSystem::CmdSaveCharacterData>(records->GetPlayerSaveToText(this));
}

void CharacterSystem::LoadCharacterData() {
  if (!isLocalPlayer()) return;
  std::string key = UserID.get() + "_" + world().activeSceneName() + "_" + CharacterKey.get() + "_" + UserName.get();
  Cmd<&CharacterSystem::CmdGetSaveData>(key);
}

void CharacterSystem::RemoveCharacterData() {
  if (!isServer()) return;
  VANTOR_FAIL_IF(!ProvenIdentities::MayUseRecordsOf(*this, UserID.get()), ,
                 "Record removal refused: user ID " + UserID.get() + " is not proven on its connection");
  if (CharacterRecords* records = Records()) records->DeleteSave(UserID.get(), CharacterKey.get(), UserName.get());
}

void CharacterSystem::CmdSaveCharacterData(const std::string& savedata) {
  // The records check that the text is this character's own.
  if (CharacterRecords* records = Records()) records->SaveToServer(savedata, *this);
}

void CharacterSystem::CmdGetSaveData(const std::string& hasKey) {
  if (UserID->empty()) return;
  // A client reads its own user's records only.
  VANTOR_FAIL_IF(FromRemoteClient() && hasKey.rfind(UserID.get() + "_", 0) != 0, ,
                 "CmdGetSaveData refused: the key is not this character's");
  CharacterRecords* records = Records();
  if (!records) return;
  if (auto data = records->GetDataFromServer(hasKey, *this)) {
    Target<&CharacterSystem::TargetGetData>(*data);
    recordMoveUntil_ = engine::Time::timeAsDouble() + kRecordMoveWindow;
  }
}

void CharacterSystem::TargetGetData(const std::string& data) {
  if (CharacterRecords* records = Records()) records->ReceiveDataAndApply(data, this);
}

// --- spawn requests and chat --------------------------------------------------------------------

// The spawn requests are answered once their item classes arrive: the held item's FPSItemPlacing
// names what to place (its ObjectPlacing then takes a unique ID, the item ID and the item data),
// its FPSItemThrow what to throw (owned by this character, pushed by the force).
void CharacterSystem::CmdRequestSpawnObject(Vec3, Quat, const std::string&, const std::string&) {}

void CharacterSystem::CmdRequestThrowObject(Vec3, Quat, const std::string&, Vec3) {}

// The line goes out under the name the server knows for the sender: its roster name, else the
// character's own user name.
void CharacterSystem::CmdSendMessage(const std::string& text) {
  NetworkSyncObject* shared = Vantor::NetworkObject();
  PlayersManager* roster = shared ? shared->playersManager.get() : nullptr;
  std::string name = roster ? roster->GetPlayerData(ID.get()).Name : std::string();
  if (name.empty()) name = CleanRosterCell(UserName.get());
  const std::string line = ChatLine(name.empty() ? "N/A" : name, text);
  Rpc<&CharacterSystem::RpcGotMessage>(line);
}

void CharacterSystem::RpcGotMessage(const std::string& text) {
  NetworkSyncObject* shared = Vantor::NetworkObject();
  if (ChatLog* chat = shared ? shared->chatLog.get() : nullptr) chat->AddLog(text);
}

// Every peer hears the death; only the server's roster and records change.
void CharacterSystem::OnThisThingDead() {
  if (ID->empty()) return;
  RemoveCharacterData();
  NetworkSyncObject* shared = Vantor::NetworkObject();
  if (ScoreManager* scores = shared ? shared->scoreManager.get() : nullptr) scores->CountDeath(ID.get(), LastHitByID.get());
}

// --- registration -------------------------------------------------------------------------------

void CharacterSystem::Describe(engine::ClassBuilder<CharacterSystem>& c) {
  c.Field("CharacterKey", &CharacterSystem::CharacterKey);
  c.Field("Sprint", &CharacterSystem::Sprint);
  c.Field("MoveSpeed", &CharacterSystem::MoveSpeed);
  c.Field("MoveSpeedMax", &CharacterSystem::MoveSpeedMax);
  c.Field("TurnSpeed", &CharacterSystem::TurnSpeed);
  c.Field("PrimaryWeaponDistance", &CharacterSystem::PrimaryWeaponDistance);
  c.Field("PrimaryItemType", &CharacterSystem::PrimaryItemType);
  c.Field("AttackType", &CharacterSystem::AttackType);
  c.Field("Damage", &CharacterSystem::Damage);
  c.Field("DamageLength", &CharacterSystem::DamageLength);
  c.Field("Penetrate", &CharacterSystem::Penetrate);
  c.Field("DamageOffset", &CharacterSystem::DamageOffset);
  c.Field("DamageSound", &CharacterSystem::DamageSound);
  c.Field("SoundIdle", &CharacterSystem::SoundIdle);
  c.Message("PickupItemCallback", &CharacterSystem::PickupItemCallback);
  c.Message("PickupItemBackpackCallback", &CharacterSystem::PickupItemBackpackCallback);
  // "PickupStockCallback" is answered once ItemStocker arrives.
  c.Command<&CharacterSystem::CmdUpdateTransform>("CmdUpdateTransform");
  c.ClientRpc<&CharacterSystem::RpcUpdateTransform>("RpcUpdateTransform");
  c.Command<&CharacterSystem::CmdAttackAnimation>("CmdAttackAnimation");
  c.ClientRpc<&CharacterSystem::RpcAttackAnimation>("RpcAttackAnimation");
  c.Command<&CharacterSystem::CmdattackTo>("CmdattackTo");
  c.Command<&CharacterSystem::CmddoDamage>("CmddoDamage");
  c.ClientRpc<&CharacterSystem::RpcdoDamage>("RpcdoDamage");
  c.Command<&CharacterSystem::CmddoOverlapDamage>("CmddoOverlapDamage");
  c.ClientRpc<&CharacterSystem::RpcdoOverlapDamage>("RpcdoOverlapDamage");
  c.Command<&CharacterSystem::CmdInteractive>("CmdInteractive");
  c.TargetRpc<&CharacterSystem::TargetReciveItem>("TargetReciveItem");
  c.TargetRpc<&CharacterSystem::TargetReciveItemBackpack>("TargetReciveItemBackpack");
  c.TargetRpc<&CharacterSystem::TargetReciveStock>("TargetReciveStock");
  c.Command<&CharacterSystem::CmdSaveCharacterData>("CmdSaveCharacterData");
  c.Command<&CharacterSystem::CmdGetSaveData>("CmdGetSaveData");
  c.TargetRpc<&CharacterSystem::TargetGetData>("TargetGetData");
  c.Command<&CharacterSystem::CmdRequestSpawnObject>("CmdRequestSpawnObject");
  c.Command<&CharacterSystem::CmdRequestThrowObject>("CmdRequestThrowObject");
  c.Command<&CharacterSystem::CmdSendMessage>("CmdSendMessage");
  c.ClientRpc<&CharacterSystem::RpcGotMessage>("RpcGotMessage");
}

VANTOR_COMPONENT(CharacterSystem, DamageManager);

}  // namespace game
