#pragma once
// A private X server for tests and benchmarks that open a window: Xvfb on a display number it
// picks itself (so parallel runs never collide), stopped when the object goes. ExportDisplay
// points this process's DISPLAY at it and asks Mesa for its software renderer, so a GL window
// opens the same way on any machine; the old environment comes back with the object.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace support {

class Xvfb {
 public:
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // The path of Xvfb on PATH, or "" when it is not installed.
  static std::string Find();
  // Starts a server with one screen of width x height x 24 and waits (at most 10 s) until it
  // accepts clients. Null with `error` set when it is missing or does not come up.
  static std::unique_ptr<Xvfb> Start(int width, int height, std::string& error);

  const std::string& display() const { return display_; }  // ":N"
  // Sets DISPLAY and LIBGL_ALWAYS_SOFTWARE=1 for this process until the server is stopped.
  void ExportDisplay();

 private:
  Xvfb() = default;
  void RestoreEnvironment();

  pid_t pid_ = -1;
  std::string display_;
  bool exported_ = false;
  std::optional<std::string> oldDisplay_, oldSoftware_;
};

// While one lives, allocations on this thread are not reported as leaks. For the window tests:
// the system's D-Bus and GL driver libraries keep a few allocations until the process ends,
// which the leak checker of a sanitizer build would otherwise blame on the test.
class IgnoreSystemLeaks {
 public:
  IgnoreSystemLeaks();
  ~IgnoreSystemLeaks();
  IgnoreSystemLeaks(const IgnoreSystemLeaks&) = delete;
  IgnoreSystemLeaks& operator=(const IgnoreSystemLeaks&) = delete;
};

}  // namespace support
