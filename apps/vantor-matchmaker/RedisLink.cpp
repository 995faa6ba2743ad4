/*
 * Parses Redis URLs into addresses and runs commands over one hiredis connection that is opened on
 * demand. A batch given to Run takes the mutex, gets a connection through ConnectLocked, queues
 * its commands and then reads one reply per command. When connecting or reading fails, LoseLocked
 * drops the context and sets the earliest time for another attempt. The methods ending in Locked
 * use the shared context and retry state without locking, so their caller must hold the mutex.
 */
#include "apps/vantor-matchmaker/RedisLink.h"

#include <sys/time.h>

#include <cctype>

#include "apps/vantor-matchmaker/ServiceLog.h"
#include "apps/vantor-matchmaker/Text.h"

namespace matchmaker {

std::string RedisAddress::ToString() const {
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "redis://" + shown + ":" + std::to_string(port) + "/" + std::to_string(database);
}

std::optional<RedisAddress> ParseRedisUrl(std::string_view url, std::string& why) {
  constexpr std::string_view kScheme = "redis://";
  if (url.substr(0, kScheme.size()) != kScheme) {
    why = "a Redis URL starts with redis://";
    return std::nullopt;
  }
  std::string_view rest = url.substr(kScheme.size());
  RedisAddress address;
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    size_t colon = credentials.find(':');
    if (colon == std::string_view::npos) {
      why = "the Redis URL's credentials must be USER:PASSWORD or :PASSWORD";
      return std::nullopt;
    }
    address.user = std::string(credentials.substr(0, colon));
    address.password = std::string(credentials.substr(colon + 1));
    if (address.password.empty()) {
      why = "the Redis URL names no password";
      return std::nullopt;
    }
  }
  std::string_view database;
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) {
    database = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
  }
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {  // [IPv6]:port
    size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      why = "the Redis URL's address has no closing ]";
      return std::nullopt;
    }
    // For [::1]:6380 the bracket closes at index 4, so the three characters from index 1 give ::1,
    // and what follows is :6380.
    address.host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        why = "the Redis URL has text after its address";
        return std::nullopt;
      }
      port = after.substr(1);
    }
  } else {
    // Without brackets the first colon starts the port, so a bare ::1 yields an empty host and is
    // refused below.
    size_t colon = rest.find(':');
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) port = rest.substr(colon + 1);
  }
  if (address.host.empty() || address.host.size() > 255) {
    why = "the Redis URL names no host";
    return std::nullopt;
  }
  for (char c : address.host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_')) {
      why = "the Redis URL's host has a character no host name has";
      return std::nullopt;
    }
  // A missing port, or a colon with nothing after it, keeps the default 6379.
  if (!port.empty()) {
    auto n = ParseUnsigned(std::string(port));
    if (!n || *n < 1 || *n > 65535) {
      why = "the Redis URL's port must be 1 to 65535";
      return std::nullopt;
    }
    address.port = int(*n);
  }
  if (!database.empty()) {
    auto n = ParseUnsigned(std::string(database));
    if (!n || *n > 1000000) {
      why = "the Redis URL's database must be a number";
      return std::nullopt;
    }
    address.database = int(*n);
  }
  return address;
}

namespace {

// 1250 ms becomes 1 s and 250000 us; tv_usec has to stay below a million, hence the split.
timeval ToTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = long(ms.count() / 1000);
  tv.tv_usec = long((ms.count() % 1000) * 1000);
  return tv;
}

void AppendCommand(redisContext* context, const RedisCommand& command) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& argument : command) {
    argv.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  // hiredis formats the command into the context's output buffer here, so the borrowed pointers
  // need to live only until this call returns.
  redisAppendCommandArgv(context, int(argv.size()), argv.data(), lengths.data());
}

}  // namespace

RedisLink::RedisLink(RedisAddress address, std::chrono::milliseconds timeout, std::chrono::milliseconds retry)
    : address_(std::move(address)), timeout_(timeout), retry_(retry) {}

RedisLink::~RedisLink() {
  if (context_) redisFree(context_);
}

void RedisLink::LoseLocked(const std::string& why) {
  if (context_) {
    redisFree(context_);
    context_ = nullptr;
  }
  // The pause counts from the failure, not from the start of the attempt, so a connect that used
  // up its whole timeout is still followed by a full pause.
  nextAttempt_ = std::chrono::steady_clock::now() + retry_;
  if (!lost_) LogLine("redis: lost " + address_.ToString() + ": " + why + "; answering 503 until it is back");
  lost_ = true;
}

bool RedisLink::ConnectLocked() {
  if (context_) return true;
  if (std::chrono::steady_clock::now() < nextAttempt_) return false;
  const timeval tv = ToTimeval(timeout_);
  context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, tv);
  if (!context_ || context_->err) {
    LoseLocked(context_ ? context_->errstr : "no memory for a connection");
    return false;
  }
  redisSetTimeout(context_, tv);
  redisEnableKeepAlive(context_);
  std::vector<RedisCommand> hello;
  if (!address_.password.empty())
    hello.push_back(address_.user.empty() ? RedisCommand{"AUTH", address_.password}
                                          : RedisCommand{"AUTH", address_.user, address_.password});
  // A new connection starts in database 0, so SELECT is needed only for another one.
  if (address_.database != 0) hello.push_back({"SELECT", std::to_string(address_.database)});
  for (const RedisCommand& command : hello) AppendCommand(context_, command);
  for (size_t i = 0; i < hello.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
      // The message is copied into a std::string for the call, so it outlives the context that
      // LoseLocked frees.
      LoseLocked(context_->errstr);
      return false;
    }
    RedisReply reply(static_cast<redisReply*>(raw));
    // A refused AUTH or SELECT drops the connection; keeping it would let later commands run
    // without a login or in the wrong database.
    if (reply->type == REDIS_REPLY_ERROR) {
      LoseLocked(std::string(i == 0 && !address_.password.empty() ? "AUTH refused: " : "SELECT refused: ") +
                 std::string(reply->str, reply->len));
      return false;
    }
  }
  if (lost_) LogLine("redis: connected again to " + address_.ToString());
  lost_ = false;
  return true;
}

std::optional<std::vector<RedisReply>> RedisLink::Run(const std::vector<RedisCommand>& commands) {
  // The lock is held until the last reply is read: replies are matched to commands by order alone,
  // so two threads' batches must not mix.
  std::lock_guard lock(mutex_);
  if (!ConnectLocked()) return std::nullopt;
  for (const RedisCommand& command : commands) AppendCommand(context_, command);
  std::vector<RedisReply> replies;
  replies.reserve(commands.size());
  std::string error;
  for (size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
      LoseLocked(context_->errstr[0] ? context_->errstr : "no answer");
      return std::nullopt;
    }
    RedisReply reply(static_cast<redisReply*>(raw));
    // Every reply is read, even after an error, so the connection stays in step.
    if (reply->type == REDIS_REPLY_ERROR && error.empty()) error = std::string(reply->str, reply->len);
    replies.push_back(std::move(reply));
  }
  if (!error.empty()) {
    LogLine("redis: a command was refused: " + error);
    // The connection is kept, since its replies are still in step, but the whole batch counts as
    // failed even though its other commands may have taken effect.
    return std::nullopt;
  }
  return replies;
}

std::optional<RedisReply> RedisLink::Run(const RedisCommand& command) {
  auto replies = Run(std::vector<RedisCommand>{command});
  if (!replies) return std::nullopt;
  return std::move(replies->front());
}

}  // namespace matchmaker
