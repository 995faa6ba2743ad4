// The matchmaker's UDP relay end to end: plain UDP sockets play the host and the clients of a
// match created and joined over HTTP on the real program.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MatchmakerProcess.h"
#include "tests/support/UdpSocket.h"

namespace {

using nlohmann::json;
using support::HttpAnswer;
using support::MatchmakerProcess;

using support::UdpSocket;

// How long a test waits to be sure a datagram is not coming.
constexpr int kSilenceMs = 250;

using Match = support::HostedMatch;

// A failed creation shows up as id 0. EXPECT records the failure with the service's log but still
// returns the match, so the calling test runs on.
Match Create(const MatchmakerProcess& service, int size = 4) {
  Match match = service.CreateMatch("Relayed", size);
  EXPECT_NE(match.id, 0u) << service.Logs();
  return match;
}

// A granted join: the relay port and the token that claims it (port 0 when refused).
struct Joined {
  int port = 0;
  std::string token;
};

// Reads the fields with defaults, so an answer without a port gives port 0 and an empty token
// instead of throwing. The status check does not stop the test; callers assert on the port
// themselves.
Joined Join(const MatchmakerProcess& service, const Match& match) {
  HttpAnswer answer = service.Call("POST", "/matches/" + std::to_string(match.id) + "/join", "{}");
  EXPECT_EQ(answer.status, 200) << answer.text;
  return {answer.body.value("port", 0), answer.body.value("clientToken", std::string())};
}

std::string Claim(const std::string& token) { return "VRLY1 CLIENT " + token; }

// Joins and claims the port from `client`, as the game does before its first packet.
int JoinFrom(const UdpSocket& client, const MatchmakerProcess& service, const Match& match) {
  Joined joined = Join(service, match);
  // Claims get no answer, so there is nothing to wait for here. What the caller sends next from
  // the same socket queues behind the claim at the relay's port and is read after it.
  if (joined.port > 0) client.SendTo(joined.port, Claim(joined.token));
  return joined.port;
}

// Builds the exact text the relay expects: match 7 gives "VRLY1 HOST 7 " and then the token, with
// single spaces and no terminator. The tests bend this text to make forgeries.
std::string Registration(uint64_t id, const std::string& token) {
  return "VRLY1 HOST " + std::to_string(id) + " " + token;
}

// Registers the socket as the match's host and waits for the relay's acknowledgement.
bool Register(const UdpSocket& host, const MatchmakerProcess& service, const Match& match) {
  // UDP may lose either datagram, so the registration is sent up to three times with a second's
  // wait after each, about 3 s at worst. Repeating is harmless, since registering the same address
  // again leaves the host where it was.
  for (int attempt = 0; attempt < 3; ++attempt) {
    host.SendTo(service.relayPort(), Registration(match.id, match.token));
    auto answer = host.Receive(1000);
    if (answer && answer->bytes == "VRLY1 OK " + std::to_string(match.id) && answer->fromPort == service.relayPort())
      return true;
  }
  return false;
}

// gtest builds a new fixture for every test, so each one runs against its own matchmaker process,
// with no matches or ports left over from another. The ASSERT in SetUp keeps the test body from
// running when the service did not start.
class MatchmakerRelay : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.ok()) << service.Logs(); }
  MatchmakerProcess service;
};

