// The matchmaker against clients that try to wear it down, on the real program: many slow and
// partial HTTP connections, a chunked body without end, a request that trickles in for ever, and
// a flood of joins nobody follows up. (A stranger sweeping the relay's ports is in RelayTest.)
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MatchmakerProcess.h"

namespace {

using nlohmann::json;
using support::HttpAnswer;
using support::MatchmakerProcess;
using Clock = std::chrono::steady_clock;

// A TCP connection to the service from a chosen loopback address (127.0.0.2 plays another
// machine than the host's 127.0.0.1), written and read by hand.
class RawConnection {
 public:
  RawConnection(int port, const char* from = "127.0.0.2") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, from, &at.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // Sends what the socket takes now: the bytes taken, -1 once the service has closed.
  long Send(const std::string& bytes) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return long(n);
  }
  // Reads what has arrived within the wait; false once the service has closed its side.
  bool Read(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        answer_.append(buffer, size_t(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      return false;
    }
  }
  const std::string& answer() const { return answer_; }
  // The status of the answer read so far, 0 when there is none yet.
  int status() const { return answer_.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer_.c_str() + 9) : 0; }
  json body() const {
    const size_t at = answer_.find("\r\n\r\n");
    return at == std::string::npos ? json() : json::parse(answer_.substr(at + 4), nullptr, false);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string answer_;
};

using Match = support::HostedMatch;

Match Create(const MatchmakerProcess& service, int size = 4) {
  Match match = service.CreateMatch("Camp", size);
  EXPECT_NE(match.id, 0u) << service.Logs();
  return match;
}

json Listed(const MatchmakerProcess& service, uint64_t id) {
  HttpAnswer answer = service.Call("GET", "/matches");
  for (const json& match : answer.body.value("matches", json::array()))
    if (match.value("networkId", uint64_t(0)) == id) return match;
  return json();
}

// The peak resident memory of a process, in KB (VmHWM), 0 when it cannot be read.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Slow clients: each has sent the start of a request and adds a byte now and then, as the
// attack did; none ever finishes.
std::vector<std::unique_ptr<RawConnection>> OpenSlowClients(const MatchmakerProcess& service, int count) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<RawConnection>(service.httpPort());
    if (i % 2 == 0) c->Send("POST /matches HTTP/1.1\r\nHost: m\r\nContent-Length: 100\r\n\r\n{");
    else c->Send("GET /matches HTTP/1.1\r\nHost: m\r\nX-Slow: ");
    slow.push_back(std::move(c));
  }
  return slow;
}

