/*
 * Answers the matchmaker's JSON requests over HTTP: hosts create, refresh and drop matches, while
 * clients list and join them. Install ties each route to a method that checks its input first, so
 * bad input is refused before the registry is touched. The registry's outcome is then turned into
 * a status code and a JSON body. An accepted join also takes a port from the relay, and an
 * accepted drop closes the match there. The host token that Create hands out has to come back with
 * each heartbeat or drop.
 */
#include "apps/vantor-matchmaker/HttpApi.h"

#include <chrono>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/vantor-matchmaker/Secrets.h"
#include "apps/vantor-matchmaker/ServiceLog.h"
#include "apps/vantor-matchmaker/Text.h"

namespace matchmaker {
namespace {

using nlohmann::json;

constexpr size_t kMaxPasswordBytes = 128;
constexpr int kMaxSkill = 1000000;
// The largest 32-bit int, so an accepted domain still fits the int that Integer and IntegerParam
// return.
constexpr int kMaxDomain = 2147483647;
// With the largest page size of 100, page times pageSize stays at or below 10,000,000, well inside
// an int.
constexpr int kMaxPage = 100000;
constexpr int kMaxPageSize = 100;

// dump() throws when a string is not valid UTF-8, so text from outside has to be checked before it
// is put in a body. A throw inside a handler ends in the exception handler set by Install.
void Answer(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& why) {
  Answer(response, status, json{{"error", why}});
}

// Sent with a 503 wherever the registry reports Unavailable or List gets no result, so a client
// can tell a passing outage from a match that does not exist.
constexpr const char* kStoreAway = "the match list is unreachable just now: try again in a moment";

// A quoted, escaped form of an outside text for a log line.
std::string Quoted(const std::string& text) { return json(text).dump(); }

// Reads a request body's fields, keeping the first problem it meets.
class Body {
 public:
  // Callers read all their fields in a row and test ok() once at the end. After a failure every
  // later read returns an empty string or its fallback, so no value may be used until ok() has
  // been checked.
  explicit Body(const std::string& text) {
    if (text.empty()) {
      Fail("the body must be a JSON object");
      return;
    }
    // The false argument turns parse exceptions off; bad JSON then gives a discarded value, which
    // is tested below.
    json_ = json::parse(text, nullptr, false);
    if (json_.is_discarded())
      Fail("the body is not valid JSON");
    else if (!json_.is_object())
      Fail("the body must be a JSON object");
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // A string field with at most maxBytes bytes (only its type and length are checked here).
  std::string Text(const char* key, bool required, size_t maxBytes) {
    const json* value = Find(key, required);
    if (!value) return {};
    // A field that is present but null also lands here: {"password": null} is refused, while
    // leaving password out gives an empty string.
    if (!value->is_string()) return Fail(std::string(key) + " must be a string"), std::string();
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > maxBytes) return Fail(std::string(key) + " is longer than " + std::to_string(maxBytes) + " bytes"), std::string();
    return text;
  }
  std::string Address(const char* key) {
    std::string text = Text(key, false, 64);
    // After a failure Text returns an empty string that says nothing about the field, so the
    // format is tested only while ok() holds.
    if (ok() && !IsAddressText(text)) Fail(std::string(key) + " is not an address");
    return text;
  }
  // Accepts whole JSON numbers only: 3.0 is stored as a float and refused, as is "3". The max must
  // not be negative, because the unsigned branch casts it to uint64_t, where a negative bound
  // would become huge.
  int Integer(const char* key, bool required, int fallback, int min, int max) {
    const json* value = Find(key, required);
    if (!value) return fallback;
    const std::string range = " must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own type before narrowing. A domain of 3000000000 fails n <= max here
    // instead of wrapping to a negative int; a skill of -5 takes the signed branch.
    if (value->is_number_unsigned()) {
      const auto n = value->get<uint64_t>();
      if (n <= uint64_t(max) && int64_t(n) >= min) return int(n);
    } else if (value->is_number_integer()) {
      const auto n = value->get<int64_t>();
      if (n >= min && n <= max) return int(n);
    }
    Fail(key + range);
    return fallback;
  }
  bool Boolean(const char* key, bool fallback) {
    const json* value = Find(key, false);
    if (!value) return fallback;
    if (!value->is_boolean()) return Fail(std::string(key) + " must be true or false"), fallback;
    return value->get<bool>();
  }

