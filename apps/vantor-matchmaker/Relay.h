#pragma once
// Relay: carries a match's game traffic (ENet over UDP) between its host and clients that
// cannot reach the host directly. One thread polls every relay socket.
//
// Registration (the relay port, --relay-port)
//   The host sends, from the very UDP socket its game uses (so its NAT mapping is the one the
//   game traffic takes), one ASCII datagram with no terminator:
//       VRLY1 HOST <networkId> <hostToken>
//   networkId in decimal, hostToken the 64 hex digits the create answer gave; single spaces.
//   It repeats it every ~2 s as a keepalive. With the right token the relay records the
//   datagram's source address as the match's host address (a later registration moves it) and
//   answers to that address:
//       VRLY1 OK <networkId>
//   Anything else (wrong token, unknown match, another shape) is ignored without an answer.
//   The answer reaches the game's socket; ENet drops it (its peer id field reads 1618), and a
//   transport that wants to know it is registered can pick it out first.
//
// Allocations (one UDP port per joined client)
//   Each granted join opens a fresh socket on an ephemeral port P and makes a client token (64
//   lowercase hex digits, like a host token); the join answer sends the client to
//   public-address:P with the token. The client's first datagram to P, from the socket its game
//   uses, is its claim, one ASCII datagram with no terminator:
//       VRLY1 CLIENT <clientToken>
//   and it repeats it every ~1 s as a keepalive (a claim from a new address moves the port
//   there, as a host's registration does). Claims are never relayed and never answered. At P:
//   - a datagram from the host address goes, unchanged, to the client address;
//   - a datagram from the client address (the last that claimed P) goes, unchanged, to the
//     host address;
//   - anything else is dropped: a port belongs to whoever proves the join, never to whoever
//     speaks first, so a sweep of the ports cannot take a client's.
//   Datagrams with nowhere to go yet (no host registered, no client claimed) are dropped.
//   So the host sees each relayed client as its own peer (relay:P), and the client talks to
//   relay:P as if it were the host; ENet runs through it unmodified.
//   An allocation carries a player once the host has sent through it to the claimed client.
//   Until then it is waiting: it closes when the claim time (counted from its opening) passes,
//   and it takes none of the match's places; one joining address may hold maxWaitingPerAddress
//   waiting allocations at once. A player's allocation closes when its client has sent nothing
//   for the idle time, or when its match is dropped or expires. A match holds at most its size
//   in player allocations, and the relay at most maxAllocations in all.
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "apps/vantor-matchmaker/MatchRegistry.h"

namespace matchmaker {

// A UDP endpoint, IPv4 or IPv6.
struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
  bool operator==(const Endpoint& other) const;
  std::string ToString() const;
};

class Relay {
 public:
  struct Options {
    std::string bindAddress = "0.0.0.0";  // a numeric address
    int port = 9000;                      // 0: any free port
    SteadyClock::duration idle = std::chrono::seconds(60);
    size_t maxAllocations = 1000;
    SteadyClock::duration claim = std::chrono::seconds(10);
    size_t maxWaitingPerAddress = 8;
  };

  Relay(const MatchRegistry& registry, Options options);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Binds the registration socket; false with the reason when it cannot.
  bool Open(std::string& error);
  int port() const { return port_; }
  // Starts and stops the relay thread. Stop closes every socket.
  void Start();
  void Stop();

  struct Allocated {
    uint16_t port = 0;            // 0 when refused
    std::string clientToken;      // what the client's claim carries
    std::string refusal;          // why, for the join's answer
    bool tooManyWaiting = false;  // refused for the joiner's waiting allocations
  };
  // A fresh allocation for a client of the match, which may hold maxForMatch players, asked
  // for from `joiner` (the joining address, as text).
  Allocated Allocate(uint64_t networkId, int maxForMatch, const std::string& joiner);
  // Forgets the match's host and closes its allocations.
  void CloseMatch(uint64_t networkId);

  // What the relay thread does with one datagram, without touching a socket (the fuzzer's way
  // in; the thread calls the same code with what it read):
  // a registration from `from` answers the text to send back to it, or nothing when ignored;
  std::optional<std::string> Register(std::string_view datagram, const Endpoint& from);
  // a datagram from `from` at the allocation on `port` answers where it goes, or nothing when
  // it is dropped (no such allocation, a claim, nowhere to go yet, a third address).
  std::optional<Endpoint> Route(uint16_t port, const Endpoint& from, std::string_view datagram,
                                SteadyClock::time_point now);
  // Closes what is past its time, as the relay thread does between reads.
  void CloseLate(SteadyClock::time_point now);

 private:
  struct Allocation {
    uint64_t networkId = 0;
    uint16_t port = 0;
    Digest clientToken{};
    std::string joiner;
    std::optional<Endpoint> client;  // the address that last claimed it
    bool player = false;             // the host has sent through it to its client
    SteadyClock::time_point opened, lastClient;
  };

  void Run();
  void Wake();
  void ReadRegistrations();
  void ReadAllocation(int fd, Allocation& allocation, SteadyClock::time_point now);
  // Register and Route with mutex_ held.
  std::optional<std::string> RegisterLocked(std::string_view datagram, const Endpoint& from);
  const Endpoint* RouteLocked(Allocation& allocation, const Endpoint& from, std::string_view datagram,
                              SteadyClock::time_point now);
  void CloseLateLocked(SteadyClock::time_point now);
  void CloseAllocation(std::map<int, Allocation>::iterator it, const char* why);
  int OpenSocket(int port, std::string& error) const;

  const MatchRegistry& registry_;
  const Options options_;
  Endpoint bind_;
  int registrationFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;  // taken before the registry's, never after
  std::map<uint64_t, Endpoint> hosts_;
  std::map<int, Allocation> allocations_;  // by socket
};

}  // namespace matchmaker