TEST(MatchmakerLimits, ManySlowClientsDoNotStopTheHostsHeartbeatsOrTheListing) {
  // The connection cap per address is set past the attack, so it is the server's way of reading
  // that keeps it answering, not the cap.
  MatchmakerProcess service({"--expiry-seconds", "2", "--http-request-seconds", "60",
                             "--http-connections-per-address", "1000"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  Match match = Create(service);
  auto slow = OpenSlowClients(service, 300);
  int connected = 0;
  for (const auto& c : slow) connected += c->connected();
  ASSERT_EQ(connected, 300);

  // For twice the expiry time the host beats every 0.4 s while the slow clients dribble; each
  // call waits at most 3 s for its answer.
  const auto until = Clock::now() + std::chrono::seconds(4);
  int beats = 0;
  while (Clock::now() < until) {
    for (size_t i = 0; i < slow.size(); ++i)
      if ((i + size_t(beats)) % 8 == 0) slow[i]->Send("x");
    ASSERT_EQ(service.Heartbeat(match, 1), 200) << "beat " << beats << "\n" << service.Logs();
    ++beats;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_FALSE(Listed(service, match.id).is_null()) << "the live host's match expired";
  HttpAnswer list = service.Call("GET", "/matches");
  EXPECT_EQ(list.status, 200) << list.text;
  for (const auto& c : slow) EXPECT_EQ(c->status(), 0) << "a slow client was answered before it finished";
}

TEST(MatchmakerLimits, ARequestThatTricklesInIsCutOffAtItsTime) {
  MatchmakerProcess service({"--http-request-seconds", "1"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  RawConnection slow(service.httpPort());
  ASSERT_TRUE(slow.connected());
  slow.Send("POST /matches HTTP/1.1\r\nHost: m\r\n");
  // A header byte every 0.2 s: each read finds something, but the whole never comes.
  bool open = true;
  const auto giveUp = Clock::now() + std::chrono::seconds(8);
  while (open && Clock::now() < giveUp) {
    open = slow.Send("X") >= 0 && slow.Read(200);
  }
  EXPECT_FALSE(open) << "the service still waits for a request begun 8 s ago";
  EXPECT_EQ(slow.status(), 408) << slow.answer();
  EXPECT_TRUE(slow.body().value("error", "").size() > 0) << slow.answer();
  EXPECT_EQ(service.Call("GET", "/matches").status, 200);
}

TEST(MatchmakerLimits, ConnectionsBeyondTheCapOfOneAddressAreRefusedAtOnce) {
  MatchmakerProcess service({"--http-connections-per-address", "8"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  auto held = OpenSlowClients(service, 8);
  RawConnection ninth(service.httpPort());
  ASSERT_TRUE(ninth.connected());
  bool open = true;
  for (int i = 0; i < 20 && open; ++i) open = ninth.Read(100);
  EXPECT_FALSE(open);
  EXPECT_EQ(ninth.status(), 429) << ninth.answer();
  // Another address, the host's, is served as ever.
  EXPECT_EQ(service.Call("GET", "/matches").status, 200);
  held.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawConnection again(service.httpPort());
  again.Send("GET /matches HTTP/1.1\r\nHost: m\r\nConnection: close\r\n\r\n");
  for (int i = 0; i < 30 && again.Read(100);) ++i;
  EXPECT_EQ(again.status(), 200) << "the address's closed connections were given back: " << again.answer();
}

TEST(MatchmakerLimits, AnEndlessChunkedBodyIsRefusedWithoutBeingKept) {
  MatchmakerProcess service;
  ASSERT_TRUE(service.ok()) << service.Logs();
  const long before = PeakKilobytes(service.pid());
  ASSERT_GT(before, 0);

  RawConnection c(service.httpPort());
  ASSERT_TRUE(c.connected());
  ASSERT_GT(c.Send("POST /matches HTTP/1.1\r\nHost: m\r\nContent-Type: application/json\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n"),
            0);
  // 200 MB offered in chunks of 64 KB, as fast as the service takes them.
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  long offered = 0, taken = 0;
  std::string pending;
  bool open = true;
  const auto giveUp = Clock::now() + std::chrono::seconds(30);
  while (open && offered < 200L * 1024 * 1024 && Clock::now() < giveUp) {
    if (pending.empty()) {
      pending = chunk;
      offered += long(chunk.size());
    }
    const long n = c.Send(pending);
    if (n < 0) break;
    taken += n;
    pending.erase(0, size_t(n));
    open = c.Read(n == 0 ? 20 : 0);
    if (c.status() != 0) break;
  }
  while (c.status() == 0 && c.Read(200)) {
  }
  EXPECT_EQ(c.status(), 413) << c.answer().substr(0, 300);
  EXPECT_TRUE(c.body().value("error", "").find("too large") != std::string::npos) << c.answer().substr(0, 300);
  EXPECT_LT(taken, 50L * 1024 * 1024) << "the service read on far past the limit";
  const long growth = PeakKilobytes(service.pid()) - before;
  EXPECT_LT(growth, 16 * 1024) << "the service kept " << growth << " KB while refusing the body";
  EXPECT_EQ(service.Call("GET", "/matches").status, 200);
}

TEST(MatchmakerLimits, AnonymousJoinsTakeNoSeatsAndHoldNoPortsForLong) {
  MatchmakerProcess service({"--relay-claim-seconds", "1", "--max-waiting-joins", "4"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  Match match = Create(service, 2);
  const std::string join = "/matches/" + std::to_string(match.id) + "/join";

  // A flood of joins from one address that never sends a datagram to the ports they got.
  int granted = 0, refused = 0;
  for (int i = 0; i < 40; ++i) {
    const int status = service.Call("POST", join, "{}").status;
    granted += status == 200;
    refused += status == 429;
  }
  EXPECT_EQ(granted, 4);
  EXPECT_EQ(refused, 36);
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 1) << "only the host is in the match";

  // A player from elsewhere still gets in.
  RawConnection player(service.httpPort(), "127.0.0.3");
  player.Send("POST " + join + " HTTP/1.1\r\nHost: m\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
  for (int i = 0; i < 30 && player.Read(100);) ++i;
  EXPECT_EQ(player.status(), 200) << player.answer();
  EXPECT_GT(player.body().value("port", 0), 0);

  // The flood's ports close when their claim time passes, and the address may join again.
  bool again = false;
  const auto giveUp = Clock::now() + std::chrono::seconds(5);
  while (!again && Clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    again = service.Call("POST", join, "{}").status == 200;
  }
  EXPECT_TRUE(again) << service.Logs();
  EXPECT_NE(service.Logs().find("closed: no player came through it"), std::string::npos) << service.Logs();
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 1);
}

}  // namespace
