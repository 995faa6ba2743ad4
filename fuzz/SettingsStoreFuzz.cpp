// libFuzzer target for the settings store's reader of files it did not write: a fuzzed
// settings.db (and, in some inputs, a settings.db-wal beside it) is opened through
// engine::SettingsStore's public interface, read and written.
//
// Input: the first byte picks the form of the rest.
//   'F'  the bytes of settings.db
//   'S'  SQL, run on an empty database whose bytes then become settings.db: a structure-aware
//        way to valid SQLite files with our table, near misses of it, other tables, other
//        user_versions, odd values. Guarded: no ATTACH, no VACUUM, a short list of pragmas,
//        bounded work and size, and the database lives in memory until it is written out.
//   'W'  two bytes n (little-endian), then n bytes of settings.db, then the bytes of its WAL
//   else the whole input is the bytes of settings.db
//
// What must hold, besides never crashing:
//   - a file the store refuses is left exactly as it was;
//   - a file it accepts is empty or a SQLite file of our layout or an older one, and is left
//     with the user_version and the tables a store of this build makes (learnt at start from a
//     fresh store, so this follows the layout as it changes);
//   - what an accepted store says it wrote reads back exactly (texts with any bytes, ints,
//     floats bit for bit, a batch, a delete), and the file opens again afterwards with it.
//
// SETTINGS_FUZZ_VERBOSE=1 prints the store's log lines. SETTINGS_FUZZ_WRITE_SEEDS=<folder>
// writes the real settings.db files of the seed corpus (in the 'F' form) and exits.
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;

constexpr size_t kMaxDatabaseBytes = 4 << 20;
constexpr std::string_view kSqliteMagic("SQLite format 3\0", 16);

std::optional<std::string> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

[[noreturn]] void Broken(const std::string& why) {
  std::fprintf(stderr, "settings fuzz: %s\n", why.c_str());
  std::abort();
}

std::string Quoted(std::string_view bytes) {
  std::string out;
  for (char c : bytes.substr(0, 48)) {
    char hex[8];
    if (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) {
      out += c;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", uint8_t(c));
      out += hex;
    }
  }
  return "\"" + out + (bytes.size() > 48 ? "...\"" : "\"");
}

// --- a look at a file from outside the store -------------------------------------------------

// What a database file holds, read from a snapshot opened immutable (so nothing is written).
struct Probe {
  bool readable = false;
  int userVersion = 0;
  std::set<std::string> objects;
  std::vector<std::string> texts;  // a few text and blob values of any table: likely keys
};

Probe Look(const fs::path& file, size_t maxTexts) {
  Probe probe;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + file.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return probe;
  }
  auto each = [&](const std::string& sql, auto onRow) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return false;
    }
    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW && rows++ < 256) onRow(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  };
  probe.readable = each("PRAGMA user_version", [&](sqlite3_stmt* row) { probe.userVersion = sqlite3_column_int(row, 0); });
  std::vector<std::string> tables;
  probe.readable = probe.readable && each("SELECT name, type FROM sqlite_master", [&](sqlite3_stmt* row) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    probe.objects.insert(name ? name : "");
    if (name && type && std::string_view(type) == "table") tables.push_back(name);
  });
  for (const std::string& table : tables) {
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    each("SELECT * FROM " + quoted + "\"", [&](sqlite3_stmt* row) {
      for (int c = 0; c < sqlite3_column_count(row) && probe.texts.size() < maxTexts; ++c) {
        const int type = sqlite3_column_type(row, c);
        if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
        const void* data = sqlite3_column_blob(row, c);
        const int size = sqlite3_column_bytes(row, c);
        if (size <= 256) probe.texts.emplace_back(data ? static_cast<const char*>(data) : "", size_t(size));
      }
    });
  }
  sqlite3_close(db);
  return probe;
}

// --- settings.db from SQL ----------------------------------------------------------------------

int Authorize(void*, int action, const char* first, const char*, const char*, const char*) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (action != SQLITE_PRAGMA) return SQLITE_OK;
  static const std::set<std::string_view> allowed = {
      "user_version", "application_id", "page_size", "auto_vacuum", "encoding", "schema_version",
      "writable_schema", "foreign_keys", "secure_delete", "legacy_file_format", "table_info"};
  std::string name = first ? first : "";
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  return allowed.count(name) ? SQLITE_OK : SQLITE_DENY;
}

int StopLongWork(void* steps) { return ++*static_cast<int*>(steps) > 2000; }

