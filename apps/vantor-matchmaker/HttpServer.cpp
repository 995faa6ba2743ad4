/*
 * Runs one loop thread over non-blocking sockets and a pool of workers that compute the answers. A
 * connection moves from Reading to Working once its request is whole, then to Writing, and from
 * there back to Reading or on to Draining and its close. While the loop runs, only it touches the
 * connections and the address counts. Requests go to the workers through jobs_ and answers come
 * back through done_, both under mutex_, with an eventfd to wake the loop. Bind must succeed
 * before Start, and Stop joins the threads before it releases what they use.
 */
#include "apps/vantor-matchmaker/HttpServer.h"

// Sections: binding and threads; the loop (accept, read, hand over, write, drain, sweep);
// the workers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "apps/vantor-matchmaker/ServiceLog.h"

namespace matchmaker {
namespace {

using Clock = std::chrono::steady_clock;

// These two share epoll's 64-bit user data with the connection ids, so nextId_ has to start above
// them.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr size_t kReadPiece = 16 * 1024;
// What a refused client may still send, read and dropped, before its connection closes.
constexpr size_t kMaxDrainBytes = 256 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(1);
// Deadlines are checked only this often, so a connection may outlive its deadline by roughly 100
// ms.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);

const char* Reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// The address of a peer as text, without its port.
std::string AddressText(const sockaddr_storage& address, int& port) {
  // Stays "?" for any family other than IPv4 and IPv6; such peers would all share one entry in
  // perAddress_.
  char text[INET6_ADDRSTRLEN] = "?";
  port = 0;
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
    port = ntohs(in.sin6_port);
  }
  return text;
}

}  // namespace

// The length is taken from the dumped body, after JSON escaping: why = "x" gives {"error":"x"} and
// Content-Length 13. dump() throws on invalid UTF-8, so why must be valid.
std::string HttpServer::RefusalAnswer(int status, const std::string& why) {
  const std::string body = nlohmann::json{{"error", why}}.dump();
  return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// --- binding and threads -------------------------------------------------------------------------

HttpServer::HttpServer(RouteServer& routes, Limits limits) : routes_(routes), limits_(limits) {
  // What the answers' Keep-Alive header tells clients.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.requestTime).count();
  // Whole seconds, rounded down but at least 1: a requestTime of 1500 ms is announced as 1, and so
  // is one of 300 ms.
  routes_.set_keep_alive_timeout(std::max<time_t>(1, time_t(seconds)));
  routes_.set_keep_alive_max_count(size_t(std::max(1, limits_.requestsPerConnection)));
}

HttpServer::~HttpServer() {
  // The loop accepts on listenFd_, so it must have ended before the descriptor is closed. Stop
  // itself leaves that socket open.
  Stop();
  if (listenFd_ >= 0) close(listenFd_);
}

bool HttpServer::Bind(const std::string& address, int port, std::string& error) {
  if (port < 0 || port > 65535) {
    error = "the HTTP port must be 0..65535";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST keeps getaddrinfo from asking DNS, so a host name fails here instead of
  // blocking on a lookup.
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": not a numeric address";
    return false;
  }
  // Non-blocking, because Accept calls accept4 until it fails; a blocking listener would hang the
  // loop once the backlog is empty.
  listenFd_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  bool ok = listenFd_ >= 0 && setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0 && listen(listenFd_, 1024) == 0;
  freeaddrinfo(found);
  if (!ok) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (listenFd_ >= 0) close(listenFd_);
    // Back to -1, so that a later Start does nothing and the destructor does not close the
    // descriptor a second time.
    listenFd_ = -1;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // With port 0 the kernel picks the port, so the real one is read back from the socket for
  // port().
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  AddressText(bound, port_);
  return true;
}

void HttpServer::Start() {
  // Does nothing without a bound socket or while a loop thread has not been joined yet.
  if (listenFd_ < 0 || loop_.joinable()) return;
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Level-triggered, as EPOLLET is not set: a socket with bytes left unread is reported again on
  // the next wait. The read paths rely on this when they return early.
  epoll_event listen{EPOLLIN, {.u64 = kListenId}};
  epoll_event wake{EPOLLIN, {.u64 = kWakeId}};
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listen);
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake);
  // Must be cleared before any thread starts, or a restart after Stop would see the old true and
  // its threads would exit at once.
  stopping_ = false;
  for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { Work(); });
  loop_ = std::thread([this] { Run(); });
}

void HttpServer::Stop() {
  stopping_ = true;
  {
    // Workers test stopping_ under this mutex. Taking it after the flag is set means a worker
    // either sees the flag or is already waiting when notify_all comes, so none sleeps through the
    // stop.
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }
  wake_.notify_all();
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  }
  if (loop_.joinable()) loop_.join();
  // A worker finishes the request it is serving before it exits, so Stop can take as long as the
  // slowest route. Workers write to wakeFd_ after each answer, which is why the descriptors are
  // closed only after these joins.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  for (auto& [id, c] : connections_) close(c.fd);
  connections_.clear();
  perAddress_.clear();
  if (epollFd_ >= 0) close(epollFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  epollFd_ = wakeFd_ = -1;
}

