// libFuzzer target for the network message decoders: the server's (what a client sends) and
// the client's (what the server sends). One host and one client live for many inputs, in one
// process over the in-process transport; each input is injected as a packet, the worlds step
// a few frames, and a connection the input broke is joined again so the next input still
// meets a live decoder with spawned objects to aim at.
//
// Run an input on its own with NET_DECODE_FUZZ_VERBOSE=1 to see the log lines it caused.
//
// Input: the first byte picks the route, the rest is the payload.
//   bit 0  0: client -> server          1: server -> client
//   bit 1  0: reliable channel          1: unreliable channel
//   bit 2  0: payload is a whole packet ([varint length][message] ...)
//          1: payload is one message, framed here (reaches the message parsers sooner)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/Wire.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::net::Channel;
using engine::net::NetWriter;

constexpr int kHealRounds = 20;
constexpr int kRejoinRounds = 300;
// A fresh pair now and then keeps logs, the log files and any drift in the state bounded.
constexpr int kInputsPerPair = 2000;

class Harness {
 public:
  // The first pair is made here, so the process-wide tables it uses (the in-process port
  // registry) are complete before the harness and outlive its static destruction.
  Harness() { Rebuild(); }

  void Run(const uint8_t* data, size_t size) {
    if (inputs_ >= kInputsPerPair) Rebuild();
    ++inputs_;
    if (size == 0) return;
    const uint8_t route = data[0];
    std::vector<uint8_t> payload(data + 1, data + size);
    if (route & 4) {
      NetWriter framed;
      framed.WriteVarUint(payload.size());
      framed.WriteBytes(payload.data(), payload.size());
      payload = framed.Take();
    }
    Channel channel = (route & 2) ? Channel::Unreliable : Channel::Reliable;
    if (route & 1) {
      int peer = ClientPeer();
      if (peer > 0) net_->net(0).transport()->Send(peer, channel, payload);
    } else if (engine::net::Transport* t = net_->net(1).transport()) {
      t->Send(0, channel, payload);
    }
    net_->devices().Step(3);
    Settle();
    if (verbose_) std::fprintf(stderr, "--- route %d, %zu bytes\n%s", route, payload.size(), net_->devices().Logs().c_str());
    for (int i = 0; i < 2; ++i) (*net_)[i].log().Clear();
  }

 private:
  // Back to a joined game for the next input.
  void Settle() {
    if (Healthy()) return;
    // A scene change or a respawn heals by itself while the connection stands.
    if (net_->net(1).clientConnected() && net_->devices().StepUntil([&] { return Healthy(); }, kHealRounds)) return;
    Rejoin();
  }

  // The server's connection id for the client, or 0 when it has none.
  int ClientPeer() {
    for (int c : net_->net(0).Connections())
      if (c != 0) return c;
    return 0;
  }

  // Both ends joined, ready, and seeing both players: what a fresh join leaves.
  bool Healthy() {
    engine::net::NetworkSystem& server = net_->net(0);
    engine::net::NetworkSystem& client = net_->net(1);
    return server.serverActive() && client.clientConnected() && client.clientReady() && ClientPeer() > 0 &&
           client.localPlayer() != nullptr && net_->Players(0).size() == 2 && net_->Players(1).size() == 2;
  }

  void Rejoin() {
    {
      engine::World::Scope scope((*net_)[1]);
      net_->manager(1).StopClient();
    }
    net_->devices().Step(2);
    if (net_->net(0).serverActive() && net_->Join(1) &&
        net_->devices().StepUntil([&] { return Healthy(); }, kRejoinRounds))
      return;
    Rebuild();
  }

  void Rebuild() {
    net_.reset();  // the old pair frees the in-process port first
    net_ = std::make_unique<support::NetDevices>(support::NetDevicesOptions{2, false});
    inputs_ = 0;
    if (!net_->HostAndJoinAll() || !Healthy()) {
      // Not a finding about the input: the fixture could not set up a game at all.
      std::fprintf(stderr, "NetDecodeFuzz: a fresh host and client did not join\n%s", net_->devices().Logs().c_str());
      std::abort();
    }
    for (int i = 0; i < 2; ++i) (*net_)[i].log().Clear();
  }

  std::unique_ptr<support::NetDevices> net_;
  int inputs_ = 0;
  // NET_DECODE_FUZZ_VERBOSE=1: each input's log lines on stderr, to see what an input did.
  const bool verbose_ = std::getenv("NET_DECODE_FUZZ_VERBOSE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(data, size);
  return 0;
}
