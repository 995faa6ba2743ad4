// The settings store on SQLite.
//   1. Helpers: binding keys and texts, quoting keys for the log, one-off queries
//   2. Opening: checking an existing file before anything writes to it
//   3. Moving a layout 1 file to layout 2
//   4. Reads
//   5. Writes and batches
//
// The file holds one table, settings(key TEXT, value), user_version 2. A key or text that
// is well-formed UTF-8 without NUL is stored as TEXT, so the sqlite3 shell shows it as it
// reads; any other bytes are stored as a BLOB, since SQLite leaves a TEXT with an embedded
// NUL or broken UTF-8 undefined and tools cut it at the NUL. The value's storage class is
// its kind: TEXT (or BLOB) text, INTEGER int, REAL float.
//
// Layout 1 stored every key and text as a BLOB. Open moves such a file to layout 2 in one
// transaction; if that fails the file stays as it was, reads still find its keys and the
// next write tries the move again.
#include "engine/settings/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// PRAGMA user_version of the layout below; a file with a higher one is a newer game's.
constexpr int kLayoutVersion = 2;
// The layout before it, which Open moves on: the same table with key BLOB.
constexpr int kOldLayoutVersion = 1;
// The value column has no type, so SQLite never converts a value from one kind to another.
constexpr const char* kTableColumns = "(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr int kDefaultBusyTimeoutMs = 2000;

