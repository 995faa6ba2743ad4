// Nothing a player earned is lost when the server goes down: a bot picks up an item on a real
// server and eats, the server is stopped, its settings file holds the player's record, and after
// a restart the same player (same name, same device folder, so the same user ID) comes back with
// the same inventory, as hungry and thirsty as it was, standing where it stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using support::ChildProcess;

const std::string& kServer = support::kServerProgram;
const std::string& kBot = support::kBotProgram;
using support::LastJsonLine;


// The keys of the settings file as an operator would list them, with the sqlite3 shell.
std::string SettingsKeys(const std::filesystem::path& file) {
  std::string command = "sqlite3 -readonly '" + file.string() + "' \"SELECT CAST(key AS TEXT) FROM settings ORDER BY 1\" 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

// The integer under the first key of the settings file that starts with `prefix` and holds
// `part`, or -1.
int SettingsInt(const std::filesystem::path& file, const std::string& prefix, const std::string& part) {
  std::string command = "sqlite3 -readonly '" + file.string() + "' \"SELECT value FROM settings WHERE CAST(key AS TEXT) LIKE '" +
                        prefix + "%" + part + "%' ORDER BY key LIMIT 1\" 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[64] = {};
  const bool read = fgets(buffer, sizeof buffer, pipe) != nullptr;
  pclose(pipe);
  return read ? std::atoi(buffer) : -1;
}

glm::vec3 Vec(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

struct BotRun {
  nlohmann::json line;
  std::string logs;
};

BotRun RunBot(uint16_t port, const std::filesystem::path& data, bool pickup, int seconds) {
  std::vector<std::string> argv{kBot, "--connect", "127.0.0.1:" + std::to_string(port), "--name", "Scavenger",
                                "--seconds", std::to_string(seconds), "--data", data.string()};
  // The first run eats its starter food and water two seconds in and saves often, so the record
  // holds the needs as they stand at the end.
  if (pickup) argv.insert(argv.end(), {"--pickup", "--eat", "2", "--save-every", "0.5"});
  ChildProcess bot(argv);
  int status = bot.Wait(std::chrono::seconds(seconds + 30));
  BotRun run{LastJsonLine(bot.Stdout()), bot.Stderr()};
  EXPECT_EQ(status, 0) << run.logs;
  return run;
}

TEST(SaveRestart, APickedUpItemTheNeedsAndThePlaceSurviveAServerRestart) {
  support::TempFolder data("vantor-save-restart");
  const std::filesystem::path serverData = data.path() / "server", botData = data.path() / "bot";
  uint16_t port = support::FreeUdpPort();
  auto startServer = [&] {
    return std::make_unique<ChildProcess>(std::vector<std::string>{
        kServer, "--level", "zombieland", "--port", std::to_string(port), "--data", serverData.string()});
  };

  auto server = startServer();
  ASSERT_TRUE(server->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Long enough to walk to the nearest item and stand for more than one save interval, and for
  // the needs' drain after the meal (at 1 s, then food every 15 s and drink every 10 s from the
  // character's start, s0): the run ends after the drain at s0 + 31 and before the one at s0 + 41.
  BotRun first = RunBot(port, botData, true, 37);
  ASSERT_TRUE(first.line.is_object() && first.line["character"].is_object()) << first.line << first.logs;
  const std::string inventory = first.line.value("inventory", "");
  ASSERT_FALSE(inventory.empty()) << first.line;
  ASSERT_NE(inventory.find("XB"), std::string::npos) << "the bot picked nothing up: " << first.line;
  const glm::vec3 stoppedAt = Vec(first.line["character"]["position"]);
  // Eaten at 99 and 99 after the first drain, the meal fills both (the server's answer is in two
  // seconds later); then food drains twice more (16 s, 31 s) and drink three times (11, 21,
  // 31 s), fewer if the bot's frames came late. Uneaten it would stand at 97 and 96 at most.
  // Its starters' food (XB7) and water (XB8), and whatever else it holds that can be used.
  const std::vector<std::string> ate = first.line.value("ate", std::vector<std::string>{});
  ASSERT_NE(std::find(ate.begin(), ate.end(), "XB7"), ate.end()) << first.line;
  ASSERT_NE(std::find(ate.begin(), ate.end(), "XB8"), ate.end()) << first.line;
  EXPECT_EQ(first.line["needsAfterMeal"], (nlohmann::json{{"food", 100}, {"water", 100}})) << first.line;
  EXPECT_EQ(server->Stop(), 0) << server->Stderr();

  std::string keys = SettingsKeys(serverData / "settings.db");
  for (const char* field : {"PLAYER_", "NAME_", "CHARACTERKEY_", "ITEM_", "EQUIP_", "FPSINDEX", "POS", "LEVELNAME",
                            "FOOD", "WATER", "HEALTH"})
    EXPECT_NE(keys.find(std::string(field)), std::string::npos) << field << " missing from the record:\n" << keys;
  EXPECT_NE(keys.find("zombieland"), std::string::npos) << keys;
  EXPECT_NE(keys.find("Scavenger"), std::string::npos) << keys;
  const int food = SettingsInt(serverData / "settings.db", "FOOD", "Scavenger");
  const int water = SettingsInt(serverData / "settings.db", "WATER", "Scavenger");
  EXPECT_GE(food, 98) << "the meal did not reach the record";
  EXPECT_GE(water, 97) << "the meal did not reach the record";
  EXPECT_LT(water, 100) << "the record missed the drain after the meal";

  server = startServer();
  ASSERT_TRUE(server->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  BotRun second = RunBot(port, botData, false, 8);
  ASSERT_TRUE(second.line.is_object() && second.line["character"].is_object()) << second.line << second.logs;
  EXPECT_EQ(second.line.value("inventory", ""), inventory) << second.line;
  // Back with the record's needs, less the second run's first drain (a fresh character: 99, 99).
  EXPECT_EQ(second.line["needs"], (nlohmann::json{{"food", food - 1}, {"water", water - 1}})) << second.line;
  EXPECT_LT(glm::length(Vec(second.line["character"]["position"]) - stoppedAt), 1.f)
      << "stopped at " << first.line["character"]["position"] << ", back at " << second.line["character"]["position"];
  EXPECT_EQ(server->Stop(), 0) << server->Stderr();
}

}  // namespace
