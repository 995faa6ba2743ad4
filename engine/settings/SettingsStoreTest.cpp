#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using namespace std::chrono_literals;

// A fresh folder per test, so tests can run side by side and leave nothing behind.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    log.SetEchoToStderr(false);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() / ("vantor-settings-" + std::string(info->test_suite_name()) + "-" +
                                          info->name() + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "device" / "settings.db";
  }

  void TearDown() override {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::unique_ptr<SettingsStore> OpenStore() {
    std::string error;
    std::unique_ptr<SettingsStore> opened = SettingsStore::Open(file, log, &error);
    EXPECT_TRUE(opened) << error;
    return opened;
  }

  // Closes and opens the file again, so reads come from disk rather than this connection.
  void Reopen() {
    store.reset();
    store = OpenStore();
  }

  size_t ErrorLinesWith(std::string_view fragment) const {
    size_t n = 0;
    for (const engine::Log::Line& line : log.Lines())
      if (line.kind == engine::Log::Kind::Error && line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  engine::Log log;
  fs::path folder;
  fs::path file;
  std::unique_ptr<SettingsStore> store;
};

std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(entry.path(), dir).string());
  return names;
}

// A second connection of the test's own, for setting files up and holding locks.
class RawConnection {
 public:
  explicit RawConnection(const fs::path& path) {
    fs::create_directories(path.parent_path());
    sqlite3_open_v2(path.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  ~RawConnection() { sqlite3_close_v2(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  ::testing::AssertionResult Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
      return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                         << sql << ": " << (message ? message : "?");
    sqlite3_free(message);
    return failure;
  }

 private:
  sqlite3* db_ = nullptr;
};

// ---- Round trips ----------------------------------------------------------------------

using SettingsRoundTrip = SettingsFile;

TEST_F(SettingsRoundTrip, OddKeysAndTextsReadBackBeforeAndAfterReopen) {
  std::string megabyte(1 << 20, '\0');
  for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = char('a' + i % 26);
  std::string megabyteKey = megabyte;
  megabyteKey.back() = '!';
  struct Case {
    const char* name;
    std::string key;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"empty key", "", "held by the empty key"},
      {"empty value", "blank", ""},
      {"NUL inside", Bytes("a\0b", 3), Bytes("x\0y\0", 4)},
      // Would collide with the case above if anything stopped at the NUL.
      {"same text before the NUL", Bytes("a\0c", 3), "other"},
      {"emoji and CJK", "设置🎮", "音量😀ボリューム"},
      {"1 MB value", "long", megabyte},
      {"1 MB key", megabyteKey, "long key"},
      {"SQL-looking key", "'; DROP TABLE settings; --", "Robert'); DELETE FROM settings WHERE ('1'='1"},
      {"separators", "Player_0^name|slot", "a|b^c_d"},
      {"not UTF-8 at all", "\xff\xfe", "\xc3\x28"},
  };
  store = OpenStore();
  ASSERT_TRUE(store);
  for (const Case& c : cases) EXPECT_TRUE(store->SetString(c.key, c.value)) << c.name;

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "same connection" : "after reopening");
    for (const Case& c : cases) {
      EXPECT_TRUE(store->HasKey(c.key)) << c.name;
      std::string read = store->GetString(c.key, "fallback");
      EXPECT_EQ(read.size(), c.value.size()) << c.name;
      EXPECT_TRUE(read == c.value) << c.name;  // no gtest dump of a megabyte
    }
    Reopen();
    ASSERT_TRUE(store);
  }
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(SettingsRoundTrip, IntsReadBackExactly) {
  const std::vector<int> values = {INT_MIN, INT_MAX, -9900, 0, 1, -1};
  store = OpenStore();
  ASSERT_TRUE(store);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(store->SetInt("int" + std::to_string(i), values[i]));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "same connection" : "after reopening");
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(store->GetInt("int" + std::to_string(i), 12345), values[i]) << values[i];
    Reopen();
    ASSERT_TRUE(store);
  }
}