// ---- 1. Helpers ----------------------------------------------------------------------

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without NUL:
// what a TEXT can hold and give back byte for byte.
bool IsPlainText(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    auto lead = uint8_t(bytes[i]);
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    auto second = uint8_t(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k)
      if ((uint8_t(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// A null pointer would bind NULL, so "" gets a real (empty) buffer.
int BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  return sqlite3_bind_blob64(statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                             SQLITE_STATIC);
}

// A key or text as layout 2 stores it: TEXT when it is plain text, else a BLOB. The choice
// depends on the bytes alone, so a key always lands on the same row.
int BindText(sqlite3_stmt* statement, int index, std::string_view bytes) {
  if (!IsPlainText(bytes)) return BindBlob(statement, index, bytes);
  return sqlite3_bind_text64(statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

// A lookup names the key as layout 2 stores it (?1) and as layout 1 did (?2), so a file that
// could not be moved on yet is still read whole. A TEXT never equals a BLOB, so neither
// form can reach another key's row.
int BindKeyForms(sqlite3_stmt* statement, std::string_view key) {
  int rc = BindText(statement, 1, key);
  return rc == SQLITE_OK ? BindBlob(statement, 2, key) : rc;
}

std::string_view ColumnBytes(sqlite3_stmt* row, int column) {
  // Blob first, then bytes: that order keeps the pointer valid.
  const void* data = sqlite3_column_blob(row, column);
  int size = sqlite3_column_bytes(row, column);
  if (!data || size <= 0) return {};
  return {static_cast<const char*>(data), size_t(size)};
}

// Resets a cached statement on scope exit, so it keeps no read open and no pointer to
// the caller's bytes.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Keys may be megabytes of any bytes; the log gets a short, printable quote.
std::string QuoteKey(std::string_view key) {
  constexpr size_t kShown = 64;
  size_t shown = std::min(key.size(), kShown);
  while (shown > 0 && shown < key.size() && (uint8_t(key[shown]) & 0xC0) == 0x80)
    --shown;  // don't cut a UTF-8 sequence in two
  std::string out = "\"";
  for (char c : key.substr(0, shown)) {
    auto byte = uint8_t(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  if (shown < key.size()) out += "... (" + std::to_string(key.size()) + " bytes)";
  return out;
}

// Runs sql to the end, handing each row to onRow; on failure *code and *message say why.
template <class OnRow>
bool Query(sqlite3* db, const char* sql, OnRow onRow, int* code, std::string* message) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) onRow(raw);
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
  *code = rc;
  *message = sqlite3_errmsg(db);
  return false;
}

// Why SQLite could not read the file, in the player's terms first.
std::string DescribeReadFailure(int code, const std::string& message) {
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
      return "it is not a SQLite database (" + message + ")";
    case SQLITE_CORRUPT:
      return "it is damaged (" + message + ")";
    default:
      return "it cannot be read (" + message + ")";
  }
}

// ---- 2. Opening ----------------------------------------------------------------------

// Old is layout 1, which Open moves to layout 2 (Ours).
enum class Layout { Empty, Old, Ours, Foreign };

// Reads what the file holds without writing to it. Empty is a new file (or a database
// with nothing in it) that Open may set up.
bool ReadLayout(sqlite3* db, Layout* layout, std::string* cause) {
  int code = 0;
  std::string message;
  int version = 0;
  if (!Query(
          db, "PRAGMA user_version", [&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); }, &code,
          &message)) {
    *cause = DescribeReadFailure(code, message);
    return false;
  }
  std::vector<std::string> objects;
  if (!Query(
          db, "SELECT name FROM sqlite_master",
          [&](sqlite3_stmt* row) { objects.emplace_back(ColumnBytes(row, 0)); }, &code, &message)) {
    *cause = DescribeReadFailure(code, message);
    return false;
  }
  if (objects.empty() && version == 0) {
    *layout = Layout::Empty;
    return true;
  }
  *layout = Layout::Foreign;
  if (version > kLayoutVersion) {
    *cause = "it was written by a newer version of the game (layout " + std::to_string(version) + ")";
    return true;
  }
  if (version != kLayoutVersion && version != kOldLayoutVersion) {
    *cause = "it belongs to another program (layout " + std::to_string(version) + ")";
    return true;
  }
  for (const std::string& name : objects) {
    if (name != "settings") {
      *cause = "it holds a table this game does not know (\"" + name + "\")";
      return true;
    }
  }
  // The value column must have no type, or SQLite would convert values between kinds.
  struct Column {
    std::string name, type;
    int notNull, primaryKey;
    bool operator==(const Column&) const = default;
  };
  const std::vector<Column> expected = {{"key", version == kOldLayoutVersion ? "BLOB" : "TEXT", 1, 1},
                                        {"value", "", 1, 0}};
  std::vector<Column> found;
  if (!Query(
          db, "PRAGMA table_info(settings)",
          [&](sqlite3_stmt* row) {
            found.push_back({std::string(ColumnBytes(row, 1)), std::string(ColumnBytes(row, 2)),
                             sqlite3_column_int(row, 3), sqlite3_column_int(row, 5)});
          },
          &code, &message)) {
    *cause = DescribeReadFailure(code, message);
    return false;
  }
  if (found != expected) {
    *cause = "its settings table has columns this game does not know";
    return true;
  }
  *layout = version == kOldLayoutVersion ? Layout::Old : Layout::Ours;
  return true;
}

// The store is small, so a full check at every open is cheap.
bool CheckIntegrity(sqlite3* db, std::string* cause) {
  int code = 0;
  std::string message;
  std::string verdict;
  if (!Query(
          db, "PRAGMA integrity_check(1)", [&](sqlite3_stmt* row) { verdict = ColumnBytes(row, 0); }, &code,
          &message)) {
    *cause = DescribeReadFailure(code, message);
    return false;
  }
  if (verdict != "ok") {
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one log line
    *cause = "it failed its integrity check (" + verdict + ")";
    return false;
  }
  return true;
}

// Why the first bytes of a file that is not empty keep it from being used, or "". SQLite takes
// a file of one byte for an empty database, which Open would then set up over whatever it held;
// so a file with anything in it must begin as every SQLite file does. And a file whose header
// asks for a newer writer (byte 18, the write version, above 2) is one SQLite only reads: every
// write would fail after the store had been handed out as usable.
std::string HeaderProblem(const fs::path& file) {
  static constexpr char kMagic[16] = "SQLite format 3";  // with its terminating NUL
  constexpr size_t kWriteVersion = 18;
  char start[20] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";  // unreadable: SQLite says why
  in.read(start, sizeof start);
  if (in.gcount() < std::streamsize(sizeof kMagic) || std::memcmp(start, kMagic, sizeof kMagic) != 0)
    return "it is not a SQLite database (it does not begin with SQLite's header)";
  const int writeVersion = static_cast<unsigned char>(start[kWriteVersion]);
  if (in.gcount() == sizeof start && writeVersion > 2)
    return "its SQLite header asks for a newer writer (write version " + std::to_string(writeVersion) +
           "), so it could only be read";
  return "";
}

// Runs statements that return no rows; on failure rolls back an open transaction.
bool Execute(sqlite3* db, const std::string& sql, std::string* reason) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  *reason = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// No IF NOT EXISTS: when another process set the file up meanwhile, this fails and stamps
// nothing, and Open reads again what that process made of it.
bool CreateTable(sqlite3* db, std::string* cause) {
  const std::string sql = std::string("BEGIN IMMEDIATE; CREATE TABLE settings") + kTableColumns +
                          "; PRAGMA user_version = " + std::to_string(kLayoutVersion) + "; COMMIT;";
  std::string reason;
  if (Execute(db, sql, &reason)) return true;
  *cause = "it could not be set up (" + reason + ")";
  return false;
}

// ---- 3. Moving a layout 1 file to layout 2 ----------------------------------------------

// Moves the old table aside, creates the new one as a new file has it (a renamed table's
// schema would read CREATE TABLE "settings"), copies every row with each key and text bound
// as layout 2 binds it and drops the old table, all in one transaction: any failure rolls
// it all back and the file keeps its layout 1 rows. Another process may have moved the file
// on meanwhile, so the layout is read again under the write lock. *moved counts the rows
// copied, or is -1 when the file was found moved already.
bool MoveToCurrentLayout(sqlite3* db, int* moved, std::string* cause) {
  *moved = 0;
  std::string reason;
  if (!Execute(db, "BEGIN IMMEDIATE", &reason)) {
    *cause = reason;
    return false;
  }
  Layout layout = Layout::Foreign;
  if (!ReadLayout(db, &layout, cause) || layout != Layout::Old) {
    if (layout == Layout::Ours) {
      *moved = -1;
      return Execute(db, "COMMIT", cause);
    }
    if (layout == Layout::Empty) *cause = "its settings table is gone";
    Execute(db, "ROLLBACK", &reason);
    return false;
  }
  if (!Execute(
          db,
          std::string("ALTER TABLE settings RENAME TO settings_old; CREATE TABLE settings") + kTableColumns,
          cause))
    return false;
  {
    auto prepare = [&](const char* sql) {
      sqlite3_stmt* raw = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
      return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(raw, &sqlite3_finalize);
    };
    auto rows = prepare("SELECT key, value FROM settings_old");
    auto insert = prepare("INSERT INTO settings(key, value) VALUES(?1, ?2)");
    int rc = rows && insert ? SQLITE_OK : sqlite3_errcode(db);
    while (rc == SQLITE_OK && (rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      rc = BindText(insert.get(), 1, ColumnBytes(rows.get(), 0));
      int kind = sqlite3_column_type(rows.get(), 1);
      if (rc == SQLITE_OK)
        rc = kind == SQLITE_TEXT || kind == SQLITE_BLOB
                 ? BindText(insert.get(), 2, ColumnBytes(rows.get(), 1))
                 : sqlite3_bind_value(insert.get(), 2, sqlite3_column_value(rows.get(), 1));
      if (rc == SQLITE_OK && (rc = sqlite3_step(insert.get())) == SQLITE_DONE) {
        rc = SQLITE_OK;
        ++*moved;
      }
      sqlite3_reset(insert.get());
      sqlite3_clear_bindings(insert.get());
    }
    if (rc != SQLITE_DONE) {
      *cause = sqlite3_errmsg(db);
      Execute(db, "ROLLBACK", &reason);
      return false;
    }
  }  // the copy's statements are finalized here: SQLite drops no table a statement still reads
  return Execute(
      db, "DROP TABLE settings_old; PRAGMA user_version = " + std::to_string(kLayoutVersion) + "; COMMIT;",
      cause);
}

// The file holds the device's secret key and the players' records: only its owner may read it.
// SQLite makes a new file, and later its -wal and -shm, with the mode of the umask (often
// world-readable), and gives the journal files the mode of the database; so the database and
// any journal already there are narrowed to the owner once the file is known to be ours.
void KeepToOwner(const fs::path& file, Log& log) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path path = file.string() + suffix;
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    if (ec || (perms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none) continue;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (ec)
      log.WriteError("settings file \"" + path.string() + "\" stays readable by others: " + ec.message());
  }
}

}  // namespace

void SettingsStore::DatabaseCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SettingsStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const fs::path& file, Log& log, std::string* error) {
  auto fail = [&](const std::string& cause) -> std::unique_ptr<SettingsStore> {
    std::string text = "settings file \"" + file.string() + "\" cannot be used: " + cause;
    log.WriteError(text);
    if (error) *error = std::move(text);
    return nullptr;
  };

  // SQLite's own message for a directory is only "unable to open database file".
  std::error_code ec;
  fs::file_status status = fs::status(file, ec);
  if (ec && status.type() != fs::file_type::not_found)
    return fail("it cannot be read (" + ec.message() + ")");
  if (fs::exists(status) && !fs::is_regular_file(status))
    return fail(fs::is_directory(status) ? "it is a directory" : "it is not a regular file");
  if (fs::exists(status) && fs::file_size(file, ec) > 0)
    if (std::string problem = HeaderProblem(file); !problem.empty()) return fail(problem);
  if (!fs::exists(status) && file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fail("its folder cannot be created (" + ec.message() + ")");
  }

  const bool hadWal = fs::exists(file.string() + "-wal", ec);

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.string().c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK)
    return fail("it cannot be opened (" + std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)) +
                ")");
  sqlite3_extended_result_codes(db.get(), 1);
  // Closing the last connection writes a WAL back into its file and deletes it: not the WAL a
  // file came with (a newer game's, say) when this store refuses the file. Set back once it is ours.
  if (hadWal) sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db.get(), kDefaultBusyTimeoutMs);
  // SQLite quietly falls back to reading a file it may not write; every Set would then fail.
  if (sqlite3_db_readonly(db.get(), "main") == 1) return fail("it is read-only");

  // Everything up to here only reads, so a file refused here is left as it was.
  Layout layout = Layout::Foreign;
  std::string cause;
  if (!ReadLayout(db.get(), &layout, &cause)) return fail(cause);
  if (layout == Layout::Foreign) return fail(cause);
  if (!CheckIntegrity(db.get(), &cause)) return fail(cause);

  // WAL keeps a killed process from leaving a half-written file; FULL syncs each commit.
  std::string journal;
  int code = 0;
  std::string message;
  if (!Query(
          db.get(), "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* row) { journal = ColumnBytes(row, 0); },
          &code, &message))
    return fail("its journal cannot be set up (" + message + ")");
  if (journal != "wal")
    log.Write("settings file \"" + file.string() + "\" keeps journal mode " + journal + " (WAL unavailable)");
  if (!Query(
          db.get(), "PRAGMA synchronous=FULL", [](sqlite3_stmt*) {}, &code, &message))
    return fail("its sync mode cannot be set (" + message + ")");

  if (layout == Layout::Empty) {
    std::string notCreated;
    CreateTable(db.get(), &notCreated);
    // Another process (an older game, even) may have set the file up meanwhile.
    if (!ReadLayout(db.get(), &layout, &cause)) return fail(cause);
    if (layout == Layout::Empty) return fail(notCreated);
    if (layout == Layout::Foreign) return fail(cause);
  }

  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  KeepToOwner(file, log);
  auto store = std::make_unique<SettingsStore>(OpenKey{}, file, log, std::move(db), layout == Layout::Old);
  if (layout == Layout::Old && !store->ReachCurrentLayout(&cause))
    log.WriteError("settings file \"" + file.string() +
                   "\" stays in layout 1 for now (its keys are read as " +
                   "they are, and each write tries again): cannot move it to layout 2: " + cause);
  if (!store->PrepareStatements(&cause)) return fail(cause);
  return store;
}

