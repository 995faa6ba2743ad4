#pragma once
// The device's settings store: typed key/value pairs (text, int, float) that outlive the
// game, one SQLite file per device. The game's "prefs" calls reach it through
// World::current().
//
// Contract, in short:
//  - Reads never fail loudly: an absent key, a key holding another kind, or a read error
//    answers the caller's fallback (read errors are logged).
//  - Every Set/Delete is its own durable transaction, visible to the next read at once.
//  - Commit(batch) lands all of a batch or none of it.
//  - Failures return false and write a line to the log naming the key; nothing throws.
//  - Keys and texts are raw bytes of any length: "", embedded NULs, any UTF-8. Plain text
//    (well-formed UTF-8 without NUL) is stored as TEXT, which the sqlite3 shell shows as it
//    reads; other bytes are stored as a BLOB, so they too come back exactly.
//  - A file written in the old layout (every key a BLOB) is moved to the current one at open,
//    all at once; when that fails it is read as it is and each write tries the move again.
//  - One thread at a time; the store does no locking of its own.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class SettingsStore {
 public:
  // Writes recorded in order and applied together by Commit: a player's record is eleven
  // keys that must never be seen half old, half new.
  class Batch {
   public:
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void Delete(std::string_view key);

    size_t Size() const { return ops_.size(); }
    bool Empty() const { return ops_.empty(); }
    void Clear() { ops_.clear(); }

   private:
    friend class SettingsStore;
    // std::monostate marks a delete.
    struct Op {
      std::string key;
      std::variant<std::monostate, std::string, int, float> value;
    };
    std::vector<Op> ops_;
  };

  // Opens the store at file, creating its folders and an empty store when absent.
  // A file that cannot be used (not a SQLite file, another program's tables, a newer
  // layout, a failed integrity check, a directory, unreadable or read-only) answers
  // nullptr, puts the file and the cause in *error (when given) and in the log, and is
  // left exactly as it was: the player's settings are never overwritten to recover.
  // A file in the old layout is moved on in one transaction; when the move fails (logged)
  // the store still opens, with the file as it was.
  static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file, Log& log,
                                             std::string* error = nullptr);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The value under key, or fallback when the key is absent or holds another kind
  // (GetInt on a key set with SetFloat answers fallback; no conversion between kinds).
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.f) const;
  // True for any stored key, whatever its kind, including one holding "".
  bool HasKey(std::string_view key) const;

  // Stores value under key, replacing whatever the key held (of any kind). False, with a
  // log line, when the write failed (locked past the busy timeout, disk full, ...); the
  // key then keeps its old value. SetFloat refuses NaN, which SQLite cannot hold.
  bool SetString(std::string_view key, std::string_view value);
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  // True when the key is gone afterwards, so deleting an absent key succeeds.
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Applies the batch's writes in order in one transaction. Any failure rolls all of them
  // back and answers false with a log line; an empty batch succeeds without touching the file.
  bool Commit(const Batch& batch);

  // How long a write waits for another connection's lock before failing (2 s at open).
  void SetBusyTimeout(std::chrono::milliseconds timeout);

  const std::filesystem::path& File() const { return file_; }

 private:
  struct DatabaseCloser {
    void operator()(sqlite3* db) const;
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
  using ValueRef = std::variant<std::string_view, int, float>;
  // Only Open can name it, so only Open constructs a store.
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  SettingsStore(OpenKey, std::filesystem::path file, Log& log, Database db, bool oldLayout);

 private:
  bool PrepareStatements(std::string* cause);
  // True when the file is in the current layout, moving it there first if it still is in
  // the old one; *cause says why the move failed.
  bool ReachCurrentLayout(std::string* cause);
  // ReachCurrentLayout for a write; false with a log line naming what could not be done.
  bool Writable(std::string_view what);

  // Runs a cached lookup of key and hands the row, when there is one, to read.
  template <class Read>
  void Lookup(sqlite3_stmt* statement, std::string_view key, Read read) const;
  bool Put(std::string_view key, const ValueRef& value);
  bool Erase(std::string_view key);
  // Runs a cached statement that returns no rows (BEGIN, COMMIT, ...); *reason on failure.
  bool Run(sqlite3_stmt* statement, std::string* reason);
  void RollBack();
  void Fail(std::string_view what, std::string_view reason) const;

  std::filesystem::path file_;
  Log& log_;
  Database db_;  // declared before the statements so it closes after they are finalized
  Statement select_;
  Statement exists_;
  Statement upsert_;
  Statement delete_;
  Statement deleteAll_;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  bool oldLayout_;  // the file still holds the old layout: every write first moves it on
};

}  // namespace engine
