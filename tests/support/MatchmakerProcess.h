#pragma once
// For tests: the real vantor-matchmaker as a child process on free ports, bound to 127.0.0.1,
// stopped (SIGTERM, then SIGKILL if it lingers) when the object goes.
//
//   MatchmakerProcess service({"--expiry-seconds", "1"});
//   ASSERT_TRUE(service.ok()) << service.Logs();
//   auto answer = service.Call("POST", "/matches", R"({"name": "Camp", "size": 4})");
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Devices.h"

extern char** environ;

namespace support {

struct HttpAnswer {
  int status = 0;  // 0: no answer at all
  nlohmann::json body;  // discarded when the body is not JSON
  std::string text;
};

// A match a test created, as its host knows it (id 0 when the create failed).
struct HostedMatch {
  uint64_t id = 0;
  std::string token;
};

class MatchmakerProcess {
 public:
  explicit MatchmakerProcess(std::vector<std::string> extraArgs = {}) : folder_("vantor-matchmaker") {
    logFile_ = (folder_.path() / "stderr.txt").string();
    // Port 0 asks the system for a free port, so several services can run at once; the real
    // numbers come back in the ready line.
    std::vector<std::string> args = {VANTOR_APPS_DIR "/vantor-matchmaker/vantor-matchmaker",
                                     "--port", "0", "--relay-port", "0", "--bind", "127.0.0.1",
                                     "--public-address", "127.0.0.1"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // These pointers refer to the strings in args, so args must not change between here and the
    // spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its stdout into the pipe and closes the reading end, which only this
    // process needs.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its writing end. Otherwise a service that dies early would never
    // produce end of file, and ReadReadyLine would wait out its full deadline.
    close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    ReadReadyLine(out[0]);
    close(out[0]);
  }

  ~MatchmakerProcess() { Stop(); }
  MatchmakerProcess(const MatchmakerProcess&) = delete;
  MatchmakerProcess& operator=(const MatchmakerProcess&) = delete;

  bool ok() const { return httpPort_ > 0 && relayPort_ > 0; }
  int httpPort() const { return httpPort_; }
  int relayPort() const { return relayPort_; }
  pid_t pid() const { return pid_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }

  // Stops the service with SIGTERM: its exit status, or -1 when it had to be killed.
  int Stop() {
    // After a stop pid_ is -1, so a second call, such as the destructor's, returns the stored
    // status and signals nobody.
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    // 500 polls with 10 ms between them give the service about 5 seconds to end by itself.
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // Death by a signal, even by the SIGTERM above, counts as -1 because there is no exit
        // code.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -1;
    return status_;
  }

  // What the service wrote on stderr so far.
  std::string Logs() const {
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  HttpAnswer Call(const std::string& method, const std::string& path, const std::string& body = "",
                  const httplib::Headers& headers = {}) const {
    httplib::Client client("127.0.0.1", httpPort_);
    client.set_connection_timeout(3);
    client.set_read_timeout(3);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    request.body = body;
    // A request with an empty body carries no Content-Type from here.
    if (!body.empty()) request.set_header("Content-Type", "application/json");
    HttpAnswer answer;
    // When the send fails the answer keeps its defaults: status 0, empty text and a null body,
    // which is not the same as a discarded one.
    if (auto result = client.send(request)) {
      answer.status = result->status;
      answer.text = result->body;
      // The false turns parse exceptions off, so a body that is not JSON gives a discarded value
      // while text still holds it.
      answer.body = nlohmann::json::parse(result->body, nullptr, false);
    }
    return answer;
  }

  // Creates a listed match of `size` without a password.
  HostedMatch CreateMatch(const std::string& name, int size = 4) const {
    HttpAnswer answer = Call("POST", "/matches", nlohmann::json{{"name", name}, {"size", size}}.dump());
    if (answer.status != 200) return {};
    return {answer.body.value("networkId", uint64_t(0)), answer.body.value("hostToken", std::string())};
  }
  // The status of the host's heartbeat for `match`.
  int Heartbeat(const HostedMatch& match, int currentSize) const {
    return Call("POST", "/matches/" + std::to_string(match.id) + "/heartbeat",
                nlohmann::json{{"hostToken", match.token}, {"currentSize", currentSize}}.dump())
        .status;
  }

 private:
  // "listening http=<port> relay=<port>", within a few seconds.
  void ReadReadyLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      // The short poll returns control every 100 ms, so the deadline is checked even when the
      // service prints nothing.
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(fd, buffer, sizeof buffer);
      // Zero means the service closed its stdout, usually by ending, so no further text can come.
      if (n <= 0) break;
      // The line may arrive in pieces, so they are joined until a newline shows up. Text read past
      // that newline does no harm, as the scan stops after the second number.
      line.append(buffer, size_t(n));
    }
    // Both numbers must match. A line with only "listening http=8080" would fill the first port
    // and return 1, so both are cleared and ok() is false.
    if (std::sscanf(line.c_str(), "listening http=%d relay=%d", &httpPort_, &relayPort_) != 2)
      httpPort_ = relayPort_ = 0;
  }

  support::TempFolder folder_;
  std::string logFile_;
  pid_t pid_ = -1;
  int status_ = -1;
  int httpPort_ = 0;
  int relayPort_ = 0;
};

}  // namespace support
