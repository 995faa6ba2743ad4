// The in-process transport: servers listen on a port number in a table shared by the whole
// process, and clients connect to it there. Packets wait in queues until their receiver
// polls, as they would in a socket; nothing is ever lost or reordered.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "engine/net/Transport.h"

namespace engine::net {

namespace {

// Moves packets and connection events between transports in one process by pushing them straight
// into the receiver's inbox. Listen publishes a listener under its port; Connect looks it up,
// takes a peer id and queues a Connected event for each side; Send and Disconnect then push to the
// other end, and Poll empties the transport's own inbox. One registry mutex guards the port table
// and each listener's client map, while each inbox has its own mutex. Where both are held, the
// registry's is taken first, and keeping that order prevents deadlock.
struct Pipe;

struct Endpoint {
  std::mutex mutex;
  std::deque<TransportEvent> inbox;
  size_t bytes = 0;  // data waiting in the inbox, as a socket's receive buffer would hold it
  void Push(TransportEvent e) {
    std::lock_guard lock(mutex);
    // The size is added before the move below, which would leave the data empty. Packets of 100
    // and 40 bytes plus a Connected event make 140.
    bytes += e.data.size();
    inbox.push_back(std::move(e));
  }
};

// Shared by the table and the server's transport, with clients holding it weakly. Its client map
// and peer counter are touched under the registry mutex. Ids start at 1 and are not reused, as 0
// is how a client sees its server.
struct Listener {
  std::shared_ptr<Endpoint> endpoint;
  int maxPeers = 0;
  int nextPeer = 1;
  std::map<int, std::weak_ptr<Endpoint>> clients;  // peer id -> the client's endpoint
};

// The process's table of listening ports.
struct Registry {
  std::mutex mutex;
  std::map<uint16_t, std::shared_ptr<Listener>> listeners;
  uint16_t nextFreePort = 50000;
  static Registry& Instance() {
    // Never destroyed: a transport that outlives static destruction may still unregister.
    static Registry* registry = new Registry;
    return *registry;
  }
};

class InProcessTransport : public Transport {
 public:
  ~InProcessTransport() override { Shutdown(); }

  bool Listen(uint16_t port, int maxPeers, std::string& error) override {
    Registry& r = Registry::Instance();
    std::lock_guard lock(r.mutex);
    // Port 0 asks for a free one: with 50000 and 50001 taken, the scan stops at 50002, which is
    // used, and the next search starts at 50003.
    if (port == 0)
      while (r.listeners.count(r.nextFreePort)) ++r.nextFreePort;
    if (port == 0) port = r.nextFreePort++;
    if (r.listeners.count(port)) {
      error = "in-process port " + std::to_string(port) + " is in use";
      return false;
    }
    listener_ = std::make_shared<Listener>();
    listener_->endpoint = endpoint_;
    listener_->maxPeers = maxPeers;
    r.listeners[port] = listener_;
    port_ = port;
    return true;
  }

  bool Connect(const std::string&, uint16_t port, std::string& error) override {
    Registry& r = Registry::Instance();
    std::lock_guard lock(r.mutex);
    auto it = r.listeners.find(port);
    if (it == r.listeners.end()) {
      // Like a UDP connect to nobody: the attempt fails a moment later, not here.
      endpoint_->Push({TransportEvent::Kind::Disconnected, 0, Channel::Reliable, {}});
      return true;
    }
    std::shared_ptr<Listener> listener = it->second;
    // A full server refuses the way an absent one does, through a Disconnected event at the next
    // Poll: with maxPeers 2, the third client gets it.
    if (int(listener->clients.size()) >= listener->maxPeers) {
      endpoint_->Push({TransportEvent::Kind::Disconnected, 0, Channel::Reliable, {}});
      return true;
    }
    (void)error;
    int peer = listener->nextPeer++;
    listener->clients[peer] = endpoint_;
    server_ = listener;
    serverPort_ = port;
    myPeer_ = peer;
    // Pushed while the registry is still locked, so no Disconnect or Shutdown can come between the
    // map entry and its Connected event, and the server reads this event before the client's data.
    listener->endpoint->Push({TransportEvent::Kind::Connected, peer, Channel::Reliable, {}});
    endpoint_->Push({TransportEvent::Kind::Connected, 0, Channel::Reliable, {}});
    return true;
  }

