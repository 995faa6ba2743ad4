/*
 * Drives SettingsStore against real SQLite files, checking what its own calls answer and, in many
 * tests, what a separate raw connection finds on disk. The fixture gives a test its folder, log
 * and store slot; a typical test writes through the store, reopens it so that later reads start
 * from a new connection, and compares. Files in the old layout are built with the earlier SQL and
 * then opened through the store, with faults injected by process-wide SQLite hooks where the move
 * has to fail. Those hooks reach only connections opened while a FaultInjection lives, so it must
 * exist before the store is opened. The last test kills a forked child while it commits and checks
 * that one whole record remains.
 */
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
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
    // Many tests provoke error lines on purpose; they are read back from log.Lines() instead of
    // cluttering stderr.
    log.SetEchoToStderr(false);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite name is the fixture alias, so CreatesMissingFoldersAndFile gets
    // "vantor-settings-SettingsOpen-CreatesMissingFoldersAndFile-" plus the process id. The id
    // keeps two runs of one test apart, and remove_all clears what an earlier process with the
    // same id may have left.
    folder = fs::temp_directory_path() / ("vantor-settings-" + std::string(info->test_suite_name()) + "-" +
                                          info->name() + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The "device" folder does not exist yet; the store's Open, or the helper that sets the file
    // up first, has to create it.
    file = folder / "device" / "settings.db";
  }

  void TearDown() override {
    // The connection closes while its files still exist. With the folder removed first, SQLite
    // would do its closing work on files already unlinked.
    store.reset();
    // The error_code overload keeps a failed cleanup from throwing out of TearDown and failing a
    // test that had passed.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Uses EXPECT because gtest's ASSERT macros return void and cannot stand in a function that
  // returns a value. The caller may therefore get nullptr and has to check the result before using
  // it.
  std::unique_ptr<SettingsStore> OpenStore() {
    std::string error;
    std::unique_ptr<SettingsStore> opened = SettingsStore::Open(file, log, &error);
    EXPECT_TRUE(opened) << error;
    return opened;
  }

  // Closes and opens the file again, so reads come from disk rather than this connection.
  void Reopen() {
    // Without this reset the assignment below would open the new connection while the old one was
    // still alive, and the file would not have been closed in between.
    store.reset();
    store = OpenStore();
  }

  // Counts lines, not occurrences: a line holding the fragment twice counts once. Lines of other
  // kinds are skipped, and the count covers everything since the last log.Clear().
  size_t ErrorLinesWith(std::string_view fragment) const {
    size_t n = 0;
    for (const engine::Log::Line& line : log.Lines())
      if (line.kind == engine::Log::Kind::Error && line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  // Declared before store, which keeps a reference to it: members are destroyed in reverse order,
  // so the log outlives the store.
  engine::Log log;
  fs::path folder;
  fs::path file;
  std::unique_ptr<SettingsStore> store;
};

// The size is passed because a string built from a bare literal stops at its first NUL:
// Bytes("a\0b", 3) holds three bytes, std::string("a\0b") just "a". The size must not exceed the
// literal's own.
std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

// Joins several lambdas into one object whose call operator is overloaded, so std::visit picks the
// lambda that fits the variant's current alternative.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Takes the base types from the lambdas in the braces, since their types have no names to write
// out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Binary mode keeps each byte as it is, which the before-and-after comparisons depend on. A file
// that cannot be opened reads as "", so callers make sure it exists first.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening the stream truncates, so afterwards the file holds exactly these bytes and nothing of
// what it held before.
void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Folders are listed too, as paths relative to dir. Comparing two listings shows a -wal, -shm or
// journal file that appeared or vanished, which comparing the main file's bytes would miss.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(entry.path(), dir).string());
  return names;
}

// A second connection of the test's own, for setting files up and holding locks.
class RawConnection {
 public:
  // SQLite does not read the file until the first statement runs, so a file that is no database
  // shows its error in Exec or Rows and not here.
  explicit RawConnection(const fs::path& path) {
    fs::create_directories(path.parent_path());
    sqlite3_open_v2(path.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  // Closing rolls back an open transaction. When this is the last connection to a WAL file, it
  // also writes the WAL back and deletes it, which the case with a leftover WAL has to work
  // around.
  ~RawConnection() { sqlite3_close_v2(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  ::testing::AssertionResult Exec(const std::string& sql) {
    char* message = nullptr;
    // Runs the statements of sql one after another and stops at the first that fails; those before
    // it keep their effect unless a transaction encloses them.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
      return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                         << sql << ": " << (message ? message : "?");
    // SQLite allocates the message, so it must be released with sqlite3_free, which accepts the
    // null left when there was none.
    sqlite3_free(message);
    return failure;
  }

  // Every row of sql, its columns joined by '|'; a failure is one row starting "error: ".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    // SQLITE_OK from the prepare lets the first step run and SQLITE_ROW lets the next one follow.
    // When the prepare fails the loop is skipped with statement still null, which sqlite3_finalize
    // accepts.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      if ((rc = sqlite3_step(statement)) != SQLITE_ROW) break;
      std::string row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        // The blob is fetched before its size, because the fetch may convert the value: an integer
        // 7 becomes the text "7". NULL and zero-length values both give a null pointer and leave
        // the column empty, so a column declared without a type shows up as "value|".
        const void* bytes = sqlite3_column_blob(statement, column);
        if (column > 0) row += '|';
        if (bytes)
          row.append(static_cast<const char*>(bytes), size_t(sqlite3_column_bytes(statement, column)));
      }
      rows.push_back(std::move(row));
    }
    // SQLITE_DONE is the one good end. The message is taken before the finalize, while it still
    // belongs to this statement.
    if (rc != SQLITE_DONE) rows.push_back(std::string("error: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return rows;
  }

  // Lent out for statements with bound parameters, which Exec cannot run; the connection stays
  // owned by this object.
  sqlite3* Handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A key and value as the store's callers hand them over.
struct StoredValue {
  std::string key;
  // The alternative held decides which setter and getter a helper uses, so a value is compared as
  // the kind it was written as.
  std::variant<std::string, int, float> value;
};

// Writes a settings file as the game did before keys and texts became TEXT (layout 1), with
// its SQL: every key and every text bound as a BLOB, ints as INTEGER, floats as the REAL of
// their exact double. The rows go in one transaction, only to spare the test an fsync each.
::testing::AssertionResult WriteLayoutOneFile(const fs::path& path, const std::vector<StoredValue>& values) {
  // Closes when the function returns. After a failure in the middle of the rows, that close rolls
  // the open transaction back.
  RawConnection old(path);
  for (const char* sql :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
        "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS settings(key BLOB PRIMARY KEY NOT NULL, value NOT NULL) "
        "WITHOUT ROWID; PRAGMA user_version = 1; COMMIT;"})
    if (::testing::AssertionResult done = old.Exec(sql); !done) return done;
  if (::testing::AssertionResult begun = old.Exec("BEGIN IMMEDIATE"); !begun) return begun;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(old.Handle(), "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", -1, &upsert,
                     nullptr);
  for (const StoredValue& v : values) {
    // SQLITE_STATIC means SQLite keeps the pointer instead of a copy, so the bytes must live until
    // the step; values does. A null pointer would bind NULL and break the NOT NULL columns, but
    // data() of an empty std::string is not null, so "" becomes a BLOB of length zero.
    sqlite3_bind_blob64(upsert, 1, v.key.data(), v.key.size(), SQLITE_STATIC);
    if (const std::string* text = std::get_if<std::string>(&v.value))
      sqlite3_bind_blob64(upsert, 2, text->data(), text->size(), SQLITE_STATIC);
    else if (const int* number = std::get_if<int>(&v.value))
      sqlite3_bind_int(upsert, 2, *number);
    else
      sqlite3_bind_double(upsert, 2, double(std::get<float>(v.value)));
    // The result is saved before the reset, and the reset is needed before the next round: SQLite
    // refuses to bind to a statement that has been stepped but not reset.
    int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    if (rc != SQLITE_DONE) {
      sqlite3_finalize(upsert);
      return ::testing::AssertionFailure() << "writing " << v.key << ": " << sqlite3_errstr(rc);
    }
  }
  sqlite3_finalize(upsert);
  return old.Exec("COMMIT");
}

// What the file holds, as one line per fact: its layout number, its columns, and each row
// with the storage class of its key and value.
std::vector<std::string> FileContents(const fs::path& path) {
  // typeof and hex together keep apart what would look alike when printed. The key volume holding
  // 7 reads "blob|766F6C756D65|integer|37" in the old layout and starts with "text|" in the
  // current one.
  RawConnection raw(path);
  std::vector<std::string> contents = raw.Rows("PRAGMA user_version");
  for (const std::vector<std::string>& part :
       {raw.Rows("SELECT type || ' ' || name FROM sqlite_master ORDER BY name"),
        raw.Rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('settings')"),
        raw.Rows("SELECT typeof(key), hex(key), typeof(value), hex(value) FROM settings ORDER BY key")})
    contents.insert(contents.end(), part.begin(), part.end());
  return contents;
}

// Reads every value back through the store, of its own kind, bit for bit.
void ExpectValues(const SettingsStore& store, const std::vector<StoredValue>& values) {
  // The fallbacks "fallback", 12345 and 42 occur nowhere in the test data, so a key that is
  // missing or of the wrong kind shows up as a mismatch instead of passing by chance.
  for (const StoredValue& v : values) {
    SCOPED_TRACE("key " + ::testing::PrintToString(v.key));
    EXPECT_TRUE(store.HasKey(v.key));
    if (const std::string* text = std::get_if<std::string>(&v.value)) {
      EXPECT_TRUE(store.GetString(v.key, "fallback") == *text);  // no gtest dump of long texts
    } else if (const int* number = std::get_if<int>(&v.value)) {
      EXPECT_EQ(store.GetInt(v.key, 12345), *number);
    } else {
      float read = store.GetFloat(v.key, 42.f);
      EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(std::get<float>(v.value))) << read;
    }
  }
}

// ---- Round trips ----------------------------------------------------------------------

using SettingsRoundTrip = SettingsFile;

TEST_F(SettingsRoundTrip, OddKeysAndTextsReadBackBeforeAndAfterReopen) {
  std::string megabyte(1 << 20, '\0');
  for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = char('a' + i % 26);
  // Differs from the long value in its last byte alone, '!' in place of 'v', so that key and value
  // stay distinct over their whole length.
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
      // A key column that converted numbers would make these two one row.
      {"digits", "7", "1e3"},
      {"same number, other digits", "07", "007"},
      {"not UTF-8 at all", "\xff\xfe", "\xc3\x28"},
  };
  store = OpenStore();
  ASSERT_TRUE(store);
  // All cases are stored before one is read. If two keys fell into the same row, the earlier one
  // would read back the later one's value.
  for (const Case& c : cases) EXPECT_TRUE(store->SetString(c.key, c.value)) << c.name;

  // The first pass reads through the connection that wrote; the Reopen at its end makes the second
  // pass read what reached the file.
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
  // Covers the first open and both reopenings as well: none of them, nor a write or a read, may
  // leave a line in the log.
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(SettingsRoundTrip, IntsReadBackExactly) {
  // Both ends of the int range are here, and 12345, the fallback used below, is not, so a failed
  // lookup cannot look like a match.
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
  // Picks floats that a detour through text or rounding would change: the smallest subnormal, both
  // signs' extremes of interest, negative zero and infinity. 16777217 is 2^24 + 1, which a float
  // cannot hold, so the literal is already 16777216 before it reaches the store.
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
      // Compares bits because == treats -0.0 and 0.0 as equal, although their patterns are
      // 0x80000000 and 0.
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
  // Neither store is reopened between write and read, so this passes only if a write is committed
  // before the call returns and a read looks at the file's current state. The delete below checks
  // the opposite direction.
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
  // All three keys hold a five, so a silent conversion between kinds would answer a believable 5
  // where the fallback is expected.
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
  // Both keys are checked as absent first, so the later true answers can come only from the
  // writes.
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
  // Kind and value are replaced together: the earlier 7 must not remain reachable through GetInt.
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
  // Each key is stored with itself as its value, so the empty key holding "" is among those
  // DeleteAll has to remove.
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
  // SQLite turns a bound NaN into NULL, so a store that passed it on would not keep a float. The
  // refusal has to leave 1.25 in place and log one line naming the key.
  EXPECT_FALSE(store->SetFloat("sensitivity", std::nanf("")));
  EXPECT_EQ(store->GetFloat("sensitivity", -1.f), 1.25f);
  EXPECT_EQ(ErrorLinesWith("\"sensitivity\""), 1u);
}

// ---- Opening ----------------------------------------------------------------------------

using SettingsOpen = SettingsFile;

TEST_F(SettingsOpen, CreatesMissingFoldersAndFile) {
  // Replaces the fixture's path with one that has three missing folder levels, so creating just
  // the direct parent would not be enough.
  file = folder / "a" / "b" / "c" / "settings.db";
  store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(store->File(), file);
  EXPECT_TRUE(store->SetInt("x", 1));
}

// The file keeps the device's secret key and every player's record: nobody but its owner reads
// it, whether the store makes it, finds it world-readable, or SQLite adds its journal later.
TEST_F(SettingsOpen, FileAndItsJournalAreTheOwnersAlone) {
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms everyone = ownerOnly | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* name;
    bool existing;  // made and closed first, then left readable by all
  };
  for (const Case& c : {Case{"new file", false}, Case{"world-readable file", true}}) {
    SCOPED_TRACE(c.name);
    file = folder / c.name / "settings.db";
    if (c.existing) {
      // The returned store is a temporary, closed at the end of this statement. Closing normally
      // removes the -wal and -shm, which is why the loop below checks that each file exists.
      ASSERT_TRUE(OpenStore());
      for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(file.string() + suffix)) fs::permissions(file.string() + suffix, everyone);
    }
    // With mask 022 a file created with mode 0666 ends up as 0644, readable by others. Owner-only
    // results then come from the store and not from a strict mask in the tester's shell.
    const mode_t oldMask = umask(022);
    store = OpenStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString("UID_KEY", "secret"));  // a write makes the -wal and -shm
    umask(oldMask);
    // Checked while the store is open, since closing its last connection would delete the -wal and
    // -shm.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path path = file.string() + suffix;
      ASSERT_TRUE(fs::exists(path)) << path;
      EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, ownerOnly) << path;
    }
    store.reset();
  }
}