// --- the loop ------------------------------------------------------------------------------------

void HttpServer::Run() {
  std::vector<epoll_event> events(256);
  nextSweep_ = Clock::now() + kSweepEvery;
  while (!stopping_) {
    // The 100 ms timeout keeps Sweep running when no socket has anything to report. On EINTR n is
    // -1 and the event loop below is skipped.
    const int n = epoll_wait(epollFd_, events.data(), int(events.size()), 100);
    if (n < 0 && errno != EINTR) {
      LogLine(std::string("http: epoll failed: ") + std::strerror(errno));
      return;
    }
    const auto now = Clock::now();
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[size_t(i)].data.u64;
      if (id == kListenId) {
        Accept(now);
      } else if (id == kWakeId) {
        uint64_t count;
        [[maybe_unused]] ssize_t r = read(wakeFd_, &count, sizeof count);
      } else {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = it->second;
        const uint32_t what = events[size_t(i)].events;
        // The phase picks the handler. Hang-ups and errors go through the read or write path,
        // where recv or send reports them. In Working epoll is asked for nothing but still
        // delivers these two, and the connection closes at once; TakeAnswers later discards its
        // answer.
        if (c.phase == Phase::Reading && (what & (EPOLLIN | EPOLLHUP | EPOLLERR))) ReadFrom(id, c, now);
        else if (c.phase == Phase::Writing && (what & (EPOLLOUT | EPOLLHUP | EPOLLERR))) WriteTo(id, c, now);
        else if (c.phase == Phase::Draining) Drain(id, c);
        else if (what & (EPOLLHUP | EPOLLERR)) Close(id);
      }
    }
    TakeAnswers(now);
    if (now >= nextSweep_) {
      Sweep(now);
      nextSweep_ = now + kSweepEvery;
    }
  }
}

void HttpServer::Accept(Clock::time_point now) {
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: stop listening for a moment rather than spin on the backlog.
        epoll_event none{0, {.u64 = kListenId}};
        // An empty event mask silences the listener while its backlog waits in the kernel. Sweep
        // sets EPOLLIN again on its next run.
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &none);
        acceptPaused_ = true;
      }
      return;
    }
    int remotePort = 0;
    std::string address = AddressText(from, remotePort);
    std::string refusal;
    if (connections_.size() >= limits_.maxConnections)
      refusal = RefusalAnswer(503, "the matchmaker holds as many connections as it can");
    else if (perAddress_[address] >= limits_.connectionsPerAddress)
      refusal = RefusalAnswer(429, "too many connections from your address");
    if (!refusal.empty()) {
      // A best-effort answer: a fresh socket's buffer takes it whole, or the client hears nothing.
      [[maybe_unused]] ssize_t n = send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
      close(fd);
      // Looking the address up with [] creates an entry at zero; it is removed so that refused
      // addresses do not pile up in the map.
      if (perAddress_[address] == 0) perAddress_.erase(address);
      continue;
    }
    perAddress_[address]++;
    // Ids count up and are not reused, unlike descriptors, so an answer finished late cannot reach
    // a newer connection that was given the same fd.
    const uint64_t id = nextId_++;
    Connection& c =
        connections_.try_emplace(id, fd, std::move(address), remotePort, limits_).first->second;
    // The clock starts at accept, so a client that connects and sends nothing is closed as well.
    c.deadline = now + limits_.requestTime;
    epoll_event watch{EPOLLIN, {.u64 = id}};
    c.events = EPOLLIN;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &watch);
  }
}

void HttpServer::Watch(uint64_t id, Connection& c, uint32_t events) {
  // c.events mirrors what epoll holds, which saves a system call when nothing changes. It stays
  // right only if every change of a connection's mask goes through here.
  if (c.events == events) return;
  epoll_event watch{events, {.u64 = id}};
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &watch);
  c.events = events;
}

void HttpServer::Close(uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  close(it->second.fd);  // also takes it out of the epoll set
  auto count = perAddress_.find(it->second.address);
  // An address leaves the map with its last connection, so the map is no larger than the number of
  // open connections.
  if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
  connections_.erase(it);
}