TEST_F(SettingsRoundTrip, FloatsReadBackBitForBit) {
  const std::vector<float> values = {0.1f,    -273.15f,   1e-7f,      FLT_TRUE_MIN,
                                     FLT_MIN, FLT_MAX,    -0.0f,      std::numeric_limits<float>::infinity(),
                                     -1.5f,   16777217.f, 3.14159265f};
  store = OpenStore();
  ASSERT_TRUE(store);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_TRUE(store->SetFloat("float" + std::to_string(i), values[i]));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "same connection" : "after reopening");
    for (size_t i = 0; i < values.size(); ++i) {
      float read = store->GetFloat("float" + std::to_string(i), 42.f);
      EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(values[i]))
          << values[i] << " read " << read;
    }
    Reopen();
    ASSERT_TRUE(store);
  }
}

TEST_F(SettingsRoundTrip, WriteIsSeenAtOnceByAnotherConnection) {
  store = OpenStore();
  std::unique_ptr<SettingsStore> other = OpenStore();
  ASSERT_TRUE(store && other);
  ASSERT_TRUE(store->SetInt("volume", 7));
  EXPECT_EQ(other->GetInt("volume", -1), 7);
  ASSERT_TRUE(other->DeleteKey("volume"));
  EXPECT_FALSE(store->HasKey("volume"));
}

// ---- Kinds, presence and deletion -----------------------------------------------------

using SettingsKinds = SettingsFile;

TEST_F(SettingsKinds, KeyHoldingAnotherKindReadsAsFallback) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("text", "5"));
  ASSERT_TRUE(store->SetInt("int", 5));
  ASSERT_TRUE(store->SetFloat("float", 5.f));
  // Each key read as each kind it does not hold, plus a key that is absent.
  for (const char* key : {"int", "float", "absent"}) EXPECT_EQ(store->GetString(key, "fb"), "fb") << key;
  for (const char* key : {"text", "float", "absent"}) EXPECT_EQ(store->GetInt(key, -3), -3) << key;
  for (const char* key : {"text", "int", "absent"}) EXPECT_EQ(store->GetFloat(key, -3.5f), -3.5f) << key;
  EXPECT_EQ(store->GetString("text", "fb"), "5");
  EXPECT_EQ(store->GetInt("int", -3), 5);
  EXPECT_EQ(store->GetFloat("float", -3.5f), 5.f);
}

TEST_F(SettingsKinds, HasKeyIsTrueForKeyHoldingEmptyText) {
  store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("blank"));
  EXPECT_FALSE(store->HasKey(""));
  ASSERT_TRUE(store->SetString("blank", ""));
  // A default string_view has no buffer at all; it must still mean "", not NULL.
  ASSERT_TRUE(store->SetString(std::string_view(), std::string_view()));
  EXPECT_TRUE(store->HasKey("blank"));
  EXPECT_TRUE(store->HasKey(""));
  EXPECT_EQ(store->GetString("", "fb"), "");
  EXPECT_EQ(store->GetString("blank", "fb"), "");
  EXPECT_FALSE(store->HasKey("absent"));
}

TEST_F(SettingsKinds, DeleteKeyRemovesThatKeyOnly) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetInt("gone", 1));
  ASSERT_TRUE(store->SetInt("kept", 2));
  EXPECT_TRUE(store->DeleteKey("gone"));
  EXPECT_TRUE(store->DeleteKey("never there"));
  Reopen();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_EQ(store->GetInt("gone", -1), -1);
  EXPECT_EQ(store->GetInt("kept", -1), 2);
}

TEST_F(SettingsKinds, OverwriteChangesKind) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetInt("k", 7));
  ASSERT_TRUE(store->SetString("k", "seven"));
  EXPECT_EQ(store->GetString("k", "fb"), "seven");
  EXPECT_EQ(store->GetInt("k", -1), -1);
  ASSERT_TRUE(store->SetFloat("k", 2.5f));
  Reopen();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetFloat("k", -1.f), 2.5f);
  EXPECT_EQ(store->GetString("k", "fb"), "fb");
  EXPECT_EQ(store->GetInt("k", -1), -1);
}

