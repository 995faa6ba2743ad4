#pragma once
// RouteServer: cpp-httplib's server used for its routes and handlers only. It never opens a
// socket: HttpServer reads each request whole (RequestReader) and hands it here, and the
// answer comes back as bytes to write. The fuzzer serves its requests the same way.
#include <httplib.h>

#include <string>
#include <string_view>

namespace matchmaker {

class RouteServer : public httplib::Server {
 public:
  struct Answer {
    std::string bytes;  // the whole HTTP answer; empty when the request could not be read
    bool close = true;  // the connection should close after it
  };
  // Serves one complete request from `remoteAddress`:`remotePort`. lastOnConnection asks the
  // answer to close the connection. Safe to call from several threads at once.
  Answer Serve(std::string_view request, const std::string& remoteAddress, int remotePort, bool lastOnConnection);
};

}  // namespace matchmaker
