// The headless server and bots as real processes on 127.0.0.1: by address, and through the
// matchmaker and its relay.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <thread>

#include <glm/glm.hpp>

#include "tests/support/MatchmakerProcess.h"
#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using support::ChildProcess;

const std::string& kServer = support::kServerProgram;
const std::string& kBot = support::kBotProgram;
using support::LastJsonLine;


void ExpectBotsJoined(std::vector<std::unique_ptr<ChildProcess>>& bots, ChildProcess& server) {
  std::set<std::string> ids;
  for (auto& bot : bots) {
    int status = bot->Wait(std::chrono::seconds(40));
    nlohmann::json seen = LastJsonLine(bot->Stdout());
    EXPECT_EQ(status, 0) << bot->Stderr() << "\n--- server:\n" << server.Stderr();
    ASSERT_TRUE(seen.is_object()) << bot->Stdout();
    EXPECT_EQ(seen.value("connected", false), true) << seen.dump();
    EXPECT_EQ(seen.value("sharedState", false), true) << seen.dump();
    EXPECT_GE(seen.value("objects", 0), 1) << seen.dump();
    ids.insert(seen.value("connectionId", ""));
  }
  EXPECT_EQ(ids.size(), bots.size()) << "every bot has a connection ID of its own";
  EXPECT_EQ(ids.count(""), 0u);
}

// A server reached by address on a free port, with its own data folder, and bots for it.
struct LocalGame {
  support::TempFolder data{"vantor-e2e"};
  uint16_t port = support::FreeUdpPort();
  ChildProcess server{{kServer, "--level", "zombieland", "--port", std::to_string(port), "--max-players", "8",
                       "--data", (data.path() / "server").string()}};

  LocalGame() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

  // `count` bots named name1, name2, ..., each with a device folder of its own.
  std::vector<std::unique_ptr<ChildProcess>> Bots(int count, const std::string& name, std::vector<std::string> extra) {
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int i = 1; i <= count; ++i) {
      std::vector<std::string> argv{kBot, "--connect", "127.0.0.1:" + std::to_string(port), "--name",
                                    name + std::to_string(i), "--data",
                                    (data.path() / ("bot" + std::to_string(i))).string()};
      argv.insert(argv.end(), extra.begin(), extra.end());
      bots.push_back(std::make_unique<ChildProcess>(argv));
    }
    return bots;
  }
};

TEST(ServerAndBots, ThreeBotsPlayTenSecondsOnAServerReachedByAddress) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  auto bots = game.Bots(3, "bot", {"--seconds", "10"});
  ExpectBotsJoined(bots, game.server);
  ChildProcess& server = game.server;
  EXPECT_EQ(server.Stop(), 0) << "SIGTERM stops the server cleanly\n" << server.Stderr();
  EXPECT_NE(server.Stderr().find("Connection 3 joined"), std::string::npos) << server.Stderr();
}

// Three bots walk about for twenty seconds and stand still for the last two; what each saw of
// the others' characters must be where those characters say they stand.
TEST(ServerAndBots, WanderingBotsSeeEachOtherWhereTheyStand) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  auto bots = game.Bots(3, "walker", {"--seconds", "20", "--wander"});
  ChildProcess& server = game.server;

  struct Seen {
    std::string id;
    glm::vec3 position;
    std::map<std::string, glm::vec3> others;
  };
  auto vec = [](const nlohmann::json& v) { return glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>()); };
  std::vector<Seen> seen;
  for (auto& bot : bots) {
    ASSERT_EQ(bot->Wait(std::chrono::seconds(60)), 0) << bot->Stderr() << "\n--- server:\n" << server.Stderr();
    nlohmann::json line = LastJsonLine(bot->Stdout());
    ASSERT_TRUE(line.is_object() && line["character"].is_object()) << bot->Stdout() << bot->Stderr();
    const nlohmann::json& character = line["character"];
    EXPECT_EQ(character.value("alive", false), true) << line.dump();
    EXPECT_EQ(character.value("id", ""), line.value("connectionId", "-")) << line.dump();
    EXPECT_GT(line.value("travelled", 0.f), 10.f) << "a wandering bot walks: " << line.dump();
    Seen s{character.value("id", ""), vec(character["position"]), {}};
    for (const nlohmann::json& other : line["others"]) s.others[other.value("id", "")] = vec(other["position"]);
    seen.push_back(s);
  }
  std::set<std::string> ids;
  for (const Seen& s : seen) ids.insert(s.id);
  EXPECT_EQ(ids.size(), 3u) << "three characters, one each";
  for (const Seen& watcher : seen)
    for (const Seen& walker : seen) {
      if (&watcher == &walker) continue;
      auto it = watcher.others.find(walker.id);
      ASSERT_NE(it, watcher.others.end()) << watcher.id << " does not see " << walker.id;
      EXPECT_LT(glm::length(it->second - walker.position), 0.5f)
          << watcher.id << " sees " << walker.id << " away from where it stands";
    }
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

TEST(ServerAndBots, BotsFindTheServerByNameThroughTheMatchmakerAndItsRelay) {
  support::MatchmakerProcess matchmaker;
  ASSERT_TRUE(matchmaker.ok()) << matchmaker.Logs();
  support::TempFolder data("vantor-e2e");
  uint16_t port = support::FreeUdpPort();
  ChildProcess server({kServer, "--level", "zombieland", "--port", std::to_string(port), "--max-players", "4",
                       "--name", "Camp Kilo", "--matchmaker", matchmaker.url(), "--data",
                       (data.path() / "server").string()});
  ASSERT_TRUE(server.started());
  std::vector<std::unique_ptr<ChildProcess>> bots;
  for (int i = 1; i <= 2; ++i)
    bots.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{kBot, "--match", "Camp Kilo", "--matchmaker", matchmaker.url(), "--seconds", "8",
                                 "--data", (data.path() / ("bot" + std::to_string(i))).string()}));
  ExpectBotsJoined(bots, server);
  EXPECT_NE(server.Stderr().find("Create match succeeded"), std::string::npos) << server.Stderr();
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

}  // namespace