TEST_F(SettingsKinds, DeleteAllEmptiesTheStoreAndItStaysUsable) {
  store = OpenStore();
  ASSERT_TRUE(store);
  for (const char* key : {"a", "b", ""}) ASSERT_TRUE(store->SetString(key, key));
  EXPECT_TRUE(store->DeleteAll());
  for (const char* key : {"a", "b", ""}) EXPECT_FALSE(store->HasKey(key)) << key;
  EXPECT_TRUE(store->SetInt("after", 1));
  Reopen();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->GetInt("after", -1), 1);
}

TEST_F(SettingsKinds, SetFloatRefusesNaNAndKeepsTheOldValue) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetFloat("sensitivity", 1.25f));
  EXPECT_FALSE(store->SetFloat("sensitivity", std::nanf("")));
  EXPECT_EQ(store->GetFloat("sensitivity", -1.f), 1.25f);
  EXPECT_EQ(ErrorLinesWith("\"sensitivity\""), 1u);
}

// ---- Opening ----------------------------------------------------------------------------

using SettingsOpen = SettingsFile;

TEST_F(SettingsOpen, CreatesMissingFoldersAndFile) {
  file = folder / "a" / "b" / "c" / "settings.db";
  store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(store->File(), file);
  EXPECT_TRUE(store->SetInt("x", 1));
}

TEST_F(SettingsOpen, RefusesUnusableFileAndLeavesItUntouched) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* cause;
  };
  std::string garbage(8192, '\0');
  std::mt19937 random(7);
  for (char& c : garbage) c = char(random());
  const std::vector<Case> cases = {
      {"garbage bytes", [&](const fs::path& p) { WriteFile(p, garbage); }, "not a SQLite database"},
      {"short text", [](const fs::path& p) { WriteFile(p, "volume=3\n"); }, "not a SQLite database"},
      // SQLite itself reads a one-byte file as an empty database (found by the settings fuzzer).
      {"a single byte", [](const fs::path& p) { WriteFile(p, "\n"); }, "not a SQLite database"},
      {"another program's table",
       [](const fs::path& p) { EXPECT_TRUE(RawConnection(p).Exec("CREATE TABLE scores(name, points)")); },
       "belongs to another program"},
      {"our layout number, strange table",
       [](const fs::path& p) {
         EXPECT_TRUE(RawConnection(p).Exec("CREATE TABLE scores(x); PRAGMA user_version = 1"));
       },
       "does not know (\"scores\")"},
      {"settings table with other columns",
       [](const fs::path& p) {
         EXPECT_TRUE(
             RawConnection(p).Exec("CREATE TABLE settings(key TEXT, value TEXT); PRAGMA user_version = 1"));
       },
       "columns"},
      {"newer layout",
       [&](const fs::path& p) {
         ASSERT_TRUE(SettingsStore::Open(p, log));
         EXPECT_TRUE(RawConnection(p).Exec("PRAGMA user_version = 2"));
       },
       "newer version"},
      // Found by the settings fuzzer: closing used to write the WAL back and delete it.
      {"newer layout with a WAL not yet written back",
       [&](const fs::path& p) {
         ASSERT_TRUE(SettingsStore::Open(p, log));
         const std::string wal = p.string() + "-wal";
         {
           RawConnection raw(p);
           ASSERT_TRUE(raw.Exec("PRAGMA wal_autocheckpoint = 0; PRAGMA user_version = 99; "
                                "INSERT INTO settings VALUES(x'6b', 1)"));
           // What a newer game that stopped here would leave: the file, its WAL and its index.
           for (const std::string& f : {p.string(), wal, p.string() + "-shm"}) fs::copy_file(f, f + ".kept");
         }
         for (const std::string& f : {p.string(), wal, p.string() + "-shm"}) fs::rename(f + ".kept", f);
         ASSERT_GT(fs::file_size(wal), 0u);
       },
       "newer version"},
      {"damaged pages",
       [&](const fs::path& p) {
         {
           std::unique_ptr<SettingsStore> good = SettingsStore::Open(p, log);
           ASSERT_TRUE(good);
           for (int i = 0; i < 400; ++i)
             ASSERT_TRUE(good->SetString("key" + std::to_string(i), std::string(100, 'v')));
         }
         std::string bytes = ReadFile(p);
         ASSERT_GT(bytes.size(), 4 * 4096u);
         for (size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = char(0xA5 ^ i);  // pages 3 and 4
         WriteFile(p, bytes);
       },
       "integrity check"},
      {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "is a directory"},
      {"a file where its folder should be", [](const fs::path& p) { WriteFile(p.parent_path(), "x"); },
       "folder cannot be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "device" / "settings.db";
    c.make(file);
    fs::path kept = fs::is_regular_file(file) ? file : file.parent_path();
    const std::string before = fs::is_regular_file(kept) ? ReadFile(kept) : "";
    const std::set<std::string> listing = Listing(folder);
    log.Clear();

    std::string error;
    EXPECT_EQ(SettingsStore::Open(file, log, &error), nullptr);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(ErrorLinesWith(file.string()), 1u);
    if (fs::is_regular_file(kept)) {
      EXPECT_TRUE(ReadFile(kept) == before) << "the file was changed";
    }
    EXPECT_EQ(Listing(folder), listing);
  }
}

TEST_F(SettingsOpen, RefusalWithoutErrorOutStillLogs) {
  fs::create_directories(file);
  EXPECT_EQ(SettingsStore::Open(file, log), nullptr);
  EXPECT_EQ(ErrorLinesWith("directory"), 1u);
}

// ---- Failed writes ----------------------------------------------------------------------

using SettingsWriteFailure = SettingsFile;

TEST_F(SettingsWriteFailure, EveryWriteFailsWithinBusyTimeoutWhileAnotherConnectionHoldsTheLock) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("volume", "quiet"));
  store->SetBusyTimeout(50ms);
  RawConnection other(file);
  ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));

  struct Case {
    const char* name;
    std::function<bool()> write;
    const char* logged;
  };
  SettingsStore::Batch batch;
  batch.SetString("volume", "batch");
  batch.SetInt("batchOnly", 1);
  const std::vector<Case> cases = {
      {"SetString", [&] { return store->SetString("volume", "loud"); }, "\"volume\""},
      {"SetInt", [&] { return store->SetInt("volume", 11); }, "\"volume\""},
      {"SetFloat", [&] { return store->SetFloat("volume", 1.f); }, "\"volume\""},
      {"DeleteKey", [&] { return store->DeleteKey("volume"); }, "\"volume\""},
      {"DeleteAll", [&] { return store->DeleteAll(); }, "delete all keys"},
      {"Commit", [&] { return store->Commit(batch); }, "batch of 2 writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.write());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(ErrorLinesWith(c.logged), 1u);
    EXPECT_EQ(ErrorLinesWith("locked"), 1u);
  }
  // Readers are not blocked by a writer, and nothing above landed.
  EXPECT_EQ(store->GetString("volume", "fb"), "quiet");
  EXPECT_FALSE(store->HasKey("batchOnly"));

  ASSERT_TRUE(other.Exec("ROLLBACK"));
  EXPECT_TRUE(store->SetString("volume", "loud"));
  EXPECT_TRUE(store->Commit(batch));
  EXPECT_EQ(store->GetInt("batchOnly", -1), 1);
}