TEST_F(SettingsOpen, RefusesUnusableFileAndLeavesItUntouched) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* cause;
  };
  std::string garbage(8192, '\0');
  // The fixed seed gives the same garbage on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (char& c : garbage) c = char(random());
  const std::vector<Case> cases = {
      {"garbage bytes", [&](const fs::path& p) { WriteFile(p, garbage); }, "not a SQLite database"},
      {"short text", [](const fs::path& p) { WriteFile(p, "volume=3\n"); }, "not a SQLite database"},
      // SQLite itself reads a one-byte file as an empty database (found by the settings fuzzer).
      {"a single byte", [](const fs::path& p) { WriteFile(p, "\n"); }, "not a SQLite database"},
      // Found by the settings fuzzer: SQLite opens such a file but refuses every write.
      {"a header that asks for a newer writer",
       [&](const fs::path& p) {
         ASSERT_TRUE(SettingsStore::Open(p, log));
         // The store opened above is a temporary already closed here, so its WAL is written back
         // and the main file is complete.
         std::string bytes = ReadFile(p);
         // Byte 18 of a SQLite header is the write version: 1 for a rollback journal, 2 for WAL.
         // With a higher number SQLite treats the database as read-only.
         bytes[18] = 3;
         WriteFile(p, bytes);
       },
       "newer writer (write version 3)"},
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
      {"current layout number, old columns",
       [](const fs::path& p) {
         EXPECT_TRUE(RawConnection(p).Exec(
             "CREATE TABLE settings(key BLOB PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID; "
             "PRAGMA user_version = 2"));
       },
       "columns"},
      {"newer layout",
       [&](const fs::path& p) {
         ASSERT_TRUE(SettingsStore::Open(p, log));
         // The current layout is number 2, so 3 is the smallest number that means a newer one. The
         // tables stay as the store made them, which leaves the number as the sole reason to
         // refuse.
         EXPECT_TRUE(RawConnection(p).Exec("PRAGMA user_version = 3"));
       },
       "newer version"},
      // Found by the settings fuzzer: closing used to write the WAL back and delete it.
      {"newer layout with a WAL not yet written back",
       [&](const fs::path& p) {
         ASSERT_TRUE(SettingsStore::Open(p, log));
         const std::string wal = p.string() + "-wal";
         {
           RawConnection raw(p);
           // With automatic checkpoints off, the new version number and the row stay in the WAL
           // while the main file still says 2. A check that read the main file alone would take it
           // for the current layout.
           ASSERT_TRUE(raw.Exec("PRAGMA wal_autocheckpoint = 0; PRAGMA user_version = 99; "
                                "INSERT INTO settings VALUES(x'6b', 1)"));
           // What a newer game that stopped here would leave: the file, its WAL and its index.
           for (const std::string& f : {p.string(), wal, p.string() + "-shm"}) fs::copy_file(f, f + ".kept");
         }
         // Closing raw, the last connection, wrote the WAL back and removed it. Renaming the
         // copies into place restores the state from before that close.
         for (const std::string& f : {p.string(), wal, p.string() + "-shm"}) fs::rename(f + ".kept", f);
         // Without content in the WAL this case would not differ from the one before it.
         ASSERT_GT(fs::file_size(wal), 0u);
       },
       "newer version"},
      {"damaged pages",
       [&](const fs::path& p) {
         {
           std::unique_ptr<SettingsStore> good = SettingsStore::Open(p, log);
           ASSERT_TRUE(good);
           // 400 values of 100 bytes take at least 40,000 bytes, well past the four pages of 4,096
           // that the damage below needs. The inner block then closes the store, so ReadFile sees
           // all of them.
           for (int i = 0; i < 400; ++i)
             ASSERT_TRUE(good->SetString("key" + std::to_string(i), std::string(100, 'v')));
         }
         std::string bytes = ReadFile(p);
         ASSERT_GT(bytes.size(), 4 * 4096u);
         // Page 1, with the header and the schema, stays as it was. The file therefore still looks
         // like a settings file, and the refusal has to come from the integrity check.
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
    // Chooses what to compare byte for byte: the settings file, or its parent when that is the
    // plain file standing in the folder's place. In the directory case neither is a regular file,
    // and the listing alone is compared.
    fs::path kept = fs::is_regular_file(file) ? file : file.parent_path();
    const std::string before = fs::is_regular_file(kept) ? ReadFile(kept) : "";
    const std::set<std::string> listing = Listing(folder);
    // Some cases open a store through the same log while preparing the file; clearing here makes
    // the count below belong to the refusal alone.
    log.Clear();

    std::string error;
    EXPECT_EQ(SettingsStore::Open(file, log, &error), nullptr);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    EXPECT_EQ(ErrorLinesWith(file.string()), 1u);
    if (fs::is_regular_file(kept)) {
      EXPECT_TRUE(ReadFile(kept) == before) << "the file was changed";
    }
    // Equal listings mean the attempt neither left a -wal, -shm or journal behind nor removed one
    // that was there.
    EXPECT_EQ(Listing(folder), listing);
  }
}

TEST_F(SettingsOpen, RefusalWithoutErrorOutStillLogs) {
  fs::create_directories(file);
  EXPECT_EQ(SettingsStore::Open(file, log), nullptr);
  EXPECT_EQ(ErrorLinesWith("directory"), 1u);
}

// ---- Files from the old layout ------------------------------------------------------------

// A setting as the old layout held it, and the storage classes of its key and value once the
// file is moved to the current layout: TEXT wherever the bytes are plain text.
struct OldSetting {
  StoredValue stored;
  const char* keyClass;
  const char* valueClass;
};

std::vector<OldSetting> OldSettings() {
  // Key and value are judged separately: the key with a NUL before "c" stays a BLOB while its
  // value "other" becomes TEXT. The data also includes numeric extremes, empty key and text, and
  // bytes that are not well-formed UTF-8.
  return {
      {{"volume", 7}, "text", "integer"},
      {{"Player_0^name|slot", std::string("Scavenger")}, "text", "text"},
      {{"FOOD", 87.5f}, "text", "real"},
      {{"deaths", INT_MIN}, "text", "integer"},
      {{"tiny", FLT_TRUE_MIN}, "text", "real"},
      {{"below zero", -0.0f}, "text", "real"},
      {{"far", std::numeric_limits<float>::infinity()}, "text", "real"},
      {{"", std::string("held by the empty key")}, "text", "text"},
      {{"blank", std::string()}, "text", "text"},
      {{"设置🎮", std::string("音量😀ボリューム")}, "text", "text"},
      {{"'; DROP TABLE settings; --", std::string("Robert'); DELETE FROM settings")}, "text", "text"},
      {{"long", std::string(10000, 'x')}, "text", "text"},
      // Bytes a TEXT cannot hold faithfully stay BLOBs, and keep apart from the plain keys.
      {{Bytes("a\0b", 3), Bytes("x\0y\0", 4)}, "blob", "blob"},
      {{Bytes("a\0c", 3), std::string("other")}, "blob", "text"},
      {{"a", std::string("not the key above cut at its NUL")}, "text", "text"},
      {{"\xff\xfe", std::string("\xc3\x28")}, "blob", "blob"},
      {{"surrogate \xed\xa0\x80", std::string("overlong \xc0\xaf")}, "blob", "blob"},
  };
}

std::vector<StoredValue> Stored(const std::vector<OldSetting>& settings) {
  std::vector<StoredValue> values;
  for (const OldSetting& s : settings) values.push_back(s.stored);
  return values;
}

std::string Hex(std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: 0xFF would be -1 and index before the array, while as
    // uint8_t it gives 15 and 15, so "FF". Capital digits match what SQLite's hex() returns.
    out += kHex[uint8_t(c) >> 4];
    out += kHex[uint8_t(c) & 0xF];
  }
  return out;
}

