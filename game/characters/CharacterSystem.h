#pragma once
// CharacterSystem: the networked body of every character (players, zombies, animals). On top of
// DamageManager it moves through its motor, keeps its pose in step on every peer, plays attack
// animations everywhere, carries damage from the attacker's peer to every peer, lets its owner
// pick things up, saves and loads its record, and asks the server for placed and thrown objects.
//
// Wire layout: DamageManager's nine fields, then CharacterKey (bit 10), the synchronised
// position (bit 11) and rotation (bit 12).
//
// Poses: the driver (the owner's client; the server for unowned characters) pushes
// CmdUpdateTransform when CharacterPose says the others' prediction has gone wrong; the server
// relays it as RpcUpdateTransform, a coalesced unreliable call, to every client but the
// owner's. Remote copies move halfway to the predicted pose each frame.
//
// Shots, bites and interactions are routed on every peer by FPSRayActive (rayActive); a client's
// shot is bounded on the server by what the catalog's held items can deal (ShotLimits).
//
// Still to arrive, each with its own class: storage boxes behind PickupStockCallback and TargetReciveStock; placing and
// throwing behind CmdRequestSpawnObject and CmdRequestThrowObject. Until then each of those does
// nothing, and its command stays on the wire.
//
// Chat: CmdSendMessage(text) carries only what the player typed; the server relays
// RpcGotMessage(line) to everyone, the line built from the sender's roster name (ChatLine).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/net/PoseWire.h"
#include "game/characters/CharacterPose.h"
#include "game/characters/ShotLimits.h"
#include "game/combat/DamageManager.h"
#include "game/control/ControlledCharacter.h"
#include "game/items/ItemWearer.h"

namespace engine {
class Animator;
class CharacterController;
}  // namespace engine

namespace game {

class CharacterInventory;
class CharacterMotor;
class FPSRayActive;
class ItemData;
class ItemBackpack;
class ItemStocker;

class CharacterSystem : public DamageManager, public ControlledCharacter, public ItemWearer {
 public:
  SyncVar<std::string> CharacterKey{this, ""};  // bit 10: key of the character record (save key)

  engine::Ref<CharacterInventory> inventory;           // on the same object, found at creation
  engine::Ref<engine::Animator> animator;              // found at creation
  engine::Ref<FPSRayActive> rayActive;                 // ray and overlap routing, found at creation
  engine::Ref<engine::CharacterController> controller; // found at creation
  engine::Ref<CharacterMotor> Motor;                   // movement physics, found at creation

  bool Sprint = false;          // movement uses MoveSpeedMax instead of MoveSpeed
  float MoveSpeed = 0.7f;
  float MoveSpeedMax = 5;
  float TurnSpeed = 5;          // turn rate of MoveToPosition
  float PrimaryWeaponDistance = 1;
  int PrimaryItemType = 0;
  int AttackType = 0;           // attack variant (animation parameter Shoot_Type)
  int Damage = 2;               // the character's own attack (DoDamage())
  float DamageLength = 1;
  int Penetrate = 1;
  engine::Vec3 DamageOffset{0, 1, 0};  // from the position to the origin of its own attack
  std::vector<std::shared_ptr<const engine::AudioClip>> DamageSound;
  std::vector<std::shared_ptr<const engine::AudioClip>> SoundIdle;
  float spdMovAtkMult = 1;      // multiplier on movement speed

  // --- what the kinds override (the base versions do nothing) ---------------------------------
  virtual void PlayAttackAnimation(bool attacking, int attacktype);
  virtual void PlayMoveAnimation(float magnitude);

  // Every peer, from the death announcement: when a player (a non-empty ID) was killed by
  // another one (a non-empty LastHitByID that is not its own ID), the level's kill feed shows
  // "killer Kill victim". The killer argument is not used: the synchronised LastHitByID names
  // the killer, so a zombie's or a fall's kill (empty attacker) and a death by one's own hand
  // show nothing.
  void OnKilled(const std::string& killer, const std::string& me, const std::string& killtype) override;
  // The kill feed's name for a player ID: the user name of this device's character with that
  // ID, or "N/A" when it is empty or no character has the ID.
  static std::string KillFeedName(const std::string& id);

