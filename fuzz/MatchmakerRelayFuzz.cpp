// libFuzzer target for the matchmaker's UDP relay: registration datagrams and the routing of a
// match's traffic, through Relay::Register and Relay::Route (the relay thread's own code, without
// its sockets). The relay binds its registration socket and its allocations on 127.0.0.1 and
// sends nothing: where a datagram would go is only compared here.
//
// Input: one event per line, replayed on a fresh relay with two matches:
//   R<from><datagram>   a registration datagram from address <from>
//   J<match><joiner>    a client joins match <match> from joining address <joiner> (an
//                       allocation opens)
//   D<alloc><from><datagram>  a datagram from <from> reaches allocation <alloc>; in it $CLAIM
//                       stands for that allocation's client token ("VRLY1 CLIENT $CLAIM" claims it)
//   C<match>            the match is dropped (its host and allocations go)
// <from> is a digit naming one of ten fixed addresses (IPv4 and IPv6, loopback only), <match> a
// digit (0 or 1), <alloc> a digit counting the allocations opened so far. In a datagram $ID0,
// $TOKEN0, $ID1 and $TOKEN1 stand for the matches' ids and host tokens.
//
// Besides not crashing: a registration is answered exactly "VRLY1 OK <id>" and only with the
// match's host token; a claim is never relayed; traffic at an allocation goes only between the
// match's registered host and the address that last claimed the allocation with its token; and
// one joining address never holds more waiting allocations than the limit.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/Relay.h"
#include "apps/vantor-matchmaker/Secrets.h"