void WriteThrough(SettingsStore& store, const StoredValue& v) {
  // The int and float lambdas match their alternatives exactly, so a number goes back through the
  // setter of its own kind without conversion.
  bool done = std::visit(Overloaded{[&](const std::string& text) { return store.SetString(v.key, text); },
                                    [&](int number) { return store.SetInt(v.key, number); },
                                    [&](float number) { return store.SetFloat(v.key, number); }},
                         v.value);
  EXPECT_TRUE(done) << ::testing::PrintToString(v.key);
}

using SettingsOldLayout = SettingsFile;

TEST_F(SettingsOldLayout, FileIsReadWholeAndItsKeysAndTextsBecomeText) {
  const std::vector<OldSetting> settings = OldSettings();
  const std::vector<StoredValue> values = Stored(settings);
  ASSERT_TRUE(WriteLayoutOneFile(file, values));
  store = OpenStore();
  ASSERT_TRUE(store);
  // The 17 rows above make this "moved to layout 2 (17 keys". A count of one also shows that the
  // move happened once during the open.
  EXPECT_EQ(log.Count("moved to layout 2 (" + std::to_string(values.size()) + " keys"), 1u);
  ExpectValues(*store, values);

  // One row per key, each key and value of the class the table above names.
  auto expectTyped = [&](size_t rows) {
    RawConnection raw(file);
    EXPECT_EQ(raw.Rows("PRAGMA user_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(raw.Rows("SELECT name, type FROM pragma_table_info('settings')"),
              (std::vector<std::string>{"key|TEXT", "value|"}));
    std::map<std::string, std::string> classes;
    // The key is read as hex, which contains no '|', so the first bar in a row ends the key even
    // for names such as "Player_0^name|slot".
    for (const std::string& row : raw.Rows("SELECT hex(key), typeof(key), typeof(value) FROM settings")) {
      size_t bar = row.find('|');
      classes[row.substr(0, bar)] = row.substr(bar + 1);
    }
    // Must come before the loop: looking up a missing key with [] adds an empty entry, which fails
    // its own comparison but would also raise this count.
    EXPECT_EQ(classes.size(), rows);
    for (const OldSetting& s : settings)
      EXPECT_EQ(classes[Hex(s.stored.key)], std::string(s.keyClass) + "|" + s.valueClass)
          << ::testing::PrintToString(s.stored.key);
  };
  {
    SCOPED_TRACE("moved at open");
    expectTyped(settings.size());
    // A single schema row shows that the old table is gone. The exact text shows that the table
    // was created under this name, since SQLite writes a renamed table's name in quotes.
    EXPECT_EQ(RawConnection(file).Rows("SELECT sql FROM sqlite_master"),
              std::vector<std::string>{
                  "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID"});
  }
  // A write, then every key written again with what it holds: the new rows replace the moved ones.
  ASSERT_TRUE(store->SetInt("after", 1));
  // In SQLite a TEXT key and a BLOB key with the same bytes are different keys. If a write bound a
  // plain key as a BLOB, it would add a second row, and the total would exceed the expected 18.
  for (const StoredValue& v : values) WriteThrough(*store, v);
  {
    SCOPED_TRACE("after writes");
    expectTyped(settings.size() + 1);
  }
  // A grouped write that fails keeps every moved value, kind and all.
  const std::vector<std::string> before = FileContents(file);
  SettingsStore::Batch batch;
  batch.SetString("Player_0^name|slot", "Survivor");
  batch.Delete("volume");
  batch.SetInt("FOOD", 3);
  // The NaN makes the batch fail after a replacement, a delete and a change of kind, so the
  // rollback has something of each to undo.
  batch.SetFloat("x", std::nanf(""));
  EXPECT_FALSE(store->Commit(batch));
  EXPECT_EQ(FileContents(file), before);

  Reopen();
  ASSERT_TRUE(store);
  ExpectValues(*store, values);
  EXPECT_EQ(store->GetInt("after", -1), 1);
  // The log has not been cleared since the first open, so the reopening found the file already in
  // the current layout and did not move it again.
  EXPECT_EQ(log.Count("moved to layout 2"), 1u);
}

// Faults injected into the store's own connection. SQLite runs InstallFaultHooks on every
// connection opened while a FaultInjection lives; its hooks reach the test only through
// gFaults, since SQLite hands an auto-extension no pointer of ours.
enum class Fault {
  None,
  RefuseRename,
  RefuseNewTable,
  InterruptCopy,
  RefuseDrop,
  RefuseLayoutNumber,
  VetoCommit,
  OlderGameSetsUpFirst,
};

// The hooks look at this on each call, so a test can switch a fault on or off while a store is
// open, without reopening it.
struct FaultState {
  Fault fault = Fault::None;
  int progressLeft = -1;  // InterruptCopy: progress callbacks left before the interrupt
  fs::path file;          // OlderGameSetsUpFirst: where, and what it writes
  std::vector<StoredValue> olderGameWrites;
};
FaultState gFaults;

// SQLite passes null for arguments that an action does not have, and a string_view must not be
// built from null, so that is ruled out first.
bool Is(const char* text, std::string_view wanted) { return text && wanted == text; }

// SQLite calls this while it compiles a statement, not while it runs it. SQLITE_DENY makes the
// prepare fail, so a fault set later does not affect a statement already prepared unless SQLite
// has to compile it again.
int AuthorizeWithFaults(void*, int action, const char* first, const char* second, const char*, const char*) {
  switch (gFaults.fault) {
    case Fault::RefuseRename:
      return action == SQLITE_ALTER_TABLE ? SQLITE_DENY : SQLITE_OK;
    case Fault::RefuseNewTable:
      return action == SQLITE_CREATE_TABLE && Is(first, "settings") ? SQLITE_DENY : SQLITE_OK;
    case Fault::InterruptCopy:
      // Armed when the copy that reads the old rows is prepared; nothing else reads them.
      if (action == SQLITE_READ && Is(first, "settings_old")) gFaults.progressLeft = 3;
      return SQLITE_OK;
    case Fault::RefuseDrop:
      return action == SQLITE_DROP_TABLE && Is(first, "settings_old") ? SQLITE_DENY : SQLITE_OK;
    case Fault::RefuseLayoutNumber:
      return action == SQLITE_PRAGMA && Is(first, "user_version") && second ? SQLITE_DENY : SQLITE_OK;
    case Fault::OlderGameSetsUpFirst:
      // Just before the store takes the write lock to set up the new file.
      if (action == SQLITE_TRANSACTION && Is(first, "BEGIN")) {
        gFaults.fault = Fault::None;  // once, and not for the older game's own BEGIN
        EXPECT_TRUE(WriteLayoutOneFile(gFaults.file, gFaults.olderGameWrites));
      }
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

int ProgressWithFaults(void*) {
  // Counts 3, 2, 1, 0 once armed: the first three callbacks let the copy run and the fourth
  // returns 1, which makes SQLite interrupt it. The counter is then -1 and stays idle until it is
  // armed again.
  if (gFaults.fault != Fault::InterruptCopy || gFaults.progressLeft < 0) return 0;
  return gFaults.progressLeft-- == 0 ? 1 : 0;
}

// A nonzero answer makes SQLite turn the COMMIT into a rollback, so the move fails at its very
// last step.
int CommitWithFaults(void*) { return gFaults.fault == Fault::VetoCommit ? 1 : 0; }

int InstallFaultHooks(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_set_authorizer(db, &AuthorizeWithFaults, nullptr);
  // The handler runs about every 100 instructions of SQLite's virtual machine, which is the unit
  // progressLeft counts in.
  sqlite3_progress_handler(db, 100, &ProgressWithFaults, nullptr);
  sqlite3_commit_hook(db, &CommitWithFaults, nullptr);
  return SQLITE_OK;
}

class FaultInjection {
 public:
  FaultInjection() { sqlite3_auto_extension(Entry()); }
  // Connections opened earlier keep their hooks, and the fixture closes its store after this
  // destructor has run. Resetting the state to Fault::None makes those hooks let everything
  // through.
  ~FaultInjection() {
    sqlite3_cancel_auto_extension(Entry());
    gFaults = {};
  }
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

 private:
  // SQLite takes an entry point as a plain void function and calls it with the signature of
  // InstallFaultHooks. Registering and cancelling must pass the same pointer, hence the one shared
  // place.
  static void (*Entry())() { return reinterpret_cast<void (*)()>(&InstallFaultHooks); }
};

TEST_F(SettingsOldLayout, InterruptedMoveLosesNothingAndTheNextWriteMovesIt) {
  struct Case {
    const char* name;
    Fault fault;
  };
  const std::vector<Case> cases = {
      {"old table kept from moving aside", Fault::RefuseRename},
      {"new table refused", Fault::RefuseNewTable},
      {"interrupted while copying rows", Fault::InterruptCopy},
      {"old table kept from being dropped", Fault::RefuseDrop},
      {"new layout number refused", Fault::RefuseLayoutNumber},
      {"commit vetoed", Fault::VetoCommit},
  };
  std::vector<StoredValue> values = Stored(OldSettings());
  // Together with the 17 settings this gives 217 rows, so the copy is still running when the
  // fourth progress callback comes.
  for (int i = 0; i < 200; ++i)
    values.push_back({"filler " + std::to_string(i), i});  // a copy to stop halfway
  SettingsStore::Batch batch;
  batch.SetString("Player_0^name|slot", "Survivor");
  batch.Delete("volume");
  batch.SetInt("kills", 3);
  std::vector<StoredValue> afterBatch;
  // Builds the expected result without the store: one value replaced, "volume" dropped and "kills"
  // added, so 217 rows again.
  for (const StoredValue& v : values)
    if (v.key == "Player_0^name|slot")
      afterBatch.push_back({v.key, std::string("Survivor")});
    else if (v.key != "volume")
      afterBatch.push_back(v);
  afterBatch.push_back({"kills", 3});

  FaultInjection faults;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.reset();
    fs::remove_all(file.parent_path());
    ASSERT_TRUE(WriteLayoutOneFile(file, values));
    const std::string bytes = ReadFile(file);
    const std::vector<std::string> contents = FileContents(file);
    log.Clear();

    // Set only now because the connection inside WriteLayoutOneFile carries the same hooks; with
    // VetoCommit active, for example, its own COMMIT would be refused.
    gFaults.fault = c.fault;
    store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(ErrorLinesWith("stays in layout 1"), 1u);
    ExpectValues(*store, values);
    EXPECT_FALSE(store->SetInt("after", 1));
    EXPECT_FALSE(store->Commit(batch));
    // One line for SetInt and one for Commit: each tries the move again and gives up its own write
    // when that fails.
    EXPECT_EQ(ErrorLinesWith("still in layout 1"), 2u);
    EXPECT_TRUE(ReadFile(file) == bytes) << "the file was changed";
    // Needed besides the byte comparison: a committed change may sit in the WAL with the main file
    // untouched, and reading through SQLite would show it.
    EXPECT_EQ(FileContents(file), contents);
    ExpectValues(*store, values);

    // The fault gone, the next write moves the file and lands.
    gFaults.fault = Fault::None;
    // Moves the file and applies the batch in one call. The 217 keys in the log line also show
    // that the refused "after" was not stored.
    EXPECT_TRUE(store->Commit(batch));
    EXPECT_EQ(log.Count("moved to layout 2 (" + std::to_string(values.size()) + " keys"), 1u);
    Reopen();
    ASSERT_TRUE(store);
    ExpectValues(*store, afterBatch);
    EXPECT_FALSE(store->HasKey("volume"));
    RawConnection raw(file);
    EXPECT_EQ(raw.Rows("PRAGMA user_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(raw.Rows("SELECT count(*) FROM settings"),
              std::vector<std::string>{std::to_string(afterBatch.size())});
  }
}

TEST_F(SettingsOldLayout, StoreStillInLayoutOneWritesOnceAnotherStoreMovedTheFile) {
  const std::vector<StoredValue> values = {{"volume", 7}, {"name", std::string("Scavenger")}};
  ASSERT_TRUE(WriteLayoutOneFile(file, values));
  FaultInjection faults;
  // Lets the first store open but not move the file, so it goes on regarding it as the old layout.
  // The second store, opened with the fault gone, moves it behind the first one's back.
  gFaults.fault = Fault::VetoCommit;
  store = OpenStore();
  ASSERT_TRUE(store);
  gFaults.fault = Fault::None;
  std::unique_ptr<SettingsStore> other = OpenStore();
  ASSERT_TRUE(other);
  ExpectValues(*store, values);  // found in their new form too
  // This write has to notice that the file is already in the current layout and bind its key as
  // TEXT. A BLOB key would add a third row, which the count at the end would show.
  ASSERT_TRUE(store->SetString("name", "Survivor"));
  EXPECT_EQ(log.Count("moved to layout 2"), 1u);  // by the other store only
  EXPECT_EQ(other->GetString("name", "fb"), "Survivor");
  EXPECT_EQ(RawConnection(file).Rows("SELECT count(*) FROM settings"), std::vector<std::string>{"2"});
}

// Both see an empty file; the older game takes the write lock first and sets it up as layout 1.
TEST_F(SettingsOldLayout, FileAnOlderGameSetsUpMeanwhileIsMovedNotRefused) {
  FaultInjection faults;
  gFaults.fault = Fault::OlderGameSetsUpFirst;
  gFaults.file = file;
  gFaults.olderGameWrites = {{"volume", 7}, {"name", std::string("Scavenger")}};
  store = OpenStore();
  ASSERT_TRUE(store);
  // The hook sets the fault back to None when it fires. Without this check the test could pass on
  // an ordinary new file that no older game had touched.
  EXPECT_EQ(gFaults.fault, Fault::None) << "the older game never set the file up";
  ExpectValues(*store, gFaults.olderGameWrites);
  RawConnection raw(file);
  EXPECT_EQ(raw.Rows("PRAGMA user_version"), std::vector<std::string>{"2"});
  // "name" sorts before "volume", so the text value comes first and the integer second.
  EXPECT_EQ(raw.Rows("SELECT typeof(key), typeof(value) FROM settings ORDER BY key"),
            (std::vector<std::string>{"text|text", "text|integer"}));
}

// ---- The file as other tools see it -------------------------------------------------------

using SettingsOnDisk = SettingsFile;

std::string RunSqliteShell(const fs::path& file, const std::string& command) {
  // Path and command stand in single quotes, so neither may contain one. Standard error is merged
  // in, which puts the shell's own messages into the text a failed expectation prints.
  std::string shell = "/usr/bin/sqlite3 -readonly '" + file.string() + "' '" + command + "' 2>&1";
  std::string out;
  FILE* pipe = popen(shell.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(SettingsOnDisk, Sqlite3ShowsKeysAndValuesAsTheyRead) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("Player_0^name|slot", "Scavenger"));
  ASSERT_TRUE(store->SetString("LEVELNAME", "zombieland"));
  ASSERT_TRUE(store->SetInt("volume", 7));
  ASSERT_TRUE(store->SetFloat("FOOD", 87.5f));
  ASSERT_TRUE(store->SetString("设置", "音量😀"));
  ASSERT_TRUE(store->SetString("quote", "it's"));
  ASSERT_TRUE(store->SetString(Bytes("a\0b", 3), "NUL inside the key"));
  // Closing writes the WAL back, so the other readers find everything in the file itself.
  store.reset();

  // Text sorts before BLOB, and UTF-8 after ASCII.
  EXPECT_EQ(
      RawConnection(file).Rows("SELECT quote(key), typeof(value), quote(value) FROM settings ORDER BY key"),
      (std::vector<std::string>{
          "'FOOD'|real|87.5",
          "'LEVELNAME'|text|'zombieland'",
          "'Player_0^name|slot'|text|'Scavenger'",
          "'quote'|text|'it''s'",
          "'volume'|integer|7",
          "'设置'|text|'音量😀'",
          "X'610062'|text|'NUL inside the key'",
      }));

  // Placed after the check through the raw connection, so that the stored form is verified even
  // where the shell is not installed.
  if (access("/usr/bin/sqlite3", X_OK) != 0)
    GTEST_SKIP() << "no /usr/bin/sqlite3 (scripts/setup installs it)";
  const std::string dump = RunSqliteShell(file, ".dump");
  for (const char* line : {
           "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;\n",
           "INSERT INTO settings VALUES('FOOD',87.5);\n",
           "INSERT INTO settings VALUES('LEVELNAME','zombieland');\n",
           "INSERT INTO settings VALUES('Player_0^name|slot','Scavenger');\n",
           "INSERT INTO settings VALUES('quote','it''s');\n",
           "INSERT INTO settings VALUES('volume',7);\n",
           "INSERT INTO settings VALUES('设置','音量😀');\n",
           "INSERT INTO settings VALUES(X'610062','NUL inside the key');\n",
       })
    EXPECT_NE(dump.find(line), std::string::npos) << line << "missing from:\n" << dump;
  // 610062 is 'a', NUL, 'b' in hex. BLOB keys sort after TEXT keys, so a plain key or value dumped
  // as bytes before this row would be found first and make the positions differ.
  EXPECT_EQ(dump.find("X'"), dump.find("X'610062'")) << "only the key with a NUL is shown as bytes:\n"
                                                     << dump;
}

// ---- Failed writes ----------------------------------------------------------------------

using SettingsWriteFailure = SettingsFile;

TEST_F(SettingsWriteFailure, EveryWriteFailsWithinBusyTimeoutWhileAnotherConnectionHoldsTheLock) {
  store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("volume", "quiet"));
  // Replaces the two seconds set at open, since each of the six writes below has to wait out the
  // whole timeout.
  store->SetBusyTimeout(50ms);
  RawConnection other(file);
  // In WAL mode this keeps other writers out but lets readers go on, which the reads after the
  // loop rely on.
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
    // Lies between the 50 ms set above and the default of 2 s, so a write that ignored
    // SetBusyTimeout would fail here, while a slow machine has plenty of room.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(ErrorLinesWith(c.logged), 1u);
    EXPECT_EQ(ErrorLinesWith("locked"), 1u);
  }
  // Readers are not blocked by a writer, and nothing above landed.
  EXPECT_EQ(store->GetString("volume", "fb"), "quiet");
  EXPECT_FALSE(store->HasKey("batchOnly"));

  ASSERT_TRUE(other.Exec("ROLLBACK"));
  EXPECT_TRUE(store->SetString("volume", "loud"));
  // The same batch that failed under the lock is committed again: Commit takes it as const, so the
  // recorded writes are still there for another try.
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

  // The first pass shows that the rollback took effect for this connection, the second that
  // nothing of the batch had reached the file.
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
  // Each pair of writes depends on its order: "k" ends as the text "two", "doomed" is deleted and
  // then set to 3.5, and "gone" is set and then deleted. Running the deletes first or last would
  // change one of the results.
  batch.SetInt("k", 1);
  batch.SetString("k", "two");
  batch.Delete("doomed");
  batch.SetFloat("doomed", 3.5f);
  batch.SetString("gone", "soon");
  batch.Delete("gone");
  // Size counts recorded writes, not distinct keys: six writes on three keys.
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
  // All eleven fields carry the same generation, so a record that mixes two commits shows two
  // different numbers. The remainder by 3 gives four ints, four texts and three floats; ReadField
  // must use the same rule.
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
  // Tells an absent key from one of the wrong kind, which the getters do not. Generations start at
  // 1, so the fallbacks -1 and "" cannot be real values and are turned into nullopt.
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
  // The child uses its own log and opens its own store after the fork, because a SQLite connection
  // must not be carried across one.
  engine::Log childLog;
  childLog.SetEchoToStderr(false);
  std::unique_ptr<SettingsStore> store = SettingsStore::Open(file, childLog);
  // _exit skips the exit handlers and gtest's reporting inherited from the parent. The codes 2, 3
  // and 4 stand for a failed open, commit and pipe write, and the parent prints them.
  if (!store) _exit(2);
  // Continues from what the previous round left, or from 0 on a new file, so the first commit of
  // each round raises the generation.
  int generation = store->GetInt(RecordKey(0), 0);
  bool told = false;
  for (;;) {
    SettingsStore::Batch batch;
    WriteRecord(batch, ++generation);
    if (!store->Commit(batch)) _exit(3);
    // Told after the commit has succeeded, so the parent knows this generation must survive. It is
    // sent once because the parent then closes its end, and a second write would end the child
    // with SIGPIPE.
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
    // With the parent's copy of the write end closed, a child that dies early makes the pipe hang
    // up. The poll then returns and the read gets 0 bytes, so told is false without waiting the
    // full five seconds.
    close(fds[1]);
    int firstGeneration = 0;
    pollfd ready{fds[0], POLLIN, 0};
    bool told = poll(&ready, 1, 5000) == 1 &&
                read(fds[0], &firstGeneration, sizeof firstGeneration) == ssize_t(sizeof firstGeneration);
    close(fds[0]);
    // The delays are 20, 45, 70, 95 and 120 ms, so the kill falls at a different moment in each
    // round.
    if (told) std::this_thread::sleep_for(std::chrono::milliseconds(20 + 25 * round));
    // Sent even when the child told nothing, so that waitpid cannot block; the child is reaped
    // before the assertion on told may leave the test.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told) << "the child never committed";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, exit code " << WEXITSTATUS(status);

    // The killed child could not close its connection, so this open has to recover from whatever
    // file and WAL it left.
    store = OpenStore();
    ASSERT_TRUE(store);
    std::optional<int> generation = ReadField(*store, 0);
    ASSERT_TRUE(generation) << "a committed record is missing";
    // Compared as optionals with field 0, so a field that is absent or of the wrong kind fails
    // just like one from another generation.
    for (int field = 1; field < kRecordKeys; ++field)
      EXPECT_EQ(ReadField(*store, field), generation) << "field " << field;
    // The generation the child reported was already committed, so finding a lower one would mean a
    // durable write was lost.
    EXPECT_GE(*generation, firstGeneration);
    // The child started from the last round's generation and committed at least one more, so an
    // equal number would mean the round left nothing behind.
    EXPECT_GT(*generation, lastGeneration);
    lastGeneration = *generation;
    store.reset();  // the next child must not inherit an open connection
  }
}

}  // namespace
