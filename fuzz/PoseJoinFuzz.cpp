// libFuzzer target for one rule: whatever a client sends, a player who joins afterwards gets
// in and takes every object the server spawns to it. One host and one client live for many
// inputs over the in-process transport; for each input the host makes a character owned by the
// client, the input drives that client's commands on it (poses of arbitrary floats, shots,
// interactions, attacks, respawns, chat, spawn requests) with frames between them, and then a
// third device joins. It must connect, stay connected, skip nothing and see every object the
// server has; then it leaves and the character goes.
//
// Run an input on its own with POSE_JOIN_FUZZ_VERBOSE=1 to see the log lines it caused.
//
// Input: a run of operations, each an op byte then its arguments (floats are 4 raw bytes, so
// every NaN, infinity and huge value is reachable; ints 4 bytes; a text a length byte and bytes):
//   op % 8 == 0  CmdUpdateTransform   position, rotation (x, y, z, w), velocity
//             1  frames               1 + (byte % 16) rounds
//             2  CmddoDamage          origin, (byte % 4) directions, damage, distance, penetrate, id, team
//             3  CmddoOverlapDamage   origin, direction, damage, distance, dot, id, team
//             4  CmdInteractive       origin, direction
//             5  CmdattackTo          direction, attack type; then CmdAttackAnimation(attack type)
//             6  CmdRespawn           team, spawner
//             7  CmdSendMessage       text; then CmdRequestSpawnObject(position, rotation, text, text)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/characters/CharacterSystem.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using game::CharacterSystem;

constexpr int kMaxOperations = 96;
constexpr int kJoinRounds = 600;
constexpr int kInputsPerPair = 500;
constexpr int kHost = 0, kClient = 1, kJoiner = 2;

