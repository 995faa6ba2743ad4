// The ENet transport: UDP with a reliable ordered channel (0) and an unreliable sequenced one (1).
#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/net/Transport.h"

namespace engine::net {

namespace {

// Largest packet either side accepts; bigger ones are dropped by ENet before they reach us.
constexpr size_t kMaxPacket = 64 * 1024 + 1024;

// Starts ENet once per process, whichever thread asks first. The outcome is kept, so a failed
// start is not tried again and every later call answers false.
bool InitEnet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  return ok;
}

// Callers know a peer by a number, which peers_ maps to the ENetPeer; the peer's data field holds
// the way back, for events. ENet's host owns the peers, so those pointers last no longer than
// host_.
class EnetTransport : public Transport {
 public:
  ~EnetTransport() override { Shutdown(); }

  bool Listen(uint16_t port, int maxPeers, std::string& error) override {
    if (!InitEnet()) return error = "ENet could not start", false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // ENet needs at least one peer slot. The 2 is the channel count, and the zeros leave bandwidth
    // unlimited.
    host_ = enet_host_create(&address, size_t(std::max(1, maxPeers)), 2, 0, 0);
    if (!host_) return error = "cannot listen on UDP port " + std::to_string(port) + " (in use?)", false;
    host_->maximumPacketSize = kMaxPacket;
    server_ = true;
    return true;
  }

  bool Connect(const std::string& address, uint16_t port, std::string& error) override {
    if (!InitEnet()) return error = "ENet could not start", false;
    ENetAddress to;
    if (enet_address_set_host(&to, address.c_str()) != 0) return error = "unknown host " + address, false;
    to.port = port;
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host_) return error = "cannot open a UDP socket", false;
    host_->maximumPacketSize = kMaxPacket;
    ENetPeer* peer = enet_host_connect(host_, &to, 2, 0);
    if (!peer) return error = "cannot connect to " + address, false;
    // A silent server is given up after 3 to 6 seconds; the 0 keeps ENet's default retry limit.
    enet_peer_timeout(peer, 0, 3000, 6000);
    // Bound before the handshake ends, so an attempt that fails still arrives from Poll as a
    // Disconnected event for peer 0.
    Bind(peer, 0);
    return true;
  }

