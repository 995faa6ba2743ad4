// Shotgun fire on a full server. A dedicated host of zombieland, as vantor-server hosts it (its own
// client has no player), with 64 joined players standing on a ring in the town square. Each joined
// device is a bare connection that answers the level and sends, twice a second, the damage
// command its character's held shotgun sends: eight pellets spread as the shotgun spreads them,
// with the shotgun's damage, reach and penetration. The server takes it as any client's shot
// (command rate, ownership, the sender's character, the catalog's limits), relays it to every
// client, and routes the pellets on its own copy through FPSRayActive to the HitMarks and their
// DamageManagers. Even players aim at the player across the ring, odd ones at the ground in front
// of them, so pellets land on characters, on the terrain and on nothing.
//
//   vantor_bench_shots
//
// BM_ServerTickWithShots/firing:0|1 (manual time: the server's whole world step, one 30 Hz tick):
//   tick_ms (mean), tick_p99_ms, tick_worst_ms over the run's ticks, shots_per_s sent,
//   refused_shots (refused or dropped by the server: 0 when every shot was taken), hp_lost_per_s
//   by all the players together, characters alive at the end.
// BM_ShotRays (manual time: one volley, every player's shot, through FPSRayActive::ShootRay):
//   items_per_second is routed pellets a second; engine_rays_per_s is the physics layer's
//   RaycastAll on the same rays (the query the routing makes), bullet_rays_per_s Bullet's own
//   all-hits rayTest; character_share, scene_share and miss_share say what each ray met first.
//
// The players carry a million hit points, so nobody dies and every tick carries the same load.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/Transport.h"
#include "engine/net/Wire.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/characters/CharacterSystem.h"
#include "game/combat/FPSRayActive.h"
#include "game/core/Vantor.h"
#include "game/net/GameNetwork.h"
#include "game/save/CharacterManager.h"
#include "game/weapons/FPSWeaponEquipment.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Vec3;
using engine::net::MessageType;
using engine::net::NetReader;
using engine::net::NetWriter;

constexpr float kFrame = 1.f / 30.f;
constexpr int kPlayers = 64;
constexpr int kTicksBetweenShots = 15;  // twice a second at 30 Hz
constexpr int kHitPoints = 1000000;
const Vec3 kRingCentre(0, 0, 8);        // the square between the houses and the store
constexpr float kRingRadius = 12;       // the player across stands 24 m away, inside the 30 m reach
constexpr float kViewHeight = 1.6f;     // the templates' FPSView
constexpr float kTorsoHeight = 1.15f;   // the templates' TorsoHit

// A joined player's device as the server meets it: a connection that answers the level with Ready
// and sends its character's commands. It reads nothing else of what the server sends.
class WireClient {
 public:
  explicit WireClient(uint16_t port) : transport_(engine::net::MakeInProcessTransport()) {
    std::string error;
    transport_->Connect("127.0.0.1", port, error);
  }
  ~WireClient() { transport_->Shutdown(); }

  void Poll() {
    events_.clear();
    transport_->Poll(events_);
    for (engine::net::TransportEvent& e : events_) {
      if (e.kind != engine::net::TransportEvent::Kind::Data) continue;
      NetReader packet(e.data);
      while (!packet.AtEnd()) {
        NetReader message = packet.ReadBlock();
        if (!packet.ok()) break;
        auto type = MessageType(message.ReadByte());
        if (type == MessageType::Welcome) connection_ = int(message.ReadUint());
        if (type != MessageType::Scene) continue;
        NetWriter ready;
        ready.WriteByte(uint8_t(MessageType::Ready));
        ready.WriteText(message.ReadText());
        ready.WriteUint(message.ReadUint());
        Send(ready);
      }
    }
  }

  // The damage command as CharacterSystem::DoDamage sends it from the owner's device.
  void SendShot(uint32_t character, int behaviour, Vec3 origin, const std::vector<Vec3>& pellets, int damage,
                float distance, int penetrate, const std::string& id, const std::string& team) {
    NetWriter args;
    engine::net::detail::WriteArgs<&game::CharacterSystem::CmddoDamage>(args, origin, pellets, damage, distance, penetrate, id, team);
    NetWriter command;
    command.WriteByte(uint8_t(MessageType::Command));
    command.WriteUint(character);
    command.WriteUint(uint32_t(behaviour));
    command.WriteUint(engine::net::detail::HashName("CharacterSystem.CmddoDamage"));
    command.WriteBlock(args);
    Send(command);
  }