  void Send(int peer, Channel channel, const std::vector<uint8_t>& packet) override {
    if (listener_) {
      std::shared_ptr<Endpoint> client;
      {
        std::lock_guard lock(Registry::Instance().mutex);
        auto it = listener_->clients.find(peer);
        // Locking the weak pointer keeps the client's endpoint alive for the push, which happens
        // after the registry is released. An unknown or vanished peer drops the packet.
        if (it != listener_->clients.end()) client = it->second.lock();
      }
      if (client) client->Push({TransportEvent::Kind::Data, 0, channel, packet});
    } else if (auto server = server_.lock()) {
      server->endpoint->Push({TransportEvent::Kind::Data, myPeer_, channel, packet});
    }
  }

  void Poll(std::vector<TransportEvent>& events) override {
    std::lock_guard lock(endpoint_->mutex);
    endpoint_->bytes = 0;
    while (!endpoint_->inbox.empty()) {
      // Appends in arrival order, leaving what the caller already has in the vector.
      events.push_back(std::move(endpoint_->inbox.front()));
      endpoint_->inbox.pop_front();
    }
  }

  void Disconnect(int peer) override {
    if (listener_) {
      std::shared_ptr<Endpoint> client;
      {
        std::lock_guard lock(Registry::Instance().mutex);
        auto it = listener_->clients.find(peer);
        // An unknown peer, or one already dropped, queues no second Disconnected event.
        if (it == listener_->clients.end()) return;
        client = it->second.lock();
        listener_->clients.erase(it);
      }
      if (client) client->Push({TransportEvent::Kind::Disconnected, 0, Channel::Reliable, {}});
      endpoint_->Push({TransportEvent::Kind::Disconnected, peer, Channel::Reliable, {}});
    } else if (auto server = server_.lock()) {
      {
        std::lock_guard lock(Registry::Instance().mutex);
        server->clients.erase(myPeer_);
      }
      server->endpoint->Push({TransportEvent::Kind::Disconnected, myPeer_, Channel::Reliable, {}});
      // Forgetting the server here keeps a later Shutdown from announcing this departure again.
      server_.reset();
      endpoint_->Push({TransportEvent::Kind::Disconnected, 0, Channel::Reliable, {}});
    }
  }

  void Shutdown() override {
    if (listener_) {
      std::vector<std::shared_ptr<Endpoint>> clients;
      {
        Registry& r = Registry::Instance();
        std::lock_guard lock(r.mutex);
        r.listeners.erase(port_);
        // Clients are gathered under the lock and told after it is released.
        for (auto& [peer, weak] : listener_->clients)
          if (auto c = weak.lock()) clients.push_back(c);
        listener_->clients.clear();
      }
      for (auto& c : clients) c->Push({TransportEvent::Kind::Disconnected, 0, Channel::Reliable, {}});
      // Drops the server's own hold on the listener, already out of the table, so the clients'
      // weak pointers expire and their sends do nothing.
      listener_.reset();
      port_ = 0;
    }
    if (auto server = server_.lock()) {
      {
        std::lock_guard lock(Registry::Instance().mutex);
        server->clients.erase(myPeer_);
      }
      server->endpoint->Push({TransportEvent::Kind::Disconnected, myPeer_, Channel::Reliable, {}});
    }
    server_.reset();
    std::lock_guard lock(endpoint_->mutex);
    // Unread events are discarded, but the endpoint itself stays for another Listen or Connect.
    endpoint_->inbox.clear();
    endpoint_->bytes = 0;
  }

  // What a client has not read yet of what this server sent it.
  size_t QueuedBytes(int peer) const override {
    // A client transport always reports 0.
    if (!listener_) return 0;
    std::shared_ptr<Endpoint> client;
    {
      std::lock_guard lock(Registry::Instance().mutex);
      auto it = listener_->clients.find(peer);
      if (it != listener_->clients.end()) client = it->second.lock();
    }
    if (!client) return 0;
    std::lock_guard lock(client->mutex);
    return client->bytes;
  }

  uint16_t boundPort() const override { return port_; }

 private:
  std::shared_ptr<Endpoint> endpoint_ = std::make_shared<Endpoint>();
  std::shared_ptr<Listener> listener_;  // when a server
  uint16_t port_ = 0;
  std::weak_ptr<Listener> server_;  // when a client
  uint16_t serverPort_ = 0;
  int myPeer_ = 0;
};

}  // namespace

std::unique_ptr<Transport> MakeInProcessTransport() { return std::make_unique<InProcessTransport>(); }

}  // namespace engine::net
