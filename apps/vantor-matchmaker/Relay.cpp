/*
 * Forwards UDP datagrams between a match's host and its clients, with one socket and port per
 * client. Allocate opens the port and hands out a token, the client claims the port by sending
 * that token to it, and the host makes itself known on the separate registration port. One thread
 * in Run polls the sockets and passes what it reads to RegisterLocked and RouteLocked, then closes
 * late allocations. The maps of hosts and allocations are shared with callers on other threads and
 * guarded by the mutex, which the methods ending in Locked and CloseAllocation expect to be held.
 * Open must succeed before Start has any effect.
 */
#include "apps/vantor-matchmaker/Relay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "apps/vantor-matchmaker/Secrets.h"
#include "apps/vantor-matchmaker/ServiceLog.h"
#include "apps/vantor-matchmaker/Text.h"

namespace matchmaker {
namespace {

// UDP's length field has 16 bits, so a datagram fits in this buffer and is not cut short when
// forwarded.
constexpr size_t kMaxDatagram = 65536;
// Datagrams read from one socket per wake-up, so a flooded port cannot starve the others.
constexpr int kBurst = 64;
constexpr std::string_view kHostPrefix = "VRLY1 HOST ";
constexpr std::string_view kClientPrefix = "VRLY1 CLIENT ";

uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// "VRLY1 HOST <networkId> <hostToken>", exactly.
bool ParseRegistration(std::string_view datagram, uint64_t& networkId, std::string_view& token) {
  if (datagram.size() > 128 || datagram.substr(0, kHostPrefix.size()) != kHostPrefix) return false;
  std::string_view rest = datagram.substr(kHostPrefix.size());
  const size_t space = rest.find(' ');
  if (space == std::string_view::npos) return false;
  auto id = ParseUnsigned(rest.substr(0, space));
  token = rest.substr(space + 1);
  // The token is a view into the datagram, so it is valid only as long as the caller's buffer. It
  // may be set even when the result is false.
  if (!id || *id == 0 || !LooksLikeHostToken(token)) return false;
  networkId = *id;
  return true;
}

// "VRLY1 CLIENT <clientToken>", exactly: the token, or nothing for any other datagram.
std::optional<std::string_view> ParseClaim(std::string_view datagram) {
  // The prefix has 13 characters and the token 64, so only a datagram of exactly 77 bytes can be a
  // claim; other game traffic is told apart without looking at a token.
  if (datagram.size() != kClientPrefix.size() + 64 || datagram.substr(0, kClientPrefix.size()) != kClientPrefix)
    return std::nullopt;
  std::string_view token = datagram.substr(kClientPrefix.size());
  if (!LooksLikeHostToken(token)) return std::nullopt;
  return token;
}

}  // namespace

// Compares address and port alone, because the rest of the storage may hold padding or other
// fields that differ for the same peer. Two endpoints with no address set are not equal.
bool Endpoint::operator==(const Endpoint& other) const {
  if (address.ss_family != other.address.ss_family) return false;
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    const auto& b = reinterpret_cast<const sockaddr_in&>(other.address);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    const auto& b = reinterpret_cast<const sockaddr_in6&>(other.address);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
  }
  return false;
}

std::string Endpoint::ToString() const {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(PortOf(address));
}

Relay::Relay(const MatchRegistry& registry, Options options) : registry_(registry), options_(std::move(options)) {}

Relay::~Relay() { Stop(); }