TEST_F(MatchmakerRelay, CarriesDatagramsBothWaysUnchanged) {
  Match match = Create(service);
  UdpSocket host, client;
  ASSERT_TRUE(Register(host, service, match)) << service.Logs();
  const int port = JoinFrom(client, service, match);
  ASSERT_GT(port, 0);

  // The explicit length of 10 matters: built from the bare literal, the string would end at its
  // leading zero byte and be empty.
  std::string payloads[] = {std::string("\x00\x01\xff\xfe hello", 10), std::string(1400, '\x5a'), "x"};
  // Replaces the filler with a pattern that holds every byte value: 7 shares no factor with 256,
  // so i * 7 modulo 256 takes all 256 values before it repeats. i = 37 gives 259, stored as 3.
  for (int i = 0; i < 1400; ++i) payloads[1][size_t(i)] = char(i * 7);
  for (const std::string& bytes : payloads) {
    client.SendTo(port, bytes);
    auto atHost = host.Receive();
    ASSERT_TRUE(atHost) << service.Logs();
    EXPECT_EQ(atHost->bytes, bytes);
    EXPECT_EQ(atHost->fromPort, port);

    // The prefix makes the reply differ from what the client sent, so a relay that echoed the
    // client's own datagram back would fail the comparison.
    const std::string reply = "re:" + bytes;
    host.SendTo(port, reply);
    auto atClient = client.Receive();
    ASSERT_TRUE(atClient) << service.Logs();
    EXPECT_EQ(atClient->bytes, reply);
    EXPECT_EQ(atClient->fromPort, port);
  }
}

TEST_F(MatchmakerRelay, IgnoresRegistrationsThatDoNotProveTheHost) {
  Match match = Create(service);
  // A second match supplies a token that is genuine but belongs elsewhere, which tests that tokens
  // are tied to their match and not merely known to the service.
  Match other = Create(service);
  std::string upper = match.token;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string id = std::to_string(match.id);
  // Each entry spoils one thing in a valid registration: the token's value, case or length, the
  // match id or its sign, the spacing, the version, the letter case or the ending. The last is an
  // empty datagram.
  const std::string forged[] = {
      Registration(match.id, other.token),
      Registration(match.id, std::string(64, '0')),
      Registration(match.id + 1, match.token),
      Registration(match.id, upper),
      Registration(match.id, match.token) + "\n",
      Registration(match.id, match.token.substr(0, 63)),
      "VRLY1 HOST " + id,
      "VRLY1 HOST  " + id + " " + match.token,
      "VRLY2 HOST " + id + " " + match.token,
      "vrly1 host " + id + " " + match.token,
      "VRLY1 HOST -" + id + " " + match.token,
      "",
  };
  UdpSocket rogue;
  for (const std::string& datagram : forged) rogue.SendTo(service.relayPort(), datagram);
  // One wait covers all twelve datagrams, because an acknowledgement of any of them would arrive
  // at this same socket.
  EXPECT_FALSE(rogue.Receive(kSilenceMs)) << "the relay acknowledged a forged registration";

  UdpSocket client;
  const int port = JoinFrom(client, service, match);
  // Catches a forgery that was accepted without an answer: the rogue would then be the match's
  // host and receive this datagram. With no host registered it is dropped, not kept for later.
  client.SendTo(port, "before any host");
  EXPECT_FALSE(rogue.Receive(kSilenceMs));

  UdpSocket host;
  ASSERT_TRUE(Register(host, service, match));
  rogue.SendTo(service.relayPort(), Registration(match.id, other.token));  // trying to take over
  // The takeover attempt and the client's datagram go to different relay sockets, so their order
  // of reading is not fixed. The pause gives the relay time to handle the attempt first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  client.SendTo(port, "to the host");
  auto atHost = host.Receive();
  ASSERT_TRUE(atHost);
  // Also shows that "before any host" was not held back and delivered on registration, since it
  // would have come out first.
  EXPECT_EQ(atHost->bytes, "to the host");
  EXPECT_FALSE(rogue.Receive(kSilenceMs));
}

