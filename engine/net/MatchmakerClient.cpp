/*
 * Turns match requests into HTTP exchanges and their JSON answers into checked values for
 * callbacks. A request method builds a path, a body and a reader; Submit files the reader under a
 * fresh id in waiting_ and queues the exchange, the worker performs it and puts the reply in
 * done_, and FrameBegin uses the id to find the reader, which checks the fields before calling the
 * game. queue_, done_, active_ and stopping_ are shared with the worker and touched under mutex_,
 * while waiting_, nextId_ and the address strings belong to the calling thread.
 */
#include "engine/net/MatchmakerClient.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Log.h"

// Sections: answer checks; requests; the worker.

namespace engine::net {
namespace {

using nlohmann::json;

constexpr size_t kMaxWaiting = 64;             // requests not yet answered, per client
constexpr size_t kMaxAnswerBytes = 256 * 1024;  // a full page of 100 matches is ~15 KB
constexpr size_t kMaxInfoBytes = 200;
constexpr size_t kMaxNameCharacters = 64;
constexpr int kMaxMatchSize = 64;
constexpr int kMaxPageSize = 100;

// --- answer checks ----------------------------------------------------------------------------

// Appends the UTF-8 sequence starting at text[i] when it is well formed and not a control
// character; answers its length, or 0 for a byte that starts nothing valid.
size_t CleanSequence(std::string_view text, size_t i) {
  const auto lead = uint8_t(text[i]);
  // The lead byte alone fixes the length. 0x80..0xBF are continuation bytes, 0xC0 and 0xC1 could
  // only start overlong forms, and 0xF5 and up would pass 0x10FFFF, so these give 0.
  size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // A sequence cut off by the end of the text counts as malformed, which also keeps the loop below
  // within bounds.
  if (length == 0 || i + length > text.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For C3 A9 that is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
  uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = uint8_t(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0), surrogates, and codes past the end of Unicode
  // (F4 90 80 80 is 0x110000).
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return 0;
  return length;
}

// At most maxCharacters characters and maxBytes bytes of text, each control character or
// malformed byte replaced by '?'.
std::string CleanText(std::string_view text, size_t maxCharacters, size_t maxBytes) {
  std::string clean;
  size_t characters = 0;
  for (size_t i = 0; i < text.size() && characters < maxCharacters;) {
    size_t length = CleanSequence(text, i);
    // A replaced byte costs one byte for its '?', hence the max with 1. Stopping here, not
    // cutting, means a multi-byte character is kept whole or left out.
    if (clean.size() + std::max<size_t>(length, 1) > maxBytes) break;
    if (length == 0) {
      clean += '?';
      i += 1;
    } else {
      clean.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  return clean;
}

// An address as the service gives it: 1..255 bytes of letters, digits and . : - _ [ ].
bool IsAddress(const std::string& text) {
  if (text.empty() || text.size() > 255) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == ':' ||
           c == '-' || c == '_' || c == '[' || c == ']';
  });
}

// A host token as the service gives it: 1..128 letters and digits.
bool IsToken(const std::string& text) {
  if (text.empty() || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The parser stores non-negative integers as unsigned, so -5, 5.5 and "5" are all refused by the
// type test. Zero is refused too, being the value of an id that was not filled in.
std::optional<uint64_t> IdField(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  const auto id = it->get<uint64_t>();
  if (id == 0) return std::nullopt;
  return id;
}

// Reads an integer within min..max; a missing key, another type and a value out of range all give
// nullopt. max must not be negative, because it is compared as an unsigned number.
std::optional<int> IntField(const json& object, const char* key, int min, int max) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;  // unsigned counts as integer
  if (it->is_number_unsigned()) {
    const auto n = it->get<uint64_t>();
    // Compared while still unsigned: 18446744073709551615 turned into int64_t first would become
    // -1 and could pass for a small number. After this test the conversion below cannot overflow.
    if (n > uint64_t(max)) return std::nullopt;
    if (int64_t(n) < min) return std::nullopt;
    return int(n);
  }
  const auto n = it->get<int64_t>();
  if (n < min || n > max) return std::nullopt;
  return int(n);
}

std::optional<std::string> TextField(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The JSON object of a 200 answer; otherwise nothing, with why in `info`.
std::optional<json> Accept(const auto& reply, std::string& info) {
  // Perform leaves the status at 0 when there was no usable HTTP answer and has already put the
  // reason in failure.
  if (reply.status == 0) {
    info = reply.failure;
    return std::nullopt;
  }
  // With exceptions off, text that is not JSON gives a discarded value, which is not an object.
  // Both the error branch and the check for 200 answers rely on that.
  json body = json::parse(reply.body, nullptr, false);
  // Anything but exactly 200 is a failure, other 2xx codes included. The service's own "error"
  // text is preferred; if it is missing, not a string or empty, the status number stands in.
  if (reply.status != 200) {
    std::string reason;
    if (body.is_object() && body.contains("error") && body["error"].is_string())
      reason = CleanText(body["error"].get<std::string>(), kMaxInfoBytes, kMaxInfoBytes);
    info = reason.empty() ? "the matchmaker answered HTTP " + std::to_string(reply.status) : reason;
    return std::nullopt;
  }
  if (!body.is_object()) {
    info = "the matchmaker's answer is not a JSON object";
    return std::nullopt;
  }
  return body;
}

std::string Malformed(const char* field) { return std::string("the matchmaker's answer has a malformed ") + field; }

// Percent-encodes a query value: everything but the unreserved characters.
std::string EncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that a byte above 0x7F gives a table index of 0..15 when shifted. A space
    // becomes %20, and the bytes C3 A9 become %C3%A9.
    const auto b = uint8_t(c);
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-' || b == '_' ||
        b == '.' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// Text the game hands in may be broken UTF-8; it goes out with the broken bytes replaced.
std::string Dump(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string MatchPath(uint64_t networkId, const char* rest = "") {
  return "/matches/" + std::to_string(networkId) + rest;
}

}  // namespace

// The token follows the fixed text directly, with no terminator or newline: "c0ffee" gives a
// datagram of 13 + 6 = 19 bytes.
std::vector<uint8_t> RelayClaim(const std::string& clientToken) {
  const std::string text = "VRLY1 CLIENT " + clientToken;
  return std::vector<uint8_t>(text.begin(), text.end());
}

// --- requests ---------------------------------------------------------------------------------

MatchmakerClient::MatchmakerClient(std::string baseUrl) {
  // The thread starts in the body, after every member is constructed, since Work uses the mutex,
  // the condition variable and the queue at once.
  SetBaseUrl(std::move(baseUrl));
  worker_ = std::thread([this] { Work(); });
}

MatchmakerClient::~MatchmakerClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot test the flag, miss the notification and then
    // go to sleep for good.
    stopping_ = true;
    queue_.clear();
    // active_ is non-null only while the worker's client is alive, and the worker needs this mutex
    // to clear it, so the client cannot go away during the call.
    if (active_) active_->stop();  // cuts short a request that is out
  }
  wake_.notify_all();
  // Joined after the lock is released, because the worker takes the mutex once more to store its
  // reply. Readers still in waiting_ are then destroyed without being run.
  worker_.join();
}

void MatchmakerClient::SetBaseUrl(std::string baseUrl) {
  baseUrl_ = std::move(baseUrl);
  // Emptied first so that each early return below leaves origin_ empty, which Submit takes as an
  // unusable address.
  origin_.clear();
  prefix_.clear();
  std::string_view url = baseUrl_;
  const bool known = url.starts_with("http://") || url.starts_with("https://");
  const size_t hostStart = url.find("://") + 3;
  if (!known || hostStart >= url.size()) return;
  const size_t slash = url.find('/', hostStart);
  std::string_view origin = url.substr(0, slash);
  std::string_view prefix = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  const bool printable = std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  if (!printable || origin.size() <= hostStart) return;
  origin_ = origin;
  prefix_ = prefix;
}

void MatchmakerClient::Submit(std::string method, const std::string& path, std::string body, Reader reader) {
  const uint64_t id = nextId_++;
  // Filed before the exchange is visible to the worker, so a reply always finds its reader. A
  // refused request is filed as well, since its answer takes the same way through done_ and
  // FrameBegin.
  waiting_[id] = std::move(reader);
  std::lock_guard lock(mutex_);
  if (origin_.empty()) {
    done_.push_back({id, Reply{0, {}, "the matchmaker address '" + CleanText(baseUrl_, 100, 100) +
                                          "' is not an http:// or https:// address"}});
  } else if (waiting_.size() > kMaxWaiting) {
    // The new request is already counted in waiting_, so 64 may be outstanding and the 65th is
    // refused. A refusal skips the queue and can therefore be answered before requests made
    // earlier.
    done_.push_back({id, Reply{0, {}, "too many matchmaker requests are waiting"}});
  } else {
    // The address is copied into the exchange, so the worker does not read origin_ or prefix_ and
    // SetBaseUrl needs no lock.
    queue_.push_back({id, origin_, std::move(method), prefix_ + path, std::move(body)});
    wake_.notify_one();
  }
}

void MatchmakerClient::FrameBegin() {
  std::vector<std::pair<uint64_t, Reply>> done;
  {
    std::lock_guard lock(mutex_);
    // Takes the whole batch and drops the lock before any reader runs. A reader may call Submit,
    // which locks the same non-recursive mutex and would deadlock.
    done.swap(done_);
  }
  for (auto& [id, reply] : done) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    Reader reader = std::move(it->second);
    // Removed before the call, so Busy() is already false inside the last callback, and the reader
    // can add entries to waiting_ freely.
    waiting_.erase(it);
    reader(reply);  // may make new requests
  }
}

void MatchmakerClient::CreateMatch(const CreateMatchRequest& request, MatchCallback callback) {
  json body{{"name", request.name},
            {"size", request.size},
            {"advertise", request.advertise},
            {"password", request.password},
            {"publicAddress", request.publicAddress},
            {"privateAddress", request.privateAddress},
            {"skill", request.skill},
            {"domain", request.domain}};
  Submit("POST", "/matches", Dump(body), [callback = std::move(callback)](const Reply& reply) {
    std::string info;
    std::optional<MatchDescriptor> match;
    if (auto body = Accept(reply, info)) {
      MatchDescriptor d;
      auto id = IdField(*body, "networkId");
      auto token = TextField(*body, "hostToken");
      auto relayAddress = TextField(*body, "relayAddress");
      auto relayPort = IntField(*body, "relayPort", 1, 65535);
      // The first bad field decides the message, and the descriptor is built only when all four
      // are sound, so callers do not see a half-filled one.
      if (!id) info = Malformed("networkId");
      else if (!token || !IsToken(*token)) info = Malformed("hostToken");
      else if (!relayAddress || !IsAddress(*relayAddress)) info = Malformed("relayAddress");
      else if (!relayPort) info = Malformed("relayPort");
      else match = MatchDescriptor{*id, {}, 0, *token, *relayAddress, *relayPort, {}};
    }
    if (!match) Log::Info("Matchmaker: creating a match failed: " + info);
    // A moved-from optional still has a value, so success is right whichever argument is evaluated
    // first.
    if (callback) callback(match.has_value(), info, std::move(match));
  });
}

void MatchmakerClient::ListMatches(const ListMatchesRequest& request, ListCallback callback) {
  // 0 becomes 1 and 500 becomes 100. The clamped number is also captured by the reader, which
  // holds the answer to the size that was really asked for.
  const int pageSize = std::clamp(request.pageSize, 1, kMaxPageSize);
  const std::string path = "/matches?page=" + std::to_string(std::max(request.page, 0)) +
                           "&pageSize=" + std::to_string(pageSize) + "&name=" + EncodeQueryValue(request.nameFilter) +
                           "&filterPrivate=" + (request.filterPrivate ? "true" : "false") +
                           "&skill=" + std::to_string(request.skill) + "&domain=" + std::to_string(request.domain);
  Submit("GET", path, {}, [pageSize, callback = std::move(callback)](const Reply& reply) {
    std::string info;
    std::vector<MatchSummary> matches;
    bool success = false;
    if (auto body = Accept(reply, info)) {
      auto list = body->find("matches");
      if (list == body->end() || !list->is_array()) {
        info = Malformed("matches list");
      } else {
        success = true;
        size_t skipped = 0;
        // The cap counts raw entries, not kept ones: with a page size of 5 and two malformed
        // entries among the first five, three matches come back.
        const size_t count = std::min(list->size(), size_t(pageSize));
        for (size_t i = 0; i < count; ++i) {
          const json& entry = (*list)[i];
          std::optional<uint64_t> id;
          std::optional<std::string> name;
          std::optional<int> maxSize, currentSize;
          std::optional<bool> isPrivate;
          if (entry.is_object()) {
            id = IdField(entry, "networkId");
            name = TextField(entry, "name");
            maxSize = IntField(entry, "maxSize", 1, kMaxMatchSize);
            // The upper bound is the entry's own maxSize, so 5 players in a match for 4 is
            // malformed, and without a valid maxSize the count is not read at all.
            if (maxSize) currentSize = IntField(entry, "currentSize", 0, *maxSize);
            auto flag = entry.find("isPrivate");
            if (flag != entry.end() && flag->is_boolean()) isPrivate = flag->get<bool>();
          }
          if (!id || !name || !maxSize || !currentSize || !isPrivate) {
            ++skipped;
            continue;
          }
          // A UTF-8 character takes at most 4 bytes, so the 256-byte limit cannot cut a name
          // before the 64-character limit does.
          matches.push_back({*id, CleanText(*name, kMaxNameCharacters, kMaxNameCharacters * 4), *currentSize,
                             *maxSize, *isPrivate});
        }
        if (skipped) Log::Info("Matchmaker: skipped " + std::to_string(skipped) + " malformed matches in a listing");
      }
    }
    if (!success) Log::Info("Matchmaker: listing matches failed: " + info);
    if (callback) callback(success, info, std::move(matches));
  });
}

void MatchmakerClient::JoinMatch(const JoinMatchRequest& request, MatchCallback callback) {
  json body{{"password", request.password},
            {"publicAddress", request.publicAddress},
            {"privateAddress", request.privateAddress},
            {"skill", request.skill},
            {"domain", request.domain}};
  // Copied out because the reader runs in a later frame, when the caller's request may be gone.
  const uint64_t networkId = request.networkId;
  Submit("POST", MatchPath(networkId, "/join"), Dump(body),
         [networkId, callback = std::move(callback)](const Reply& reply) {
           std::string info;
           std::optional<MatchDescriptor> match;
           if (auto body = Accept(reply, info)) {
             auto id = IdField(*body, "networkId");
             auto address = TextField(*body, "address");
             auto port = IntField(*body, "port", 1, 65535);
             // An older service gives no client token; one it gives must look like one.
             std::optional<std::string> clientToken = std::string();
             if (body->contains("clientToken")) clientToken = TextField(*body, "clientToken");
             // The answer must name the very match that was asked for; an answer about another id
             // fails the join even if all its fields are well formed.
             if (!id || *id != networkId) info = Malformed("networkId");
             else if (!address || !IsAddress(*address)) info = Malformed("address");
             else if (!port) info = Malformed("port");
             else if (!clientToken || (!clientToken->empty() && !IsToken(*clientToken))) info = Malformed("clientToken");
             else match = MatchDescriptor{*id, *address, *port, {}, {}, 0, *clientToken};
           }
           if (!match) Log::Info("Matchmaker: joining match " + std::to_string(networkId) + " failed: " + info);
           if (callback) callback(match.has_value(), info, std::move(match));
         });
}

void MatchmakerClient::DropMatch(uint64_t networkId, const std::string& hostToken, DoneCallback callback) {
  Submit("DELETE", MatchPath(networkId), Dump(json{{"hostToken", hostToken}}),
         [networkId, callback = std::move(callback)](const Reply& reply) {
           std::string info;
           // No field of the answer is read, but it must still be a 200 with a JSON object; an
           // empty body counts as a failure.
           const bool success = Accept(reply, info).has_value();
           if (!success) Log::Info("Matchmaker: dropping match " + std::to_string(networkId) + " failed: " + info);
           if (callback) callback(success, info);
         });
}

// Sends a single beat. Nothing here repeats it, so the caller has to call again for as long as the
// match should stay listed.
void MatchmakerClient::Heartbeat(uint64_t networkId, const std::string& hostToken, int currentSize,
                                 DoneCallback callback) {
  Submit("POST", MatchPath(networkId, "/heartbeat"), Dump(json{{"hostToken", hostToken}, {"currentSize", currentSize}}),
         [networkId, callback = std::move(callback)](const Reply& reply) {
           std::string info;
           const bool success = Accept(reply, info).has_value();
           if (!success) Log::Info("Matchmaker: heartbeat of match " + std::to_string(networkId) + " failed: " + info);
           if (callback) callback(success, info);
         });
}

// --- the worker -------------------------------------------------------------------------------

void MatchmakerClient::Work() {
  std::unique_ptr<httplib::Client> client;
  std::string clientOrigin;
  for (;;) {
    Exchange exchange;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      exchange = std::move(queue_.front());
      queue_.pop_front();
    }
    // The client is bound to one origin, so it is kept from one exchange to the next and rebuilt
    // when SetBaseUrl has changed the address in between.
    if (!client || clientOrigin != exchange.origin) {
      client = std::make_unique<httplib::Client>(exchange.origin);
      client->set_connection_timeout(3, 0);
      client->set_read_timeout(5, 0);
      client->set_write_timeout(5, 0);
      clientOrigin = exchange.origin;
    }
    {
      std::lock_guard lock(mutex_);
      // Asked again because the destructor may have run since the exchange was taken; active_ was
      // null then, so it had nothing to stop.
      if (stopping_) return;
      active_ = client.get();
    }
    // Runs without the lock, so that Submit and FrameBegin do not wait for the network.
    Reply reply = Perform(*client, exchange);
    std::lock_guard lock(mutex_);
    active_ = nullptr;
    done_.push_back({exchange.id, std::move(reply)});
  }
}

MatchmakerClient::Reply MatchmakerClient::Perform(httplib::Client& client, const Exchange& exchange) {
  Reply reply;
  if (!client.is_valid()) {
    reply.failure = "the matchmaker address '" + CleanText(exchange.origin, 100, 100) + "' is not usable";
    return reply;
  }
  httplib::Request request;
  request.method = exchange.method;
  request.path = exchange.path;
  request.body = exchange.body;
  if (!exchange.body.empty()) request.set_header("Content-Type", "application/json");
  bool tooLarge = false;
  request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
    // Checked before appending, so the body held in memory stays within the limit however long the
    // answer is. Returning false makes httplib abandon the transfer.
    if (reply.body.size() + size > kMaxAnswerBytes) {
      tooLarge = true;
      return false;
    }
    reply.body.append(data, size);
    return true;
  };
  httplib::Result result = client.send(request);
  // Tested before the result, because the abandoned transfer also comes back as an error and would
  // be reported as an unreachable service.
  if (tooLarge) {
    reply.body.clear();
    reply.failure = "the matchmaker's answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes";
  } else if (!result) {
    reply.body.clear();
    reply.failure = "cannot reach the matchmaker at " + CleanText(exchange.origin, 100, 100) + " (" +
                    httplib::to_string(result.error()) + ")";
  } else {
    reply.status = result->status;
    // Accept reads status 0 as "no answer" and passes failure on, so it must not be empty here.
    if (reply.status == 0) reply.failure = "the matchmaker gave no status";
  }
  return reply;
}

}  // namespace engine::net
