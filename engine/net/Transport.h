#pragma once
// Transports carry packets between a server and its clients: ENet over UDP for real games,
// and an in-process one for tests, several devices in one process. A transport knows nothing
// of messages; the network system batches a tick's messages into one packet per channel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::net {

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

struct TransportEvent {
  enum class Kind { Connected, Data, Disconnected };
  Kind kind;
  int peer;  // the server's id for a client; 0 is the server on a client
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> data;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Server: accept up to maxPeers remote clients on the port.
  virtual bool Listen(uint16_t port, int maxPeers, std::string& error) = 0;
  // Client: start connecting; a Connected (or Disconnected) event follows.
  virtual bool Connect(const std::string& address, uint16_t port, std::string& error) = 0;
  virtual void Send(int peer, Channel channel, const std::vector<uint8_t>& packet) = 0;
  // The same packet to each of the peers (a tick's poses): ENet builds it once for all of them.
  virtual void SendToEach(const std::vector<int>& peers, Channel channel, const std::vector<uint8_t>& packet) {
    for (int peer : peers) Send(peer, channel, packet);
  }
  // Hands out what arrived since the last call; sends what was queued.
  virtual void Poll(std::vector<TransportEvent>& events) = 0;
  // Puts what Send queued on the wire now.
  virtual void FlushSends() {}
  virtual void Disconnect(int peer) = 0;
  // Closes at once, dropping whatever still waits to be sent to the peer (a peer that cannot
  // keep up); the peer hears a goodbye if it is still there.
  virtual void Drop(int peer) { Disconnect(peer); }
  // Bytes handed to Send for the peer that it has not yet taken in (sent and not acknowledged,
  // or still waiting to go); 0 when the transport cannot tell.
  virtual size_t QueuedBytes(int /*peer*/) const { return 0; }
  // A peer that answers nothing for this long is taken for gone (a Disconnected event follows).
  virtual void SetPeerTimeout(int /*milliseconds*/) {}
  virtual void Shutdown() = 0;
  // The UDP port actually bound (a Listen on port 0 picks one); 0 when not listening.
  virtual uint16_t boundPort() const = 0;
  // Sends a raw datagram from the transport's own socket (relay registration); false when
  // the transport has no socket.
  virtual bool SendRaw(const std::string& /*address*/, uint16_t /*port*/, const std::vector<uint8_t>& /*bytes*/) {
    return false;
  }
};

std::unique_ptr<Transport> MakeEnetTransport();
std::unique_ptr<Transport> MakeInProcessTransport();

}  // namespace engine::net