// The bytes of a database made by `sql`, or nothing when the SQL could make files of its own.
std::optional<std::string> DatabaseFromSql(std::string sql) {
  std::string lower = sql;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  if (lower.find("vacuum") != std::string::npos) return std::nullopt;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  int steps = 0;
  sqlite3_progress_handler(db, 1000, StopLongWork, &steps);
  sqlite3_set_authorizer(db, Authorize, nullptr);
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);  // what ran before an error stays
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_set_authorizer(db, nullptr, nullptr);  // serialising asks PRAGMA page_count
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::optional<std::string> out;
  if (bytes && size_t(size) <= kMaxDatabaseBytes) out.emplace(reinterpret_cast<const char*>(bytes), size_t(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return out;
}

// --- the harness -------------------------------------------------------------------------------

class Harness {
 public:
  Harness() {
    folder_ = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
              ("vantor-settings-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "settings.db";
    log_.SetEchoToStderr(std::getenv("SETTINGS_FUZZ_VERBOSE") != nullptr);

    // What a store of this build makes of nothing: the layout an accepted file must have.
    {
      std::string error;
      auto fresh = SettingsStore::Open(file_, log_, &error);
      if (!fresh) Broken("a fresh store does not open: " + error);
      fresh->SetString("fresh", "made");
    }
    WriteBytes(folder_ / "probe.db", *ReadBytes(file_));
    Probe ours = Look(folder_ / "probe.db", 0);
    if (!ours.readable || ours.objects.empty()) Broken("a fresh store's file cannot be looked at");
    ourVersion_ = ours.userVersion;
    ourObjects_ = ours.objects;
    Clean();
  }
  ~Harness() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void Run(std::string_view input) {
    Clean();
    log_.Clear();
    std::optional<std::string> db, wal;
    const char form = input.empty() ? 0 : input[0];
    std::string_view rest = input.empty() ? input : input.substr(1);
    if (form == 'S') {
      db = DatabaseFromSql(std::string(rest));
      if (!db) return;
    } else if (form == 'W' && rest.size() >= 2) {
      const size_t n = std::min(size_t(uint8_t(rest[0])) | size_t(uint8_t(rest[1])) << 8, rest.size() - 2);
      db = std::string(rest.substr(2, n));
      wal = std::string(rest.substr(2 + n));
    } else {
      db = std::string(form == 'F' ? rest : input);
    }
    WriteBytes(file_, *db);
    if (wal) WriteBytes(Wal(), *wal);

    std::string error;
    std::unique_ptr<SettingsStore> store = SettingsStore::Open(file_, log_, &error);
    if (!store) {
      if (ReadBytes(file_) != db) Broken("a refused file was changed (" + error + ")");
      if (wal && ReadBytes(Wal()) != wal) Broken("the WAL of a refused file was changed (" + error + ")");
      return;
    }
    std::vector<std::string> keys = {"", "fresh", std::string("\0", 1), "UID", "PLAYERS"};
    if (!db->empty()) {
      if (db->compare(0, kSqliteMagic.size(), kSqliteMagic) != 0) Broken("a file that is not SQLite was accepted");
      WriteBytes(folder_ / "probe.db", *db);
      Probe probe = Look(folder_ / "probe.db", 16);
      // A WAL may hold what the snapshot lacks; without one the snapshot is the whole file. An
      // older layout of ours may be taken and brought up to date; a newer one, or another
      // program's (user_version 0 with tables), never.
      if (!wal && probe.readable && !(probe.userVersion == 0 && probe.objects.empty()) &&
          (probe.userVersion < 1 || probe.userVersion > ourVersion_))
        Broken("a file of user_version " + std::to_string(probe.userVersion) + " was accepted");
      keys.insert(keys.end(), probe.texts.begin(), probe.texts.end());
    }
    const bool committed = Use(*store, keys, rest);
    store.reset();

    // Closed, an accepted file is of our layout, whatever it was before.
    Probe after = Look(file_, 0);
    if (!after.readable) Broken("an accepted file cannot be read once closed");
    if (after.userVersion != ourVersion_)
      Broken("an accepted file is left at user_version " + std::to_string(after.userVersion));
    for (const std::string& name : after.objects)
      if (!ourObjects_.count(name)) Broken("an accepted file is left with the object '" + name + "'");

    store = SettingsStore::Open(file_, log_, &error);
    if (!store) Broken("a store that was accepted and used does not open again: " + error);
    if (!committed) return;
    Expect(store->GetString(kWritten) == WrittenValue(rest), "the text written before closing");
    Expect(store->GetInt(kCounted) == -7, "the int written before closing");
  }

  // The real files of the seed corpus, as a store of this build writes them.
  void WriteSeeds(const fs::path& out) {
    fs::create_directories(out);
    auto seed = [&](const std::string& name, auto fill) {
      Clean();
      {
        std::string error;
        auto store = SettingsStore::Open(file_, log_, &error);
        if (!store) Broken("a seed store does not open: " + error);
        fill(*store);
      }
      WriteBytes(out / name, "F" + *ReadBytes(file_));
    };
    seed("file-empty-store", [](SettingsStore&) {});
    seed("file-some-keys", [](SettingsStore& s) {
      s.SetString("UID", "4F2A-9C-1B");
      s.SetString("PLAYERS", "4F2A-9C-1B,");
      s.SetInt("FOODU1_zombieland_K1_Ana", 80);
      s.SetFloat("volume", 0.75f);
      s.SetString(std::string("nul\0key", 7), std::string("a\0b", 3));
    });
    seed("file-player-record", [](SettingsStore& s) {
      SettingsStore::Batch batch;
      const std::string key = "U1_zombieland_K1_Ana";
      for (const char* prefix : {"PLAYER_", "NAME_", "CHARACTERKEY_", "ITEM_", "EQUIP_", "POS", "LEVELNAME"})
        batch.SetString(prefix + key, "XB3,XB7,|5,1,|-1,30,|0,-1,");
      for (const char* prefix : {"FPSINDEX", "FOOD", "WATER", "HEALTH"}) batch.SetInt(prefix + key, 100);
      s.Commit(batch);
    });
    // A WAL not yet written back, as a store leaves it while the game runs.
    Clean();
    {
      std::string error;
      auto store = SettingsStore::Open(file_, log_, &error);
      if (!store) Broken("a seed store does not open: " + error);
      store->SetString("UID", "4F2A-9C-1B");
      store->SetInt("CharacterIndex_K1", 2);
      store->SetFloat("volume", 0.5f);
      const std::string db = *ReadBytes(file_), wal = ReadBytes(Wal()).value_or("");
      if (db.size() > 0xFFFF) Broken("the seed store's file is too large for the W form");
      WriteBytes(out / "wal-some-keys", "W" + std::string(1, char(db.size() & 0xFF)) + char(db.size() >> 8) + db + wal);
    }
    Clean();
  }

 private:
  static constexpr std::string_view kWritten = "fuzz: written";
  static constexpr std::string_view kCounted = "fuzz: counted";

  static std::string WrittenValue(std::string_view input) {
    return std::string(input.substr(input.size() - std::min<size_t>(input.size(), 24)));
  }

  void Expect(bool holds, const std::string& what) const {
    if (!holds) Broken("an accepted store lost " + what);
  }

  // Reads every likely key, then writes and reads back each kind. A write may fail (with a log
  // line, as the store promises: a file whose table refuses it, say); one that succeeded must
  // read back. True when the batch, which the reopened store is asked for, was committed.
  bool Use(SettingsStore& store, const std::vector<std::string>& keys, std::string_view input) {
    for (const std::string& key : keys) {
      (void)store.GetString(key, "fallback");
      (void)store.GetInt(key, -1);
      (void)store.GetFloat(key, -1.f);
      (void)store.HasKey(key);
    }
    const std::string text = WrittenValue(input);
    // The last key the file held, replaced by a text; not one of the keys checked after the batch.
    const std::string textKey = keys.back().rfind("fuzz: ", 0) == 0 ? "other " + keys.back() : keys.back();
    if (store.SetString(textKey, text))
      Expect(store.GetString(textKey, "fallback") == text && store.HasKey(textKey), "the text under " + Quoted(textKey));
    if (store.SetInt(kCounted, 12345)) Expect(store.GetInt(kCounted) == 12345, "an int");
    float number = 0;
    std::memcpy(&number, text.data(), std::min(sizeof number, text.size()));
    if (std::isnan(number)) number = -0.f;
    if (store.SetFloat("fuzz: float", number))
      Expect(std::bit_cast<uint32_t>(store.GetFloat("fuzz: float", 1.f)) == std::bit_cast<uint32_t>(number), "a float");

    SettingsStore::Batch batch;
    batch.SetString(kWritten, text);
    batch.SetInt(kCounted, -7);
    batch.Delete(textKey);
    batch.Delete("fuzz: float");
    if (!store.Commit(batch)) return false;
    Expect(store.GetString(kWritten) == text, "the batch's text");
    Expect(store.GetInt(kCounted) == -7, "the batch's int");
    Expect(!store.HasKey(textKey) && !store.HasKey("fuzz: float"), "the batch's deletes");
    return true;
  }

  fs::path Wal() const { return file_.string() + "-wal"; }

  void Clean() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file_.string() + suffix, ec);
  }

  fs::path folder_, file_;
  engine::Log log_;
  int ourVersion_ = 0;
  std::set<std::string> ourObjects_;
};

Harness& TheHarness() {
  static Harness harness;
  return harness;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("SETTINGS_FUZZ_WRITE_SEEDS")) {
    TheHarness().WriteSeeds(out);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheHarness().Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