// Copies the bind address and changes only the port; port 0 lets the kernel choose a free one. The
// socket must be non-blocking, since the read loops go on until recvfrom fails for lack of data.
int Relay::OpenSocket(int port, std::string& error) const {
  Endpoint at = bind_;
  if (at.address.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(at.address).sin_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in6&>(at.address).sin6_port = htons(uint16_t(port));
  int fd = socket(at.address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
    return -1;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0) {
    // The message is built before close, which may overwrite errno.
    error = "cannot bind UDP " + at.ToString() + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool Relay::Open(std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_NUMERICHOST rules out a name lookup, so opening never waits for DNS.
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(options_.bindAddress.c_str(), nullptr, &hints, &found) != 0 || !found) {
    error = "the bind address must be a numeric IPv4 or IPv6 address";
    return false;
  }
  std::memcpy(&bind_.address, found->ai_addr, found->ai_addrlen);
  bind_.length = socklen_t(found->ai_addrlen);
  freeaddrinfo(found);
  // Checked before OpenSocket narrows the port to 16 bits, where 70000 would silently become 4464.
  if (options_.port < 0 || options_.port > 65535) {
    error = "the relay port must be 0..65535";
    return false;
  }
  registrationFd_ = OpenSocket(options_.port, error);
  if (registrationFd_ < 0) return false;
  Endpoint bound;
  bound.length = sizeof bound.address;
  // Reads back the real port, which matters when port 0 was asked for.
  getsockname(registrationFd_, reinterpret_cast<sockaddr*>(&bound.address), &bound.length);
  port_ = PortOf(bound.address);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    error = std::string("cannot make the relay's wake-up: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void Relay::Start() {
  if (registrationFd_ < 0 || thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void Relay::Stop() {
  // The order matters: the flag is set before the wake-up so the loop sees it, and the thread is
  // joined before the mutex is taken, because Run needs that mutex to finish its round. Only then
  // can the descriptors be closed without the thread still polling them.
  stopping_ = true;
  if (thread_.joinable()) {
    Wake();
    thread_.join();
  }
  std::lock_guard lock(mutex_);
  for (auto& [fd, allocation] : allocations_) close(fd);
  allocations_.clear();
  hosts_.clear();
  if (registrationFd_ >= 0) close(registrationFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  // With the descriptors at -1 and the maps empty, a second Stop, such as the destructor's, closes
  // nothing twice.
  registrationFd_ = wakeFd_ = -1;
}

void Relay::Wake() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  // The write adds to the eventfd's counter, which makes poll return. Several wake-ups before the
  // next read merge into one.
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

Relay::Allocated Relay::Allocate(uint64_t networkId, int maxForMatch, const std::string& joiner) {
  Allocated result;
  const std::string token = NewHostToken();
  {
    std::lock_guard lock(mutex_);
    // Asked under the relay's lock, so a match closed meanwhile cannot keep a stray allocation.
    if (!registry_.IsOpen(networkId)) {
      result.refusal = "the match is gone";
      return result;
    }
    // Allocations past their time are closed first, so they do not count against the limits below.
    CloseLateLocked(SteadyClock::now());
    int players = 0;
    size_t waiting = 0;
    for (const auto& [fd, allocation] : allocations_) {
      // Each comparison adds 0 or 1. Players are counted for this match only, while waiting joins
      // are counted by joiner across all matches. A port therefore uses up one of the match's
      // places only once its host has answered through it.
      players += allocation.networkId == networkId && allocation.player;
      waiting += !allocation.player && allocation.joiner == joiner;
    }
    if (players >= maxForMatch) {
      result.refusal = "the relay holds as many players as the match has places";
      return result;
    }
    if (waiting >= options_.maxWaitingPerAddress) {
      result.refusal = "too many joins from your address are still waiting for their player";
      result.tooManyWaiting = true;
      return result;
    }
    if (allocations_.size() >= options_.maxAllocations) {
      result.refusal = "the relay is full";
      return result;
    }
  std::string error;
    int fd = OpenSocket(0, error);
    if (fd < 0) {
      LogLine("relay: " + error);
      result.refusal = "the relay has no free port";
      return result;
    }
    Endpoint bound;
    bound.length = sizeof bound.address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound.address), &bound.length);
    Allocation& allocation = allocations_[fd];
    allocation.networkId = networkId;
    allocation.port = PortOf(bound.address);
    // Only the digest is kept here; the token itself goes back to the caller in the result, to be
    // sent later as the claim.
    allocation.clientToken = Sha256(token);
    allocation.joiner = joiner;
    // Both clocks start now, so a port whose client never sends anything still runs out.
    allocation.opened = allocation.lastClient = SteadyClock::now();
    result.port = allocation.port;
    result.clientToken = token;
    registry_.RecordAllocation(networkId, allocation.port);
  }
  LogLine("relay: port " + std::to_string(result.port) + " opened for a client of match " + std::to_string(networkId));
  // The relay thread may be polling a list made before this socket existed; waking it makes it
  // build a new one at once instead of after its timeout.
  Wake();
  return result;
}

void Relay::CloseMatch(uint64_t networkId) {
  {
    std::lock_guard lock(mutex_);
    // Forgetting the host as well means that its address is no longer matched and a new
    // registration has to pass the registry again.
    hosts_.erase(networkId);
    for (auto it = allocations_.begin(); it != allocations_.end();) {
      // The next position is taken first because CloseAllocation erases the entry; a map keeps its
      // other iterators valid.
      auto next = std::next(it);
      if (it->second.networkId == networkId) CloseAllocation(it, "its match closed");
      it = next;
    }
  }
  Wake();
}

void Relay::CloseAllocation(std::map<int, Allocation>::iterator it, const char* why) {
  LogLine("relay: port " + std::to_string(it->second.port) + " of match " + std::to_string(it->second.networkId) +
          " closed: " + why);
  // The entry is read for the log, the registry and the descriptor before it is erased, after
  // which the iterator must not be used.
  registry_.ForgetAllocation(it->second.networkId, it->second.port);
  close(it->first);
  allocations_.erase(it);
}

void Relay::Run() {
  std::vector<pollfd> polled;
  while (!stopping_) {
    polled.clear();
    // The wake-up and registration sockets hold places 0 and 1, so the allocations start at index
    // 2 in the loop below.
    polled.push_back({wakeFd_, POLLIN, 0});
    polled.push_back({registrationFd_, POLLIN, 0});
    {
      std::lock_guard lock(mutex_);
      for (const auto& [fd, allocation] : allocations_) polled.push_back({fd, POLLIN, 0});
    }
    // The timeout bounds how late an idle allocation closes.
    if (poll(polled.data(), polled.size(), 250) < 0 && errno != EINTR) {
      LogLine(std::string("relay: poll failed: ") + std::strerror(errno));
      return;
    }
    if (polled[0].revents & POLLIN) {
      uint64_t count;
      // Reading resets the counter to 0; without it poll would return immediately in every later
      // round.
      [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    }
    std::lock_guard lock(mutex_);
    const auto now = SteadyClock::now();
    // Registrations are read first, so a host that registers in this round is known before the
    // allocations' datagrams are routed.
    if (polled[1].revents & POLLIN) ReadRegistrations();
    for (size_t i = 2; i < polled.size(); ++i) {
      if (!(polled[i].revents & POLLIN)) continue;
      // The socket may have closed (and its number been reused) since the poll: look it up.
      auto it = allocations_.find(polled[i].fd);
      // If the number now belongs to a newer allocation, reading it does no harm: the socket does
      // not block and its own entry is used.
      if (it != allocations_.end()) ReadAllocation(it->first, it->second, now);
    }
    CloseLateLocked(now);
  }
}

void Relay::ReadRegistrations() {
  // A longer datagram is cut to 256 bytes, which is still over the 128 that ParseRegistration
  // allows, so it is refused and not mistaken for a short one.
  std::array<char, 256> buffer;
  for (int i = 0; i < kBurst; ++i) {
    Endpoint from;
    // recvfrom overwrites the length with the sender's address size, so it has to be set again for
    // each datagram.
    from.length = sizeof from.address;
    ssize_t size = recvfrom(registrationFd_, buffer.data(), buffer.size(), 0,
                            reinterpret_cast<sockaddr*>(&from.address), &from.length);
    if (size < 0) return;
    if (auto answer = RegisterLocked(std::string_view(buffer.data(), size_t(size)), from))
      sendto(registrationFd_, answer->data(), answer->size(), 0, reinterpret_cast<const sockaddr*>(&from.address),
             from.length);
  }
}

std::optional<std::string> Relay::Register(std::string_view datagram, const Endpoint& from) {
  std::lock_guard lock(mutex_);
  return RegisterLocked(datagram, from);
}

std::optional<std::string> Relay::RegisterLocked(std::string_view datagram, const Endpoint& from) {
  uint64_t networkId = 0;
  std::string_view token;
  if (!ParseRegistration(datagram, networkId, token)) return std::nullopt;
  // A wrong token gets no answer at all, the same as a datagram that is no registration.
  if (!registry_.IsHost(networkId, token)) return std::nullopt;
  auto [it, added] = hosts_.try_emplace(networkId, from);
  // A host may register again at any time. The same address changes nothing and is not logged, a
  // new one replaces the old, and either way the answer is sent, such as VRLY1 OK 42 for match 42.
  if (added || !(it->second == from)) {
    it->second = from;
    LogLine("relay: host of match " + std::to_string(networkId) + " is at " + from.ToString());
  }
  return "VRLY1 OK " + std::to_string(networkId);
}

void Relay::ReadAllocation(int fd, Allocation& allocation, SteadyClock::time_point now) {
  static thread_local std::vector<char> buffer(kMaxDatagram);
  for (int i = 0; i < kBurst; ++i) {
    Endpoint from;
    from.length = sizeof from.address;
    ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from.address),
                            &from.length);
    // Only a negative size ends the loop; an empty datagram has size 0 and is routed like any
    // other.
    if (size < 0) return;
    if (const Endpoint* to = RouteLocked(allocation, from, std::string_view(buffer.data(), size_t(size)), now))
      sendto(fd, buffer.data(), size_t(size), 0, reinterpret_cast<const sockaddr*>(&to->address), to->length);
  }
}

std::optional<Endpoint> Relay::Route(uint16_t port, const Endpoint& from, std::string_view datagram,
                                     SteadyClock::time_point now) {
  std::lock_guard lock(mutex_);
  for (auto& [fd, allocation] : allocations_)
    if (allocation.port == port) {
      const Endpoint* to = RouteLocked(allocation, from, datagram, now);
      // The endpoint is copied because the pointer leads into the relay's maps, which may change
      // once the lock is released.
      return to ? std::optional<Endpoint>(*to) : std::nullopt;
    }
  return std::nullopt;
}

const Endpoint* Relay::RouteLocked(Allocation& allocation, const Endpoint& from, std::string_view datagram,
                                   SteadyClock::time_point now) {
  auto host = hosts_.find(allocation.networkId);
  // The sender decides the direction. The host's datagrams go to the client, or are dropped until
  // a client has claimed the port. They do not renew lastClient, so the idle limit depends on the
  // client alone.
  if (host != hosts_.end() && from == host->second) {
    if (!allocation.client) return nullptr;
    // The host's first datagram to a claimed port turns the waiting join into a player, which
    // frees the joiner's waiting slot and ends the claim deadline.
    if (!allocation.player) {
      allocation.player = true;
      LogLine("relay: port " + std::to_string(allocation.port) + " carries a player of match " +
              std::to_string(allocation.networkId));
    }
    return &*allocation.client;
  }
  if (auto token = ParseClaim(datagram)) {
    // The digest is compared whatever the token, so the timing tells nothing of it.
    if (!SameDigest(allocation.clientToken, Sha256(*token))) return nullptr;
    // A valid claim from another address moves the port to it, so a client whose address changes
    // can carry on by claiming again.
    if (!allocation.client || !(*allocation.client == from)) {
      allocation.client = from;
      LogLine("relay: port " + std::to_string(allocation.port) + " serves the client at " + from.ToString());
    }
    allocation.lastClient = now;
    return nullptr;  // a claim is the relay's, never the host's
  }
  // Anything from a sender that is neither the host nor the claimed client is dropped. The
  // client's own traffic renews the idle clock even while no host is registered to receive it.
  if (!allocation.client || !(from == *allocation.client)) return nullptr;
  allocation.lastClient = now;
  return host != hosts_.end() ? &host->second : nullptr;
}

void Relay::CloseLate(SteadyClock::time_point now) {
  std::lock_guard lock(mutex_);
  CloseLateLocked(now);
}

void Relay::CloseLateLocked(SteadyClock::time_point now) {
  for (auto it = allocations_.begin(); it != allocations_.end();) {
    auto next = std::next(it);
    // The claim limit runs from opening and is not renewed by the client's datagrams. With a limit
    // of 10 s, say, a client that keeps claiming but is never answered by the host loses the port
    // after 10 s. Once there is a player, only the idle limit applies.
    if (!it->second.player && now - it->second.opened >= options_.claim)
      CloseAllocation(it, "no player came through it");
    else if (now - it->second.lastClient >= options_.idle)
      CloseAllocation(it, "idle");
    it = next;
  }
}

}  // namespace matchmaker