  int connection() const { return connection_; }

 private:
  void Send(const NetWriter& message) {
    NetWriter packet;
    packet.WriteBlock(message);
    transport_->Send(0, engine::net::Channel::Reliable, packet.bytes());
  }

  std::unique_ptr<engine::net::Transport> transport_;
  std::vector<engine::net::TransportEvent> events_;
  int connection_ = -1;
};

// The held shotgun's numbers, read from its template under an inactive holder (nothing of it runs).
struct Shotgun {
  float spread = 0, force = 0, distance = 0;
  int pellets = 0, damage = 0, penetrate = 0;
};

Shotgun ReadShotgun(engine::World& world) {
  Shotgun gun;
  engine::GameObject* holder = world.CreateObject("bench holder");
  holder->SetActive(false);
  engine::Prefab held = engine::LoadPrefab("templates/items/held/ShotgunHeld");
  if (engine::GameObject* copy = world.assets().Instantiate(held, Vec3(0), engine::math::Identity(), holder))
    if (auto* w = copy->GetComponent<game::FPSWeaponEquipment>())
      gun = {w->Spread, w->Force, w->Distance, w->BulletNum, w->Damage, w->MaxPenetrate};
  world.Destroy(holder);
  return gun;
}

struct Player {
  std::unique_ptr<WireClient> client;
  game::CharacterSystem* character = nullptr;
  uint32_t netId = 0;
  int behaviour = 0;
  Vec3 eye{0}, aim{0};  // where the view stands and the point it looks at
};

// The dedicated host and its 64 players, ready to shoot.
class ShotServer {
 public:
  ShotServer() : game_(Options()) {
    game_.On(0, [&] {
      game::GameNetwork* network = game_.network(0);
      network->MaxConnections = kPlayers + 1;  // the server's own client takes a place too
      network->MaxPlayer = kPlayers + 1;
      network->AutoCreatePlayer = false;
      network->HostGame("zombieland", false);
    });
    engine::net::NetworkSystem& net = game_.net(0);
    if (!game_.StepUntil([&] { return game_.InGame(0) && !net.serverSceneLoading(); }, 300)) {
      Fail("the server did not host zombieland");
      return;
    }
    for (int i = 0; i < kPlayers; ++i) players_.push_back({std::make_unique<WireClient>(net.listenPort())});
    bool ready = game_.StepUntil(
        [&] {
          PollClients();
          return std::all_of(players_.begin(), players_.end(), [&](const Player& p) {
            return p.client->connection() > 0 && net.IsReady(p.client->connection());
          });
        },
        300);
    if (!ready) {
      Fail("not every player got into the level");
      return;
    }
    game_.On(0, [&] { Place(); });
    if (!error_.empty()) return;
    game_.On(0, [&] { gun_ = ReadShotgun(game_[0]); });
    if (gun_.pellets <= 0) {
      Fail("no shotgun template");
      return;
    }
    Step(30);  // the spawns are out and everyone stands
  }

  const std::string& error() const { return error_; }
  engine::World& world() { return game_[0]; }
  std::vector<Player>& players() { return players_; }
  const Shotgun& gun() const { return gun_; }

  // One server tick, then the joined devices read what it sent. Answers the tick's milliseconds.
  double Tick() {
    auto begun = std::chrono::steady_clock::now();
    game_.devices().Step();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    PollClients();
    return ms;
  }
  void Step(int ticks) {
    for (int i = 0; i < ticks; ++i) Tick();
  }

  // One shot's pellets from player p, spread as FPSWeaponEquipment::Directions spreads a shotgun's.
  std::vector<Vec3> Pellets(const Player& p) {
    Vec3 forward = glm::normalize(p.aim - p.eye);
    std::vector<Vec3> pellets(size_t(gun_.pellets));
    for (Vec3& d : pellets) {
      Vec3 deviation(random_.Range(-gun_.spread, gun_.spread), random_.Range(-gun_.spread, gun_.spread),
                     random_.Range(-gun_.spread, gun_.spread));
      d = (forward + deviation * 0.001f) * gun_.force;
    }
    return pellets;
  }

  void Shoot(Player& p) {
    p.client->SendShot(p.netId, p.behaviour, p.eye, Pellets(p), gun_.damage, gun_.distance, gun_.penetrate,
                       p.character->ID.get(), p.character->Team.get());
  }

