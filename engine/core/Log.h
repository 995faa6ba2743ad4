#pragma once
// A device's log: normal and error lines. Each line goes to stderr (prefixed with the
// device's name when one is set), to the log file in the device's data folder, and to an
// in-memory record that tests read back.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  enum class Kind { Normal, Error };
  struct Line {
    Kind kind;
    std::string text;
  };

  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Lines are prefixed "[name] " on stderr; the file and the record hold the bare text.
  void SetDeviceName(std::string name) { deviceName_ = std::move(name); }
  // Opens (appends to) the log file; a file that cannot be opened leaves stderr and the record.
  void OpenFile(const std::filesystem::path& file);
  void SetEchoToStderr(bool echo) { echo_ = echo; }

  void Write(std::string_view text);
  void WriteError(std::string_view text);

  // What was written since the start (or the last Clear), for tests.
  std::vector<Line> Lines() const;
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

  // The current device's log (World::current()); stderr alone when no world is current.
  static void Info(std::string_view text);
  static void Error(std::string_view text);

 private:
  void Append(Kind kind, std::string_view text);

  std::string deviceName_;
  bool echo_ = true;
  std::FILE* file_ = nullptr;
  mutable std::mutex mutex_;  // the navmesh builder and other workers may log
  std::vector<Line> lines_;
};

}  // namespace engine