  void Send(int peer, Channel channel, const std::vector<uint8_t>& packet) override {
    auto it = peers_.find(peer);
    if (it == peers_.end() || !host_) return;
    enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), flags);
    // ENet takes over the packet only when the send succeeds; otherwise it must be freed here.
    if (enet_peer_send(it->second, uint8_t(channel), p) != 0) enet_packet_destroy(p);
  }

  void SendToEach(const std::vector<int>& peers, Channel channel, const std::vector<uint8_t>& packet) override {
    if (!host_ || peers.empty()) return;
    enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), flags);
    if (!p) return;
    for (int peer : peers)
      if (auto it = peers_.find(peer); it != peers_.end()) enet_peer_send(it->second, uint8_t(channel), p);
    // All peers share one packet, and each queued send holds a reference to it. ENet frees it with
    // the last reference, so it is freed here only when there was none.
    if (p->referenceCount == 0) enet_packet_destroy(p);  // no peer took it
  }

  void Poll(std::vector<TransportEvent>& events) override {
    if (!host_) return;
    ENetEvent e;
    // A timeout of 0 takes what has arrived without waiting; no event or an error ends the loop.
    while (host_ && enet_host_service(host_, &e, 0) > 0) {
      switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT: {
          int id = server_ ? nextPeer_++ : 0;
          Bind(e.peer, id);
          if (server_)
            ApplyTimeout(e.peer);
          else
            enet_peer_timeout(e.peer, 0, 3000, 6000);
          events.push_back({TransportEvent::Kind::Connected, id, Channel::Reliable, {}});
          break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
          // The id is -1 for a peer already let go by Disconnect. Its late packets raise no event,
          // but they still belong to the receiver and must be destroyed.
          int id = IdOf(e.peer);
          if (id >= 0) {
            TransportEvent event{TransportEvent::Kind::Data, id,
                                 e.channelID == 1 ? Channel::Unreliable : Channel::Reliable, {}};
            event.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            events.push_back(std::move(event));
          }
          enet_packet_destroy(e.packet);
          break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
          int id = IdOf(e.peer);
          // A peer that Disconnect let go has no id any more, so the caller hears nothing about an
          // ending it asked for.
          if (id >= 0) {
            peers_.erase(id);
            e.peer->data = nullptr;
            events.push_back({TransportEvent::Kind::Disconnected, id, Channel::Reliable, {}});
          }
          break;
        }
        default:
          break;
      }
    }
    if (host_) enet_host_flush(host_);
  }

  void FlushSends() override {
    if (host_) enet_host_flush(host_);
  }

  void Disconnect(int peer) override {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // Cleared while ENet finishes sending, so whatever still comes from this peer is ignored by
    // Poll.
    it->second->data = nullptr;
    enet_peer_disconnect_later(it->second, 0);  // after what is queued for it
    peers_.erase(it);
    if (host_) enet_host_flush(host_);
  }

  void Drop(int peer) override {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    it->second->data = nullptr;
    enet_peer_disconnect_now(it->second, 0);  // frees what waits for it
    peers_.erase(it);
  }

  // Adds the reliable bytes sent but not yet acknowledged to the payload still in the outgoing
  // list: 3000 in transit and two queued commands of 500 give 4000. An unknown peer counts as 0.
  size_t QueuedBytes(int peer) const override {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return 0;
    ENetPeer* p = it->second;
    size_t bytes = p->reliableDataInTransit;
    // The list node is the first member of ENetOutgoingCommand, which is what makes the cast below
    // valid.
    for (ENetListIterator i = enet_list_begin(&p->outgoingCommands); i != enet_list_end(&p->outgoingCommands);
         i = enet_list_next(i))
      bytes += reinterpret_cast<ENetOutgoingCommand*>(i)->fragmentLength;
    return bytes;
  }

  void SetPeerTimeout(int milliseconds) override {
    // At least 100 ms, so the lower limit that ApplyTimeout derives never falls under 50.
    timeoutMs_ = std::max(100, milliseconds);
    for (auto& [id, peer] : peers_) ApplyTimeout(peer);
  }

  void Shutdown() override {
    // Makes a repeated call harmless, as when the destructor follows an explicit Shutdown.
    if (!host_) return;
    for (auto& [id, peer] : peers_) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, 0);
    }
    // Emptied before the host is destroyed, since that frees the peers these pointers name.
    peers_.clear();
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
  }

  uint16_t boundPort() const override {
    if (!host_ || !server_) return 0;
    ENetAddress a;
    // Asks the socket instead of repeating Listen's argument, because listening on port 0 lets the
    // system choose one.
    if (enet_socket_get_address(host_->socket, &a) != 0) return 0;
    return a.port;
  }

  // Sends a bare datagram outside ENet's protocol: no peer, no channel, no resend. It leaves from
  // the host's own socket, so the receiver sees the same source port as for ENet traffic. True
  // does not promise delivery.
  bool SendRaw(const std::string& address, uint16_t port, const std::vector<uint8_t>& bytes) override {
    if (!host_) return false;
    ENetAddress to;
    if (enet_address_set_host(&to, address.c_str()) != 0) return false;
    to.port = port;
    ENetBuffer buffer;
    // ENetBuffer has only a non-const pointer, but sending just reads from it.
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    return enet_socket_send(host_->socket, &to, &buffer, 1) >= 0;
  }

 private:
  void Bind(ENetPeer* peer, int id) {
    peers_[id] = peer;
    // The shift by one keeps the client's peer 0 apart from null: id 0 is stored as 1, and IdOf
    // takes the one off again.
    peer->data = reinterpret_cast<void*>(intptr_t(id) + 1);  // 0 means "not ours"
  }
  // A server gives up on a silent client after timeoutMs_ (at most), half of it at least.
  void ApplyTimeout(ENetPeer* peer) const {
    enet_peer_timeout(peer, 0, enet_uint32(timeoutMs_ / 2), enet_uint32(timeoutMs_));
  }
  static int IdOf(ENetPeer* peer) { return peer->data ? int(reinterpret_cast<intptr_t>(peer->data) - 1) : -1; }

  ENetHost* host_ = nullptr;
  bool server_ = false;
  // Counts up and is not reused, so an old number cannot come to mean a newer client. It starts at
  // 1 because 0 is the server as a client sees it.
  int nextPeer_ = 1;
  int timeoutMs_ = 6000;
  std::map<int, ENetPeer*> peers_;
};

}  // namespace

std::unique_ptr<Transport> MakeEnetTransport() { return std::make_unique<EnetTransport>(); }

}  // namespace engine::net