TEST_F(MatchmakerRelay, GivesEachClientItsOwnPort) {
  Match match = Create(service);
  UdpSocket host, first, second;
  ASSERT_TRUE(Register(host, service, match));
  const int firstPort = JoinFrom(first, service, match);
  const int secondPort = JoinFrom(second, service, match);
  ASSERT_GT(firstPort, 0);
  ASSERT_GT(secondPort, 0);
  EXPECT_NE(firstPort, secondPort);

  first.SendTo(firstPort, "from first");
  second.SendTo(secondPort, "from second");
  // The two datagrams pass through different relay sockets and may arrive in either order, so they
  // are compared as a set. Pairing text with port still catches traffic that came out of the wrong
  // allocation.
  std::set<std::pair<std::string, int>> atHost;
  for (int i = 0; i < 2; ++i)
    if (auto d = host.Receive()) atHost.insert({d->bytes, d->fromPort});
  EXPECT_EQ(atHost, (std::set<std::pair<std::string, int>>{{"from first", firstPort}, {"from second", secondPort}}));

  host.SendTo(secondPort, "to second");
  host.SendTo(firstPort, "to first");
  auto atFirst = first.Receive();
  auto atSecond = second.Receive();
  ASSERT_TRUE(atFirst && atSecond);
  EXPECT_EQ(atFirst->bytes, "to first");
  EXPECT_EQ(atSecond->bytes, "to second");
  // A reply copied to both clients would leave "to second" waiting here.
  EXPECT_FALSE(first.Receive(kSilenceMs));
}

TEST_F(MatchmakerRelay, APortBelongsToTheClientThatClaimsItNotToWhoeverSpeaksFirst) {
  Match match = Create(service);
  UdpSocket host, client, stranger;
  ASSERT_TRUE(Register(host, service, match));
  const Joined joined = Join(service, match);
  const Joined other = Join(service, match);  // the stranger's own join: its token is not this port's
  ASSERT_GT(joined.port, 0);

  // The stranger sweeps the ports around the client's, and the port itself, before the client
  // says anything: junk, ENet-looking bytes, claims with wrong tokens, the other join's token.
  const std::string sweep[] = {"\x00\x00\xff\xff\x82", "let me in", Claim(std::string(64, '0')),
                               Claim(other.token), Claim(joined.token.substr(0, 63) + "x"), Claim(joined.token) + "\n"};
  // The window is 81 ports wide: for port 40000 it runs from 39960 to 40040, leaving out the
  // service's own relay and HTTP ports.
  for (int port = joined.port - 40; port <= joined.port + 40; ++port)
    if (port > 1024 && port < 65536 && port != service.relayPort() && port != service.httpPort())
      for (const std::string& bytes : sweep) stranger.SendTo(port, bytes);
  EXPECT_FALSE(host.Receive(kSilenceMs)) << "a stranger's datagram reached the host";

  // The right token must still work after the wrong claims: a failed claim neither takes the port
  // nor uses it up.
  client.SendTo(joined.port, Claim(joined.token));
  client.SendTo(joined.port, "hello");
  auto atHost = host.Receive();
  ASSERT_TRUE(atHost) << service.Logs();
  EXPECT_EQ(atHost->bytes, "hello") << "the claim itself is never relayed";
  EXPECT_EQ(atHost->fromPort, joined.port);

  // The same datagrams again, now that the port has a client. Before the claim there was no client
  // address to compare the sender with; here the relay must tell the stranger from the client by
  // address.
  for (const std::string& bytes : sweep) stranger.SendTo(joined.port, bytes);
  EXPECT_FALSE(host.Receive(kSilenceMs)) << "a stranger's datagram reached the host";
  host.SendTo(joined.port, "for the client");
  auto atClient = client.Receive();
  ASSERT_TRUE(atClient);
  EXPECT_EQ(atClient->bytes, "for the client");
  EXPECT_FALSE(stranger.Receive(kSilenceMs)) << "the stranger heard the host";
}

