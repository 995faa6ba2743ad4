// libFuzzer target for the matchmaker's HTTP interface: each input is a connection's bytes,
// framed by the service's RequestReader in pieces of a size the input picks (as a connection's
// reads would come), then served by the service's own routes and handlers (HttpApi::Install on
// a RouteServer) from memory, so no socket is opened for HTTP. The relay only binds its sockets
// on 127.0.0.1 (joins open allocations there); nothing is ever sent.
//
// Input: a request in a loose text form, completed here into HTTP/1.1:
//   POST /matches/$ID/heartbeat            method and target (no version)
//   X-Host-Token: $TOKEN                   header lines, up to an empty line
//
//   {"hostToken": "$TOKEN", "currentSize": 2}   the body: the rest
// A Host header is added, and a Content-Length unless the input states its own (or a
// Transfer-Encoding). $ID and $TOKEN name an open match of size 4, $PRIVATE and $PTOKEN one
// with the password "secret", so joins, heartbeats and drops reach past the lookup. Bytes after
// the first request are read as the connection's next requests (up to four).
//
// Besides not crashing, every answer, the reader's refusals included, must be what HttpApi.h
// promises: a JSON object, with an "error" text exactly when the status is 4xx or 5xx; and a
// request the reader passes on never has a body over the cap. Run an input with MATCHMAKER_FUZZ_VERBOSE=1
// to see the request, the answer and the service's log lines.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "apps/vantor-matchmaker/HttpApi.h"
#include "apps/vantor-matchmaker/HttpServer.h"
#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/Relay.h"
#include "apps/vantor-matchmaker/RequestReader.h"
#include "apps/vantor-matchmaker/RouteServer.h"
#include "apps/vantor-matchmaker/Secrets.h"

namespace {

using matchmaker::HttpApi;
using matchmaker::HttpServer;
using matchmaker::MatchRegistry;
using matchmaker::Relay;
using matchmaker::RequestReader;
using matchmaker::RouteServer;
using nlohmann::json;

// A fresh service now and then keeps the registry and the relay from filling up for good.
constexpr int kInputsPerService = 256;
constexpr size_t kMaxMatches = 32;
constexpr size_t kMaxAllocations = 8;
constexpr int kRequestsPerInput = 4;
constexpr size_t kHeadBytes = 8 * 1024;

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i]))) return false;
  return true;
}

// The input's loose form as an HTTP/1.1 request.
std::string BuildRequest(const std::string& input) {
  size_t lineEnd = input.find('\n');
  std::string_view first = std::string_view(input).substr(0, lineEnd);
  std::string_view rest = lineEnd == std::string::npos ? std::string_view() : std::string_view(input).substr(lineEnd + 1);
  std::string_view method = first, target = "/";
  if (size_t space = first.find(' '); space != std::string_view::npos) {
    method = first.substr(0, space);
    target = first.substr(space + 1);
  }
  std::string request;
  request.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: matchmaker\r\n");
  bool sized = false;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) break;
    if (StartsWithNoCase(line, "content-length:") || StartsWithNoCase(line, "transfer-encoding:")) sized = true;
    request.append(line).append("\r\n");
  }
  if (!sized) request.append("Content-Length: ").append(std::to_string(rest.size())).append("\r\n");
  request.append("\r\n").append(rest);
  return request;
}

[[noreturn]] void Broken(const std::string& why, const std::string& request, const std::string& answer) {
  std::fprintf(stderr, "matchmaker http fuzz: %s\n--- request\n%s\n--- answer\n%s\n", why.c_str(), request.c_str(),
               answer.c_str());
  std::abort();
}

// Holds the answer to what HttpApi.h promises of every answer.
void CheckAnswer(const std::string& request, const std::string& answer) {
  if (answer.empty()) return;  // a request that never completed gets no answer at all
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) Broken("no status line", request, answer);
  const int status = std::atoi(answer.c_str() + 9);
  if (status < 100 || status > 599) Broken("status " + std::to_string(status), request, answer);
  const size_t headEnd = answer.find("\r\n\r\n");
  if (headEnd == std::string::npos) Broken("the answer's head does not end", request, answer);
  const std::string head = answer.substr(0, headEnd);
  const std::string body = answer.substr(headEnd + 4);
  // HEAD answers carry no body; a ranged answer (cpp-httplib's own) is not JSON.
  if (body.empty() || head.find("Content-Type: application/json") == std::string::npos) return;
  json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_object()) Broken("the body is not a JSON object", request, answer);
  const auto error = parsed.find("error");
  const bool refused = status >= 400;
  if (refused != (error != parsed.end()) || (refused && !error->is_string()))
    Broken("status " + std::to_string(status) + " and the error field disagree", request, answer);
  if (status == 200 && parsed.contains("hostToken")) {
    const auto& token = parsed["hostToken"];
    const auto& id = parsed["networkId"];
    if (!token.is_string() || !matchmaker::LooksLikeHostToken(token.get<std::string>()) || !id.is_number_unsigned() ||
        id.get<uint64_t>() == 0 || id.get<uint64_t>() >= (uint64_t(1) << 53))
      Broken("a create answer without a good id and token", request, answer);
  }
}