  // --- local operations -------------------------------------------------------------------------
  // The kinds' creation step: kept across loads, siblings found, pose seeded.
  void SetupAwake();
  // The kinds' per-frame step: UpdatePosition, then DamageUpdate.
  void UpdateFunction();
  void UpdatePosition();
  void MoveAnimation();
  void Move(engine::Vec3 directionVector);
  void MoveTo(engine::Vec3 dir) override;
  // Walks and turns towards a point; slows within 1 unit of it, and at the point does neither.
  void MoveToPosition(engine::Vec3 position);
  void AttackAnimation();
  void AttackAnimation(int attacktype);
  void AttackTo(engine::Vec3 direction, int attacktype);
  void DoDamage(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float distance,
                int penetrate, const std::string& id, const std::string& team);
  void DoDamage();
  void DoOverlapDamage(engine::Vec3 origin, engine::Vec3 direction, int damage, float distance, float dot,
                       const std::string& id, const std::string& team);
  // Every peer, from the damage calls: the rays and overlaps run here (kinds may add to it).
  virtual void doDamage(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float distance,
                int penetrate, const std::string& id, const std::string& team);
  virtual void doOverlapDamage(engine::Vec3 origin, engine::Vec3 direction, int damage, float distance, float dot,
                       const std::string& id, const std::string& team);
  void Checking(engine::Vec3 origin, engine::Vec3 direction) override;
  void Interactive(engine::Vec3 origin, engine::Vec3 direction) override;
  // Server, by-name messages of pickups: hand the item to the owner's client. An item is taken
  // (ItemData::HandedOver) only when it can reach an inventory: its world copy stays otherwise.
  void PickupItemCallback(ItemData* item);
  void PickupItemBackpackCallback(ItemBackpack* item);
  void PickupStockCallback(ItemStocker* stocker);
  void PlayIdleSound();
  void PlayDamageSound();
  void SaveCharacterData();
  void LoadCharacterData();
  // Server only (a joined client keeps its own store as it is): blanks the record of this
  // character's level, when its user ID is the one its connection proved.
  void RemoveCharacterData();
  // Players and animals, on the server: a fall faster than kFallDeathSpeed for kFallDeathTime
  // kills, with no attacker and no team. The speed is the controller's where the server drives
  // the character, else the one its owner's last pose carried. Answers whether it killed.
  bool FallCheck();

  // --- as the controls see it ---------------------------------------------------------------------
  bool IsLocalPlayers() const override { return IsMine; }
  bool IsLocalPlayerCharacter() const override;
  // What the inventory holds in the first-person hand, when it implements ItemInHand.
  ItemInHand* HeldItem() override;

  // --- as the models on its body see it -----------------------------------------------------------
  void SetDamageSound(const SoundList& sounds) override { DamageSound = sounds; }

  // The latest authoritative pose this peer holds (remote copies move towards it).
  engine::Vec3 syncPosition() const { return pose_.position(); }
  engine::Quat syncRotation() const { return pose_.rotation(); }
  // This peer drives the character's pose: its owner's client, or the server for unowned ones.
  bool DrivesPose() const;
  // Poses this copy has been sent by others (its own echoes included, which it ignores).
  int posesHeard() const { return posesHeard_; }

  // --- network (argument order is the wire's) ---------------------------------------------------
  // A pose travels quantised (PoseWire.h): the driver predicts from what the others read.
  void CmdUpdateTransform(engine::net::WirePosition position, engine::net::WireRotation rotation,
                          engine::net::WireVelocity velocity);
  void RpcUpdateTransform(engine::net::WirePosition position, engine::net::WireRotation rotation,
                          engine::net::WireVelocity velocity);
  void CmdAttackAnimation(int attacktype);
  void RpcAttackAnimation(int attacktype);
  void CmdattackTo(engine::Vec3 direction, int attacktype);
  void CmddoDamage(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float distance,
                   int penetrate, const std::string& id, const std::string& team);
  void RpcdoDamage(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float distance,
                   int penetrate, const std::string& id, const std::string& team);
  void CmddoOverlapDamage(engine::Vec3 origin, engine::Vec3 direction, int damage, float distance, float dot,
                          const std::string& id, const std::string& team);
  void RpcdoOverlapDamage(engine::Vec3 origin, engine::Vec3 direction, int damage, float distance, float dot,
                          const std::string& id, const std::string& team);
  void CmdInteractive(engine::Vec3 origin, engine::Vec3 direction);
  void TargetReciveItem(const std::string& itemid, int numtag, int num);
  void TargetReciveItemBackpack(const std::string& itemdata);
  void TargetReciveStock(engine::Ref<engine::GameObject> objectid);
  void CmdSaveCharacterData(const std::string& savedata);
  void CmdGetSaveData(const std::string& hasKey);
  void TargetGetData(const std::string& data);
  void CmdRequestSpawnObject(engine::Vec3 position, engine::Quat rotation, const std::string& itemID,
                             const std::string& itemData);
  void CmdRequestThrowObject(engine::Vec3 position, engine::Quat rotation, const std::string& itemID,
                             engine::Vec3 force);
  void CmdSendMessage(const std::string& text);
  void RpcGotMessage(const std::string& text);

  // Downward speed, units a second, beyond which a fall kills.
  static constexpr float kFallDeathSpeed = 20;
  // How long it must last: longer than one move's jolt, or the gap between two of a client's poses.
  static constexpr double kFallDeathTime = 0.2;
  // Furthest a client's shot or interaction may start from its character.
  static constexpr float kMaxOriginDistance = 4;
  // Most directions one shot may carry (a shotgun's pellets).
  static constexpr size_t kMaxShotDirections = 32;
  // A client's pose is taken only inside the level's bounds (LevelBounds), with a rotation of
  // length within kRotationSlack of 1 (normalised before it goes on), a velocity of at most
  // kMaxPoseSpeed units a second (well above a sprint or a long fall), and no further from the
  // last pose taken than kMaxPoseSpeed times the time since plus kPoseJumpSlack. The server's
  // teleports (spawn, respawn) set where the next pose is measured from.
  static constexpr float kMaxPoseSpeed = 100;
  static constexpr float kPoseJumpSlack = 5;
  static constexpr float kRotationSlack = 0.1f;
  // Refused poses are logged at most once per this many seconds per character.
  static constexpr double kPoseRefusalLogInterval = 1;
  // After the host answers a record, the owner's client moves its character to the record's
  // place itself: one jump within this many seconds is taken (inside the bounds still).
  static constexpr double kRecordMoveWindow = 5;

