// vantor-matchmaker: the service where hosts advertise their matches and players find and join
// them, with the UDP relay that carries a match's traffic to clients that cannot reach its host.
//
//   vantor-matchmaker [--port 8080] [--relay-port 9000] [--public-address ADDRESS]
//                     [--bind 0.0.0.0] [--expiry-seconds 30] [--relay-idle-seconds 60]
//                     [--max-matches 10000] [--max-allocations 1000]
//
// Port 0 picks a free port. Once both ports are open it prints one line on stdout,
//   listening http=<port> relay=<port>
// and logs to stderr. SIGINT or SIGTERM stops it (exit status 0); bad arguments exit 2, ports
// that cannot be opened 1. The HTTP API is described in HttpApi.h, the relay in Relay.h.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "apps/vantor-matchmaker/HttpApi.h"
#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/Relay.h"
#include "apps/vantor-matchmaker/ServiceLog.h"
#include "apps/vantor-matchmaker/Text.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

struct Options {
  int port = 8080;
  int relayPort = 9000;
  std::string publicAddress;
  std::string bind = "0.0.0.0";
  double expirySeconds = 30;
  double relayIdleSeconds = 60;
  long maxMatches = 10000;
  long maxAllocations = 1000;
};

constexpr const char* kUsage =
    "usage: vantor-matchmaker [--port 8080] [--relay-port 9000] [--public-address ADDRESS] [--bind 0.0.0.0]\n"
    "                         [--expiry-seconds 30] [--relay-idle-seconds 60] [--max-matches 10000]\n"
    "                         [--max-allocations 1000]\n";

bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && out >= 0.05 && out <= 86400;
  } catch (...) {
    return false;
  }
}

bool ParseCount(const std::string& text, long min, long max, long& out) {
  auto value = matchmaker::ParseInteger(text);
  if (!value || *value < min || *value > max) return false;
  out = long(*value);
  return true;
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    long number = 0;
    bool ok = true;
    if (flag == "--port") {
      ok = ParseCount(value, 0, 65535, number);
      options.port = int(number);
    } else if (flag == "--relay-port") {
      ok = ParseCount(value, 0, 65535, number);
      options.relayPort = int(number);
    } else if (flag == "--public-address") {
      ok = !value.empty() && matchmaker::IsAddressText(value);
      options.publicAddress = value;
    } else if (flag == "--bind") {
      options.bind = value;
    } else if (flag == "--expiry-seconds") {
      ok = ParseSeconds(value, options.expirySeconds);
    } else if (flag == "--relay-idle-seconds") {
      ok = ParseSeconds(value, options.relayIdleSeconds);
    } else if (flag == "--max-matches") {
      ok = ParseCount(value, 1, 1000000, options.maxMatches);
    } else if (flag == "--max-allocations") {
      ok = ParseCount(value, 0, 100000, options.maxAllocations);
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// Every allocation is a socket: allow as many descriptors as the system lets us.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.publicAddress.empty()) {
    const bool anyAddress = options.bind == "0.0.0.0" || options.bind == "::";
    options.publicAddress = anyAddress ? "127.0.0.1" : options.bind;
    matchmaker::LogLine("no --public-address: telling players the relay is at " + options.publicAddress);
  }
  RaiseDescriptorLimit();

  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  matchmaker::MatchRegistry registry(Seconds(options.expirySeconds), size_t(options.maxMatches));
  matchmaker::Relay relay(registry, {options.bind, options.relayPort, Seconds(options.relayIdleSeconds),
                                     size_t(options.maxAllocations)});
  matchmaker::HttpApi api(registry, relay, options.publicAddress);
  std::string error;
  if (!relay.Open(error) || !api.Bind(options.bind, options.port, error)) {
    matchmaker::LogLine(error);
    return 1;
  }
  relay.Start();
  api.Start();
  matchmaker::LogLine("serving HTTP on " + options.bind + ":" + std::to_string(api.port()) + ", relay on UDP " +
                      options.bind + ":" + std::to_string(relay.port()) + " (public " + options.publicAddress + ")");
  std::printf("listening http=%d relay=%d\n", api.port(), relay.port());
  std::fflush(stdout);

  // The expiry sweep runs here, between looks at the stop flag.
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (uint64_t id : registry.Expire(matchmaker::SteadyClock::now())) {
      relay.CloseMatch(id);
      matchmaker::LogLine("match " + std::to_string(id) + " expired: its host stopped sending heartbeats");
    }
  }
  matchmaker::LogLine("stopping");
  api.Stop();
  relay.Stop();
  matchmaker::LogLine("stopped");
  return 0;
}