namespace {

using matchmaker::Endpoint;
using matchmaker::MatchRegistry;
using matchmaker::Relay;

constexpr size_t kMaxEvents = 256;

Endpoint V4(const char* address, uint16_t port) {
  Endpoint e;
  auto& in = reinterpret_cast<sockaddr_in&>(e.address);
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  inet_pton(AF_INET, address, &in.sin_addr);
  e.length = sizeof in;
  return e;
}

Endpoint V6(const char* address, uint16_t port) {
  Endpoint e;
  auto& in = reinterpret_cast<sockaddr_in6&>(e.address);
  in.sin6_family = AF_INET6;
  in.sin6_port = htons(port);
  inet_pton(AF_INET6, address, &in.sin6_addr);
  e.length = sizeof in;
  return e;
}

// Same address, other ports, other families: what tells two peers apart.
const Endpoint kAddresses[10] = {
    V4("127.0.0.1", 7777), V4("127.0.0.1", 7778), V4("127.0.0.2", 7777), V4("127.0.0.3", 40000),
    V6("::1", 7777),       V6("::1", 7778),       V6("::ffff:127.0.0.1", 7777), V4("127.0.0.1", 0),
    V4("127.0.0.4", 65535), V6("::1", 0),
};

// A digit 0..9 for any byte ('0' is 0).
int Digit(char c) { return ((int(uint8_t(c)) - '0') % 10 + 10) % 10; }

std::string Key(const Endpoint& e) { return e.ToString() + "/" + std::to_string(e.address.ss_family); }

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

[[noreturn]] void Broken(const std::string& why) {
  std::fprintf(stderr, "matchmaker relay fuzz: %s\n", why.c_str());
  std::abort();
}

constexpr size_t kMaxWaiting = 3;
const char* const kJoiners[3] = {"127.0.0.1", "127.0.0.2", "::1"};

struct Opened {
  uint16_t port = 0;
  int match = 0;
  bool closed = false;  // its port may since serve another allocation
  std::string token;
  int joiner = 0;
  std::string claimer;  // the address that last claimed it, empty before
  bool player = false;  // the host has sent through it
};

void Run(std::string_view input) {
  MatchRegistry registry(std::chrono::hours(1), 8);
  Relay relay(registry, Relay::Options{"127.0.0.1", 0, std::chrono::seconds(60), 8, std::chrono::hours(1), kMaxWaiting});
  std::string error;
  if (!relay.Open(error)) Broken("the relay did not open: " + error);
  MatchRegistry::Created matches[2];
  int sizes[2] = {2, 4};
  for (int m = 0; m < 2; ++m) {
    matchmaker::NewMatch request;
    request.name = "Relayed";
    request.size = sizes[m];
    matches[m] = *registry.Create(request, matchmaker::SteadyClock::now());
  }
  std::string hosts[2];  // the address that last registered as the match's host
  bool open[2] = {true, true};
  std::vector<Opened> allocations;
  const auto now = matchmaker::SteadyClock::now();

  size_t events = 0;
  while (!input.empty() && events++ < kMaxEvents) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.size() < 2) continue;
    const int a = Digit(line[1]);
    switch (line[0]) {
      case 'R': {
        std::string datagram(line.substr(2));
        for (int m = 0; m < 2; ++m) {
          ReplaceAll(datagram, "$ID" + std::to_string(m), std::to_string(matches[m].networkId));
          ReplaceAll(datagram, "$TOKEN" + std::to_string(m), matches[m].hostToken);
        }
        auto answer = relay.Register(datagram, kAddresses[a]);
        if (!answer) break;
        // The id is decimal: leading zeros read as the same id.
        std::string_view rest(datagram);
        if (rest.substr(0, 11) == "VRLY1 HOST ") rest.remove_prefix(11);
        while (rest.size() > 1 && rest[0] == '0') rest.remove_prefix(1);
        int m = 0;
        while (m < 2 && !(open[m] && rest == std::to_string(matches[m].networkId) + " " + matches[m].hostToken)) ++m;
        if (m == 2) Broken("registration '" + datagram + "' was answered");
        if (*answer != "VRLY1 OK " + std::to_string(matches[m].networkId))
          Broken("registration '" + datagram + "' was answered '" + *answer + "'");
        hosts[m] = Key(kAddresses[a]);
        break;
      }
      case 'J': {
        const int m = a % 2;
        const int joiner = line.size() > 2 ? Digit(line[2]) % 3 : 0;
        Relay::Allocated allocated = relay.Allocate(matches[m].networkId, sizes[m], kJoiners[joiner]);
        size_t waiting = 0;
        for (const Opened& opened : allocations) waiting += !opened.closed && !opened.player && opened.joiner == joiner;
        if (allocated.port == 0) {
          if (allocated.refusal.empty()) Broken("an allocation refused without a reason");
          if (allocated.tooManyWaiting && waiting < kMaxWaiting) Broken("a joiner refused below its waiting limit");
          break;
        }
        if (!open[m]) Broken("an allocation opened for a dropped match");
        if (waiting >= kMaxWaiting) Broken("a joiner holds more waiting allocations than the limit");
        if (!matchmaker::LooksLikeHostToken(allocated.clientToken)) Broken("an allocation without a client token");
        allocations.push_back({allocated.port, m, false, allocated.clientToken, joiner, {}, false});
        break;
      }
      case 'D': {
        if (line.size() < 3 || size_t(a) >= allocations.size()) break;
        Opened& at = allocations[size_t(a)];
        if (at.closed) break;
        const Endpoint& from = kAddresses[Digit(line[2])];
        std::string datagram(line.substr(3));
        ReplaceAll(datagram, "$CLAIM", at.token);
        auto to = relay.Route(at.port, from, datagram, now);
        const bool fromHost = Key(from) == hosts[at.match];
        const bool claim = !fromHost && datagram == "VRLY1 CLIENT " + at.token;
        if (claim) at.claimer = Key(from);
        if (!to) break;
        if (claim) Broken("a claim was relayed");
        if (!open[at.match]) Broken("a datagram was routed for a dropped match");
        const std::string key = Key(*to);
        if (fromHost) {
          if (key != at.claimer) Broken("the host's datagram went to " + to->ToString() + ", who never claimed the port");
          at.player = true;
        } else if (Key(from) != at.claimer || key != hosts[at.match]) {
          Broken("a datagram from " + from.ToString() + " was sent to " + to->ToString());
        }
        break;
      }
      case 'C': {
        const int m = a % 2;
        if (!open[m]) break;
        registry.Drop(matches[m].networkId, matches[m].hostToken);
        relay.CloseMatch(matches[m].networkId);
        open[m] = false;
        for (Opened& opened : allocations) opened.closed |= opened.match == m;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
