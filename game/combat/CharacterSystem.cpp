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
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/SyncVarField.h"
#include "game/core/Vantor.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/ChatLog.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/save/PlayerSave.h"
#if __has_include("game/control/CharacterMotor.h")
#include "game/control/CharacterMotor.h"
#define VANTOR_HAS_MOTOR 1
#endif
#if __has_include("game/items/CharacterInventory.h")
#include "game/items/CharacterInventory.h"
#define VANTOR_HAS_INVENTORY 1
#endif
#if __has_include("game/combat/FPSRayActive.h")
#include "game/combat/FPSRayActive.h"
#define VANTOR_HAS_RAY_ACTIVE 1
#endif
#if __has_include("game/items/ItemStocker.h")
#include "game/items/ItemStocker.h"
#define VANTOR_HAS_STOCKER 1
#endif
#if __has_include("game/combat/FPSItemPlacing.h")
#include "game/combat/FPSItemPlacing.h"
#define VANTOR_HAS_PLACING 1
#endif
#if __has_include("game/combat/FPSItemThrow.h")
#include "game/combat/FPSItemThrow.h"
#define VANTOR_HAS_THROW 1
#endif
#if __has_include("game/combat/ObjectPlacing.h")
#include "game/combat/ObjectPlacing.h"
#define VANTOR_HAS_OBJECT_PLACING 1
#endif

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
#ifdef VANTOR_HAS_MOTOR
  if (!Motor) Motor = self.GetComponent<CharacterMotor>();
#endif
  if (!controller) controller = self.GetComponent<engine::CharacterController>();
  if (!Audiosource) Audiosource = self.GetComponent<engine::AudioSource>();
  if (!animator) animator = self.GetComponent<engine::Animator>();
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (!rayActive) rayActive = self.GetComponent<FPSRayActive>();
#endif
#ifdef VANTOR_HAS_INVENTORY
  if (!inventory) inventory = self.GetComponent<CharacterInventory>();
#endif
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
  targetTime_ = engine::Time::timeAsDouble();
}

// --- pose synchronisation -----------------------------------------------------------------------

bool CharacterSystem::DrivesPose() const {
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) return true;  // not networked: nobody else moves it
  return id->hasAuthority();
}

Vec3 CharacterSystem::MotorVelocity() const {
#ifdef VANTOR_HAS_MOTOR
  if (CharacterMotor* motor = Motor.get()) {
    if constexpr (requires { motor->OjectVelocity; }) return Vec3(motor->OjectVelocity);
  }
#endif
  return Vec3(0);
}

void CharacterSystem::SetMotorVelocity(Vec3 velocity) {
#ifdef VANTOR_HAS_MOTOR
  if (CharacterMotor* motor = Motor.get()) {
    if constexpr (requires { motor->OjectVelocity = velocity; }) motor->OjectVelocity = velocity;
  }
#else
  (void)velocity;
#endif
}

void CharacterSystem::UpdatePosition() {
  double now = engine::Time::timeAsDouble();
  if (DrivesPose()) {
    if (IsAlive) PushPose();
  } else {
    // Remote copy: halfway to the latest pose each frame, carried on by its velocity until
    // the next one (the driver only sends when that prediction goes wrong).
    Vec3 target = targetPosition_;
    if (IsAlive) target += targetVelocity_ * float(std::min(now - targetTime_, double(kPoseKeepalive) * 2));
    if (!gameObject().parent()) transform().SetPosition(engine::math::Lerp(transform().position(), target, 0.5f));
    transform().SetRotation(glm::slerp(transform().rotation(), targetRotation_, 0.5f));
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
    Vec3 predicted = sentPosition_ + sentVelocity_ * float(now - sentTime_);
    bool predictable = glm::length(predicted - position) <= kPoseTolerance &&
                       engine::math::Angle(sentRotation_, rotation) <= kTurnTolerance &&
                       glm::length(velocity - sentVelocity_) <= kPoseTolerance;
    if (predictable) return;
  }
  sentPosition_ = position;
  sentRotation_ = rotation;
  sentVelocity_ = velocity;
  sentTime_ = now;
  sincePoseSent_ = 0;
  Cmd<&CharacterSystem::CmdUpdateTransform>(position, rotation, velocity);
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
  targetPosition_ = position;
  targetRotation_ = rotation;
  targetVelocity_ = velocity;
  targetTime_ = engine::Time::timeAsDouble();
  SetMotorVelocity(velocity);
}

