/*
 * Sends each line to an in-memory record, to stderr and to an optional file. The instance writers
 * meet in Append, which holds the mutex across all three outputs so that they agree on the order
 * of lines. The static calls pick the current world's log, or bare stderr when there is none.
 */
#include "engine/core/Log.h"

#include "engine/core/World.h"

namespace engine {

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::OpenFile(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  // With an error code the call does not throw; if the folder is missing, fopen yields null and
  // Append skips the file.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  file_ = std::fopen(file.c_str(), "a");
}

void Log::Write(std::string_view text) { Append(Kind::Normal, text); }
void Log::WriteError(std::string_view text) { Append(Kind::Error, text); }

void Log::Append(Kind kind, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({kind, std::string(text)});
  const char* mark = kind == Kind::Error ? "error: " : "";
  if (echo_) {
    if (deviceName_.empty())
      std::fprintf(stderr, "%s%.*s\n", mark, int(text.size()), text.data());
    else
      std::fprintf(stderr, "[%s] %s%.*s\n", deviceName_.c_str(), mark, int(text.size()), text.data());
  }
  if (file_) {
    std::fprintf(file_, "%s%.*s\n", mark, int(text.size()), text.data());
    // Flushed per line, so a crash loses none already written.
    std::fflush(file_);
  }
}

std::vector<Log::Line> Log::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock itself: Count does, and the mutex is not recursive.
bool Log::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t Log::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const Line& line : lines_)
    if (line.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void Log::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

void Log::Info(std::string_view text) {
  if (World* world = World::current())
    world->log().Write(text);
  else
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

void Log::Error(std::string_view text) {
  if (World* world = World::current())
    world->log().WriteError(text);
  else
    std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data());
}

}  // namespace engine
