#include "game/combat/DamageManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/content/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/SyncVarField.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/control/CharacterMotor.h"
#include "game/control/FPSController.h"
#include "game/control/FPSInputController.h"
#include "game/control/PlayerView.h"
#include "game/control/SpectreCamera.h"
#include "game/core/Vantor.h"
#include "game/net/GameManager.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/world/PlayerSpawner.h"

namespace game {

namespace {
// Seconds after the death announcement before a DestroyOnDead object goes.
constexpr float kDestroyDelay = 3;
// The dead body's lifetime with dieByLifeTime.
constexpr float kShortBodyLife = 3;

// The controls a living character runs, switched with it: every one of that class on the object.
template <class T>
void EnableAll(engine::GameObject& object, bool enable) {
  for (T* c : object.GetComponents<T>()) c->SetEnabled(enable);
}
}  // namespace

// --- overridable steps ---------------------------------------------------------------------------

void DamageManager::OnKilled(const std::string&, const std::string&, const std::string&) {}
void DamageManager::OnThisThingDead() {}
void DamageManager::OnRespawn() {}
void DamageManager::OnDestroyed() {}

// --- damage -------------------------------------------------------------------------------------

void DamageManager::ApplyDamage(int damage, engine::Vec3 direction, const std::string& attackerID,
                                const std::string& team) {
  lastHitDirection_ = direction;
  previousHP_ = HP;
  DoApplyDamage(damage, direction, attackerID, team);
  if (Audiosource && !SoundPain.empty()) {
    const auto& clip = SoundPain[size_t(engine::Random::Range(0, int(SoundPain.size())))];
    if (clip) Audiosource->PlayOneShot(clip, 1);
  }
}

void DamageManager::DirectDamage(DamagePackage pack) { ApplyDamage(pack.Damage, pack.Direction, pack.ID, pack.Team); }

void DamageManager::DoApplyDamage(int damage, engine::Vec3 direction, const std::string& attackerID,
                                  const std::string& team) {
  if (!isServer()) return;
  lastHitDirection_ = direction;
  LastHitByID = attackerID;
  if (!team.empty() && Team.get() == team) return;  // friendly fire
  // A dead object takes nothing, also while its HP was raised before a respawn revived it:
  // otherwise a second "death" would be announced without a life in between.
  if (!IsAlive || HP < 1) return;
  // In 64 bits: an enormous hit (or a healing one) must not wrap around.
  int64_t hp = int64_t(HP.get()) - damage;
  SetHP(int(std::clamp<int64_t>(hp, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void DamageManager::SetHP(int hp) {
  int before = HP;
  HP = hp;
  if (HP != before && isServer() && !HostRunsHooks()) OnHPChanged(HP);
}

// --- life cycle ---------------------------------------------------------------------------------

void DamageManager::OnHPChanged(int hp) {
  HP = hp;
  if (hp <= 0)
    SetEnable(false);
  else if (hp >= HPmax && !IsAlive)
    SetEnable(true);
  if (!IsAlive && previousHP_ > 0) {
    if (isServer()) Rpc<&DamageManager::RpcODead>(LastHitByID.get(), ID.get(), std::string("Kill"));
    SpawnDeadBody();
  }
  previousHP_ = HP;
}

void DamageManager::SpawnDeadBody() {
  if (quitting_ || !DeadReplacement) return;
  engine::GameObject* body = engine::Instantiate(DeadReplacement, transform().position(), engine::math::Identity());
  if (!body) return;
  if (spectreThis) LookAfterDead(body);
  CopyTransformsRecurse(gameObject(), *body);
  float lifetime = DeadReplaceLifeTime;
  if (dieByLifeTime) {
    DeadReplaceLifeTime = kShortBodyLife;
    lifetime = kShortBodyLife;
  }
  world().Destroy(body, lifetime);
  deadBody_ = body;
}

void DamageManager::LookAfterDead(engine::GameObject* body) {
  if (!body) return;
  if (SpectreCamera* camera = world().FindObjectOfType<SpectreCamera>()) camera->LookingAtObject(body);
}

void DamageManager::CopyTransformsRecurse(engine::GameObject& source, engine::GameObject& body) {
  body.transform().SetPositionAndRotation(source.transform().position(), source.transform().rotation());
  if (auto* rb = body.GetComponent<engine::Rigidbody>()) {
    // A part without children takes the whole push rather than a division by zero.
    size_t parts = body.childCount() ? body.childCount() : 1;
    rb->AddForce(lastHitDirection_ / float(parts), engine::ForceMode::VelocityChange);
  }
  for (engine::GameObject* bodyChild : body.children()) {
    for (engine::GameObject* sourceChild : source.children()) {
      if (sourceChild->name() == bodyChild->name()) {
        CopyTransformsRecurse(*sourceChild, *bodyChild);
        break;
      }
    }
  }
}

void DamageManager::SetEnable(bool enable) {
  IsAlive = enable;
  engine::GameObject& self = gameObject();
  // Copied: activating a child may run code that reorders the list.
  std::vector<engine::GameObject*> children = self.children();
  for (engine::GameObject* child : children) child->SetActive(enable);
  EnableAll<PlayerView>(self, enable);
  EnableAll<FPSInputController>(self, enable);
  EnableAll<FPSController>(self, enable);
  EnableAll<CharacterMotor>(self, enable);
  if (auto* cc = self.GetComponent<engine::CharacterController>()) cc->SetEnabled(enable);
  // A character in a vehicle leaves it here (CharacterDriver::NoVehicle) once vehicles arrive.
  // After the children: on the way down only the root's own renderers are still found.
  for (engine::MeshRenderer* renderer : self.GetComponentsInChildren<engine::MeshRenderer>(false))
    renderer->SetEnabled(enable);
}

void DamageManager::ReSpawn(const std::string& team, int spawner) { Cmd<&DamageManager::CmdRespawn>(team, spawner); }

void DamageManager::ReSpawn(int spawner) { ReSpawn(Team.get(), spawner); }

void DamageManager::DamageUpdate() {
  if (HP > HPmax) SetHP(HPmax);
  if (Armor > Armormax) Armor = Armormax.get();
  GameManager* gm = Vantor::gameManager();
  IsMine = gm && !ID->empty() && gm->PlayerID == ID.get();
}

// --- network ------------------------------------------------------------------------------------

bool DamageManager::FromRemoteClient() const {
  auto* system = world().GetSystem<engine::net::NetworkSystem>();
  return system && system->commandSender() >= 0;
}

void DamageManager::CmdOnDead(const std::string& killer, const std::string& me, const std::string& killtype) {
  // Deaths are the server's to announce: a client's claim that someone died is ignored.
  if (FromRemoteClient()) {
    engine::Log::Info("CmdOnDead from connection " + std::to_string(world().GetSystem<engine::net::NetworkSystem>()->commandSender()) + " ignored");
    return;
  }
  Rpc<&DamageManager::RpcODead>(killer, me, killtype);
}

void DamageManager::RpcODead(const std::string& killer, const std::string& me, const std::string& killtype) {
  OnThisThingDead();
  OnKilled(killer, me, killtype);
  if (DestroyOnDead && !quitting_) world().Destroy(&gameObject(), kDestroyDelay);
}

void DamageManager::CmdRespawn(const std::string& team, int spawner) {
  if (IsAlive && FromRemoteClient()) {
    engine::Log::Info("CmdRespawn ignored: " + gameObject().name() + " is alive");
    return;
  }
  SetHP(HPmax);
  Team = team;
  // At a marker, as the player manager places players; a scene without one keeps the place.
  if (Vantor::playerManager()) OnRespawnPosition(PlayerSpawner::FindASpawnPoint(spawner));
  Rpc<&DamageManager::RpcRespawn>(team, spawner);
}

void DamageManager::OnRespawnPosition(engine::Vec3 position) { transform().SetPosition(position); }

void DamageManager::RpcRespawn(const std::string& team, int spawner) {
  (void)spawner;
  Team = team;
  engine::Log::Info("RPC respawn");
  OnRespawn();
  gameObject().SendMessage("Respawn");
}

// --- engine callbacks ---------------------------------------------------------------------------

void DamageManager::OnCreate() {}

void DamageManager::OnStart() {
  if (!Audiosource) Audiosource = gameObject().GetComponent<engine::AudioSource>();
  previousHP_ = HP;
}

void DamageManager::OnUpdate() { DamageUpdate(); }

void DamageManager::OnStartClient() {
  // What this peer first hears is its starting point, so a later kill is seen as a death here.
  previousHP_ = HP;
  // A late joiner sees the dead as dead, without a second body.
  if (HP < 1) SetEnable(false);
}

void DamageManager::OnDestroy() {
  if (quitting_) return;
  OnDestroyed();
  // A player's character leaving the game leaves the roster with it.
  if (!isServer() || ID->empty()) return;
  NetworkSyncObject* shared = Vantor::NetworkObject();
  if (PlayersManager* roster = shared ? shared->playersManager.get() : nullptr) roster->RemovePlayer(ID.get());
}

void DamageManager::OnQuit() { quitting_ = true; }

void DamageManager::Describe(engine::ClassBuilder<DamageManager>& c) {
  c.Field("HP", &DamageManager::HP);
  c.Field("HPmax", &DamageManager::HPmax);
  c.Field("Armor", &DamageManager::Armor);
  c.Field("Armormax", &DamageManager::Armormax);
  c.Field("DeadReplacement", &DamageManager::DeadReplacement);
  c.Field("DeadReplaceLifeTime", &DamageManager::DeadReplaceLifeTime);
  c.Field("DestroyOnDead", &DamageManager::DestroyOnDead);
  c.Field("SoundPain", &DamageManager::SoundPain);
  c.Field("Audiosource", &DamageManager::Audiosource);
  c.Field("dieByLifeTime", &DamageManager::dieByLifeTime);
  c.Field("spectreThis", &DamageManager::spectreThis);
  c.Field("Team", &DamageManager::Team);
  c.Field("ID", &DamageManager::ID);
  c.Field("UserID", &DamageManager::UserID);
  c.Field("UserName", &DamageManager::UserName);
  c.Message("DirectDamage", &DamageManager::DirectDamage);
  c.Command<&DamageManager::CmdOnDead>("CmdOnDead");
  c.ClientRpc<&DamageManager::RpcODead>("RpcODead");
  c.Command<&DamageManager::CmdRespawn>("CmdRespawn");
  c.ClientRpc<&DamageManager::RpcRespawn>("RpcRespawn");
}

VANTOR_COMPONENT(DamageManager, engine::net::NetworkBehaviour);

}  // namespace game
