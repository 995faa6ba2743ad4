// Several bots in one vantor-bot process (--count): each is a device of its own on the server,
// with its own folder, name and JSON line, and each sees the others play.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using support::ChildProcess;

TEST(BotCrowd, FourBotsInOneProcessEachPlayAsAPlayerOfTheirOwn) {
  support::TempFolder data{"vantor-crowd"};
  const uint16_t port = support::FreeUdpPort();
  ChildProcess server({support::kServerProgram, "--level", "zombieland", "--port", std::to_string(port), "--data",
                       (data.path() / "server").string()});
  ASSERT_TRUE(server.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::filesystem::path bots = data.path() / "bots";
  ChildProcess crowd({support::kBotProgram, "--connect", "127.0.0.1:" + std::to_string(port), "--count", "4",
                      "--name", "crowd", "--seconds", "8", "--wander", "--data", bots.string()});
  ASSERT_EQ(crowd.Wait(std::chrono::seconds(60)), 0) << crowd.Stderr() << "\n--- server:\n" << server.Stderr();

  // One JSON line a bot, numbered 1 to 4.
  std::map<int, nlohmann::json> lines;
  std::istringstream out(crowd.Stdout());
  for (std::string line; std::getline(out, line);) {
    nlohmann::json seen = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << line;
    EXPECT_TRUE(lines.emplace(seen.value("bot", 0), seen).second) << "bot " << seen.value("bot", 0) << " twice";
  }
  ASSERT_EQ(lines.size(), 4u) << crowd.Stdout();
  std::set<std::string> ids;
  for (int bot = 1; bot <= 4; ++bot) {
    ASSERT_EQ(lines.count(bot), 1u) << "no line of bot " << bot << ":\n" << crowd.Stdout();
    const nlohmann::json& seen = lines[bot];
    EXPECT_EQ(seen.value("connected", false), true) << seen.dump();
    ASSERT_TRUE(seen["character"].is_object()) << seen.dump();
    EXPECT_EQ(seen["character"].value("id", ""), seen.value("connectionId", "-")) << seen.dump();
    ids.insert(seen.value("connectionId", ""));
    EXPECT_TRUE(std::filesystem::is_directory(bots / ("bot" + std::to_string(bot)))) << "bot" << bot;
    EXPECT_NE(crowd.Stderr().find("bot " + std::to_string(bot) + ": character after"), std::string::npos)
        << crowd.Stderr();
  }
  EXPECT_EQ(ids.size(), 4u) << "four players, each with a connection of its own";
  for (const auto& [bot, seen] : lines) {
    // Every bot sees the other three, and the roster names all four.
    std::set<std::string> others;
    for (const nlohmann::json& other : seen["others"]) others.insert(other.value("id", ""));
    std::set<std::string> expected = ids;
    expected.erase(seen.value("connectionId", ""));
    EXPECT_EQ(others, expected) << seen.dump();
    for (int named = 1; named <= 4; ++named)
      EXPECT_NE(seen.value("roster", "").find("crowd" + std::to_string(named) + ","), std::string::npos)
          << seen.value("roster", "");
  }
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

// Without --data the bots would share the one default folder, and with it one user ID.
TEST(BotCrowd, ACrowdWithoutAFolderForItsBotsIsRefused) {
  ChildProcess crowd({support::kBotProgram, "--connect", "127.0.0.1:1", "--count", "2"});
  EXPECT_EQ(crowd.Wait(std::chrono::seconds(10)), 2);
  EXPECT_EQ(crowd.Stderr().rfind("vantor-bot: --count needs --data DIR, where each bot keeps its folder\n", 0), 0u)
      << crowd.Stderr();
}

}  // namespace
