#include "game/combat/CharacterSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/SyncVarField.h"
#include "engine/physics/CharacterController.h"
#include "game/control/CharacterMotor.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/save/PlayerSave.h"

// Sections: creation and the frame; pose synchronisation; movement; attacks and damage;
// interaction and pickups; saving; spawn requests and chat; registration.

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
  targetPosition_ = sentPosition_ = lastFramePosition_ = position;
  targetRotation_ = sentRotation_ = rotation;
  if (!isClient() || isServer()) {
    syncPosition_ = position;
    syncRotation_ = rotation;
  }
  poseSeeded_ = true;
}

void CharacterSystem::FindParts() {
  engine::GameObject& self = gameObject();
  if (!Motor) Motor = self.GetComponent<CharacterMotor>();
  if (!controller) controller = self.GetComponent<engine::CharacterController>();
  if (!Audiosource) Audiosource = self.GetComponent<engine::AudioSource>();
  if (!animator) animator = self.GetComponent<engine::Animator>();
  // rayActive is found here too once FPSRayActive arrives.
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
  // The spawn placed the copy where the server has it; that is the pose to hold until the next.
  targetPosition_ = transform().position();
  targetRotation_ = transform().rotation();
  targetVelocity_ = Vec3(0);
  targetYawRate_ = 0;
  targetTime_ = engine::Time::timeAsDouble();
}

// --- pose synchronisation -----------------------------------------------------------------------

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
  double now = engine::Time::timeAsDouble();
  if (DrivesPose()) {
    if (IsAlive) PushPose();
  } else {
    // Remote copy: halfway to the latest pose each frame, carried on by its velocity until
    // the next one (the driver only sends when that prediction goes wrong).
    Pose target{targetPosition_, targetRotation_, targetVelocity_};
    if (IsAlive)
      target = Predict(target, targetYawRate_, float(std::min(now - targetTime_, double(kPoseKeepalive) * 2)));
    if (!gameObject().parent())
      transform().SetPosition(engine::math::Lerp(transform().position(), target.position, 0.5f));
    transform().SetRotation(glm::slerp(transform().rotation(), target.rotation, 0.5f));
  }
  MoveAnimation();
}

void CharacterSystem::PushPose() {
  float dt = engine::Time::deltaTime();
  sincePoseSent_ += dt;
  Vec3 position = transform().position();
  Quat rotation = transform().rotation();
  // Without a motor the velocity is what the frame moved; a jump of over a unit is a teleport.
  Vec3 step = position - lastFramePosition_;
  Vec3 velocity = Motor ? MotorVelocity() : (dt > 0 && glm::length(step) <= 1 ? step / dt : Vec3(0));
  lastFramePosition_ = position;
  if (sincePoseSent_ + 1e-4f < 1.f / kPoseRate) return;
  double now = engine::Time::timeAsDouble();
  if (sentTime_ >= 0 && sincePoseSent_ < kPoseKeepalive) {
    Pose predicted = Predict({sentPosition_, sentRotation_, sentVelocity_}, sentYawRate_, float(now - sentTime_));
    bool predictable = glm::length(predicted.position - position) <= kPoseTolerance &&
                       engine::math::Angle(predicted.rotation, rotation) <= kTurnTolerance &&
                       glm::length(velocity - predicted.velocity) <= kPoseTolerance;
    if (predictable) return;
  }
  // Receivers work the turn out the same way, from the last two poses they heard.
  sentYawRate_ = sentTime_ >= 0 ? YawRate(sentRotation_, rotation, now - sentTime_) : 0;
  sentPosition_ = position;
  sentRotation_ = rotation;
  sentVelocity_ = velocity;
  sentTime_ = now;
  sincePoseSent_ = 0;
  Cmd<&CharacterSystem::CmdUpdateTransform>(position, rotation, velocity);
}

CharacterSystem::Pose CharacterSystem::Predict(const Pose& sent, float yawRate, float elapsed) {
  if (!(elapsed > 0)) return sent;
  float turn = yawRate * elapsed;
  Quat about = glm::angleAxis(turn, Vec3(0, 1, 0));
  Pose at{sent.position, about * sent.rotation, about * sent.velocity};
  // The way along a velocity that turns at a steady rate: an arc, a line when it barely turns.
  Vec3 v = sent.velocity, way;
  if (std::abs(turn) < 1e-4f) {
    way = v * elapsed;
  } else {
    float along = std::sin(turn) / yawRate, across = (1 - std::cos(turn)) / yawRate;
    way = Vec3(v.x * along + v.z * across, v.y * elapsed, v.z * along - v.x * across);
  }
  at.position += way;
  return at;
}

float CharacterSystem::YawRate(const Quat& from, const Quat& to, double seconds) {
  if (!(seconds > 1e-4) || seconds > kPoseKeepalive * 1.5) return 0;
  Vec3 a = from * Vec3(0, 0, 1), b = to * Vec3(0, 0, 1);
  // The signed angle about +Y from a to b, on the ground plane.
  float turn = std::atan2(a.z * b.x - a.x * b.z, a.x * b.x + a.z * b.z);
  if (std::abs(turn) > engine::math::kPi / 3) return 0;  // a sudden about-face, not a steady turn
  float rate = float(turn / seconds);
  return std::isfinite(rate) ? rate : 0;
}