void CharacterSystem::OnSyncPositionChanged(Vec3 position) {
  syncPosition_ = position;
  // The server moved the character (a respawn): the driver follows, remote copies aim there.
  targetPosition_ = position;
  targetVelocity_ = Vec3(0);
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
#ifdef VANTOR_HAS_MOTOR
  CharacterMotor* motor = Motor.get();
  if (!motor || !motor->isActiveAndEnabled()) return;
  if constexpr (requires { motor->inputMoveDirection = directionVector; }) motor->inputMoveDirection = directionVector;
#else
  (void)directionVector;
#endif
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
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->OverlapTest(origin, direction, damage, distance, dot, id, team); })
      if (ray->OverlapTest(origin, direction, damage, distance, dot, id, team)) PlayDamageSound();
  }
#endif
  Cmd<&CharacterSystem::CmddoOverlapDamage>(origin, direction, damage, distance, dot, id, team);
}

bool CharacterSystem::RefuseFromClient(const char* command, Vec3 origin, const std::vector<Vec3>& directions,
                                       float distance, float dot) {
  const char* why = nullptr;
  if (!IsAlive)
    why = "the character is dead";
  else if (!Finite(origin) || !Finite(distance) || !Finite(dot) ||
           std::any_of(directions.begin(), directions.end(), [](Vec3 d) { return !Finite(d); }))
    why = "not a finite value";
  else if (directions.size() > kMaxShotDirections)
    why = "too many directions";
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
    if (RefuseFromClient("CmddoDamage", origin, direction, distance, 0)) return;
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
    if (RefuseFromClient("CmddoOverlapDamage", origin, {direction}, distance, dot)) return;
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
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->ShootRay(origin, direction, damage, distance, penetrate, id, team); })
      if (ray->ShootRay(origin, direction, damage, distance, penetrate, id, team)) PlayDamageSound();
  }
#else
  (void)origin, (void)direction, (void)damage, (void)distance, (void)penetrate, (void)id, (void)team;
#endif
#ifdef VANTOR_HAS_INVENTORY
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) {
    if constexpr (requires { inv->EquipmentOnAction(); }) inv->EquipmentOnAction();
  }
#endif
}

void CharacterSystem::doOverlapDamage(Vec3 origin, Vec3 direction, int damage, float distance, float dot,
                                      const std::string& id, const std::string& team) {
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->Overlap(origin, direction, damage, distance, dot, id, team); })
      if (ray->Overlap(origin, direction, damage, distance, dot, id, team)) PlayDamageSound();
  }
#else
  (void)origin, (void)direction, (void)damage, (void)distance, (void)dot, (void)id, (void)team;
#endif
#ifdef VANTOR_HAS_INVENTORY
  if (CharacterInventory* inv = inventory.get(); inv && !IsMine) {
    if constexpr (requires { inv->EquipmentOnAction(); }) inv->EquipmentOnAction();
  }
#endif
}

void CharacterSystem::PlayIdleSound() { PlayRandom(Audiosource.get(), SoundIdle); }

void CharacterSystem::PlayDamageSound() { PlayRandom(Audiosource.get(), DamageSound); }

// --- interaction and pickups --------------------------------------------------------------------

void CharacterSystem::Checking(Vec3 origin, Vec3 direction) {
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->CheckingRay(origin, direction); }) ray->CheckingRay(origin, direction);
  }
#else
  (void)origin, (void)direction;
#endif
}

void CharacterSystem::Interactive(Vec3 origin, Vec3 direction) {
  engine::net::NetworkIdentity* id = identity();
  if (id && id->spawned() && !id->hasAuthority()) return;  // only the owner interacts
  Cmd<&CharacterSystem::CmdInteractive>(origin, direction);
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->ActiveLocalRay(origin, direction); }) ray->ActiveLocalRay(origin, direction);
  }
#endif
}

void CharacterSystem::CmdInteractive(Vec3 origin, Vec3 direction) {
  if (FromRemoteClient() && RefuseFromClient("CmdInteractive", origin, {direction}, 0, 0)) return;
#ifdef VANTOR_HAS_RAY_ACTIVE
  if (FPSRayActive* ray = rayActive.get()) {
    if constexpr (requires { ray->ActiveRay(origin, direction); }) ray->ActiveRay(origin, direction);
  }
#else
  (void)origin, (void)direction;
#endif
}

