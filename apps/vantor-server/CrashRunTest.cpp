// The server dies without warning and comes back: a real vantor-server with bots that pick up
// and walk about, saving ten times a second, is killed with SIGKILL at a random moment, round
// after round, and restarted on the same data folder. After each kill:
//  - the settings file passes SQLite's integrity check;
//  - every player record is whole: its eleven keys are there together, its identity fields
//    agree with its record key, its texts parse, and it is a state the player saved, never a
//    mix of two saves, nor an older save than one already read back;
//  - nothing is lost or doubled across the restart: each bot, back on the restarted server,
//    holds its record's inventory plus only what the server's log says it handed that player
//    since (the level puts its items back on restart; inventories are what count), and no
//    record ever holds more than it held plus what its player was handed.
//
// Sections: reading the settings file; records and their checks; the bots; the rounds.
//
// How a mix would show. A record has no save counter, so each life of the server has the file
// read every few milliseconds (each read one transaction, a consistent snapshot) and keeps every
// distinct record seen. The record left by the kill must be the last one seen or one saved after
// it; never an earlier one. A walking bot stands somewhere else at every save, so a position it
// has already left names that save: a record at such a position whose other fields differ (its
// inventory from one save, its place from another) fails, read live or left by the kill; so does
// a picker's new record at its last place with another inventory, as a picker moves when it
// picks. What stays invisible is a mix of two saves that differ only where the bot stood still,
// or of the last two saves when the last was never read and the bot was not moving; there the
// store's one-transaction batch is the guarantee, and the integrity and wholeness checks back it.
//
// VANTOR_CRASH_ROUNDS (default 20; `make crash-long` runs 200) and VANTOR_CRASH_SEED (printed
// at the start; the same seed replays the same kill times) steer a run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "game/core/GameText.h"
#include "game/items/InventoryText.h"
#include "game/save/PlayerSave.h"
#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NetFixture.h"

namespace {

namespace fs = std::filesystem;
using support::ChildProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return end && !*end ? value : fallback;
}

// ---- Reading the settings file --------------------------------------------------------------

// The file opened read-only with the sqlite3 C API; values read as text whatever their column
// type, so the checks hold however the store lays its columns out.
class SettingsFileReader {
 public:
  explicit SettingsFileReader(const fs::path& file) {
    if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
      return;
    }
    sqlite3_busy_timeout(db_, 2000);
  }
  ~SettingsFileReader() {
    if (db_) sqlite3_close_v2(db_);
  }
  SettingsFileReader(const SettingsFileReader&) = delete;
  SettingsFileReader& operator=(const SettingsFileReader&) = delete;

  // Every key and value in one statement, so one snapshot of the file; nothing on an error.
  std::optional<std::map<std::string, std::string>> ReadAll() {
    if (!error_.empty()) return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT CAST(key AS TEXT), CAST(value AS TEXT) FROM settings", -1, &statement,
                           nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return std::nullopt;
    }
    std::map<std::string, std::string> values;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
      values[Column(statement, 0)] = Column(statement, 1);
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
      error_ = sqlite3_errstr(code);
      return std::nullopt;
    }
    return values;
  }

  // "ok", or what PRAGMA integrity_check found.
  std::string IntegrityCheck() {
    if (!error_.empty()) return error_;
    std::string verdict;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) verdict += (verdict.empty() ? "" : "; ") + Column(statement, 0);
    sqlite3_finalize(statement);
    return verdict.empty() ? "no answer" : verdict;
  }

  const std::string& error() const { return error_; }

 private:
  static std::string Column(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
  }

  sqlite3* db_ = nullptr;
  std::string error_;
};

// ---- Records and their checks ---------------------------------------------------------------

// The prefixes of a record's eleven keys, in PlayerSave's order.
constexpr std::array<const char*, 11> kFields = {"PLAYER_", "NAME_", "CHARACTERKEY_", "ITEM_", "EQUIP_",  "FPSINDEX",
                                                 "POS",     "LEVELNAME", "FOOD",       "WATER", "HEALTH"};