TEST_F(MatchmakerRelay, AClaimFromANewAddressMovesThePort) {
  Match match = Create(service);
  UdpSocket host, before, after;
  ASSERT_TRUE(Register(host, service, match));
  const Joined joined = Join(service, match);
  before.SendTo(joined.port, Claim(joined.token));
  before.SendTo(joined.port, "one");
  // Shows that the first claim took effect, and empties the host's queue so that the next datagram
  // read there can be "two".
  ASSERT_TRUE(host.Receive());
  // The token is not spent by its first use. The same claim from another socket replaces the
  // allocation's client address, after which the old socket gets nothing.
  after.SendTo(joined.port, Claim(joined.token));  // the client's NAT mapping changed
  after.SendTo(joined.port, "two");
  auto atHost = host.Receive();
  ASSERT_TRUE(atHost);
  EXPECT_EQ(atHost->bytes, "two");
  host.SendTo(joined.port, "back");
  auto atAfter = after.Receive();
  ASSERT_TRUE(atAfter);
  EXPECT_EQ(atAfter->bytes, "back");
  EXPECT_FALSE(before.Receive(kSilenceMs));
}

TEST_F(MatchmakerRelay, FollowsAHostThatRegistersFromANewAddress) {
  Match match = Create(service);
  UdpSocket oldHost, newHost, client;
  ASSERT_TRUE(Register(oldHost, service, match));
  const int port = JoinFrom(client, service, match);
  // Waiting for the acknowledgement ensures the move is done before the client sends. The
  // allocation was opened under the old address but follows, because the host's address is kept
  // per match and not in the allocation.
  ASSERT_TRUE(Register(newHost, service, match));
  client.SendTo(port, "where are you");
  auto atNew = newHost.Receive();
  ASSERT_TRUE(atNew);
  EXPECT_EQ(atNew->bytes, "where are you");
  EXPECT_FALSE(oldHost.Receive(kSilenceMs));
}

TEST_F(MatchmakerRelay, HoldsNoMorePlayersThanTheMatchHasPlaces) {
  Match match = Create(service, 2);
  UdpSocket host;
  ASSERT_TRUE(Register(host, service, match));
  // Joins whose players have not reached the host take none of the places.
  std::vector<Joined> joins;
  // Four joins are twice the match's size, yet below the default limit of 8 waiting allocations
  // for one joining address, so all must be granted.
  for (int i = 0; i < 4; ++i) joins.push_back(Join(service, match));
  for (const Joined& joined : joins) ASSERT_GT(joined.port, 0);

  // Two of them become players: their clients claim their ports and the host answers through them.
  UdpSocket first, second;
  first.SendTo(joins[0].port, Claim(joins[0].token));
  second.SendTo(joins[1].port, Claim(joins[1].token));
  first.SendTo(joins[0].port, "connect");
  second.SendTo(joins[1].port, "connect");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(host.Receive()) << service.Logs();
  // The host's datagram to a claimed client is what turns a waiting allocation into a player's;
  // the client's "connect" alone does not.
  host.SendTo(joins[0].port, "welcome");
  host.SendTo(joins[1].port, "welcome");
  // Receiving both replies shows that the relay has handled the host's datagrams. Without this
  // wait the next join could be decided before both places were taken.
  ASSERT_TRUE(first.Receive());
  ASSERT_TRUE(second.Receive());

  // Calls the service directly because Join expects status 200. Two player allocations fill the
  // size of 2; the two joins still waiting do not count.
  HttpAnswer refused = service.Call("POST", "/matches/" + std::to_string(match.id) + "/join", "{}");
  EXPECT_EQ(refused.status, 503) << refused.text;
  EXPECT_FALSE(refused.body.value("error", "").empty());
  // The default of -1 keeps a missing field from passing as a count. Relayed players do not change
  // the listed size.
  EXPECT_EQ(service.Call("GET", "/matches").body["matches"][0].value("currentSize", -1), 1)
      << "the count is the host's, until its heartbeat says otherwise";
}

