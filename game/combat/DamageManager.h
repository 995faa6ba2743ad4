#pragma once
// DamageManager: hit points, armour, the owner's identity and the life cycle of everything that
// can be hurt, killed and brought back (characters, vehicles, loot boxes).
//
// Only the server changes HP. Every peer follows through the HP hook, which switches the object
// off at death, makes a local dead body and, on the server, announces the death (RpcODead) once.
// A respawn is a command from the owning client: full HP, a spawn point, RpcRespawn.
//
// Wire layout: the fields below in declaration order (bits 1..9); CharacterSystem continues at 10.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/combat/DamageBase.h"
#include "game/combat/DamagePackage.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class DamageManager : public engine::net::NetworkBehaviour {
 public:
  // False from death until a respawn restores full hit points; set only by SetEnable.
  bool IsAlive = true;

  SyncVar<int> HP{this, 100, &DamageManager::OnHPChanged};  // bit 1
  SyncVar<int> HPmax{this, 100};                            // bit 2: HP is cut down to it every frame
  SyncVar<int> Armor{this, 0};                              // bit 3: cut down to Armormax every frame
  SyncVar<int> Armormax{this, 100};                         // bit 4

  engine::Prefab DeadReplacement;    // dead-body template cloned at death
  float DeadReplaceLifeTime = 180;   // seconds the dead body lives
  bool DestroyOnDead = true;         // destroy the object 3 s after the death announcement
  std::vector<std::shared_ptr<const engine::AudioClip>> SoundPain;  // one at random per hit
  engine::Ref<engine::AudioSource> Audiosource;                     // found on the object at start
  bool dieByLifeTime = false;        // the dead body lives 3 s (and DeadReplaceLifeTime becomes 3)
  bool spectreThis = false;          // point the spectator camera at this object's dead body

  SyncVar<std::string> Team{this, ""};         // bit 5: "" is no team
  SyncVar<std::string> ID{this, ""};           // bit 6: the owning player's connection ID; "" for world objects
  SyncVar<std::string> UserID{this, ""};       // bit 7: the owner's persistent user ID
  SyncVar<std::string> UserName{this, ""};     // bit 8
  SyncVar<std::string> LastHitByID{this, ""};  // bit 9: ID of the last hit applied, even an empty one

  // Recomputed every frame: the hub's GameManager exists and its PlayerID is this non-empty ID.
  bool IsMine = false;

  // --- what the kinds override (the base versions do nothing) ---------------------------------
  virtual void OnKilled(const std::string& killer, const std::string& me, const std::string& killtype);
  virtual void OnThisThingDead();
  virtual void OnRespawn();
  virtual void OnDestroyed();

  // --- damage -----------------------------------------------------------------------------------
  // Any peer: keeps the direction and the previous HP, runs the damage rule (which acts on the
  // server only), then plays a pain sound (also for refused hits).
  void ApplyDamage(int damage, engine::Vec3 direction, const std::string& attackerID, const std::string& team);
  // The by-name message "DirectDamage".
  void DirectDamage(DamagePackage pack);
  // Server only; nothing elsewhere. Refuses a hit from the object's own non-empty team, and
  // takes HP only from a living object (so a death is announced once).
  virtual void DoApplyDamage(int damage, engine::Vec3 direction, const std::string& attackerID, const std::string& team);

  // --- life cycle -------------------------------------------------------------------------------
  void OnHPChanged(int hp);
  void SpawnDeadBody();
  // The spectator camera of the scene looks at the body; nothing without one.
  void LookAfterDead(engine::GameObject* body);
  // The body part takes the pose of the source part, and each child the pose of the source's
  // child of the same name; a part with a physics body gets the last hit as a push.
  void CopyTransformsRecurse(engine::GameObject& source, engine::GameObject& body);
  // Switches the living parts on or off: children, controls, the controller collider, renderers.
  void SetEnable(bool enable);
  // Owning client: asks the server for a respawn at the given spawn point.
  void ReSpawn(const std::string& team, int spawner);
  void ReSpawn(int spawner);
  // Every frame: clamps HP and Armor, recomputes IsMine.
  void DamageUpdate();
  // HP through its setter; a server without its own client runs the hook itself, so a
  // dedicated server sees deaths and respawns too (a heal to full revives).
  void SetHP(int hp);

  // The dead body made here for the latest death (absent once its lifetime ended).
  engine::GameObject* deadBody() const { return deadBody_.get(); }
  engine::Vec3 lastHitDirection() const { return lastHitDirection_; }

  // --- network ----------------------------------------------------------------------------------
  // CmdOnDead(killer, me, killtype): forwarded as RpcODead when server code sends it; a client's
  // is ignored (deaths are the server's to announce).
  void CmdOnDead(const std::string& killer, const std::string& me, const std::string& killtype);
  // RpcODead(killer, me, killtype): OnThisThingDead, OnKilled, then destruction 3 s later when
  // DestroyOnDead.
  void RpcODead(const std::string& killer, const std::string& me, const std::string& killtype);
  // CmdRespawn(team, spawner): full HP, the team, a spawn point, RpcRespawn; ignored while alive.
  void CmdRespawn(const std::string& team, int spawner);
  // RpcRespawn(team, spawner): Team = team, "RPC respawn", OnRespawn, message "Respawn".
  void RpcRespawn(const std::string& team, int spawner);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnStartClient() override;
  void OnDestroy() override;
  void OnQuit() override;
  static void Describe(engine::ClassBuilder<DamageManager>& c);

 protected:
  // The command running now came over the network from a client (not server code, not the
  // host's own client). Such a sender always owns this object: the layer drops the rest.
  bool FromRemoteClient() const;
  // Where the server's respawn puts the object.
  virtual void OnRespawnPosition(engine::Vec3 position);

 private:
  engine::Vec3 lastHitDirection_{0};
  int previousHP_ = 0;
  bool quitting_ = false;
  engine::Ref<engine::GameObject> deadBody_;
};

}  // namespace game
