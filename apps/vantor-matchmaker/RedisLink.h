#pragma once
// RedisLink: one connection to a Redis server, shared by the matchmaker's threads in turn.
//
// Every command goes out in hiredis's argv form: each argument is sent with its length, so no
// outside text (a match name, a password hash) can ever change what a command says. Connecting
// and each command wait at most `timeout`; a connection that fails is dropped, and the next
// attempt to connect is made no sooner than `retry` later, so while Redis is away requests fail
// at once instead of queueing on it. The link logs once when it loses Redis and once when it
// has it back.
#include <hiredis/hiredis.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace matchmaker {

struct RedisAddress {
  std::string host = "127.0.0.1";
  int port = 6379;
  int database = 0;
  std::string user, password;  // both empty: no AUTH
  std::string ToString() const;  // for log lines: without the password
};

// redis://[[USER]:PASSWORD@]HOST[:PORT][/DATABASE]; nothing, with the reason, for anything else.
std::optional<RedisAddress> ParseRedisUrl(std::string_view url, std::string& why);

struct ReplyFree {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using RedisReply = std::unique_ptr<redisReply, ReplyFree>;
using RedisCommand = std::vector<std::string>;

class RedisLink {
 public:
  RedisLink(RedisAddress address, std::chrono::milliseconds timeout = std::chrono::milliseconds(250),
            std::chrono::milliseconds retry = std::chrono::milliseconds(500));
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Sends the commands in one round trip and answers their replies in order; nothing when
  // Redis cannot be reached or a reply is an error (logged).
  std::optional<std::vector<RedisReply>> Run(const std::vector<RedisCommand>& commands);
  std::optional<RedisReply> Run(const RedisCommand& command);

  const RedisAddress& address() const { return address_; }

 private:
  bool ConnectLocked();
  void LoseLocked(const std::string& why);

  const RedisAddress address_;
  const std::chrono::milliseconds timeout_, retry_;
  std::mutex mutex_;
  redisContext* context_ = nullptr;
  std::chrono::steady_clock::time_point nextAttempt_{};
  bool lost_ = false;  // logged as lost, not yet back
};

}  // namespace matchmaker
