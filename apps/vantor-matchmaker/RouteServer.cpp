/*
 * Runs cpp-httplib's request handling without a network connection. Serve wraps the request in a
 * stream local to the call, process_request reads from it and writes the answer back to it, and
 * the collected bytes are moved out.
 */
#include "apps/vantor-matchmaker/RouteServer.h"

#include <algorithm>
#include <cstring>

namespace matchmaker {
namespace {

// One request's bytes read from memory, the answer written to memory.
class MemoryStream : public httplib::Stream {
 public:
  MemoryStream(std::string_view request, const std::string& address, int port)
      : request_(request), address_(address), port_(port) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // at_ never passes the end, so the subtraction cannot wrap: with 10 bytes, 8 read and 4 asked
    // for, 2 are copied. Once all are read this returns 0, the end of the stream.
    const size_t n = std::min(size, request_.size() - at_);
    std::memcpy(ptr, request_.data() + at_, n);
    at_ += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return ssize_t(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = address_;
    port = port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string& answer() { return answer_; }

 private:
  std::string_view request_;
  size_t at_ = 0;
  // A reference, so the string must outlive the stream, as Serve's argument does.
  const std::string& address_;
  int port_;
  std::string answer_;
};

}  // namespace

RouteServer::Answer RouteServer::Serve(std::string_view request, const std::string& remoteAddress, int remotePort,
                                       bool lastOnConnection) {
  MemoryStream stream(request, remoteAddress, remotePort);
  bool closed = false;
  process_request(stream, lastOnConnection, closed, nullptr);
  // Either side can end the connection: httplib through closed, or the caller.
  return {std::move(stream.answer()), closed || lastOnConnection};
}

}  // namespace matchmaker