void CharacterSystem::PickupItemCallback(ItemData* item) {
  if (!item || !isServer()) return;
  [&](auto* it) {
    if constexpr (requires { std::string(it->ItemID); }) {
      Target<&CharacterSystem::TargetReciveItem>(std::string(it->ItemID), int(it->NumTag), int(it->Quantity));
    }
  }(item);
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
#ifdef VANTOR_HAS_INVENTORY
  [&](CharacterInventory* inv) {
    if constexpr (requires { inv->AddItemFromText(itemdata); }) {
      if (inv) inv->AddItemFromText(itemdata);
    }
  }(inventory.get());
#endif
}

void CharacterSystem::PickupStockCallback(ItemStocker* stocker) {
  if (!stocker || !isServer()) return;
#if defined(VANTOR_HAS_STOCKER) && defined(VANTOR_HAS_INVENTORY)
  [&](auto* box, CharacterInventory* inv) {
    if constexpr (requires { box->inventory->PeerTrade = inv; inv->PeerTrade = box->inventory; }) {
      if (inv && box->inventory) {
        inv->PeerTrade = box->inventory;
        box->inventory->PeerTrade = inv;
      }
    }
  }(stocker, inventory.get());
  Target<&CharacterSystem::TargetReciveStock>(engine::Ref<engine::GameObject>(&stocker->gameObject()));
#endif
}

void CharacterSystem::TargetReciveStock(engine::Ref<engine::GameObject> objectid) {
#if defined(VANTOR_HAS_STOCKER) && defined(VANTOR_HAS_INVENTORY)
  engine::GameObject* object = objectid.get();
  if (!object) return;
  ItemStocker* stocker = object->GetComponent<ItemStocker>();
  if (!stocker) return;
  [&](auto* box, CharacterInventory* inv) {
    if constexpr (requires { box->inventory->PeerTrade = inv; inv->PeerTrade = box->inventory; }) {
      if (inv && box->inventory) {
        box->inventory->PeerTrade = inv;
        inv->PeerTrade = box->inventory;
      }
    }
    if constexpr (requires { box->PickUpStock(this); }) box->PickUpStock(this);
  }(stocker, inventory.get());
#else
  (void)objectid;
#endif
}

// --- saving -------------------------------------------------------------------------------------

void CharacterSystem::SaveCharacterData() {
  [&](auto* save) {
    if constexpr (requires { std::string(save->GetPlayerSaveToText(this)); }) {
      if (!save) return;
      Cmd<&CharacterSystem::CmdSaveCharacterData>(std::string(save->GetPlayerSaveToText(this)));
    }
  }(Vantor::playerSave());
}

void CharacterSystem::LoadCharacterData() {
  if (!isLocalPlayer()) return;
  std::string key = UserID.get() + "_" + world().activeSceneName() + "_" + CharacterKey.get() + "_" + UserName.get();
  Cmd<&CharacterSystem::CmdGetSaveData>(key);
}

void CharacterSystem::RemoveCharacterData() {
  if (!isServer()) return;
  [&](auto* save) {
    if constexpr (requires { save->DeleteSave(UserID.get(), CharacterKey.get(), UserName.get()); }) {
      if (save) save->DeleteSave(UserID.get(), CharacterKey.get(), UserName.get());
    }
  }(Vantor::playerSave());
}

void CharacterSystem::CmdSaveCharacterData(const std::string& savedata) {
  [&](auto* save) {
    if (!save) return;
    // The save manager checks that the text is this character's own record.
    if constexpr (requires { save->SaveToServer(savedata, *this); }) {
      save->SaveToServer(savedata, *this);
    } else if constexpr (requires { save->WriteData(*save->GetSaveDataFromText(savedata)); }) {
      auto data = save->GetSaveDataFromText(savedata);
      if (!data) return;
      if (FromRemoteClient() && data->UserID != UserID.get()) {
        engine::Log::Info("CmdSaveCharacterData refused: the record is not this character's");
        return;
      }
      save->WriteData(*data);
    }
  }(Vantor::playerSave());
}

void CharacterSystem::CmdGetSaveData(const std::string& hasKey) {
  if (UserID->empty()) return;
  // A client reads its own user's records only.
  if (FromRemoteClient() && hasKey.rfind(UserID.get() + "_", 0) != 0) {
    engine::Log::Info("CmdGetSaveData refused: the key is not this character's");
    return;
  }
  [&](auto* save) {
    if (!save) return;
    if constexpr (requires { *save->GetDataFromServer(hasKey, *this); }) {
      if (auto data = save->GetDataFromServer(hasKey, *this)) Target<&CharacterSystem::TargetGetData>(std::string(*data));
    } else if constexpr (requires { std::string(save->GetDataFromServer(hasKey)); }) {
      Target<&CharacterSystem::TargetGetData>(std::string(save->GetDataFromServer(hasKey)));
    }
  }(Vantor::playerSave());
}

