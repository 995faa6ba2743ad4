// vantor-netproxy: a UDP forwarder on this machine that loses and delays datagrams, so bots can
// play against a server over a bad link (the soak) without the kernel's traffic shaping.
//
//   vantor-netproxy --listen PORT --to 127.0.0.1:PORT [--loss PERCENT] [--delay MS] [--jitter MS]
//                   [--outage-every S --outage-seconds S] [--seed N] [--seconds S]
//
// Each client address that sends to --listen gets a socket of its own towards --to, so the
// server sees one peer per client. Every datagram, either way, is dropped with probability
// --loss and otherwise sent --delay ms later, plus a uniform 0..--jitter ms (so jitter reorders,
// as a real link does). With --outage-every, every S seconds one client, taken at random, loses
// all its traffic for --outage-seconds: long enough and its connection drops. Only loopback
// addresses are served. It stops after --seconds (default one hour) or on SIGINT/SIGTERM, and
// then prints one JSON line: {"datagrams", "dropped", "clients", "outages"}.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t gStop = 0;
void RequestStop(int) { gStop = 1; }

std::optional<double> NumberArg(const char* text, double min, double max) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end || !(v >= min && v <= max)) return std::nullopt;
  return v;
}

bool IsLoopback(const sockaddr_in& a) { return (ntohl(a.sin_addr.s_addr) >> 24) == 127; }

bool ParseAddress(const std::string& text, sockaddr_in& out) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::optional<double> port = NumberArg(text.c_str() + colon + 1, 1, 65535);
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  if (!port || inet_pton(AF_INET, text.substr(0, colon).c_str(), &out.sin_addr) != 1) return false;
  out.sin_port = htons(uint16_t(*port));
  return true;
}

uint64_t KeyOf(const sockaddr_in& a) { return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port; }

int UdpSocket(const sockaddr_in* bindTo) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bindTo && bind(fd, reinterpret_cast<const sockaddr*>(bindTo), sizeof *bindTo) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One client of the proxy: its address and the socket that speaks for it to the server.
struct Flow {
  sockaddr_in client{};
  int upstream = -1;
  Clock::time_point lastHeard;
  Clock::time_point outageUntil{};
};