 private:
  // Returns a pointer into json_, valid only while this Body lives. Null means an earlier failure,
  // a missing required field (which records an error) or an absent optional one (which does not).
  // Fields nobody asks for are ignored.
  const json* Find(const char* key, bool required) {
    if (!ok()) return nullptr;
    auto it = json_.find(key);
    if (it == json_.end()) {
      if (required) Fail(std::string(key) + " is missing");
      return nullptr;
    }
    return &*it;
  }
  void Fail(std::string why) {
    // The first reason is kept, so the client hears about the earliest problem in reading order,
    // not a later one.
    if (error_.empty()) error_ = std::move(why);
  }

  json json_;
  std::string error_;
};

// The match id in a path; nothing when it does not fit in 64 bits.
std::optional<uint64_t> PathId(const httplib::Request& request) {
  // matches[0] is the whole path and matches[1] the digits. The route lets through up to 20
  // digits, enough for 18446744073709551615, but 99999999999999999999 also matches and is too
  // large, so the parse can still fail.
  if (request.matches.size() < 2) return std::nullopt;
  return ParseUnsigned(request.matches[1].str());
}

// A query parameter: nothing when absent; an error when repeated.
std::optional<std::string> Param(const httplib::Request& request, const char* key, std::string& error) {
  const size_t count = request.get_param_value_count(key);
  if (count == 0) return std::nullopt;
  // A value is still returned for a repeated key, so the caller has to look at error before using
  // it.
  if (count > 1 && error.empty()) error = std::string(key) + " is given more than once";
  return request.get_param_value(key);
}

// Shares one error string with the other parameter reads and writes to it only while it is empty.
// Text that does not parse and a number out of range get the same message; both return the
// fallback.
int IntegerParam(const httplib::Request& request, const char* key, int fallback, int min, int max,
                 std::string& error) {
  auto text = Param(request, key, error);
  if (!text) return fallback;
  auto value = ParseInteger(*text);
  if (!value || *value < min || *value > max) {
    if (error.empty())
      error = std::string(key) + " must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
    return fallback;
  }
  // The range check above keeps the value between two ints, so this cast loses nothing.
  return int(*value);
}

// Replaces whatever body limit the caller passed, so server_ and the payload limit in Install use
// the same number.
HttpServer::Limits WithBodyCap(HttpServer::Limits limits) {
  limits.maxBodyBytes = kMaxBodyBytes;
  return limits;
}

}  // namespace

HttpApi::HttpApi(MatchRegistry& registry, Relay& relay, std::string publicAddress, HttpServer::Limits limits)
    : registry_(registry), relay_(relay), publicAddress_(std::move(publicAddress)), server_(routes_, WithBodyCap(limits)) {
  // The routes are added before the constructor returns, so they are all in place before anyone
  // can call Start.
  Install(routes_);
}

void HttpApi::Install(httplib::Server& server) {
  server.set_payload_max_length(kMaxBodyBytes);

  // The handlers capture this, so the object must stay at its address and outlive any request
  // being served.
  server.Post("/matches", [this](const httplib::Request& q, httplib::Response& r) { Create(q, r); });
  server.Get("/matches", [this](const httplib::Request& q, httplib::Response& r) { List(q, r); });
  server.Post(R"(/matches/(\d{1,20})/join)", [this](const httplib::Request& q, httplib::Response& r) { Join(q, r); });
  server.Post(R"(/matches/(\d{1,20})/heartbeat)",
              [this](const httplib::Request& q, httplib::Response& r) { Heartbeat(q, r); });
  server.Delete(R"(/matches/(\d{1,20}))", [this](const httplib::Request& q, httplib::Response& r) { Drop(q, r); });

  // Refusals made by the HTTP layer itself (no route, body too large) get a JSON reason too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // A body that is already there, such as the reason a handler gave through Refuse, is kept;
    // without this test the general text below would replace it.
    if (!response.body.empty()) return;
    std::string why = "the request was refused";
    if (response.status == 404) why = "no such path";
    if (response.status == 413) why = "the body is too large: at most " + std::to_string(kMaxBodyBytes) + " bytes of JSON";
    if (response.status == 400) why = "the request is malformed";
    Refuse(response, response.status, why);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    Refuse(response, 500, "the service failed to answer");
  });
}

