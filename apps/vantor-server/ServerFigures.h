#pragma once
// The figures an operator watches on a running server: gathered on the game's thread at the end
// of each tick, logged as one stats line every --stats-interval seconds, and served as
// Prometheus text at /metrics on --metrics-port by a thread of its own that reads only the copy
// published under its lock, never the world.
#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "apps/common/TickStats.h"

namespace apps {

struct ServerFigures {
  size_t connections = 0;  // connected clients, the server's own not counted
  size_t players = 0;      // player characters in the game
  size_t objects = 0;      // networked objects the server keeps in step
  TickStats::Figures ticks;  // the frames of the last whole period
  double bytesOutPerSecond = 0, bytesInPerSecond = 0;  // over the last whole period
  uint64_t ticksTotal = 0, bytesSent = 0, bytesReceived = 0;  // since the server started
};

// "stats: ticks N mean A p99 B max C connections K players P objects O out X B/s in Y B/s".
std::string StatsLine(const ServerFigures& figures);
// The figures in Prometheus's text format.
std::string MetricsText(const ServerFigures& figures);

class MetricsServer {
 public:
  ~MetricsServer() { Stop(); }
  // Listens on address:port and serves on its own thread; false with the reason.
  bool Start(const std::string& address, int port, std::string& error);
  void Stop();
  // What the next scrape answers: a copy, taken under the lock.
  void Publish(const ServerFigures& figures);

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  ServerFigures figures_;
};

}  // namespace apps