SettingsStore::SettingsStore(OpenKey, fs::path file, Log& log, Database db, bool oldLayout)
    : file_(std::move(file)), log_(log), db_(std::move(db)), oldLayout_(oldLayout) {}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::PrepareStatements(std::string* cause) {
  struct Wanted {
    Statement* statement;
    const char* sql;
  };
  const Wanted wanted[] = {
      // ?1 and ?2 are the key's two forms (BindKeyForms).
      {&select_, "SELECT value FROM settings WHERE key IN (?1, ?2)"},
      {&exists_, "SELECT 1 FROM settings WHERE key IN (?1, ?2)"},
      {&upsert_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)"},
      {&delete_, "DELETE FROM settings WHERE key IN (?1, ?2)"},
      {&deleteAll_, "DELETE FROM settings"},
      {&begin_, "BEGIN IMMEDIATE"},  // take the write lock up front, so the busy wait happens here
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const Wanted& w : wanted) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), w.sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    w.statement->reset(raw);
    if (rc != SQLITE_OK) {
      *cause = std::string("its statements cannot be prepared (") + sqlite3_errmsg(db_.get()) + ")";
      return false;
    }
  }
  return true;
}

void SettingsStore::SetBusyTimeout(std::chrono::milliseconds timeout) {
  sqlite3_busy_timeout(db_.get(),
                       int(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX)));
}