// Serving has to end before the members that the handlers use are destroyed. Stop may already have
// been called by the owner, so a second call must be harmless.
HttpApi::~HttpApi() { Stop(); }

bool HttpApi::Bind(const std::string& address, int port, std::string& error) {
  return server_.Bind(address, port, error);
}

void HttpApi::Start() { server_.Start(); }

void HttpApi::Stop() { server_.Stop(); }

void HttpApi::Create(const httplib::Request& request, httplib::Response& response) {
  Body body(request.body);
  NewMatch match;
  // One UTF-8 character takes at most four bytes, so this byte limit never rejects a name with an
  // allowed number of characters. The exact count follows below.
  match.name = body.Text("name", true, kMaxNameCharacters * 4);
  // Skipped after a failed read, since the name is then empty and a missing field would be
  // reported as a bad length.
  if (body.ok()) {
    auto characters = CleanCharacters(match.name);
    if (!characters || *characters == 0 || *characters > kMaxNameCharacters)
      return Refuse(response, 400, "name must be 1 to 64 characters of UTF-8 without control characters");
  }
  match.size = body.Integer("size", true, 0, 1, kMaxMatchSize);
  match.advertise = body.Boolean("advertise", true);
  match.password = body.Text("password", false, kMaxPasswordBytes);
  match.publicAddress = body.Address("publicAddress");
  match.privateAddress = body.Address("privateAddress");
  match.skill = body.Integer("skill", false, 0, -kMaxSkill, kMaxSkill);
  match.domain = body.Integer("domain", false, 0, 0, kMaxDomain);
  if (!body.ok()) return Refuse(response, 400, body.error());

  // The registry can overwrite this through the pointer. Both refusals are 503, but only
  // Unavailable gets the message that asks for another try.
  Outcome refusal = Outcome::Full;
  auto created = registry_.Create(match, SteadyClock::now(), &refusal);
  if (!created && refusal == Outcome::Unavailable) return Refuse(response, 503, kStoreAway);
  if (!created) return Refuse(response, 503, "the matchmaker holds as many matches as it can");
  // The log records whether a password is set, not the password, and leaves out the host token.
  LogLine("match " + std::to_string(created->networkId) + " created: " + Quoted(match.name) + ", size " +
          std::to_string(match.size) + (match.advertise ? ", listed" : ", unlisted") +
          (match.password.empty() ? "" : ", with a password") + ", domain " + std::to_string(match.domain));
  Answer(response, 200,
         json{{"networkId", created->networkId},
              {"hostToken", created->hostToken},
              {"relayAddress", publicAddress_},
              {"relayPort", relay_.port()}});
}

void HttpApi::List(const httplib::Request& request, httplib::Response& response) {
  std::string error;
  ListQuery query;
  query.page = IntegerParam(request, "page", 0, 0, kMaxPage, error);
  query.pageSize = IntegerParam(request, "pageSize", 50, 1, kMaxPageSize, error);
  query.skill = IntegerParam(request, "skill", 0, -kMaxSkill, kMaxSkill, error);
  query.domain = IntegerParam(request, "domain", 0, 0, kMaxDomain, error);
  // Unlike in Create, an empty name is accepted here.
  if (auto name = Param(request, "name", error)) {
    auto characters = CleanCharacters(*name);
    if ((!characters || *characters > kMaxNameCharacters) && error.empty())
      error = "name must be up to 64 characters of UTF-8 without control characters";
    query.nameFilter = *name;
  }
  if (auto filter = Param(request, "filterPrivate", error)) {
    // Only the exact words count: "1" or "TRUE" is an error, and leaving the parameter out keeps
    // the query's default.
    if (*filter == "true")
      query.filterPrivate = true;
    else if (*filter != "false" && error.empty())
      error = "filterPrivate must be true or false";
  }
  if (!error.empty()) return Refuse(response, 400, error);

  auto listed = registry_.List(query);
  if (!listed) return Refuse(response, 503, kStoreAway);
  // Starting from an array makes an empty result come out as [] and not null.
  json matches = json::array();
  for (const MatchListing& m : *listed)
    matches.push_back({{"networkId", m.networkId},
                       {"name", m.name},
                       {"currentSize", m.currentSize},
                       {"maxSize", m.maxSize},
                       {"isPrivate", m.isPrivate}});
  Answer(response, 200, json{{"matches", std::move(matches)}});
}