  // Shots the server turned down or dropped: refusals it logged, commands over rate or not owned.
  long Refused() {
    long n = 0;
    for (const auto& line : world().log().Lines()) n += line.text.find("CmddoDamage") != std::string::npos;
    const engine::net::NetworkSystem::Stats& stats = game_.net(0).stats();
    return n + long(stats.commandsOverRate + stats.droppedCommands);
  }
  long HitPointsLost() {
    long lost = 0;
    for (const Player& p : players_) lost += kHitPoints - p.character->HP.get();
    return lost;
  }

  int Living() {
    return game_.On(0, [&] {
      int n = 0;
      for (const Player& p : players_) n += p.character && p.character->IsAlive;
      return n;
    });
  }

 private:
  static support::GameDevicesOptions Options() {
    support::GameDevicesOptions o;
    o.count = 1;
    o.frameTime = kFrame;
    return o;
  }
  void Fail(const std::string& why) { error_ = why + "\n" + game_.Logs(); }
  void PollClients() {
    for (Player& p : players_) p.client->Poll();
  }

  // Each player's character on the ring, on the ground, facing the centre; it becomes the player
  // object of that player's connection, as GameNetwork::RequestSpawnPlayer makes it.
  void Place() {
    game::CharacterManager* presets = game::Vantor::characterManager();
    engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world());
    auto ground = [&](Vec3 at) {
      engine::RaycastHit hit;
      return physics.Raycast(at + Vec3(0, 50, 0), Vec3(0, -1, 0), 100, hit) ? hit.point : at;
    };
    std::vector<Vec3> feet;
    for (int i = 0; i < kPlayers; ++i) {
      float angle = 6.2831853f * float(i) / kPlayers;
      feet.push_back(ground(kRingCentre + kRingRadius * Vec3(std::cos(angle), 0, std::sin(angle))));
    }
    for (int i = 0; i < kPlayers; ++i) {
      Player& p = players_[size_t(i)];
      Vec3 toCentre = kRingCentre - feet[size_t(i)];
      toCentre.y = 0;
      engine::Quat facing = glm::quatLookAt(glm::normalize(toCentre), Vec3(0, 1, 0));
      engine::Prefab preset = presets ? presets->PresetTemplate(i % 2) : engine::Prefab{};
      engine::GameObject* o = preset ? world().assets().Instantiate(preset, feet[size_t(i)], facing) : nullptr;
      auto* character = o ? o->GetComponent<game::CharacterSystem>() : nullptr;
      if (!character) return Fail("no player template");
      int connection = p.client->connection();
      character->ID = std::to_string(connection);
      character->UserName = "player" + std::to_string(connection);
      character->HPmax = kHitPoints;
      character->HP = kHitPoints;
      if (!game_.net(0).ReplacePlayerForConnection(connection, *o)) return Fail("a character was not spawned");
      p.character = character;
      p.netId = character->netId();
      p.behaviour = character->componentIndex();
      p.eye = feet[size_t(i)] + Vec3(0, kViewHeight, 0);
      const Vec3 across = feet[size_t((i + kPlayers / 2) % kPlayers)];
      p.aim = i % 2 == 0 ? across + Vec3(0, kTorsoHeight, 0) : feet[size_t(i)] + 0.4f * (kRingCentre - feet[size_t(i)]);
    }
  }

  support::GameDevices game_;
  std::vector<Player> players_;
  Shotgun gun_;
  engine::RandomSource random_{13};
  std::string error_;
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void BM_ServerTickWithShots(benchmark::State& state) {
  const bool firing = state.range(0) != 0;
  ShotServer server;
  if (!server.error().empty()) return state.SkipWithError(server.error().c_str());
  std::vector<Player>& players = server.players();
  std::vector<double> ticks;
  long tick = 0, shots = 0;
  for (auto _ : state) {
    // Each player fires on its own tick of the half second, so the shots spread over the ticks.
    if (firing)
      for (size_t i = 0; i < players.size(); ++i)
        if ((tick + long(i)) % kTicksBetweenShots == 0) {
          server.Shoot(players[i]);
          ++shots;
        }
    double ms = server.Tick();
    ticks.push_back(ms);
    state.SetIterationTime(ms / 1000);
    ++tick;
  }
  double total = 0;
  for (double ms : ticks) total += ms;
  state.counters["tick_ms"] = ticks.empty() ? 0 : total / double(ticks.size());
  state.counters["tick_p99_ms"] = Percentile(ticks, 0.99);
  state.counters["tick_worst_ms"] = ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end());
  state.counters["shots_per_s"] = double(shots) / (double(tick) * kFrame);
  state.counters["characters"] = server.Living();
  state.counters["hp_lost_per_s"] = double(server.HitPointsLost()) / (double(tick) * kFrame);
  state.counters["refused_shots"] = double(server.Refused());
}
// 300 ticks: ten seconds of play, twenty shots from every player.
BENCHMARK(BM_ServerTickWithShots)->ArgName("firing")->Arg(0)->Arg(1)->Iterations(300)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct Ray {
  Vec3 origin, direction;  // direction of the shot's length (the push), as the pellets carry it
};