void SettingsStore::Fail(std::string_view what, std::string_view reason) const {
  log_.WriteError("settings file \"" + file_.string() + "\": cannot " + std::string(what) + ": " +
                  std::string(reason));
}

bool SettingsStore::ReachCurrentLayout(std::string* cause) {
  if (!oldLayout_) return true;
  int moved = 0;
  if (!MoveToCurrentLayout(db_.get(), &moved, cause)) return false;
  oldLayout_ = false;
  if (moved >= 0)
    log_.Write("settings file \"" + file_.string() + "\" moved to layout 2 (" + std::to_string(moved) +
               " keys, keys and texts now stored as TEXT)");
  return true;
}

bool SettingsStore::Writable(std::string_view what) {
  std::string cause;
  if (ReachCurrentLayout(&cause)) return true;
  Fail(what, "the file is still in layout 1 and cannot be moved to layout 2 (" + cause + ")");
  return false;
}

// ---- 4. Reads ------------------------------------------------------------------------

template <class Read>
void SettingsStore::Lookup(sqlite3_stmt* statement, std::string_view key, Read read) const {
  ResetOnExit reset(statement);
  int rc = BindKeyForms(statement, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW)
    read(statement);
  else if (rc != SQLITE_DONE)
    Fail("read key " + QuoteKey(key), sqlite3_errmsg(db_.get()));
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  std::string value(fallback);
  Lookup(select_.get(), key, [&](sqlite3_stmt* row) {
    int type = sqlite3_column_type(row, 0);
    if (type == SQLITE_BLOB || type == SQLITE_TEXT) value = ColumnBytes(row, 0);
  });
  return value;
}

