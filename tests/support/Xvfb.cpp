/*
 * Runs Xvfb as a child process and ties its life, and the environment variables that point at it,
 * to one object. Start finds the program on PATH, forks, and reads the chosen display number back
 * through a pipe, so a returned server has a usable display name. ExportDisplay needs that name
 * and saves the old variables; the destructor restores them before it stops the child and reaps
 * it. A separate guard switches leak tracking off and on in address sanitizer builds and does
 * nothing elsewhere.
 */
#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_LSAN 1
#endif
#endif
#ifdef VANTOR_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace support {

namespace {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// An empty optional means the variable was unset, so it is removed again; one that was set to ""
// stays set.
void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

// Waits up to `timeout` for the child to end; true when it did.
bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::string Xvfb::Find() {
  std::optional<std::string> path = GetEnv("PATH");
  std::stringstream dirs(path ? *path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry would make the candidate "/Xvfb", in the root directory.
    if (dir.empty()) continue;
    std::string candidate = dir + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::unique_ptr<Xvfb> Xvfb::Start(int width, int height, std::string& error) {
  std::string program = Find();
  if (program.empty()) {
    error = "Xvfb is not installed";
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe for Xvfb";
    return nullptr;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  // These pointers reach into the strings of args, which must stay unchanged until execv; the list
  // has to end with a null.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "cannot start Xvfb";
    return nullptr;
  }
  if (pid == 0) {
    // The child keeps only the write end, which Xvfb reports its display number on.
    fcntl(fds[1], F_SETFD, 0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's copy closed, a child that dies early gives end of file on the read instead
  // of a wait for the full ten seconds.
  close(fds[1]);

  std::unique_ptr<Xvfb> server(new Xvfb());
  server->pid_ = pid;
  std::string number;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The number may arrive in pieces: "1" and then "2\n" give "12". The newline marks it as
  // complete.
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
    char buffer[32];
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, size_t(got));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    error = "Xvfb did not come up";
    return nullptr;  // the destructor stops what was started
  }
  server->display_ = ":" + number;
  return server;
}

void Xvfb::ExportDisplay() {
  // A second call must not save our own values as the old ones.
  if (!exported_) {
    oldDisplay_ = GetEnv("DISPLAY");
    oldSoftware_ = GetEnv("LIBGL_ALWAYS_SOFTWARE");
    exported_ = true;
  }
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void Xvfb::RestoreEnvironment() {
  if (!exported_) return;
  SetEnv("DISPLAY", oldDisplay_);
  SetEnv("LIBGL_ALWAYS_SOFTWARE", oldSoftware_);
  exported_ = false;
}

IgnoreSystemLeaks::IgnoreSystemLeaks() {
#ifdef VANTOR_LSAN
  // Disabling counts per thread, so guards can nest, but each must end on the thread that made it.
  __lsan_disable();
#endif
}

IgnoreSystemLeaks::~IgnoreSystemLeaks() {
#ifdef VANTOR_LSAN
  __lsan_enable();
#endif
}

Xvfb::~Xvfb() {
  RestoreEnvironment();
  // With pid_ still -1, kill would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!Reap(pid_, std::chrono::milliseconds(3000))) {
    kill(pid_, SIGKILL);
    Reap(pid_, std::chrono::milliseconds(1000));
  }
}

}  // namespace support