enum Field { kPlayer, kName, kCharacterKey, kItem, kEquip, kFpsIndex, kPos, kLevelName, kFood, kWater, kHealth };

using Record = std::array<std::optional<std::string>, kFields.size()>;

// The player records of a snapshot, by record key. Only keys of the eleven families count.
std::map<std::string, Record> RecordsOf(const std::map<std::string, std::string>& values) {
  std::map<std::string, Record> records;
  for (const auto& [key, value] : values)
    for (size_t f = 0; f < kFields.size(); ++f) {
      std::string_view prefix = kFields[f];
      if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
        records[key.substr(prefix.size())][f] = value;
    }
  return records;
}

std::string Describe(const Record& r) {
  std::string text;
  for (size_t f = 0; f < kFields.size(); ++f)
    text += std::string(f ? " " : "") + kFields[f] + "=" + (r[f] ? "\"" + *r[f] + "\"" : "(absent)");
  return text;
}

bool IsWholeNumber(const std::string& text) { return game::itemtext::ParseInt(text).has_value(); }

// The items held, counted by how many of each (what a duplicate would raise).
int ItemCount(const std::string& inventory) {
  int count = 0;
  if (auto entries = game::itemtext::ReadInventoryText(inventory, 4, 4))
    for (const auto& e : *entries) count += e.num;
  return count;
}

// Units a new player starts with: the player templates' StarterItems (an axe, two cans of food,
// two bottles of water; PlayerEquipmentTest pins them down).
constexpr int kStarterUnits = 5;

// Units of each item per entry ID: what one inventory must hold at least of another.
std::map<std::string, int> UnitsById(const std::string& inventory) {
  std::map<std::string, int> units;
  if (auto entries = game::itemtext::ReadInventoryText(inventory, 4, 4))
    for (const auto& e : *entries) units[e.itemId] += e.num;
  return units;
}

bool Holds(const std::string& inventory, const std::string& part) {
  std::map<std::string, int> has = UnitsById(inventory);
  for (const auto& [id, units] : UnitsById(part))
    if (has[id] < units) return false;
  return true;
}

// The units the server handed to each user ID from the level, from its log lines
// "Item <ID> x<units> handed to <user ID>" in log[from, to).
std::map<std::string, int> HandedOver(const std::string& log, size_t from, size_t to = std::string::npos) {
  std::map<std::string, int> units;
  std::string_view text(log);
  text = text.substr(std::min(from, text.size()), to == std::string::npos ? std::string_view::npos : to - from);
  for (std::string_view line : game::SplitText(text, '\n')) {
    size_t at = line.find("Item ");
    size_t x = line.find(" x", at);
    size_t to = line.find(" handed to ", x);
    if (at == std::string_view::npos || x == std::string_view::npos || to == std::string_view::npos) continue;
    if (auto n = game::itemtext::ParseInt(line.substr(x + 2, to - x - 2)))
      units[std::string(line.substr(to + 11))] += *n;
  }
  return units;
}

// Empty when the record is whole and reads as one; otherwise what is wrong with it.
std::string WholenessProblem(const std::string& key, const Record& r) {
  size_t present = 0;
  for (const auto& v : r) present += v.has_value();
  if (present != kFields.size()) return "torn: " + std::to_string(present) + " of 11 keys present";
  const std::string &player = *r[kPlayer], &name = *r[kName], &characterKey = *r[kCharacterKey];
  if (game::PlayerSave::RecordKey(player, *r[kLevelName], characterKey, name) != key)
    return "its PLAYER_, LEVELNAME, CHARACTERKEY_ and NAME_ do not make its record key";
  if (*r[kLevelName] != "zombieland") return "LEVELNAME is not the level played";
  for (Field f : {kFpsIndex, kFood, kWater, kHealth})
    if (!IsWholeNumber(*r[f])) return std::string(kFields[f]) + " is not a whole number";
  // What the game writes reads back to the same text: a cut or spliced text does not.
  auto entries = game::itemtext::ReadInventoryText(*r[kItem], 4, 4);
  if (!entries || game::itemtext::WriteInventoryText(*entries) != *r[kItem]) return "ITEM_ is not an inventory text";
  std::vector<int> stickers;
  for (const auto& s : game::itemtext::ReadStickerText(*r[kEquip])) stickers.push_back(s.index);
  if (game::itemtext::WriteStickerText(stickers) != *r[kEquip]) return "EQUIP_ is not a sticker text";
  std::vector<std::string_view> parts = game::SplitText(*r[kPos], ',');
  bool position = parts.size() == 3;
  for (std::string_view part : parts) {
    std::string text(part);
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    position = position && !text.empty() && !*end && std::isfinite(v);
  }
  if (!position) return "POS is not three coordinates";
  return "";
}