// The input, read front to back; past its end every read answers zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t Bits() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  float Float() {
    uint32_t bits = Bits();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  int Int() { return int(int32_t(Bits())); }
  Vec3 V3() {
    float x = Float(), y = Float(), z = Float();
    return Vec3(x, y, z);
  }
  Quat Q() {
    float x = Float(), y = Float(), z = Float(), w = Float();
    return Quat(w, x, y, z);
  }
  std::string Text() {
    size_t n = Byte() % 48;
    std::string text;
    for (size_t i = 0; i < n; ++i) text.push_back(char(Byte()));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class Harness {
 public:
  Harness() { Rebuild(); }

  void Run(const uint8_t* data, size_t size) {
    if (inputs_ >= kInputsPerPair || !Healthy()) Rebuild();
    ++inputs_;
    uint32_t id = SpawnCharacter();
    Input in(data, size);
    for (int op = 0; op < kMaxOperations && !in.AtEnd(); ++op) Operate(in, id);
    net_->devices().Step(10);
    CheckJoiner();
    Leave(id);
    if (verbose_) std::fprintf(stderr, "--- %zu bytes: the joiner got in\n%s", size, net_->devices().Logs().c_str());
    for (int i = 0; i < 3; ++i) W(i).log().Clear();
  }

 private:
  engine::World& W(int i) { return (*net_)[i]; }

  CharacterSystem* On(int i, uint32_t id) {
    auto* identity = net_->net(i).FindLocalObject(id);
    return identity ? identity->gameObject().GetComponent<CharacterSystem>() : nullptr;
  }

  void Fail(const char* what) {
    std::fprintf(stderr, "PoseJoinFuzz: %s\n%s", what, net_->devices().Logs().c_str());
    std::abort();
  }

  int ClientConnection() { return net_->net(kClient).connectionId(); }

  // A character owned by the client, seen there (0 when the pair could not make one).
  uint32_t SpawnCharacter() {
    uint32_t id = 0;
    {
      engine::World::Scope scope(W(kHost));
      engine::GameObject* o =
          engine::Instantiate(engine::LoadPrefab("templates/fuzz/Walker"), Vec3(0), engine::math::Identity());
      if (!o || !net_->net(kHost).Spawn(*o, ClientConnection())) Fail("the host could not spawn a character");
      id = o->GetComponent<engine::net::NetworkIdentity>()->netId();
    }
    if (!net_->devices().StepUntil([&] { return On(kClient, id) != nullptr; }, 120)) Fail("the client never saw its character");
    return id;
  }

  void Operate(Input& in, uint32_t id) {
    uint8_t op = in.Byte();
    if (op % 8 == 1) {
      net_->devices().Step(1 + in.Byte() % 16);
      return;
    }
    engine::World::Scope scope(W(kClient));
    CharacterSystem* c = On(kClient, id);
    if (!c) return;  // gone (the client was dropped): the join below still has to work
    switch (op % 8) {
      case 0: {
        Vec3 position = in.V3();
        Quat rotation = in.Q();
        Vec3 velocity = in.V3();
        c->Cmd<&CharacterSystem::CmdUpdateTransform>(position, rotation, velocity);
        break;
      }
      case 2: {
        Vec3 origin = in.V3();
        std::vector<Vec3> directions(in.Byte() % 4);
        for (Vec3& d : directions) d = in.V3();
        int damage = in.Int();
        float distance = in.Float();
        int penetrate = in.Int();
        std::string who = in.Text(), team = in.Text();
        c->Cmd<&CharacterSystem::CmddoDamage>(origin, directions, damage, distance, penetrate, who, team);
        break;
      }
      case 3: {
        Vec3 origin = in.V3(), direction = in.V3();
        int damage = in.Int();
        float distance = in.Float(), dot = in.Float();
        std::string who = in.Text(), team = in.Text();
        c->Cmd<&CharacterSystem::CmddoOverlapDamage>(origin, direction, damage, distance, dot, who, team);
        break;
      }
      case 4: {
        Vec3 origin = in.V3(), direction = in.V3();
        c->Cmd<&CharacterSystem::CmdInteractive>(origin, direction);
        break;
      }
      case 5: {
        Vec3 direction = in.V3();
        int type = in.Int();
        c->Cmd<&CharacterSystem::CmdattackTo>(direction, type);
        c->Cmd<&CharacterSystem::CmdAttackAnimation>(type);
        break;
      }
      case 6: {
        std::string team = in.Text();
        int spawner = in.Int();
        c->Cmd<&CharacterSystem::CmdRespawn>(team, spawner);
        break;
      }
      case 7: {
        std::string text = in.Text();
        c->Cmd<&CharacterSystem::CmdSendMessage>(text);
        Vec3 position = in.V3();
        Quat rotation = in.Q();
        std::string item = in.Text(), itemData = in.Text();
        c->Cmd<&CharacterSystem::CmdRequestSpawnObject>(position, rotation, item, itemData);
        break;
      }
    }
  }

  // The rule itself.
  void CheckJoiner() {
    {
      engine::World::Scope scope(W(kJoiner));
      if (!net_->manager(kJoiner).StartClient()) Fail("the joiner could not start its client");
    }
    engine::net::NetworkSystem& server = net_->net(kHost);
    engine::net::NetworkSystem& joiner = net_->net(kJoiner);
    auto seesEverything = [&] {
      if (!joiner.clientConnected() || !joiner.clientReady()) return false;
      for (engine::net::NetworkIdentity* identity : server.SpawnedObjects())
        if (!identity->ServerOnly && !joiner.FindLocalObject(identity->netId())) return false;
      return true;
    };
    bool joined = net_->devices().StepUntil([&] { return seesEverything() || !joiner.clientActive(); }, kJoinRounds);
    if (!joiner.clientActive() || !joiner.clientConnected()) Fail("the joiner lost its connection");
    if (!joined) Fail("the joiner never saw every object the server has");
    net_->devices().Step(5);
    if (!joiner.clientConnected()) Fail("the joiner lost its connection after joining");
    if (joiner.stats().closedForMalformed != 0) Fail("the joiner closed its connection on a message");
    if (W(kJoiner).log().Contains("skipped")) Fail("the joiner skipped a spawn");
    if (W(kHost).log().Contains("left out for connection")) Fail("the server left an object out of a spawn");
  }

  void Leave(uint32_t id) {
    {
      engine::World::Scope scope(W(kJoiner));
      net_->manager(kJoiner).StopClient();
    }
    {
      engine::World::Scope scope(W(kHost));
      if (auto* identity = net_->net(kHost).FindLocalObject(id)) net_->net(kHost).Destroy(identity->gameObject());
    }
    net_->devices().StepUntil([&] { return Healthy(); }, 60);
  }

  // The host and its client joined and ready, the joiner's seat empty.
  bool Healthy() {
    return net_ && net_->net(kHost).serverActive() && net_->net(kClient).clientConnected() &&
           net_->net(kClient).clientReady() && !net_->net(kJoiner).clientActive() &&
           net_->net(kHost).Connections().size() == 2;
  }

  void Rebuild() {
    net_.reset();  // the old trio frees the in-process port first
    net_ = std::make_unique<support::NetDevices>(support::NetDevicesOptions{3, false});
    inputs_ = 0;
    support::WriteFile(net_->assets() / "templates/fuzz/Walker.json", R"({"name": "Walker", "components": [
        {"type": "NetworkIdentity"}, {"type": "CharacterSystem", "DestroyOnDead": false}]})");
    for (int i = 0; i < 3; ++i) {
      engine::World::Scope scope(W(i));
      net_->net(i).RegisterPrefab(engine::LoadPrefab("templates/fuzz/Walker"));
    }
    bool ready = net_->Host(8);
    net_->devices().Step(2);
    ready = ready && net_->Join(kClient) &&
            net_->devices().StepUntil([&] { return net_->net(kClient).clientReady() && net_->Players(kClient).size() == 2; },
                                      kJoinRounds);
    // Not a finding about an input: the fixture could not set up a game at all.
    if (!ready || !Healthy()) Fail("a fresh host and client did not join");
    for (int i = 0; i < 3; ++i) W(i).log().Clear();
  }

  std::unique_ptr<support::NetDevices> net_;
  int inputs_ = 0;
  // POSE_JOIN_FUZZ_VERBOSE=1: each input's log lines on stderr, to see what an input did.
  const bool verbose_ = std::getenv("POSE_JOIN_FUZZ_VERBOSE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(data, size);
  return 0;
}