TEST_F(SettingsWriteFailure, FailedCommitKeepsNoneOfItsWrites) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("name", "old"));
  ASSERT_TRUE(store->SetInt("deaths", 4));
  SettingsStore::Batch batch;
  batch.SetString("name", "new");
  batch.Delete("deaths");
  batch.SetInt("kills", 2);
  batch.SetFloat("x", std::nanf(""));  // refused, after three writes already made
  batch.SetString("late", "never");
  EXPECT_FALSE(store->Commit(batch));
  EXPECT_EQ(ErrorLinesWith("\"x\""), 1u);
  EXPECT_EQ(ErrorLinesWith("none of the batch was kept"), 1u);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "same connection" : "after reopening");
    EXPECT_EQ(store->GetString("name", "fb"), "old");
    EXPECT_EQ(store->GetInt("deaths", -1), 4);
    for (const char* key : {"kills", "x", "late"}) EXPECT_FALSE(store->HasKey(key)) << key;
    Reopen();
    ASSERT_TRUE(store);
  }
  // The store is not left inside the failed transaction.
  SettingsStore::Batch good;
  good.SetString("name", "new");
  EXPECT_TRUE(store->Commit(good));
  Reopen();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("name", "fb"), "new");
}

// ---- Batches ------------------------------------------------------------------------------

