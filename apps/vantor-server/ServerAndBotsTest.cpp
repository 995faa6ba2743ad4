// The headless server and bots as real processes on 127.0.0.1: by address, and through the
// matchmaker and its relay.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <glm/glm.hpp>

#include "game/core/GameText.h"
#include "tests/support/MatchmakerProcess.h"
#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

using support::ChildProcess;

const std::string& kServer = support::kServerProgram;
const std::string& kBot = support::kBotProgram;
using support::LastJsonLine;


// Waits for the bots one after another and judges each by its exit status and by the last JSON
// line on its standard output; `server` is there only for its log in the failure messages. The
// ASSERT returns from this helper alone, so the calling test still runs its own checks afterwards.
void ExpectBotsJoined(std::vector<std::unique_ptr<ChildProcess>>& bots, ChildProcess& server) {
  std::set<std::string> ids;
  for (auto& bot : bots) {
    int status = bot->Wait(std::chrono::seconds(40));
    nlohmann::json seen = LastJsonLine(bot->Stdout());
    EXPECT_EQ(status, 0) << bot->Stderr() << "\n--- server:\n" << server.Stderr();
    ASSERT_TRUE(seen.is_object()) << bot->Stdout();
    // The fallback given to each `value` call is one that fails the check, so a key missing from
    // the report counts as a failure.
    EXPECT_EQ(seen.value("connected", false), true) << seen.dump();
    EXPECT_EQ(seen.value("sharedState", false), true) << seen.dump();
    EXPECT_GE(seen.value("objects", 0), 1) << seen.dump();
    ids.insert(seen.value("connectionId", ""));
  }
  // The set folds duplicates together: three bots reporting 1, 1 and 2 leave two entries against
  // three bots. One missing ID would still count as a distinct entry, which is why the empty
  // string is ruled out separately.
  EXPECT_EQ(ids.size(), bots.size()) << "every bot has a connection ID of its own";
  EXPECT_EQ(ids.count(""), 0u);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A server reached by address on a free port, with its own data folder, and bots for it.
struct LocalGame {
  // Member order matters here: the server's arguments use both the folder and the port, so those
  // two must be initialised first. Destruction runs in reverse, so the server object goes before
  // the folder it was given.
  support::TempFolder data{"vantor-e2e"};
  uint16_t port = support::FreeUdpPort();
  ChildProcess server{{kServer, "--level", "zombieland", "--port", std::to_string(port), "--max-players", "8",
                       "--data", (data.path() / "server").string()}};

  // The members are built before this body runs, so the half second is time for the server to open
  // its port before a test sends bots to it.
  LocalGame() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

  // `count` bots named name<first>, name<first + 1>, ..., each with a device folder of its own.
  std::vector<std::unique_ptr<ChildProcess>> Bots(int count, const std::string& name, std::vector<std::string> extra,
                                                  int first = 1) {
    std::vector<std::unique_ptr<ChildProcess>> bots;
    for (int i = first; i < first + count; ++i) {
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
  // The third join must appear in the log, so one or two bots getting in is not enough.
  EXPECT_NE(server.Stderr().find("Connection 3 joined"), std::string::npos) << server.Stderr();
}

// A server asked for 40 more zombies makes them once zombieland's navmesh is ready, and three bots
// in one process each report the bytes their client received and sent while connected.
TEST(ServerAndBots, AServerMakesTheZombiesAskedAndEachBotCountsItsTraffic) {
  support::TempFolder data{"vantor-e2e"};
  const uint16_t port = support::FreeUdpPort();
  ChildProcess server({kServer, "--level", "zombieland", "--port", std::to_string(port), "--zombies", "40",
                       "--interest-radius", "0", "--data", (data.path() / "server").string()});
  ASSERT_TRUE(server.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ChildProcess crowd({kBot, "--connect", "127.0.0.1:" + std::to_string(port), "--count", "3", "--seconds", "8",
                      "--wander", "--data", (data.path() / "bots").string()});
  ASSERT_EQ(crowd.Wait(std::chrono::seconds(60)), 0) << crowd.Stderr() << "\n--- server:\n" << server.Stderr();
  std::istringstream out(crowd.Stdout());
  int lines = 0;
  for (std::string line; std::getline(out, line); ++lines) {
    nlohmann::json seen = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << line;
    SCOPED_TRACE(line);
    EXPECT_GT(seen.value("bytesReceived", 0.0), 0);
    EXPECT_GT(seen.value("bytesReceivedPerSecond", 0.0), 0);
    EXPECT_GT(seen.value("bytesSent", 0.0), 0);
    EXPECT_GT(seen.value("bytesSentPerSecond", 0.0), 0);
    EXPECT_GT(seen.value("connectedSeconds", 0.0), 4) << "connected for most of its eight seconds";
    EXPECT_NEAR(seen.value("bytesReceivedPerSecond", 0.0),
                seen.value("bytesReceived", 0.0) / seen.value("connectedSeconds", 1.0), 1e-3);
    EXPECT_GE(seen.value("objects", 0), 40) << "with interest off every zombie reaches every client";
  }
  EXPECT_EQ(lines, 3) << crowd.Stdout();
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
  const std::string log = server.Stderr();
  EXPECT_NE(log.find("interest: off, every client sees every object"), std::string::npos) << log;
  const size_t made = log.find("zombies: made 40 of 40 over the level's ground (");
  ASSERT_NE(made, std::string::npos) << log;
  EXPECT_LT(log.find("navmesh ready"), made) << "made once the navmesh is ready";
  EXPECT_EQ(Count(log, "zombies: made"), 1u) << log;
}

// Three bots walk about for twenty seconds and stand still for the last two; what each saw of
// the others' characters must be where those characters say they stand.
TEST(ServerAndBots, WanderingBotsSeeEachOtherWhereTheyStand) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  auto bots = game.Bots(3, "walker", {"--seconds", "20", "--wander"});
  ChildProcess& server = game.server;

  // One bot's final report: its own ID and position, and where it saw the other characters, keyed
  // by their IDs.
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
    // Indexing a missing key of this non-const object inserts null, so a report without a
    // character fails here instead of throwing further down.
    ASSERT_TRUE(line.is_object() && line["character"].is_object()) << bot->Stdout() << bot->Stderr();
    const nlohmann::json& character = line["character"];
    EXPECT_EQ(character.value("alive", false), true) << line.dump();
    // The two fallbacks differ on purpose: if both IDs were missing, equal fallbacks would let the
    // check pass.
    EXPECT_EQ(character.value("id", ""), line.value("connectionId", "-")) << line.dump();
    EXPECT_GT(line.value("travelled", 0.f), 10.f) << "a wandering bot walks: " << line.dump();
    Seen s{character.value("id", ""), vec(character["position"]), {}};
    for (const nlohmann::json& other : line["others"]) s.others[other.value("id", "")] = vec(other["position"]);
    seen.push_back(s);
  }
  // Distinct IDs are needed before the comparison below, because positions are looked up by ID.
  std::set<std::string> ids;
  for (const Seen& s : seen) ids.insert(s.id);
  EXPECT_EQ(ids.size(), 3u) << "three characters, one each";
  // Goes through ordered pairs, since A seeing B says nothing about B seeing A: three bots give
  // six comparisons. A report is told from itself by address, not by ID.
  for (const Seen& watcher : seen)
    for (const Seen& walker : seen) {
      if (&watcher == &walker) continue;
      auto it = watcher.others.find(walker.id);
      ASSERT_NE(it, watcher.others.end()) << watcher.id << " does not see " << walker.id;
      // A character seen at (4, 0, 3) that stands at (4.3, 0, 3.3) is about 0.42 away and passes;
      // 0.5 or more fails.
      EXPECT_LT(glm::length(it->second - walker.position), 0.5f)
          << watcher.id << " sees " << walker.id << " away from where it stands";
    }
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

// Four bots fight for thirty seconds with what a new player holds, through a player's own aim and
// trigger: shots are fired, characters die and come back, and every death one bot suffered is a
// kill another bot counted, or a zombie's that credits nobody.
TEST(ServerAndBots, FightingBotsKillAndDieAndTheirTalliesAddUp) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  // They fight one another: zombies are out of their sight (though not they out of the zombies').
  auto bots = game.Bots(4, "fighter", {"--seconds", "30", "--fight", "--sight", "0"});
  int shots = 0, kills = 0, deaths = 0, uncredited = 0;
  std::vector<nlohmann::json> lines;
  for (auto& bot : bots) {
    ASSERT_EQ(bot->Wait(std::chrono::seconds(90)), 0) << bot->Stderr() << "\n--- server:\n" << game.server.Stderr();
    nlohmann::json line = LastJsonLine(bot->Stdout());
    ASSERT_TRUE(line.is_object() && line.contains("shots") && line.contains("kills") && line.contains("deaths") &&
                line.contains("roster") && line.contains("uncreditedDeaths"))
        << bot->Stdout();
    shots += line["shots"].get<int>();
    kills += line["kills"].get<int>();
    deaths += line["deaths"].get<int>();
    uncredited += line["uncreditedDeaths"].get<int>();
    lines.push_back(line);
  }
  EXPECT_GT(shots, 0);
  EXPECT_GT(deaths, 0) << "thirty seconds of fighting kill somebody";
  EXPECT_EQ(kills + uncredited, deaths) << "each death is one bot's kill, or a zombie's (or a fall's) that credits nobody";
  // Every bot ends with the same roster, and it counts what each bot saw of its own fights.
  const std::string roster = lines[0]["roster"].get<std::string>();
  std::vector<std::string_view> columns = game::SplitText(roster, '|');
  ASSERT_EQ(columns.size(), 6u) << roster;
  std::vector<std::string_view> ids = game::SplitText(columns[0], ','), scores = game::SplitText(columns[2], ','),
                                deads = game::SplitText(columns[3], ','), names = game::SplitText(columns[4], ',');
  ASSERT_EQ(ids.size(), 5u) << "four players and the final empty cell: " << roster;
  for (const nlohmann::json& line : lines) {
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line["roster"].get<std::string>(), roster);
    const std::string id = line["connectionId"].get<std::string>();
    auto at = std::find(ids.begin(), ids.end(), id);
    ASSERT_NE(at, ids.end()) << roster;
    const size_t i = size_t(at - ids.begin());
    EXPECT_EQ(names[i].substr(0, 7), "fighter");
    EXPECT_EQ(std::string(scores[i]), std::to_string(line["kills"].get<int>())) << roster;
    EXPECT_EQ(std::string(deads[i]), std::to_string(line["deaths"].get<int>())) << roster;
  }
  EXPECT_EQ(game.server.Stop(), 0) << game.server.Stderr();
}

// Three bots fight for a minute in zombieland, whose zombies hunt them: the zombies stay about,
// they reach and hit the bots, and the bots count the zombies they saw and killed.
TEST(ServerAndBots, FightingBotsMeetTheZombiesOfZombieland) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  // Two shoot what they meet near them; the third, bait, looks far, walks right up to a hunter and
  // never fires, so a zombie's blow lands however quickly the shooters kill what comes at them.
  // The bait goes first: the shooters would otherwise fight whatever it walks up to.
  auto bots = game.Bots(1, "bait", {"--seconds", "60", "--fight", "--hold-fire", "--sight", "150"}, 3);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  for (auto& shooter : game.Bots(2, "hunter", {"--seconds", "55", "--fight"})) bots.push_back(std::move(shooter));
  int seen = 0, killed = 0, hits = 0;
  std::string lines;  // every bot's line, for the messages below
  for (auto& bot : bots) {
    ASSERT_EQ(bot->Wait(std::chrono::seconds(120)), 0) << bot->Stderr() << "\n--- server:\n" << game.server.Stderr();
    nlohmann::json line = LastJsonLine(bot->Stdout());
    ASSERT_TRUE(line.is_object() && line.contains("zombiesSeen") && line.contains("zombieKills") &&
                line.contains("zombieHits") && line.contains("zombiesAlive"))
        << bot->Stdout();
    SCOPED_TRACE(line.dump());
    lines += line.dump() + "\n";
    EXPECT_GT(line["zombiesAlive"].get<int>(), 0) << "the level keeps its zombies about";
    EXPECT_LE(line["zombieKills"].get<int>(), line["zombiesSeen"].get<int>()) << "a kill is of a zombie it saw";
    seen += line["zombiesSeen"].get<int>();
    killed += line["zombieKills"].get<int>();
    hits += line["zombieHits"].get<int>();
  }
  EXPECT_GT(seen, 0) << "the bots met zombies\n" << lines;
  EXPECT_GT(hits, 0) << "a zombie reached a bot and hit it\n" << lines;
  // Whether the shooters' shots bring one down in the minute varies with where the hunters stand;
  // a client's weapon killing a zombie is shown on two devices in the brains' tests. Here the
  // counts only have to add up.
  EXPECT_LE(killed, seen) << lines;
  EXPECT_NE(game.server.Stderr().find("navmesh ready"), std::string::npos) << game.server.Stderr();
  EXPECT_EQ(game.server.Stop(), 0) << game.server.Stderr();
}