int SettingsStore::GetInt(std::string_view key, int fallback) const {
  int value = fallback;
  Lookup(select_.get(), key, [&](sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return;
    sqlite3_int64 stored = sqlite3_column_int64(row, 0);
    if (stored < INT_MIN || stored > INT_MAX)
      Fail("read key " + QuoteKey(key), "it holds " + std::to_string(stored) + ", too big for an int");
    else
      value = int(stored);
  });
  return value;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) const {
  float value = fallback;
  Lookup(select_.get(), key, [&](sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 0) != SQLITE_FLOAT) return;
    double stored = sqlite3_column_double(row, 0);
    // Converting a finite double beyond float's range is undefined.
    if (std::isfinite(stored) && std::fabs(stored) > double(FLT_MAX))
      Fail("read key " + QuoteKey(key), "it holds " + std::to_string(stored) + ", too big for a float");
    else
      value = float(stored);
  });
  return value;
}

bool SettingsStore::HasKey(std::string_view key) const {
  bool found = false;
  Lookup(exists_.get(), key, [&](sqlite3_stmt*) { found = true; });
  return found;
}

// ---- 5. Writes and batches -----------------------------------------------------------

bool SettingsStore::Put(std::string_view key, const ValueRef& value) {
  if (const float* number = std::get_if<float>(&value); number && std::isnan(*number)) {
    Fail("write key " + QuoteKey(key), "NaN cannot be stored");
    return false;
  }
  sqlite3_stmt* statement = upsert_.get();
  ResetOnExit reset(statement);
  int rc = BindText(statement, 1, key);
  if (rc == SQLITE_OK)
    rc = std::visit(Overloaded{
                        [&](std::string_view text) { return BindText(statement, 2, text); },
                        [&](int number) { return sqlite3_bind_int(statement, 2, number); },
                        // The float's exact double, so it reads back bit for bit.
                        [&](float number) { return sqlite3_bind_double(statement, 2, double(number)); },
                    },
                    value);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return true;
  Fail("write key " + QuoteKey(key), sqlite3_errmsg(db_.get()));
  return false;
}