using SettingsBatch = SettingsFile;

TEST_F(SettingsBatch, CommitAppliesWritesInOrder) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetInt("doomed", 1));
  SettingsStore::Batch batch;
  EXPECT_TRUE(store->Commit(batch));  // empty
  batch.SetInt("k", 1);
  batch.SetString("k", "two");
  batch.Delete("doomed");
  batch.SetFloat("doomed", 3.5f);
  batch.SetString("gone", "soon");
  batch.Delete("gone");
  EXPECT_EQ(batch.Size(), 6u);
  EXPECT_TRUE(store->Commit(batch));
  Reopen();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("k", "fb"), "two");
  EXPECT_EQ(store->GetFloat("doomed", -1.f), 3.5f);
  EXPECT_FALSE(store->HasKey("gone"));
}

// A player's record, as the game writes it: eleven keys of mixed kinds in one batch.
constexpr int kRecordKeys = 11;

std::string RecordKey(int field) { return "Player_3^field|" + std::to_string(field); }

void WriteRecord(SettingsStore::Batch& batch, int generation) {
  for (int field = 0; field < kRecordKeys; ++field) {
    if (field % 3 == 0)
      batch.SetInt(RecordKey(field), generation);
    else if (field % 3 == 1)
      batch.SetString(RecordKey(field), std::to_string(generation));
    else
      batch.SetFloat(RecordKey(field), float(generation));  // exact below 2^24
  }
}

// The generation a field holds, or nullopt when absent or of the wrong kind.
std::optional<int> ReadField(const SettingsStore& store, int field) {
  const std::string key = RecordKey(field);
  if (!store.HasKey(key)) return std::nullopt;
  if (field % 3 == 0) {
    int value = store.GetInt(key, -1);
    return value < 0 ? std::nullopt : std::optional(value);
  }
  if (field % 3 == 1) {
    std::string text = store.GetString(key, "");
    return text.empty() ? std::nullopt : std::optional(std::stoi(text));
  }
  float value = store.GetFloat(key, -1.f);
  return value < 0 ? std::nullopt : std::optional(int(value));
}

// Child: commits generation after generation until killed, telling the parent the first.
[[noreturn]] void CommitRecordsForever(const fs::path& file, int tellFd) {
  engine::Log childLog;
  childLog.SetEchoToStderr(false);
  std::unique_ptr<SettingsStore> store = SettingsStore::Open(file, childLog);
  if (!store) _exit(2);
  int generation = store->GetInt(RecordKey(0), 0);
  bool told = false;
  for (;;) {
    SettingsStore::Batch batch;
    WriteRecord(batch, ++generation);
    if (!store->Commit(batch)) _exit(3);
    if (!told) {
      if (write(tellFd, &generation, sizeof generation) != sizeof generation) _exit(4);
      told = true;
    }
  }
}

TEST_F(SettingsBatch, PlayerRecordIsWholeAfterSigkillMidCommit) {
  int lastGeneration = 0;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      CommitRecordsForever(file, fds[1]);  // never returns: no gtest teardown in the child
    }
    close(fds[1]);
    int firstGeneration = 0;
    pollfd ready{fds[0], POLLIN, 0};
    bool told = poll(&ready, 1, 5000) == 1 &&
                read(fds[0], &firstGeneration, sizeof firstGeneration) == ssize_t(sizeof firstGeneration);
    close(fds[0]);
    if (told) std::this_thread::sleep_for(std::chrono::milliseconds(20 + 25 * round));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told) << "the child never committed";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, exit code " << WEXITSTATUS(status);

    store = OpenStore();
    ASSERT_TRUE(store);
    std::optional<int> generation = ReadField(*store, 0);
    ASSERT_TRUE(generation) << "a committed record is missing";
    for (int field = 1; field < kRecordKeys; ++field)
      EXPECT_EQ(ReadField(*store, field), generation) << "field " << field;
    EXPECT_GE(*generation, firstGeneration);
    EXPECT_GT(*generation, lastGeneration);
    lastGeneration = *generation;
    store.reset();  // the next child must not inherit an open connection
  }
}

}  // namespace
