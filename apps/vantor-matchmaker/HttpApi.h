#pragma once
// HttpApi: the matchmaker's HTTP+JSON interface. Every answer is a JSON object; a refusal is
// {"error": "<why>"} with a 4xx status (5xx when the service itself has no room).
//
//   POST   /matches                  {name, size, advertise?, password?, publicAddress?,
//                                     privateAddress?, skill?, domain?}
//          200 {networkId, hostToken, relayAddress, relayPort}
//   GET    /matches?page=&pageSize=&name=&filterPrivate=&skill=&domain=
//          200 {matches: [{networkId, name, currentSize, maxSize, isPrivate}]}
//   POST   /matches/<id>/join        {password?, publicAddress?, privateAddress?, skill?, domain?}
//          200 {networkId, address, port, clientToken}: the relay port that carries this
//          client's traffic, and the token its first datagram there must carry (Relay.h)
//          404 unknown (or of another domain), 403 wrong password, 409 full (as its host last
//          reported), 429 too many joins from this address still waiting for their player,
//          503 relay full
//   POST   /matches/<id>/heartbeat   {hostToken, currentSize}      200 {}; 403 wrong token
//   DELETE /matches/<id>             {hostToken} or header X-Host-Token   200 {}; 403 wrong token
//// Any of them answers 503 when the match list is kept in Redis and Redis cannot be reached.
//
// Fields: name 1..64 characters of UTF-8 without control characters; size 1..64; password up
// to 128 bytes (empty: none); addresses up to 64 bytes of [A-Za-z0-9.:-_[]]; skill
// -1000000..1000000; domain 0..2^31-1; currentSize 0..size. Numbers must be integers and
// booleans true/false; unknown fields are ignored. Listing: page 0..100000, pageSize 1..100,
// name a substring (ASCII letters without case), filterPrivate true/false hides the matches
// with a password, only matches of the same domain, closest skill first then oldest first.
// Bodies are capped at 16 KB (413 beyond), chunked or not; the time, size and connection
// limits of every request are HttpServer's.
#include <httplib.h>

#include <string>

#include "apps/vantor-matchmaker/HttpServer.h"
#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/Relay.h"
#include "apps/vantor-matchmaker/RouteServer.h"

namespace matchmaker {

constexpr size_t kMaxBodyBytes = 16 * 1024;

class HttpApi {
 public:
  // publicAddress is the relay's address as clients and hosts reach it. The limits' body size
  // is always kMaxBodyBytes.
  HttpApi(MatchRegistry& registry, Relay& relay, std::string publicAddress, HttpServer::Limits limits = {});
  ~HttpApi();
  HttpApi(const HttpApi&) = delete;
  HttpApi& operator=(const HttpApi&) = delete;

  // Binds the listening socket (port 0: any free port); false with the reason.
  bool Bind(const std::string& address, int port, std::string& error);
  int port() const { return server_.port(); }
  // Serves on threads of its own until Stop.
  void Start();
  void Stop();

  // Puts the service's routes and refusals on `server`. The constructor does so on the one its
  // HttpServer serves with; the fuzzer drives another one.
  void Install(httplib::Server& server);

 private:
  void Create(const httplib::Request& request, httplib::Response& response);
  void List(const httplib::Request& request, httplib::Response& response);
  void Join(const httplib::Request& request, httplib::Response& response);
  void Heartbeat(const httplib::Request& request, httplib::Response& response);
  void Drop(const httplib::Request& request, httplib::Response& response);

  MatchRegistry& registry_;
  Relay& relay_;
  const std::string publicAddress_;
  RouteServer routes_;
  HttpServer server_;
};

}  // namespace matchmaker