void CharacterSystem::CmdUpdateTransform(Vec3 position, Quat rotation, Vec3 velocity) {
  if (!Finite(position) || !Finite(rotation) || !Finite(velocity)) {
    engine::Log::Info("CmdUpdateTransform of " + gameObject().name() + " refused: not a finite pose");
    return;
  }
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  int sender = system ? system->commandSender() : -1;
  // Everyone but the one who sent it: the owner already stands there.
  if (sender >= 0)
    RpcExcept<&CharacterSystem::RpcUpdateTransform>(sender, position, rotation, velocity);
  else
    Rpc<&CharacterSystem::RpcUpdateTransform>(position, rotation, velocity);
}

void CharacterSystem::RpcUpdateTransform(Vec3 position, Quat rotation, Vec3 velocity) {
  ++posesHeard_;
  if (DrivesPose()) return;  // our own pose: an echo would pull us back
  double now = engine::Time::timeAsDouble();
  targetYawRate_ = posesHeard_ > 1 ? YawRate(targetRotation_, rotation, now - targetTime_) : 0;
  targetPosition_ = position;
  targetRotation_ = rotation;
  targetVelocity_ = velocity;
  targetTime_ = now;
  SetMotorVelocity(velocity);
}

void CharacterSystem::OnSyncPositionChanged(Vec3 position) {
  syncPosition_ = position;
  // The server moved the character (a respawn): the driver follows, remote copies aim there.
  targetPosition_ = position;
  targetVelocity_ = Vec3(0);
  targetYawRate_ = 0;
  targetTime_ = engine::Time::timeAsDouble();
  if (DrivesPose()) {
    transform().SetPosition(position);
    lastFramePosition_ = position;
    sentTime_ = -1;  // tell the others at once
    sincePoseSent_ = 1e9f;
  } else {
    transform().SetPosition(position);
  }
}

void CharacterSystem::OnRespawnPosition(Vec3 position) {
  transform().SetPosition(position);
  // Through the synchronised teleport: the owner's client moves there too. Nudged when it would
  // not change, so a respawn at the previous spawn point still reaches the owner.
  if (syncPosition_.get() == position) syncPosition_ = position + Vec3(0, 1e-3f, 0);
  syncPosition_ = position;
  if (!HostRunsHooks()) OnSyncPositionChanged(position);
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
  // FPSRayActive's local overlap test goes first (a hit plays the damage sound) once that class arrives.
  Cmd<&CharacterSystem::CmddoOverlapDamage>(origin, direction, damage, distance, dot, id, team);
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
  if (!why) return false;
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  engine::Log::Info(std::string(command) + " of " + gameObject().name() + " from connection " +
                    std::to_string(system ? system->commandSender() : -1) + " refused: " + why);
  return true;
}

void CharacterSystem::CmddoDamage(Vec3 origin, const std::vector<Vec3>& direction, int damage, float distance,
                                  int penetrate, const std::string& id, const std::string& team) {
  if (FromRemoteClient()) {
    if (RefuseFromClient("CmddoDamage", origin, direction, distance, 0, damage)) return;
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
    if (RefuseFromClient("CmddoOverlapDamage", origin, {direction}, distance, dot, damage)) return;
    Rpc<&CharacterSystem::RpcdoOverlapDamage>(origin, direction, damage, distance, dot, ID.get(), Team.get());
    return;
  }
  Rpc<&CharacterSystem::RpcdoOverlapDamage>(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::RpcdoOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                         const std::string& id, const std::string& team) {
  doOverlapDamage(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::doDamage(Vec3, const std::vector<Vec3>&, int, float, int, const std::string&,
                               const std::string&) {
  // FPSRayActive casts the shot here (a hit plays the damage sound) once that class arrives.
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) inv->EquipmentOnAction();
}

void CharacterSystem::doOverlapDamage(Vec3, Vec3, int, float, float, const std::string&, const std::string&) {
  // FPSRayActive runs the overlap here (a hit plays the damage sound) once that class arrives.
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) inv->EquipmentOnAction();
}

void CharacterSystem::PlayIdleSound() { PlayRandom(Audiosource.get(), SoundIdle); }

void CharacterSystem::PlayDamageSound() { PlayRandom(Audiosource.get(), DamageSound); }

// --- interaction and pickups --------------------------------------------------------------------

void CharacterSystem::Checking(Vec3, Vec3) {
  // FPSRayActive's checking ray (what the crosshair is on) runs here once that class arrives.
}

void CharacterSystem::Interactive(Vec3 origin, Vec3 direction) {
  engine::net::NetworkIdentity* id = identity();
  if (id && id->spawned() && !id->hasAuthority()) return;  // only the owner interacts
  Cmd<&CharacterSystem::CmdInteractive>(origin, direction);
  // FPSRayActive's local interaction ray follows here once that class arrives.
}

void CharacterSystem::CmdInteractive(Vec3 origin, Vec3 direction) {
  if (FromRemoteClient() && RefuseFromClient("CmdInteractive", origin, {direction}, 0, 0)) return;
  // FPSRayActive's interaction ray runs here on the server once that class arrives.
}

void CharacterSystem::PickupItemCallback(ItemData* item) {
  if (!item) return;
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) {
    // Not a network object (a game with no network running): it is its own owner.
    TargetReciveItem(item->ItemID, item->NumTag.get(), item->Quantity.get());
    return;
  }
  if (!isServer()) return;
  Target<&CharacterSystem::TargetReciveItem>(item->ItemID, item->NumTag.get(), item->Quantity.get());
}