// A request the reader passes on: one Content-Length, the body it says, within the cap.
void CheckFramed(const std::string& request) {
  const size_t headEnd = request.find("\r\n\r\n");
  const size_t length = request.rfind("\r\nContent-Length: ", headEnd);
  if (headEnd == std::string::npos || length == std::string::npos) Broken("a framed request without its length", request, "");
  const size_t body = request.size() - headEnd - 4;
  if (size_t(std::atol(request.c_str() + length + 18)) != body || body > matchmaker::kMaxBodyBytes)
    Broken("a framed request whose body is not its length, or over the cap", request, "");
}

class Harness {
 public:
  Harness() { Reset(); }

  void Run(std::string input) {
    if (++inputs_ > kInputsPerService) Reset();
    EnsureMatches();
    ReplaceAll(input, "$PRIVATE", std::to_string(private_.networkId));
    ReplaceAll(input, "$PTOKEN", private_.hostToken);
    ReplaceAll(input, "$ID", std::to_string(open_.networkId));
    ReplaceAll(input, "$TOKEN", open_.hostToken);
    const std::string request = BuildRequest(input);
    // The connection's reads: pieces of 1 to 16 bytes, or the whole at once.
    const size_t piece = input.empty() ? 0 : uint8_t(input.back()) % 17;
    std::string bytes, unread = request;
    RequestReader reader(kHeadBytes, matchmaker::kMaxBodyBytes);
    for (int served = 0; served < kRequestsPerInput;) {
      if (reader.state() == RequestReader::State::Reading) {
        if (unread.empty() && bytes.empty()) break;
        const size_t n = piece == 0 ? unread.size() : std::min(piece, unread.size());
        bytes.append(unread, 0, n);
        unread.erase(0, n);
        if (reader.Read(bytes) == RequestReader::State::Reading && n == 0) break;  // it will never complete
        continue;
      }
      std::string answer;
      if (reader.state() == RequestReader::State::Refused) {
        answer = HttpServer::RefusalAnswer(reader.refusalStatus(), reader.refusal());
      } else {
        CheckFramed(reader.request());
        answer = server_->Serve(reader.request(), "127.0.0.1", 40000, false).bytes;
      }
      if (verbose_) std::fprintf(stderr, "--- request\n%s\n--- answer\n%s\n", request.c_str(), answer.c_str());
      CheckAnswer(request, answer);
      if (reader.state() == RequestReader::State::Refused) break;
      ++served;
      reader.Reset();
    }
  }

 private:
  void Reset() {
    server_.reset();
    api_.reset();
    relay_.reset();
    registry_ = std::make_unique<MatchRegistry>(std::chrono::hours(1), kMaxMatches);
    relay_ = std::make_unique<Relay>(*registry_, Relay::Options{"127.0.0.1", 0, std::chrono::seconds(60), kMaxAllocations});
    std::string error;
    if (!relay_->Open(error)) {
      std::fprintf(stderr, "matchmaker http fuzz: the relay did not open: %s\n", error.c_str());
      std::abort();
    }
    api_ = std::make_unique<HttpApi>(*registry_, *relay_, "127.0.0.1");
    server_ = std::make_unique<RouteServer>();
    api_->Install(*server_);
    open_ = {};
    private_ = {};
    inputs_ = 1;
  }

  // The two matches the inputs name, made again when an input dropped one.
  void EnsureMatches() {
    auto make = [&](matchmaker::MatchRegistry::Created& match, const char* name, const char* password) {
      if (match.networkId != 0 && registry_->IsOpen(match.networkId)) return;
      matchmaker::NewMatch request;
      request.name = name;
      request.size = 4;
      request.password = password;
      auto created = registry_->Create(request, matchmaker::SteadyClock::now());
      if (!created) {  // the inputs filled the registry: start again
        Reset();
        created = registry_->Create(request, matchmaker::SteadyClock::now());
      }
      match = *created;
    };
    make(open_, "Open", "");
    make(private_, "Private", "secret");
  }

  std::unique_ptr<MatchRegistry> registry_;
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<HttpApi> api_;
  std::unique_ptr<RouteServer> server_;
  MatchRegistry::Created open_, private_;
  int inputs_ = 0;
  const bool verbose_ = std::getenv("MATCHMAKER_FUZZ_VERBOSE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
