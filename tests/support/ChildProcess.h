#pragma once
// A program of ours started as a real process for an end-to-end test: its stdout and stderr go
// to files in its own folder; it is stopped (SIGTERM, then SIGKILL) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/Devices.h"

namespace support {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the process to end by itself: its exit status, or -1 when it did not in time.
  int Wait(std::chrono::milliseconds timeout);
  // SIGTERM, a grace period, then SIGKILL: the exit status (-1 when it had to be killed).
  int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
  // SIGKILL at once, as a crash or a power cut would end it, and reaped: true when it was running.
  bool Kill();
  bool running();
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  TempFolder folder_{"vantor-process"};
  pid_t pid_ = -1;
  int status_ = -1;
  bool done_ = false;
};

}  // namespace support