void CharacterSystem::TargetReciveItem(const std::string& itemid, int numtag, int num) {
  ItemManager* manager = Vantor::itemManager();
  if (!manager || !inventory) return;
  const ItemData* item = manager->GetItemDataByID(itemid);
  if (!item) return;
  // An item that does not fit goes back to the ground at the feet rather than vanishing.
  if (inventory->ReceiveItem(itemid, numtag, num) && item->SoundPickup)
    engine::AudioSource::PlayClipAtPoint(item->SoundPickup, transform().position(), 1.f);
}

void CharacterSystem::PickupItemBackpackCallback(ItemBackpack* item) {
  if (!item || !isServer()) return;
  Target<&CharacterSystem::TargetReciveItemBackpack>(item->SyncItemdata);
}

void CharacterSystem::TargetReciveItemBackpack(const std::string& itemdata) {
  if (itemdata.empty()) return;
  if (CharacterInventory* inv = inventory.get()) inv->AddItemFromText(itemdata);
}

// A storage box (ItemStocker) opens here once that class arrives: the server pairs the two
// inventories as each other's PeerTrade and hands the box to the owner's client.
void CharacterSystem::PickupStockCallback(ItemStocker*) {}

void CharacterSystem::TargetReciveStock(engine::Ref<engine::GameObject>) {}

// --- saving -------------------------------------------------------------------------------------

void CharacterSystem::SaveCharacterData() {
  if (PlayerSave* save = Vantor::playerSave())
    Cmd<&CharacterSystem::CmdSaveCharacterData>(save->GetPlayerSaveToText(this));
}

void CharacterSystem::LoadCharacterData() {
  if (!isLocalPlayer()) return;
  std::string key = UserID.get() + "_" + world().activeSceneName() + "_" + CharacterKey.get() + "_" + UserName.get();
  Cmd<&CharacterSystem::CmdGetSaveData>(key);
}

void CharacterSystem::RemoveCharacterData() {
  if (!isServer()) return;
  if (PlayerSave* save = Vantor::playerSave()) save->DeleteSave(UserID.get(), CharacterKey.get(), UserName.get());
}

void CharacterSystem::CmdSaveCharacterData(const std::string& savedata) {
  // The save manager checks that the text is this character's own record.
  if (PlayerSave* save = Vantor::playerSave()) save->SaveToServer(savedata, *this);
}

void CharacterSystem::CmdGetSaveData(const std::string& hasKey) {
  if (UserID->empty()) return;
  // A client reads its own user's records only.
  if (FromRemoteClient() && hasKey.rfind(UserID.get() + "_", 0) != 0) {
    engine::Log::Info("CmdGetSaveData refused: the key is not this character's");
    return;
  }
  PlayerSave* save = Vantor::playerSave();
  if (!save) return;
  if (auto data = save->GetDataFromServer(hasKey, *this)) Target<&CharacterSystem::TargetGetData>(*data);
}

void CharacterSystem::TargetGetData(const std::string& data) {
  if (PlayerSave* save = Vantor::playerSave()) save->ReceiveDataAndApply(data, this);
}

// --- spawn requests and chat --------------------------------------------------------------------

// The spawn requests are answered once their item classes arrive: the held item's FPSItemPlacing
// names what to place (its ObjectPlacing then takes a unique ID, the item ID and the item data),
// its FPSItemThrow what to throw (owned by this character, pushed by the force).
void CharacterSystem::CmdRequestSpawnObject(Vec3, Quat, const std::string&, const std::string&) {}

void CharacterSystem::CmdRequestThrowObject(Vec3, Quat, const std::string&, Vec3) {}

void CharacterSystem::CmdSendMessage(const std::string& text) { Rpc<&CharacterSystem::RpcGotMessage>(text); }

// The line joins the shared object's ChatLog once ChatLog can add one.
void CharacterSystem::RpcGotMessage(const std::string&) {}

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
  // Only the newest pose per send matters: coalesced, on the unreliable channel.
  c.ClientRpc<&CharacterSystem::RpcUpdateTransform>("RpcUpdateTransform", true);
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