// Eight connections that never say hello fill the game; the server closes them at its hello time
// (10 s) and a bot that keeps trying gets in then, and not before.
TEST(ServerAndBots, AGameFullOfConnectionsThatNeverSayHelloTakesABotAtTheHelloTime) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  ChildProcess idle({kBot, "--connect", "127.0.0.1:" + std::to_string(game.port), "--idle-connections", "8",
                     "--seconds", "20"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto late = game.Bots(1, "late", {"--seconds", "16", "--reconnect"});
  ASSERT_EQ(idle.Wait(std::chrono::seconds(30)), 0) << idle.Stderr();
  nlohmann::json held = LastJsonLine(idle.Stdout());
  EXPECT_EQ(held.value("idleConnections", 0), 8) << held.dump();
  EXPECT_EQ(held.value("accepted", 0), 8) << held.dump();
  EXPECT_EQ(held.value("closedByServer", 0), 8) << held.dump();
  EXPECT_GE(held.value("firstClosedAfter", 0.0), 9.5) << "closed for the hello time, not before: " << held.dump();
  ASSERT_EQ(late[0]->Wait(std::chrono::seconds(40)), 0) << late[0]->Stderr() << "\n--- server:\n"
                                                         << game.server.Stderr();
  nlohmann::json seen = LastJsonLine(late[0]->Stdout());
  EXPECT_TRUE(seen["character"].is_object()) << seen.dump();
  EXPECT_GT(seen.value("characterAfter", 0.0), 5.0) << "the game was full until the idle ones went: " << seen.dump();
  EXPECT_EQ(game.server.Stop(), 0);
  EXPECT_EQ(Count(game.server.Stderr(), "closed: not ready after 10 s"), 8u) << game.server.Stderr();
}

// A bot dropping 150 items a second is held to the drop rate and then cut off; another bot plays on.
TEST(ServerAndBots, ADropFloodingBotIsHeldToTheDropRateAndCutOffWhileAnotherPlaysOn) {
  LocalGame game;
  ASSERT_TRUE(game.server.started());
  auto bots = game.Bots(2, "bot", {"--seconds", "7"});
  auto flooder = game.Bots(1, "flooder", {"--seconds", "7", "--drop-flood", "150"}, 3);
  for (auto& bot : bots) {
    ASSERT_EQ(bot->Wait(std::chrono::seconds(40)), 0) << bot->Stderr() << "\n--- server:\n" << game.server.Stderr();
    EXPECT_EQ(LastJsonLine(bot->Stdout()).value("connected", false), true);
  }
  flooder[0]->Wait(std::chrono::seconds(40));
  nlohmann::json flood = LastJsonLine(flooder[0]->Stdout());
  EXPECT_GE(flood.value("dropsSent", 0), 300) << flood.dump();
  EXPECT_EQ(flood.value("connected", true), false) << "cut off for flooding: " << flood.dump();
  EXPECT_EQ(game.server.Stop(), 0);
  const std::string log = game.server.Stderr();
  EXPECT_NE(log.find("commands dropped over their rate (CmdDropitem, family drop"), std::string::npos) << log;
  EXPECT_NE(log.find("disconnected: it sent drop commands"), std::string::npos) << log;
}

// The bots get only the game's name and the matchmaker's URL, never the server's port, so "Camp
// Kilo" has to be the same text on both sides.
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