void HttpApi::Join(const httplib::Request& request, httplib::Response& response) {
  auto id = PathId(request);
  if (!id) return Refuse(response, 404, "no such match");
  // An empty body is an error, so a client with nothing to say must still send {}.
  Body body(request.body);
  const std::string password = body.Text("password", false, kMaxPasswordBytes);
  // These three reads are made for their checks alone. The values are dropped, but a malformed one
  // still fails the request with a 400.
  body.Address("publicAddress");
  body.Address("privateAddress");
  body.Integer("skill", false, 0, -kMaxSkill, kMaxSkill);
  const int domain = body.Integer("domain", false, 0, 0, kMaxDomain);
  if (!body.ok()) return Refuse(response, 400, body.error());

  int maxSize = 0;
  // The registry decides before the relay is asked, so a refused join takes no port. It also fills
  // in maxSize, which Allocate needs.
  switch (registry_.Join(*id, password, domain, &maxSize)) {
    case Outcome::Ok: break;
    case Outcome::WrongPassword: return Refuse(response, 403, "wrong password");
    case Outcome::Full: return Refuse(response, 409, "the match is full");
    case Outcome::Unavailable: return Refuse(response, 503, kStoreAway);
    default: return Refuse(response, 404, "no such match");
  }
  Relay::Allocated allocated = relay_.Allocate(*id, maxSize, request.remote_addr);
  // Port 0 marks a refusal by the relay: 429 when too many are already waiting, 503 otherwise.
  if (allocated.port == 0)
    return Refuse(response, allocated.tooManyWaiting ? 429 : 503, allocated.refusal);
  LogLine("a client at " + request.remote_addr + " joined match " + std::to_string(*id) + " through relay port " +
          std::to_string(allocated.port));
  Answer(response, 200,
         json{{"networkId", *id},
              {"address", publicAddress_},
              {"port", allocated.port},
              {"clientToken", allocated.clientToken}});
}

void HttpApi::Heartbeat(const httplib::Request& request, httplib::Response& response) {
  auto id = PathId(request);
  if (!id) return Refuse(response, 404, "no such match");
  Body body(request.body);
  const std::string token = body.Text("hostToken", true, 128);
  // This checks only the general ceiling. The registry compares the number with the match's own
  // size and answers BadSize: 9 players in a match of 8 can pass here and be refused below.
  const int currentSize = body.Integer("currentSize", true, 0, 0, kMaxMatchSize);
  if (!body.ok()) return Refuse(response, 400, body.error());
  switch (registry_.Heartbeat(*id, token, currentSize, SteadyClock::now())) {
    case Outcome::Ok: return Answer(response, 200, json::object());
    case Outcome::WrongToken: return Refuse(response, 403, "wrong host token");
    case Outcome::BadSize: return Refuse(response, 400, "currentSize is larger than the match");
    case Outcome::Unavailable: return Refuse(response, 503, kStoreAway);
    default: return Refuse(response, 404, "no such match");
  }
}

void HttpApi::Drop(const httplib::Request& request, httplib::Response& response) {
  auto id = PathId(request);
  if (!id) return Refuse(response, 404, "no such match");
  std::string token;
  // The header is read only when the body is empty. A body without hostToken is refused even if
  // the header is present.
  if (!request.body.empty()) {
    Body body(request.body);
    token = body.Text("hostToken", true, 128);
    if (!body.ok()) return Refuse(response, 400, body.error());
  } else if (request.has_header("X-Host-Token")) {
    token = request.get_header_value("X-Host-Token");
  } else {
    return Refuse(response, 400, "hostToken is missing");
  }
  switch (registry_.Drop(*id, token)) {
    case Outcome::Ok: break;
    case Outcome::WrongToken: return Refuse(response, 403, "wrong host token");
    case Outcome::Unavailable: return Refuse(response, 503, kStoreAway);
    default: return Refuse(response, 404, "no such match");
  }
  // Reached only after Outcome::Ok, so a wrong token cannot close the relay side of someone else's
  // match.
  relay_.CloseMatch(*id);
  LogLine("match " + std::to_string(*id) + " dropped by its host");
  Answer(response, 200, json::object());
}

}  // namespace matchmaker