  // A player's character died (every peer): its record is blanked on the server, and the
  // roster counts a death for it and a kill for whoever else hit it last.
  void OnThisThingDead() override;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnStartClient() override;
  static void Describe(engine::ClassBuilder<CharacterSystem>& c);

 protected:
  void OnRespawnPosition(engine::Vec3 position) override;

 private:
  // A client's damage or interaction that does not hold up: dead sender, non-finite values,
  // an origin away from the character, too many directions, damage that would heal. Logs why.
  bool RefuseFromClient(const char* command, engine::Vec3 origin, const std::vector<engine::Vec3>& directions,
                        float distance, float dot, int damage = 0);
  // A client's shot beyond what the catalog's held items deal, or faster than they fire.
  bool RefuseOverLimits(const char* command, size_t pellets, int damage, float distance, int penetrate);
  const char* ShotOverLimits(const ShotLimits& limits, size_t pellets, int damage, float distance, int penetrate);
  bool LogRefusal(const char* command, const char* why);
  // Why a client's pose cannot be taken, or nullptr when it can.
  const char* PoseRefusal(engine::Vec3 position, engine::Quat rotation, engine::Vec3 velocity, double now) const;
  // The server put the character here: the next client pose is measured from it.
  void PoseTakenAt(engine::Vec3 position, double now);
  engine::Vec3 MotorVelocity() const;
  void SetMotorVelocity(engine::Vec3 velocity);

  void FindParts();
  void PushPose();
  // Into this device's inventory, or back to the ground when it does not fit: true, with the
  // pickup sound. False (and logged) when there is nothing here to take it.
  bool TakeItem(const std::string& itemid, int numtag, int num);
  void OnSyncPositionChanged(engine::Vec3 position);

  // Bits 11 and 12: the pose at creation and at each respawn (a teleport the owner follows);
  // the running pose travels as RpcUpdateTransform instead.
  SyncVar<engine::Vec3> syncPosition_{this, engine::Vec3(0), &CharacterSystem::OnSyncPositionChanged};  // bit 11
  SyncVar<engine::Quat> syncRotation_{this, engine::Quat(1, 0, 0, 0)};                                 // bit 12

  CharacterPose pose_;
  int posesHeard_ = 0;
  // Server: the last client pose taken (or teleport), and when; the next refusal line's time.
  engine::Vec3 takenPosition_{0};
  engine::Vec3 takenVelocity_{0};  // what that pose said the character moved at (its falls)
  double fastFallSince_ = -1;      // since when it has been falling faster than kFallDeathSpeed
  double takenTime_ = 0;
  double nextPoseRefusalLog_ = 0;
  double recordMoveUntil_ = -1;
  ShotAllowance shotAllowance_;  // server: this character's client shots a second
};

}  // namespace game

// Only the newest pose of a send matters: the relay of a pose is coalesced per send interval, on
// the unreliable channel. Every other command and call of the character travels reliably.
template <>
inline constexpr engine::net::Delivery engine::net::kDeliveryOf<&game::CharacterSystem::RpcUpdateTransform> =
    engine::net::Delivery::Latest;

// How often a client may send each command family (settings net_rate_<family>, net_burst_<family>).
// Chat is relayed to everyone; each save or record request is a synchronous commit or read of the
// host's store (a save every 5 s, the record once per character); a pose comes at most 30 times a
// second, and twice that leaves headroom for a late frame's catch-up.
namespace game {
inline constexpr engine::net::CommandRate kChatRate{"chat", 3, 10};
inline constexpr engine::net::CommandRate kSaveRate{"save", 2, 10};
inline constexpr engine::net::CommandRate kPoseRate{"pose", 60, 60};
// A shot is its damage command and its attack animation; the fastest held item fires about ten a
// second, and the server bounds the shots themselves by the catalog (ShotLimits). Interactions
// come from a key press.
inline constexpr engine::net::CommandRate kShotRate{"shot", 30, 60};
inline constexpr engine::net::CommandRate kInteractRate{"interact", 10, 20};
}  // namespace game
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdSendMessage> = game::kChatRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdSaveCharacterData> =
    game::kSaveRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdGetSaveData> = game::kSaveRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdUpdateTransform> =
    game::kPoseRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmddoDamage> = game::kShotRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmddoOverlapDamage> =
    game::kShotRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdAttackAnimation> =
    game::kShotRate;
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterSystem::CmdInteractive> =
    game::kInteractRate;