void CharacterSystem::TargetGetData(const std::string& data) {
  [&](auto* save) {
    if (!save) return;
    if constexpr (requires { save->ReceiveDataAndApply(data, this); }) {
      save->ReceiveDataAndApply(data, this);
    } else if constexpr (requires { save->ApplyPlayerData(*save->GetSaveDataFromText(data), this); }) {
      if (auto record = save->GetSaveDataFromText(data)) save->ApplyPlayerData(*record, this);
    }
  }(Vantor::playerSave());
}

// --- spawn requests and chat --------------------------------------------------------------------

void CharacterSystem::CmdRequestSpawnObject(Vec3 position, Quat rotation, const std::string& itemID,
                                            const std::string& itemData) {
  if (!Finite(position) || !Finite(rotation)) return;
#if defined(VANTOR_HAS_PLACING) && defined(VANTOR_HAS_OBJECT_PLACING)
  [&](auto* catalog, auto* network) {
    if constexpr (requires { catalog->GetItemDataByID(itemID)->ItemFPS; }) {
      if (!catalog || !network) return;
      auto* item = catalog->GetItemDataByID(itemID);
      if (!item || !item->ItemFPS) return;
      auto* fps = item->ItemFPS.get();
      if constexpr (requires { fps->template GetComponent<FPSItemPlacing>(); }) {
        FPSItemPlacing* placing = fps->template GetComponent<FPSItemPlacing>();
        if (!placing || !placing->Item) return;
        engine::GameObject* obj = network->RequestSpawnObject(placing->Item, position, rotation);
        if (!obj) return;
        if (auto* op = obj->GetComponent<ObjectPlacing>()) {
          if constexpr (requires { op->SetItemUID(std::string()); op->SetItemID(itemID); op->SetItemData(itemData); }) {
            std::string uid;
            [&](auto* save) {
              if constexpr (requires { std::string(save->GetUniqueID()); })
                if (save) uid = save->GetUniqueID();
            }(Vantor::playerSave());
            op->SetItemUID(uid);
            op->SetItemID(itemID);
            op->SetItemData(itemData);
          }
        }
      }
    }
  }(Vantor::itemManager(), Vantor::gameNetwork());
#else
  (void)itemID, (void)itemData;
#endif
}

void CharacterSystem::CmdRequestThrowObject(Vec3 position, Quat rotation, const std::string& itemID, Vec3 force) {
  if (!Finite(position) || !Finite(rotation) || !Finite(force)) return;
#ifdef VANTOR_HAS_THROW
  [&](auto* catalog, auto* network) {
    if constexpr (requires { catalog->GetItemDataByID(itemID)->ItemFPS; }) {
      if (!catalog || !network) return;
      auto* item = catalog->GetItemDataByID(itemID);
      if (!item || !item->ItemFPS) return;
      auto* fps = item->ItemFPS.get();
      if constexpr (requires { fps->template GetComponent<FPSItemThrow>(); }) {
        FPSItemThrow* thrower = fps->template GetComponent<FPSItemThrow>();
        if (!thrower || !thrower->Item) return;
        engine::GameObject* obj = network->RequestSpawnObject(thrower->Item, position, rotation);
        if (!obj) return;
        if (auto* base = obj->GetComponent<DamageBase>()) {
          base->OwnerID = ID.get();
          base->OwnerTeam = Team.get();
        }
        if (auto* body = obj->GetComponent<engine::Rigidbody>()) body->AddForce(force, engine::ForceMode::Impulse);
      }
    }
  }(Vantor::itemManager(), Vantor::gameNetwork());
#else
  (void)itemID;
#endif
}

void CharacterSystem::CmdSendMessage(const std::string& text) { Rpc<&CharacterSystem::RpcGotMessage>(text); }

void CharacterSystem::RpcGotMessage(const std::string& text) {
  NetworkSyncObject* sync = Vantor::NetworkObject();
  if (!sync) return;
  [&](auto* log) {
    if constexpr (requires { log->AddLog(text); }) {
      if (log) log->AddLog(text);
    }
  }(sync->chatLog.get());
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
#ifdef VANTOR_HAS_STOCKER
  c.Message("PickupStockCallback", &CharacterSystem::PickupStockCallback);
#endif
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