void BM_ShotRays(benchmark::State& state) {
  ShotServer server;
  if (!server.error().empty()) return state.SkipWithError(server.error().c_str());
  engine::World& world = server.world();
  engine::World::Scope scope(world);
  std::vector<Player>& players = server.players();
  const Shotgun& gun = server.gun();
  // One volley: every player's shot, the same pellets every time.
  std::vector<std::vector<Vec3>> volley;
  std::vector<Ray> rays;
  for (Player& p : players) {
    volley.push_back(server.Pellets(p));
    for (Vec3 d : volley.back()) rays.push_back({p.eye, d});
  }
  long routed = 0;
  for (auto _ : state) {
    auto begun = std::chrono::steady_clock::now();
    for (size_t i = 0; i < players.size(); ++i) {
      game::CharacterSystem& c = *players[i].character;
      c.rayActive->ShootRay(players[i].eye, volley[i], gun.damage, gun.distance, gun.penetrate, c.ID.get(),
                            c.Team.get());
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    routed += long(rays.size());
    server.Tick();  // the hits' effects come and go as in play
  }
  const long volleys = long(state.iterations());

  // The same rays through the physics layer, then straight into Bullet.
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world);
  auto begun = std::chrono::steady_clock::now();
  size_t engineHits = 0;
  for (long v = 0; v < volleys; ++v)
    for (const Ray& r : rays) engineHits += physics.RaycastAll(r.origin, r.direction, gun.distance).size();
  double engineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  benchmark::DoNotOptimize(engineHits);

  btDiscreteDynamicsWorld& bullet = physics.bullet();
  begun = std::chrono::steady_clock::now();
  int bulletHits = 0;
  for (long v = 0; v < volleys; ++v)
    for (const Ray& r : rays) {
      btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      Vec3 end = r.origin + glm::normalize(r.direction) * gun.distance;
      btVector3 to(end.x, end.y, end.z);
      btCollisionWorld::AllHitsRayResultCallback callback(from, to);
      bullet.rayTest(from, to, callback);
      bulletHits += callback.m_collisionObjects.size();
    }
  double bulletSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  benchmark::DoNotOptimize(bulletHits);

  // What each ray meets first, leaving out the shooter's own body.
  int onCharacters = 0, onScene = 0;
  for (size_t i = 0; i < players.size(); ++i)
    for (Vec3 d : volley[i]) {
      std::vector<engine::RaycastHit> hits = physics.RaycastAll(players[i].eye, d, gun.distance);
      const engine::RaycastHit* first = nullptr;
      for (const engine::RaycastHit& h : hits) {
        engine::GameObject* o = h.gameObject();
        if (!o || &o->root() == &players[i].character->gameObject() || o->CompareTag("Player")) continue;
        if (!first || glm::length(h.point - players[i].eye) < glm::length(first->point - players[i].eye)) first = &h;
      }
      if (!first) continue;
      if (first->gameObject()->root().GetComponent<game::CharacterSystem>())
        ++onCharacters;
      else
        ++onScene;
    }
  const double all = double(rays.size());
  state.SetItemsProcessed(routed);
  state.counters["rays_per_volley"] = all;
  state.counters["engine_rays_per_s"] = engineSeconds > 0 ? double(volleys) * all / engineSeconds : 0;
  state.counters["bullet_rays_per_s"] = bulletSeconds > 0 ? double(volleys) * all / bulletSeconds : 0;
  state.counters["character_share"] = onCharacters / all;
  state.counters["scene_share"] = onScene / all;
  state.counters["miss_share"] = (all - onCharacters - onScene) / all;
}
// 150 volleys: five seconds of play at a volley a tick.
BENCHMARK(BM_ShotRays)->Iterations(150)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