TEST_F(MatchmakerRelay, ADroppedMatchStopsRelaying) {
  Match match = Create(service);
  UdpSocket host, client;
  ASSERT_TRUE(Register(host, service, match));
  const int port = JoinFrom(client, service, match);
  client.SendTo(port, "one");
  ASSERT_TRUE(host.Receive());

  ASSERT_EQ(service.Call("DELETE", "/matches/" + std::to_string(match.id), json{{"hostToken", match.token}}.dump())
                .status,
            200);
  client.SendTo(port, "two");
  EXPECT_FALSE(host.Receive(kSilenceMs));
  // Sent by hand, not through Register, which would spend three one-second waits before reporting
  // the refusal expected here.
  host.SendTo(service.relayPort(), Registration(match.id, match.token));
  EXPECT_FALSE(host.Receive(kSilenceMs)) << "a dropped match can still be registered";
}

TEST(MatchmakerRelayTimers, IdleAllocationsAndExpiredMatchesClose) {
  // The limits are short so that all three ways of closing happen within seconds: 0.3 s to gain a
  // player, 0.5 s of client silence, and 1 s without a heartbeat for the match.
  MatchmakerProcess service({"--expiry-seconds", "1", "--relay-idle-seconds", "0.5", "--relay-claim-seconds", "0.3"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  Match match = Create(service);
  UdpSocket host, talker, quiet, neverCame;
  ASSERT_TRUE(Register(host, service, match));
  const int talkerPort = JoinFrom(talker, service, match);
  const int quietPort = JoinFrom(quiet, service, match);
  const Joined unclaimed = Join(service, match);
  ASSERT_GT(unclaimed.port, 0);
  // Both reach the host, and the host answers them: they carry players now.
  for (const auto& [socket, port] : {std::pair{&talker, talkerPort}, std::pair{&quiet, quietPort}}) {
    socket->SendTo(port, "once");
    ASSERT_TRUE(host.Receive());
    // This must go through within 0.3 s of the join, as the claim time runs from the opening of
    // the allocation and ends once the host has sent to its client.
    host.SendTo(port, "welcome");
    ASSERT_TRUE(socket->Receive());
  }

  // The talker keeps its port; the quiet one's idles out. The host keeps the match alive.
  for (int i = 0; i < 10; ++i) {
    talker.SendTo(talkerPort, "still here");
    ASSERT_TRUE(host.Receive()) << "round " << i << "\n" << service.Logs();
    ASSERT_EQ(service.Heartbeat(match, 3), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  quiet.SendTo(quietPort, "anyone?");
  EXPECT_FALSE(host.Receive(kSilenceMs)) << "an idle allocation still relays";
  // The join nobody claimed closed after its claim time: a late claim takes nothing.
  talker.SendTo(talkerPort, "still here");
  // Shows that the match still relays, so the silence checked next comes from the unclaimed port
  // alone. The datagram also restarts the talker's idle time, half of which went on the 250 ms
  // wait above.
  ASSERT_TRUE(host.Receive());
  neverCame.SendTo(unclaimed.port, Claim(unclaimed.token));
  neverCame.SendTo(unclaimed.port, "late");
  EXPECT_FALSE(host.Receive(kSilenceMs)) << "an unclaimed allocation outlived its claim time";

  // Now the host falls silent over HTTP: the match expires and takes its ports with it.
  bool expired = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  // The pings come often enough to keep the talker's allocation from idling out, so relaying
  // should end through the match's expiry. The first ping that does not arrive ends the loop, and
  // the 4 s deadline bounds it.
  while (!expired && std::chrono::steady_clock::now() < giveUp) {
    talker.SendTo(talkerPort, "ping");
    expired = !host.Receive(kSilenceMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(expired) << service.Logs();
  const std::string logs = service.Logs();
  // Silence looks the same whatever closed a port, so the log must name each reason: idle for the
  // quiet client, no player for the unclaimed join, and the closed match for the talker.
  EXPECT_NE(logs.find("closed: idle"), std::string::npos) << logs;
  EXPECT_NE(logs.find("closed: no player came through it"), std::string::npos) << logs;
  EXPECT_NE(logs.find("closed: its match closed"), std::string::npos) << logs;
}

}  // namespace
