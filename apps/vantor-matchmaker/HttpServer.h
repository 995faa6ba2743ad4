#pragma once
// HttpServer: the matchmaker's HTTP listener. One thread reads and writes every connection
// without blocking (epoll), so a client that sends slowly costs a socket and a few KB, never a
// thread: a host's heartbeat is answered however many clients dawdle. Only a request that has
// arrived whole (RequestReader) goes to the worker threads, which run the routes
// (RouteServer) and hand the answer back to be written.
//
// Limits, each refused without reading further:
//   - a connection must deliver each request whole within requestTime of its opening (or of
//     its last answer), and take each answer within requestTime: else it is closed (408 when
//     a request was under way);
//   - heads up to maxHeadBytes (431), bodies up to maxBodyBytes decoded, chunked or not (413);
//   - at most maxConnections at once (503) and connectionsPerAddress from one address (429),
//     refused on arrival with a short JSON answer;
//   - at most requestsPerConnection requests on one connection (the last answer closes it).
// A refusal's answer is {"error": "<why>"} and closes the connection (what the client still
// sends is read and dropped for a moment, so the answer is not lost to a reset).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/vantor-matchmaker/RequestReader.h"
#include "apps/vantor-matchmaker/RouteServer.h"

namespace matchmaker {

class HttpServer {
 public:
  struct Limits {
    std::chrono::steady_clock::duration requestTime = std::chrono::seconds(10);
    size_t maxConnections = 4096;
    size_t connectionsPerAddress = 64;
    int workers = 8;
    size_t maxHeadBytes = 8 * 1024;
    size_t maxBodyBytes = 16 * 1024;
    int requestsPerConnection = 100;
  };

  // `routes` answers the requests; it must outlive the server.
  HttpServer(RouteServer& routes, Limits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket on a numeric address (port 0: any free port); false with the reason.
  bool Bind(const std::string& address, int port, std::string& error);
  int port() const { return port_; }
  // Serves on threads of its own until Stop, which closes every connection.
  void Start();
  void Stop();

  // The whole answer the server writes itself for a refusal: {"error": why}, closing.
  static std::string RefusalAnswer(int status, const std::string& why);

 private:
  enum class Phase { Reading, Working, Writing, Draining };
  struct Connection {
    Connection(int fd, std::string address, int remotePort, const Limits& limits)
        : fd(fd), address(std::move(address)), remotePort(remotePort), reader(limits.maxHeadBytes, limits.maxBodyBytes) {}
    int fd = -1;
    std::string address;
    int remotePort = 0;
    std::string in;  // read and not yet taken by the reader
    RequestReader reader;
    Phase phase = Phase::Reading;
    std::string out;
    size_t written = 0;
    bool closeAfter = false;
    int served = 0;
    std::chrono::steady_clock::time_point deadline;
    uint32_t events = 0;  // what epoll watches for it now
  };
  struct Job {
    uint64_t connection = 0;
    std::string request, address;
    int remotePort = 0;
    bool last = false;
  };
  struct Done {
    uint64_t connection = 0;
    RouteServer::Answer answer;
  };

  void Run();
  void Work();
  void Accept(std::chrono::steady_clock::time_point now);
  void ReadFrom(uint64_t id, Connection& c, std::chrono::steady_clock::time_point now);
  void TakeRequest(uint64_t id, Connection& c, std::chrono::steady_clock::time_point now);
  void StartWriting(uint64_t id, Connection& c, std::string bytes, bool close,
                    std::chrono::steady_clock::time_point now);
  void WriteTo(uint64_t id, Connection& c, std::chrono::steady_clock::time_point now);
  void Drain(uint64_t id, Connection& c);
  void Watch(uint64_t id, Connection& c, uint32_t events);
  void Close(uint64_t id);
  void TakeAnswers(std::chrono::steady_clock::time_point now);
  void Sweep(std::chrono::steady_clock::time_point now);

  RouteServer& routes_;
  const Limits limits_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread loop_;
  std::vector<std::thread> workers_;

  // The loop thread's own.
  std::map<uint64_t, Connection> connections_;
  std::map<std::string, size_t> perAddress_;
  uint64_t nextId_ = 2;  // 0 is the listening socket, 1 the wake-up
  bool acceptPaused_ = false;
  std::chrono::steady_clock::time_point nextSweep_;

  // Shared with the workers.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
};

}  // namespace matchmaker