// Empty unless `r` takes its position from one save in `history` and something else from
// another. A bot stands somewhere new at every save while it moves, so a position that the bot
// has already left names that one save. (A picker's hand may take an item where it stands, so
// new items at the last saved position are a pickup; lost or doubled items are checked apart.)
std::string MixProblem(const std::vector<Record>& history, const Record& r) {
  for (size_t i = 0; i < history.size(); ++i) {
    const Record& s = history[i];
    if (s[kPos] != r[kPos] || s == r) continue;
    bool leftThere = i + 1 < history.size() && history[i + 1][kPos] != s[kPos];
    if (leftThere)
      return "a mix: its position is one save's, the rest is not\nrecord: " + Describe(r) + "\nsave:   " + Describe(s);
  }
  return "";
}

// The distinct records one key went through in one life of the server, in order.
struct History {
  std::vector<Record> seen;
  void Add(const Record& r) {
    if (seen.empty() || seen.back() != r) seen.push_back(r);
  }
};

// ---- The bots -------------------------------------------------------------------------------

// A bot's identity is its device folder (which keeps its user ID). A picker that came back with
// its item once moves to a new folder, a new player, so every life of the server has pickups.
struct Bot {
  std::string name;
  bool picker;
  int generation = 0;
  fs::path Data(const fs::path& root) const { return root / (name + "-" + std::to_string(generation)); }
};

// The user ID a device folder's settings hold, once the bot has run there.
std::string DeviceUid(const fs::path& folder) {
  if (!fs::exists(folder / "settings.db")) return "";
  SettingsFileReader reader(folder / "settings.db");
  auto values = reader.ReadAll();
  return values && values->count("UID") ? values->at("UID") : "";
}