bool SettingsStore::Erase(std::string_view key) {
  sqlite3_stmt* statement = delete_.get();
  ResetOnExit reset(statement);
  int rc = BindKeyForms(statement, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return true;
  Fail("delete key " + QuoteKey(key), sqlite3_errmsg(db_.get()));
  return false;
}

bool SettingsStore::Run(sqlite3_stmt* statement, std::string* reason) {
  int rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) *reason = sqlite3_errmsg(db_.get());
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

void SettingsStore::RollBack() {
  // SQLite has already rolled back after some failures (a full disk, for one).
  if (sqlite3_get_autocommit(db_.get())) return;
  std::string reason;
  if (!Run(rollback_.get(), &reason)) Fail("roll back a batch", reason);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  return Writable("write key " + QuoteKey(key)) && Put(key, value);
}
bool SettingsStore::SetInt(std::string_view key, int value) {
  return Writable("write key " + QuoteKey(key)) && Put(key, value);
}
bool SettingsStore::SetFloat(std::string_view key, float value) {
  return Writable("write key " + QuoteKey(key)) && Put(key, value);
}
bool SettingsStore::DeleteKey(std::string_view key) {
  return Writable("delete key " + QuoteKey(key)) && Erase(key);
}

bool SettingsStore::DeleteAll() {
  if (!Writable("delete all keys")) return false;
  std::string reason;
  if (Run(deleteAll_.get(), &reason)) return true;
  Fail("delete all keys", reason);
  return false;
}

bool SettingsStore::Commit(const Batch& batch) {
  if (batch.Empty()) return true;
  const std::string what = "commit a batch of " + std::to_string(batch.Size()) + " writes (first key " +
                           QuoteKey(batch.ops_.front().key) + ")";
  if (!Writable(what)) return false;
  std::string reason;
  if (!Run(begin_.get(), &reason)) {
    Fail(what, reason);
    return false;
  }
  for (const Batch::Op& op : batch.ops_) {
    bool done = std::visit(Overloaded{
                               [&](std::monostate) { return Erase(op.key); },
                               [&](const std::string& text) { return Put(op.key, std::string_view(text)); },
                               [&](int number) { return Put(op.key, number); },
                               [&](float number) { return Put(op.key, number); },
                           },
                           op.value);
    if (!done) {
      RollBack();
      Fail(what, "a write failed, so none of the batch was kept");
      return false;
    }
  }
  if (!Run(commit_.get(), &reason)) {
    RollBack();
    Fail(what, reason);
    return false;
  }
  return true;
}

void SettingsStore::Batch::SetString(std::string_view key, std::string_view value) {
  ops_.push_back({std::string(key), std::string(value)});
}
void SettingsStore::Batch::SetInt(std::string_view key, int value) {
  ops_.push_back({std::string(key), value});
}
void SettingsStore::Batch::SetFloat(std::string_view key, float value) {
  ops_.push_back({std::string(key), value});
}
void SettingsStore::Batch::Delete(std::string_view key) {
  ops_.push_back({std::string(key), std::monostate{}});
}

}  // namespace engine