void HttpServer::ReadFrom(uint64_t id, Connection& c, Clock::time_point now) {
  char piece[kReadPiece];
  // One piece at a time through the reader, so a fast sender never has more than a piece and
  // the limits buffered here.
  while (c.phase == Phase::Reading) {
    const ssize_t n = recv(c.fd, piece, sizeof piece, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Close(id);
    // Nothing more for now, or an interrupted call: either way epoll reports the socket again if
    // bytes are waiting.
    if (n < 0) return;
    c.in.append(piece, size_t(n));
    TakeRequest(id, c, now);
  }
}

// Runs the reader over what has arrived and acts on what it says.
void HttpServer::TakeRequest(uint64_t id, Connection& c, Clock::time_point now) {
  switch (c.reader.Read(c.in)) {
    case RequestReader::State::Reading:
      // The interim line goes straight to the socket, past c.out, which is empty in this phase, so
      // it cannot land in the middle of an answer.
      if (c.reader.TakeContinue()) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] ssize_t n = send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
      }
      return;
    case RequestReader::State::Refused:
      return StartWriting(id, c, RefusalAnswer(c.reader.refusalStatus(), c.reader.refusal()), true, now);
    case RequestReader::State::Complete: break;
  }
  c.phase = Phase::Working;
  // Stops reading until the answer is out. Further requests the client sends stay in the kernel's
  // buffer, so one connection has at most one job at a time.
  Watch(id, c, 0);
  // The job owns its strings and names the connection by id, so a worker never touches a
  // Connection that the loop may erase meanwhile. With a limit of 100, the 100th request makes
  // served 100 and is marked last.
  Job job{id, c.reader.request(), c.address, c.remotePort, ++c.served >= limits_.requestsPerConnection};
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void HttpServer::StartWriting(uint64_t id, Connection& c, std::string bytes, bool close, Clock::time_point now) {
  c.phase = Phase::Writing;
  c.out = std::move(bytes);
  c.written = 0;
  c.closeAfter = close;
  c.deadline = now + limits_.requestTime;
  // Tries to send at once; EPOLLOUT is asked for only if the socket's buffer fills up.
  WriteTo(id, c, now);
}

void HttpServer::WriteTo(uint64_t id, Connection& c, Clock::time_point now) {
  while (c.written < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
    // c.written keeps the place: if 3000 of 5000 bytes went out, the next call sends from byte
    // 3000.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Watch(id, c, EPOLLOUT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Close(id);
    c.written += size_t(n);
  }
  c.out.clear();
  if (c.closeAfter) {
    // Read and drop what the client still sends for a moment, so its unread bytes do not turn
    // the close into a reset that loses the answer.
    shutdown(c.fd, SHUT_WR);
    c.phase = Phase::Draining;
    c.written = 0;
    c.deadline = now + kDrainTime;
    Watch(id, c, EPOLLIN);
    return;
  }
  // The next request gets a fresh deadline and a reset reader. Bytes already in c.in have left the
  // socket, so epoll would not announce them; they have to be offered to the reader here.
  c.phase = Phase::Reading;
  c.reader.Reset();
  c.deadline = now + limits_.requestTime;
  Watch(id, c, EPOLLIN);
  TakeRequest(id, c, now);  // the next request may be here already
}

void HttpServer::Drain(uint64_t id, Connection& c) {
  char piece[kReadPiece];
  for (;;) {
    const ssize_t n = recv(c.fd, piece, sizeof piece, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Close(id);
    c.written += size_t(n);  // counts the dropped bytes here
    // Sixteen full pieces make exactly 256 KB and are still accepted; the next byte closes.
    // Together with the deadline this bounds what a refused client can cost.
    if (c.written > kMaxDrainBytes) return Close(id);
  }
}

void HttpServer::TakeAnswers(Clock::time_point now) {
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the whole batch in one short lock, so workers are not held up while the
    // answers are sent.
    done.swap(done_);
  }
  for (Done& d : done) {
    auto it = connections_.find(d.connection);
    // The connection may have closed while its request was being served; the answer is then
    // dropped.
    if (it == connections_.end() || it->second.phase != Phase::Working) continue;
    if (d.answer.bytes.empty()) {
      Close(d.connection);
      continue;
    }
    StartWriting(d.connection, it->second, std::move(d.answer.bytes), d.answer.close, now);
  }
}

// Closes the connections past their time. Also lets a listener paused for descriptors try again.
void HttpServer::Sweep(Clock::time_point now) {
  // Close erases from connections_, so the ids are gathered first instead of closing inside the
  // iteration. Working is exempt, since that wait is on the service and not on the client.
  std::vector<uint64_t> late;
  for (auto& [id, c] : connections_)
    if (c.phase != Phase::Working && now >= c.deadline) late.push_back(id);
  for (uint64_t id : late) {
    Connection& c = connections_.at(id);
    // A request under way hears why; an idle connection just closes.
    if (c.phase == Phase::Reading && (!c.in.empty() || c.reader.started())) {
      const std::string answer = RefusalAnswer(408, "the request took too long to arrive");
      [[maybe_unused]] ssize_t n = send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    Close(id);
  }
  if (acceptPaused_) {
    epoll_event listen{EPOLLIN, {.u64 = kListenId}};
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &listen);
    acceptPaused_ = false;
  }
}

// --- the workers ---------------------------------------------------------------------------------

void HttpServer::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checked before the queue, so jobs still waiting at a stop are not served.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, so a slow route occupies only its own worker.
    Done done{job.connection, routes_.Serve(job.request, job.address, job.remotePort, job.last)};
    {
      std::lock_guard lock(mutex_);
      done_.push_back(std::move(done));
    }
    // Written after the answer is queued, so the loop finds it on waking. In the other order it
    // could look too early and leave the answer until its next wake-up.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  }
}

}  // namespace matchmaker