std::vector<std::string> BotArgs(uint16_t port, const Bot& bot, const fs::path& root, int seconds) {
  return {support::kBotProgram, "--connect", "127.0.0.1:" + std::to_string(port), "--name", bot.name, "--data",
          bot.Data(root).string(), "--seconds", std::to_string(seconds)};
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// ---- The rounds -----------------------------------------------------------------------------

class CrashRun : public ::testing::Test {
 protected:
  support::TempFolder root{"vantor-crash"};
  fs::path serverData = root.path() / "server";
  fs::path settingsFile = serverData / "settings.db";
  uint16_t port = support::FreeUdpPort();
  std::vector<Bot> bots{{"Picker1", true}, {"Picker2", true}, {"Walker1", false}, {"Walker2", false}};
  int lateChecks = 0;

  // Four bots load the level at once after every restart; under the sanitizers on a small
  // machine that can take longer than the ten seconds a connection normally has for its hello.
  // The run is about records, so the server gives them a minute.
  CrashRun() {
    engine::Log log;
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::Open(settingsFile, log);
    EXPECT_TRUE(store && store->SetFloat("net_hello_timeout", 60)) << "the server's settings file";
  }

  std::unique_ptr<ChildProcess> StartServer() {
    auto server = std::make_unique<ChildProcess>(std::vector<std::string>{
        support::kServerProgram, "--level", "zombieland", "--port", std::to_string(port), "--data",
        serverData.string(), "--stats-every", "0"});
    bool up = WaitFor([&] { return server->Stderr().find("Server is Initialized!") != std::string::npos; }, 20s);
    EXPECT_TRUE(up) << "the server did not come up\n" << server->Stderr();
    return server;
  }

  // The record key of the bot's present identity, "" when it has none yet.
  std::string RecordKeyOf(const Bot& bot, const std::map<std::string, Record>& records) const {
    std::string uid = DeviceUid(bot.Data(root.path()));
    if (uid.empty()) return "";
    for (const auto& [key, r] : records)
      if (*r[kPlayer] == uid && *r[kName] == bot.name) return key;
    return "";
  }

  // Each bot that has a record comes back idle and says what it holds: its record's inventory,
  // plus only what the server handed it since (the level's items are back after a restart, and
  // a player's copy on the server glides from the spawn point to the recorded place, through
  // whatever lies between). A bot that answered before its record reached it is asked again,
  // for longer. Answers: bot name -> inventory.
  std::map<std::string, std::string> InventoriesAfterRestart(ChildProcess& server,
                                                            const std::map<std::string, Record>& records,
                                                            const std::string& round,
                                                            const std::function<void()>& whileWaiting) {
    std::map<std::string, std::string> inventories;
    struct Check {
      const Bot* bot;
      const Record* record;
      std::unique_ptr<ChildProcess> process;
    };
    for (int seconds : {2, 5}) {
      std::vector<Check> checks;
      size_t logFrom = server.Stderr().size();
      for (const Bot& bot : bots) {
        std::string key = RecordKeyOf(bot, records);
        if (key.empty() || inventories.count(bot.name)) continue;
        checks.push_back({&bot, &records.at(key), std::make_unique<ChildProcess>(BotArgs(port, bot, root.path(), seconds))});
      }
      // Each stops as soon as it has printed, so none lingers (and saves) while another is awaited.
      std::vector<bool> printedBy(checks.size(), false);
      WaitFor([&] {
        whileWaiting();
        bool all = true;
        for (size_t i = 0; i < checks.size(); ++i) {
          if (!printedBy[i] && checks[i].process->Stdout().find('\n') != std::string::npos) {
            checks[i].process->Stop();
            printedBy[i] = true;
          }
          all = all && printedBy[i];
        }
        return all;
      }, std::chrono::seconds(seconds + 20));
      bool late = false;
      for (size_t i = 0; i < checks.size(); ++i) {
        Check& c = checks[i];
        const bool printed = printedBy[i];
        c.process->Stop();
        nlohmann::json line = support::LastJsonLine(c.process->Stdout());
        if (!printed || !line.is_object()) {
          ADD_FAILURE() << round << c.bot->name << " printed no JSON line: " << c.process->Stdout() << "\n"
                        << c.process->Stderr();
          continue;
        }
        // The player manager logs the record's arrival during a frame, before the line is printed.
        bool arrived = line["character"].is_object() && c.process->Stderr().find("Record of ") != std::string::npos;
        if (!arrived) {
          late = true;
          continue;
        }
        const std::string inventory = line.value("inventory", "?"), &recorded = *(*c.record)[kItem];
        inventories[c.bot->name] = inventory;
        const int handed = HandedOver(server.Stderr(), logFrom)[*(*c.record)[kPlayer]];
        const int extra = ItemCount(inventory) - ItemCount(recorded);
        pickedOnComeback += handed;
        std::string context = "\nrecord: " + Describe(*c.record) + "\nits line: " + line.dump() +
                              "\nunits handed to it since the restart: " + std::to_string(handed);
        EXPECT_TRUE(Holds(inventory, recorded)) << round << c.bot->name << " came back without items of its record"
                                                << context;
        EXPECT_TRUE(extra >= 0 && extra <= handed)
            << round << c.bot->name << " came back with more than its record and what it was handed" << context;
      }
      if (!late) break;
      ++lateChecks;
      EXPECT_NE(seconds, 5) << round << "a bot did not get its record back within 5 s";
    }
    return inventories;
  }

  int pickedOnComeback = 0;
};

TEST_F(CrashRun, RecordsAreWholeAndItemsNeitherLostNorDoubledAcrossServerKills) {
  const long rounds = EnvNumber("VANTOR_CRASH_ROUNDS", 20);
  const long seed = EnvNumber("VANTOR_CRASH_SEED", 20261101);
  std::printf("crash run: %ld rounds, VANTOR_CRASH_SEED=%ld\n", rounds, seed);
  std::fflush(stdout);

  std::map<std::string, Record> before;  // the records as the last kill left them
  int unreadSaves = 0;
  size_t savesRead = 0;
  const auto started = Clock::now();

  for (long r = 0; r < rounds; ++r) {
    const std::string round = "round " + std::to_string(r) + " (VANTOR_CRASH_SEED=" + std::to_string(seed) + "): ";
    std::mt19937 random(uint32_t(seed * 1000003 + r));
    const double killAfter = std::uniform_real_distribution<double>(0.5, 3.0)(random);

    auto server = StartServer();
    ASSERT_TRUE(server->started());
    if (HasFatalFailure()) return;

    // The file is read throughout the life, a snapshot every few milliseconds.
    auto reader = std::make_unique<SettingsFileReader>(settingsFile);
    std::map<std::string, History> seen;
    std::set<std::string> changedBy;  // names of the players whose record changed since they began to play
    std::map<std::string, size_t> playStart;  // states read per record when the bots began to play
    auto poll = [&] {
      auto values = reader->ReadAll();
      ASSERT_TRUE(values) << round << "reading the settings file while the server runs: " << reader->error();
      for (const auto& [key, record] : RecordsOf(*values)) {
        ASSERT_EQ(WholenessProblem(key, record), "") << round << "read while the server runs, " << key << ": "
                                                     << Describe(record);
        std::vector<Record>& history = seen[key].seen;
        if (history.empty() || history.back() != record) {
          std::vector<Record> earlier = history;
          if (before.count(key)) earlier.insert(earlier.begin(), before.at(key));
          ASSERT_EQ(MixProblem(earlier, record), "") << round << "read while the server runs";
        }
        seen[key].Add(record);
        if (seen[key].seen.size() > (playStart.count(key) ? playStart.at(key) : 0)) changedBy.insert(*record[kName]);
      }
    };
    // The user IDs that play in this life: those that come back (a comeback may save too, once
    // its record is in) and the new players the pickers become.
    std::set<std::string> playing;
    for (const Bot& bot : bots) playing.insert(DeviceUid(bot.Data(root.path())));

    // Back on the restarted server, every bot holds what its record holds; a picker that has
    // its item back starts over as a new player.
    for (const auto& [name, inventory] : InventoriesAfterRestart(*server, before, round, [&] {
           if (!HasFatalFailure()) poll();
         }))
      for (Bot& bot : bots)
        if (bot.name == name && bot.picker && ItemCount(inventory) > kStarterUnits) ++bot.generation;
    if (HasFailure()) {
      std::printf("%sfailed; server log:\n%s\n", round.c_str(), server->Stderr().c_str());
      return;
    }

    // A comeback is still: what it saves is its record as it came back (noted, not judged).
    for (const auto& [key, history] : seen)
      if (before.count(key) && !history.seen.empty() && history.seen.back() != before.at(key))
        std::printf("%s%s saved while it came back:\n  was %s\n  now %s\n", round.c_str(), key.c_str(),
                    Describe(before.at(key)).c_str(), Describe(history.seen.back()).c_str());
    changedBy.clear();
    for (const auto& [key, history] : seen) playStart[key] = history.seen.size();

    // The bots play and save.
    std::vector<std::unique_ptr<ChildProcess>> actors;
    for (const Bot& bot : bots) {
      std::vector<std::string> argv = BotArgs(port, bot, root.path(), 120);
      argv.insert(argv.end(), {bot.picker ? "--pickup" : "--wander", "--save-every", "0.1"});
      actors.push_back(std::make_unique<ChildProcess>(argv));
    }
    bool everyBotSaved = WaitFor([&] {
      poll();
      return HasFatalFailure() || changedBy.size() >= bots.size();
    }, 30s);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(everyBotSaved) << round << "not every bot saved within 30 s\n--- server:\n" << server->Stderr();
    // The kill comes a random while after every bot has saved in this life.
    const auto killAt =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter));
    while (Clock::now() < killAt) {
      poll();
      if (HasFatalFailure()) return;
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(server->Kill()) << round << "the server had stopped before its kill\n" << server->Stderr();
    // Closed before the file is read again: a save whose frames reached the log file just before
    // the kill is seen only by a first connection, which rebuilds the log's index; one that stayed
    // open keeps the index the server left and would miss that save (the next server sees it).
    reader.reset();
    for (auto& actor : actors) actor->Stop();
    for (const Bot& bot : bots) playing.insert(DeviceUid(bot.Data(root.path())));

    // Every unit a record gained in this life, the server handed over from the level.
    const std::map<std::string, int> handed = HandedOver(server->Stderr(), 0);

    // What the kill left.
    SettingsFileReader after(settingsFile);
    ASSERT_EQ(after.IntegrityCheck(), "ok") << round << "the settings file after the kill";
    auto values = after.ReadAll();
    ASSERT_TRUE(values) << round << after.error();
    std::map<std::string, Record> left = RecordsOf(*values);
    for (const auto& [key, old] : before) EXPECT_TRUE(left.count(key)) << round << "the record " << key << " is gone";
    for (const auto& [key, record] : left) {
      SCOPED_TRACE(round + key);
      ASSERT_EQ(WholenessProblem(key, record), "") << Describe(record);
      History states;  // every state the record went through, from the last kill's on
      if (before.count(key)) states.Add(before.at(key));
      for (const Record& s : seen[key].seen) states.Add(s);
      savesRead += seen[key].seen.size();
      if (!playing.count(*record[kPlayer]) && before.count(key)) {
        EXPECT_EQ(record, before.at(key)) << "a record nobody played changed";
      }
      auto found = std::find(states.seen.begin(), states.seen.end(), record);
      if (found == states.seen.end()) {
        ++unreadSaves;  // a save that landed after the last read, just before the kill
        EXPECT_EQ(MixProblem(states.seen, record), "");
        if (!states.seen.empty()) {
          EXPECT_GE(ItemCount(*record[kItem]), ItemCount(*states.seen.back()[kItem])) << "items lost from the record";
        }
      } else {
        EXPECT_TRUE(found == states.seen.end() - 1) << "the kill took the record back to an older save\nleft: "
                                                    << Describe(record) << "\nlast: " << Describe(states.seen.back());
      }
      const int start = before.count(key) ? ItemCount(*before.at(key)[kItem]) : kStarterUnits;
      const int given = handed.count(*record[kPlayer]) ? handed.at(*record[kPlayer]) : 0;
      for (const Record& s : states.seen)
        EXPECT_LE(ItemCount(*s[kItem]), start + given)
            << "a record holds more than it held and the server handed over since: " << Describe(s);
      // Nobody drops anything here: a record's items only ever grow.
      for (size_t i = 1; i < states.seen.size(); ++i)
        EXPECT_GE(ItemCount(*states.seen[i][kItem]), ItemCount(*states.seen[i - 1][kItem]))
            << "items vanished between two saves\n" << Describe(states.seen[i - 1]) << "\n" << Describe(states.seen[i]);
    }
    before = left;
    if (HasFailure()) {
      std::printf("%sfailed; server log:\n%s\n", round.c_str(), server->Stderr().c_str());
      return;
    }
    size_t states = 0;
    for (const auto& [key, history] : seen) states += history.seen.size();
    std::printf("round %ld: killed %.2f s after every bot saved; %zu records, %zu record states read\n", r, killAfter,
                left.size(), states);
    std::fflush(stdout);
  }
  std::printf("crash run: %ld rounds in %.0f s; %zu record states read, %d kills left a save not yet read back, "
              "%d slow comebacks asked again, %d units picked up on a comeback\n",
              rounds, std::chrono::duration<double>(Clock::now() - started).count(), savesRead, unreadSaves,
              lateChecks, pickedOnComeback);
}

}  // namespace
