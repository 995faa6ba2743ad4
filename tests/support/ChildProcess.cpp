/*
 * Runs a program as a child process with its stdout and stderr sent to files in the object's
 * folder, so a chatty child cannot block on a full pipe. The constructor starts it, and Wait, Stop
 * and Kill go through running(), which polls the child and records its exit. Once done_ is set the
 * child has been reaped and its pid is left alone, as the system may give that number to another
 * process.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace support {

namespace {
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out = (folder_.path() / "stdout.txt").string(), err = (folder_.path() / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn does not search PATH, so args[0] must be a path. The -1 makes running() false,
  // which keeps kill() from being called with -1, a value that signals every process it can.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { Stop(std::chrono::milliseconds(2000)); }

bool ChildProcess::running() {
  if (pid_ <= 0 || done_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    done_ = true;
    // A child ended by a signal has no exit code and is recorded as -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    // On a timeout the child is left running.
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (!running()) return status_;
  kill(pid_, SIGTERM);
  // Wait gives -1 both for a timeout and for a child ended by a signal; done_ tells them apart, so
  // only a timeout goes on to SIGKILL.
  if (Wait(grace) >= 0 || done_) return status_;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  done_ = true;
  status_ = -1;
  return status_;
}

bool ChildProcess::Kill() {
  if (!running()) return false;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  done_ = true;
  status_ = -1;
  return true;
}

std::string ChildProcess::Stdout() const { return ReadAll(folder_.path() / "stdout.txt"); }
std::string ChildProcess::Stderr() const { return ReadAll(folder_.path() / "stderr.txt"); }

}  // namespace support
