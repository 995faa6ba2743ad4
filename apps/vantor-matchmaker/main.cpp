// vantor-matchmaker: the service where hosts advertise their matches and players find and join
// them, with the UDP relay that carries a match's traffic to clients that cannot reach its host.
//
//   vantor-matchmaker [--port 8080] [--relay-port 9000] [--public-address ADDRESS]
//                     [--bind 0.0.0.0] [--expiry-seconds 30] [--relay-idle-seconds 60]
//                     [--max-matches 10000] [--max-allocations 1000] [--relay-claim-seconds 10]
//                     [--max-waiting-joins 8] [--http-request-seconds 10] [--http-workers 8]
//                     [--http-max-connections 4096] [--http-connections-per-address 64]
//                     [--redis redis://HOST:PORT/DB]
//
// With --redis the matches live in Redis (RedisMatchStore.h), so several processes behind one
// address serve one list; each process's relay serves only its own ports.
//
// Port 0 picks a free port. Once both ports are open it prints one line on stdout,
//   listening http=<port> relay=<port>
// and logs to stderr. SIGINT or SIGTERM stops it (exit status 0); bad arguments exit 2, ports
// that cannot be opened 1. `vantor-matchmaker --help` lists the flags. The HTTP API is described
// in HttpApi.h, the relay in Relay.h.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "apps/common/CommandLine.h"
#include "apps/vantor-matchmaker/HttpApi.h"
#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/RedisMatchStore.h"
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
  double relayClaimSeconds = 10;
  long maxWaitingJoins = 8;
  double httpRequestSeconds = 10;
  long httpWorkers = 8;
  long httpMaxConnections = 4096;
  long httpConnectionsPerAddress = 64;
  std::optional<matchmaker::RedisAddress> redis;
};

// The flags, read into `options`. Nothing when the service should go on, otherwise the exit
// status (0 after --help, 2 for a command line it refuses).
std::optional<int> Parse(int argc, char** argv, Options& options) {
  apps::CommandLine cli("vantor-matchmaker", "[flags]",
                        "Lists online matches and relays their traffic for hosts that players cannot reach\n"
                        "directly. Logs go to stderr; SIGINT and SIGTERM stop it cleanly.");
  cli.Port("--port", options.port, 0, "the HTTP API's TCP port; 0 picks a free one");
  cli.Port("--relay-port", options.relayPort, 0, "the UDP port where hosts register with the relay; 0 picks one");
  cli.Text("--public-address", "ADDRESS", options.publicAddress, "the address players and hosts reach the relay at")
      .Default("the bind address, or 127.0.0.1 when binding to all addresses")
      .Check([](const std::string& text) {
        return matchmaker::IsAddressText(text) ? std::string() : "'" + text + "' is not an address";
      });
  cli.Text("--bind", "ADDRESS", options.bind, "the numeric address to listen on");
  cli.Decimal("--expiry-seconds", "S", options.expirySeconds, 0.05, 86400,
              "a match whose host sends no heartbeat for S seconds is removed");
  cli.Decimal("--relay-idle-seconds", "S", options.relayIdleSeconds, 0.05, 86400,
              "a player's relay port closes after S seconds without traffic");
  cli.Number("--max-matches", "N", options.maxMatches, 1, 1000000, "matches listed at once");
  cli.Number("--max-allocations", "N", options.maxAllocations, 0, 100000, "relay ports open at once");
  cli.Decimal("--relay-claim-seconds", "S", options.relayClaimSeconds, 0.05, 3600,
              "a joiner's relay port closes unless its player reaches the host within S seconds");
  cli.Number("--max-waiting-joins", "N", options.maxWaitingJoins, 1, 100000,
             "relay ports one address may hold whose players have not reached the host yet");
  cli.Decimal("--http-request-seconds", "S", options.httpRequestSeconds, 0.05, 3600,
              "a request must arrive whole, and its answer leave, within S seconds");
  cli.Number("--http-workers", "N", options.httpWorkers, 1, 256, "threads that answer complete requests");
  cli.Number("--http-max-connections", "N", options.httpMaxConnections, 1, 1000000, "HTTP connections open at once");
  cli.Number("--http-connections-per-address", "N", options.httpConnectionsPerAddress, 1, 1000000,
             "HTTP connections open at once from one address");
  std::string redisUrl;
  cli.Text("--redis", "URL", redisUrl, "keep the matches in this Redis, redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]")
      .Default("in this process's memory")
      .Check([&options](const std::string& text) {
        std::string why;
        options.redis = matchmaker::ParseRedisUrl(text, why);
        return options.redis ? std::string() : "'" + text + "' is not a Redis URL: " + why;
      });
  cli.Epilogue(
      "Once both ports are open it prints \"listening http=<port> relay=<port>\" on stdout. Exit status: 0\n"
      "when stopped, 1 when a port cannot be opened, 2 for a command line it refuses.");
  return cli.Parse(argc, argv);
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
  if (std::optional<int> exit = Parse(argc, argv, options)) return *exit;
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

  std::unique_ptr<matchmaker::MatchStore> store;
  matchmaker::RedisMatchStore* redisStore = nullptr;
  if (options.redis) {
    auto shared = std::make_unique<matchmaker::RedisMatchStore>(*options.redis, Seconds(options.expirySeconds),
                                                               size_t(options.maxMatches));
    redisStore = shared.get();
    redisStore->SetRelayAddress(options.publicAddress);
    store = std::move(shared);
    matchmaker::LogLine("keeping the matches in " + options.redis->ToString());
  } else {
    store = std::make_unique<matchmaker::MemoryMatchStore>(Seconds(options.expirySeconds), size_t(options.maxMatches));
  }
  matchmaker::MatchRegistry registry(std::move(store));
  matchmaker::Relay relay(registry, {options.bind, options.relayPort, Seconds(options.relayIdleSeconds),
                                     size_t(options.maxAllocations), Seconds(options.relayClaimSeconds),
                                     size_t(options.maxWaitingJoins)});
  matchmaker::HttpServer::Limits limits;
  limits.requestTime = Seconds(options.httpRequestSeconds);
  limits.workers = int(options.httpWorkers);
  limits.maxConnections = size_t(options.httpMaxConnections);
  limits.connectionsPerAddress = size_t(options.httpConnectionsPerAddress);
  matchmaker::HttpApi api(registry, relay, options.publicAddress, limits);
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
      matchmaker::LogLine("match " + std::to_string(id) +
                          (redisStore ? " is gone: its host stopped sending heartbeats or dropped it"
                                      : " expired: its host stopped sending heartbeats"));
    }
  }
  matchmaker::LogLine("stopping");
  api.Stop();
  relay.Stop();
  matchmaker::LogLine("stopped");
  return 0;
}