// A datagram waiting for its moment; `toClient` picks the socket it leaves by.
struct Pending {
  Clock::time_point due;
  uint64_t order;  // keeps equal due times in arrival order
  bool toClient;
  uint64_t flow;
  std::vector<char> bytes;
  bool operator>(const Pending& o) const { return due != o.due ? due > o.due : order > o.order; }
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<double> listenPort, loss = 0.0, delay = 0.0, jitter = 0.0, outageEvery = 0.0, outageSeconds = 0.0,
                                    seed = 1.0, seconds = 3600.0;
  std::string to;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) {
      ok = false;
      break;
    }
    const char* value = argv[++i];
    if (flag == "--listen") listenPort = NumberArg(value, 1, 65535);
    else if (flag == "--to") to = value;
    else if (flag == "--loss") loss = NumberArg(value, 0, 100);
    else if (flag == "--delay") delay = NumberArg(value, 0, 10000);
    else if (flag == "--jitter") jitter = NumberArg(value, 0, 10000);
    else if (flag == "--outage-every") outageEvery = NumberArg(value, 0, 86400);
    else if (flag == "--outage-seconds") outageSeconds = NumberArg(value, 0, 3600);
    else if (flag == "--seed") seed = NumberArg(value, 0, 4294967295.0);
    else if (flag == "--seconds") seconds = NumberArg(value, 1, 7 * 86400);
    else ok = false;
  }
  sockaddr_in server{};
  ok = ok && listenPort && loss && delay && jitter && outageEvery && outageSeconds && seed && seconds &&
       ParseAddress(to, server) && IsLoopback(server);
  if (!ok) {
    std::fprintf(stderr,
                 "usage: vantor-netproxy --listen PORT --to 127.0.0.1:PORT [--loss PERCENT] [--delay MS] "
                 "[--jitter MS] [--outage-every S --outage-seconds S] [--seed N] [--seconds S]\n");
    return 2;
  }

  sockaddr_in listenAddress{};
  listenAddress.sin_family = AF_INET;
  listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  listenAddress.sin_port = htons(uint16_t(*listenPort));
  int listenFd = UdpSocket(&listenAddress);
  if (listenFd < 0) {
    std::fprintf(stderr, "vantor-netproxy: cannot listen on 127.0.0.1:%d: %s\n", int(*listenPort), std::strerror(errno));
    return 1;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::fprintf(stderr, "vantor-netproxy: 127.0.0.1:%d -> %s, loss %g%%, delay %g ms + 0..%g ms\n", int(*listenPort),
               to.c_str(), *loss, *delay, *jitter);

  std::mt19937_64 random{uint64_t(*seed)};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::map<uint64_t, Flow> flows;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  uint64_t order = 0, datagrams = 0, dropped = 0, clients = 0, outages = 0;
  const auto started = Clock::now();
  const auto stopAt = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
  auto nextOutage = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*outageEvery));
  std::vector<char> buffer(65536);

  auto offer = [&](bool toClient, uint64_t flow, const char* bytes, size_t size, Clock::time_point now) {
    ++datagrams;
    auto it = flows.find(flow);
    if ((it != flows.end() && now < it->second.outageUntil) || unit(random) * 100.0 < *loss) {
      ++dropped;
      return;
    }
    double ms = *delay + unit(random) * *jitter;
    auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    queue.push(Pending{due, order++, toClient, flow, std::vector<char>(bytes, bytes + size)});
  };

  while (!gStop) {
    auto now = Clock::now();
    if (now >= stopAt) break;
    // Send what is due.
    while (!queue.empty() && queue.top().due <= now) {
      const Pending& p = queue.top();
      auto it = flows.find(p.flow);
      if (it != flows.end()) {
        if (p.toClient)
          sendto(listenFd, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->second.client),
                 sizeof it->second.client);
        else
          sendto(it->second.upstream, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server),
                 sizeof server);
      }
      queue.pop();
    }
    // An outage for one client now and then; forget clients silent for a minute.
    if (*outageEvery > 0 && now >= nextOutage) {
      std::vector<Flow*> live;  // clients heard in the last two seconds, not already cut off
      for (auto& [key, flow] : flows)
        if (now - flow.lastHeard < std::chrono::seconds(2) && now >= flow.outageUntil) live.push_back(&flow);
      if (!live.empty()) {
        live[size_t(random() % live.size())]->outageUntil =
            now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*outageSeconds));
        ++outages;
      }
      nextOutage = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*outageEvery));
    }
    for (auto it = flows.begin(); it != flows.end();) {
      if (now - it->second.lastHeard > std::chrono::seconds(60)) {
        close(it->second.upstream);
        it = flows.erase(it);
      } else {
        ++it;
      }
    }

    std::vector<pollfd> fds{{listenFd, POLLIN, 0}};
    std::vector<uint64_t> keys{0};
    for (auto& [key, flow] : flows) {
      fds.push_back({flow.upstream, POLLIN, 0});
      keys.push_back(key);
    }
    int wait = 10;
    if (!queue.empty()) {
      auto until = std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due - Clock::now()).count();
      wait = int(std::max<long long>(0, std::min<long long>(wait, until)));
    }
    if (poll(fds.data(), fds.size(), wait) <= 0) continue;
    now = Clock::now();
    if (fds[0].revents & POLLIN) {
      for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(listenFd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) break;
        if (!IsLoopback(from)) continue;
        uint64_t key = KeyOf(from);
        auto it = flows.find(key);
        if (it == flows.end()) {
          sockaddr_in any{};
          any.sin_family = AF_INET;
          any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          int upstream = UdpSocket(&any);
          if (upstream < 0) continue;
          it = flows.emplace(key, Flow{from, upstream, now, {}}).first;
          ++clients;
        }
        it->second.lastHeard = now;
        offer(false, key, buffer.data(), size_t(n), now);
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) break;
        if (from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port) continue;
        offer(true, keys[i], buffer.data(), size_t(n), now);
      }
    }
  }

  for (auto& [key, flow] : flows) close(flow.upstream);
  close(listenFd);
  std::printf("{\"datagrams\":%llu,\"dropped\":%llu,\"clients\":%llu,\"outages\":%llu}\n",
              (unsigned long long)datagrams, (unsigned long long)dropped, (unsigned long long)clients,
              (unsigned long long)outages);
  return 0;
}
