// The figures an operator reads off a running server, from a real server with bots on it: the
// stats line in its log and the same figures scraped from /metrics.
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using support::ChildProcess;

// The last stats line in `log` that counts `players` players, or "".
std::string LastStatsLine(const std::string& log, int players) {
  std::string found, line;
  std::istringstream in(log);
  while (std::getline(in, line))
    if (line.find("stats: ") != std::string::npos &&
        line.find(" players " + std::to_string(players) + " ") != std::string::npos)
      found = line;
  return found;
}

// "name value" rows of a Prometheus text answer; comments skipped.
std::map<std::string, double> Samples(const std::string& text) {
  std::map<std::string, double> samples;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string name;
    double value = 0;
    if (row >> name >> value) samples[name] = value;
  }
  return samples;
}

TEST(ServerFigures, AStatsLineAndMetricsTellOfTheBotsOnTheServer) {
  support::TempFolder data{"vantor-figures"};
  const uint16_t port = support::FreeUdpPort();
  const uint16_t metricsPort = support::FreeTcpPort();
  ChildProcess server({support::kServerProgram, "--level", "zombieland", "--port", std::to_string(port),
                       "--data", (data.path() / "server").string(), "--stats-interval", "1", "--metrics-port",
                       std::to_string(metricsPort)});
  ASSERT_TRUE(server.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Two walkers, so the server has each one's moves to send to the other all along.
  auto walker = [&](const std::string& name) {
    return std::make_unique<ChildProcess>(std::vector<std::string>{
        support::kBotProgram, "--connect", "127.0.0.1:" + std::to_string(port), "--name", name, "--seconds", "8",
        "--wander", "--data", (data.path() / name).string()});
  };
  auto bot = walker("walker1");
  auto other = walker("walker2");

  // A whole period with both characters in the game.
  std::string line;
  for (int i = 0; i < 300 && line.empty() && bot->running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line = LastStatsLine(server.Stderr(), 2);
  }
  ASSERT_FALSE(line.empty()) << server.Stderr();
  std::smatch parts;
  const std::regex shape(
      R"(stats: ticks (\d+) mean ([\d.]+) p99 ([\d.]+) max ([\d.]+) connections (\d+) players (\d+) objects (\d+) )"
      R"(out (\d+) B/s in (\d+) B/s)");
  ASSERT_TRUE(std::regex_search(line, parts, shape)) << line;
  EXPECT_GT(std::stoi(parts[1]), 0) << line;
  EXPECT_LE(std::stod(parts[2]), std::stod(parts[4])) << "the mean is at most the worst: " << line;
  EXPECT_LE(std::stod(parts[3]), std::stod(parts[4])) << "the 99th percentile is at most the worst: " << line;
  EXPECT_EQ(parts[5], "2") << line;
  EXPECT_GE(std::stoi(parts[7]), 2) << "the bots' characters at least: " << line;
  EXPECT_GT(std::stoi(parts[8]), 0) << "the server sends each walker the other's moves: " << line;
  EXPECT_GT(std::stoi(parts[9]), 0) << "the walkers' clients talk to the server: " << line;

  // /metrics tells the same, on 127.0.0.1 only.
  httplib::Client client("127.0.0.1", metricsPort);
  client.set_connection_timeout(3);
  client.set_read_timeout(3);
  auto answer = client.Get("/metrics");
  ASSERT_TRUE(answer) << "no answer from /metrics";
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
  const auto samples = Samples(answer->body);
  for (const char* name :
       {"vantor_server_connections", "vantor_server_players", "vantor_server_objects",
        "vantor_server_tick_mean_milliseconds", "vantor_server_tick_p99_milliseconds",
        "vantor_server_tick_max_milliseconds", "vantor_server_bytes_out_per_second",
        "vantor_server_bytes_in_per_second", "vantor_server_ticks_total", "vantor_server_bytes_sent_total",
        "vantor_server_bytes_received_total"}) {
    EXPECT_EQ(samples.count(name), 1u) << name << " is missing:\n" << answer->body;
    EXPECT_NE(answer->body.find("# TYPE " + std::string(name) + " "), std::string::npos) << name;
  }
  if (bot->running() && other->running()) {
    EXPECT_EQ(samples.at("vantor_server_players"), 2) << answer->body;
    EXPECT_EQ(samples.at("vantor_server_connections"), 2) << answer->body;
  }
  EXPECT_GE(samples.at("vantor_server_objects"), 2) << answer->body;
  EXPECT_GT(samples.at("vantor_server_bytes_out_per_second"), 0) << answer->body;
  EXPECT_GT(samples.at("vantor_server_ticks_total"), 30) << answer->body;
  EXPECT_GT(samples.at("vantor_server_bytes_sent_total"), 0) << answer->body;
  EXPECT_LE(samples.at("vantor_server_tick_p99_milliseconds"), samples.at("vantor_server_tick_max_milliseconds"));
  EXPECT_EQ(client.Get("/elsewhere")->status, 404);

  EXPECT_EQ(bot->Wait(std::chrono::seconds(40)), 0) << bot->Stderr();
  EXPECT_EQ(other->Wait(std::chrono::seconds(40)), 0) << other->Stderr();
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
  EXPECT_NE(server.Stderr().find("metrics at http://127.0.0.1:" + std::to_string(metricsPort) + "/metrics"),
            std::string::npos)
      << server.Stderr();
}

TEST(ServerFigures, AMetricsPortInUseStopsTheServerBeforeItHosts) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof at;
  getsockname(taken, reinterpret_cast<sockaddr*>(&at), &length);
  const int port = ntohs(at.sin_port);

  support::TempFolder data{"vantor-figures"};
  ChildProcess server({support::kServerProgram, "--port", std::to_string(support::FreeUdpPort()), "--data",
                       (data.path() / "server").string(), "--metrics-port", std::to_string(port)});
  EXPECT_EQ(server.Wait(std::chrono::seconds(30)), 1) << server.Stderr();
  EXPECT_NE(server.Stderr().find("cannot serve metrics on 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << server.Stderr();
  EXPECT_EQ(server.Stderr().find("Server is Initialized!"), std::string::npos) << server.Stderr();
  close(taken);
}

}  // namespace
