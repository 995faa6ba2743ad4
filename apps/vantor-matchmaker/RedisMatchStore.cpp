/*
 * Keeps matches as Redis hashes and turns them back into StoredMatch values, with Lua scripts for
 * the changes that touch several keys at once. Calls go through one RedisLink, and a missing batch
 * of replies is reported as unavailable rather than as a missing match. Fields and FromHash are
 * the two halves of the stored format and must change together. Insert and Find also note the id
 * in a local watched set, which Expire later checks against Redis to learn which of those matches
 * have gone.
 */
#include "apps/vantor-matchmaker/RedisMatchStore.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "apps/vantor-matchmaker/ServiceLog.h"
#include "apps/vantor-matchmaker/Text.h"

namespace matchmaker {
namespace {

std::string Key(const char* kind, uint64_t networkId) {
  return std::string(kRedisPrefix) + kind + ":" + std::to_string(networkId);
}
std::string IndexKey() { return std::string(kRedisPrefix) + "matches"; }
std::string OrderKey() { return std::string(kRedisPrefix) + "order"; }

// KEYS: match, index, order. ARGV: id, expiry ms, most matches, then the match's fields and
// values. 1 created, 0 full, -1 the id is taken.
constexpr const char* kInsertScript = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
if redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[3]) then return 0 end
if redis.call('EXISTS', KEYS[1]) == 1 then return -1 end
local order = redis.call('INCR', KEYS[3])
redis.call('HSET', KEYS[1], 'order', order, unpack(ARGV, 4))
redis.call('PEXPIRE', KEYS[1], ARGV[2])
redis.call('ZADD', KEYS[2], now + tonumber(ARGV[2]), ARGV[1])
return 1
)";

// KEYS: match, index, relay records. ARGV: id, expiry ms, current size. 1 done, 0 no match.
constexpr const char* kRefreshScript = R"(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
redis.call('HSET', KEYS[1], 'currentSize', ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
redis.call('PEXPIRE', KEYS[3], ARGV[2])
redis.call('ZADD', KEYS[2], now + tonumber(ARGV[2]), ARGV[1])
return 1
)";

// KEYS: match, index, relay records. ARGV: id. 1 removed, 0 no match.
constexpr const char* kRemoveScript = R"(
local existed = redis.call('DEL', KEYS[1])
redis.call('DEL', KEYS[3])
redis.call('ZREM', KEYS[2], ARGV[1])
return existed
)";

// KEYS: match, relay records. ARGV: field, value. 1 recorded, 0 no match.
constexpr const char* kRecordScript = R"(
local ttl = redis.call('PTTL', KEYS[1])
if ttl < 0 then return 0 end
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
redis.call('PEXPIRE', KEYS[2], ttl)
return 1
)";

std::string Hex(const uint8_t* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// Accepts exactly two lowercase digits per byte, so a7 gives 10 * 16 + 7 = 167 while A7 is
// refused. On failure out may already be partly written, so callers must discard it.
bool FromHex(std::string_view text, uint8_t* out, size_t size) {
  if (text.size() != size * 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < size; ++i) {
    const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = uint8_t(high * 16 + low);
  }
  return true;
}

std::string Text(const redisReply* reply) {
  // The length comes from the reply, so a value with a zero byte inside survives whole; a null or
  // non-string reply reads as empty text.
  return reply && reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : std::string();
}

// Lists names and values alternately, the layout HSET takes. The order field is absent because the
// insert script draws it from the counter. A password becomes one run of hex digits, salt first,
// which FromHash splits again by position.
std::vector<std::string> Fields(const StoredMatch& match) {
  std::string password;
  if (match.password) {
    password = Hex(match.password->salt.data(), match.password->salt.size()) +
               Hex(match.password->hash.data(), match.password->hash.size());
  }
  return {"name", match.name,
          "maxSize", std::to_string(match.maxSize),
          "currentSize", std::to_string(match.currentSize),
          "advertise", match.advertise ? "1" : "0",
          "password", password,
          "publicAddress", match.publicAddress,
          "privateAddress", match.privateAddress,
          "skill", std::to_string(match.skill),
          "domain", std::to_string(match.domain),
          "token", Hex(match.hostToken.data(), match.hostToken.size())};
}

// A match from an HGETALL reply; nothing when the hash is empty (no such match) or not one of
// ours.
std::optional<StoredMatch> FromHash(const redisReply* reply) {
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) return std::nullopt;
  StoredMatch match;
  int seen = 0;
  // A number that does not parse or lies outside its range is simply not counted, which leaves the
  // total short and makes the final check refuse the whole hash.
  auto number = [&seen](const std::string& text, int64_t min, int64_t max, auto& into) {
    auto n = ParseInteger(text);
    if (n && *n >= min && *n <= max) {
      into = static_cast<std::remove_reference_t<decltype(into)>>(*n);
      ++seen;
    }
  };
  // HGETALL answers a flat array of field, value, field, value, hence the step of two. Field names
  // not listed here are skipped, so an extra field does no harm.
  for (size_t i = 0; i + 1 < reply->elements; i += 2) {
    const std::string field = Text(reply->element[i]);
    const std::string value = Text(reply->element[i + 1]);
    if (field == "order") {
      number(value, 0, INT64_MAX, match.order);
    } else if (field == "name") {
      match.name = value;
      ++seen;
    } else if (field == "maxSize") {
      number(value, 1, kMaxMatchSize, match.maxSize);
    } else if (field == "currentSize") {
      number(value, 0, kMaxMatchSize, match.currentSize);
    } else if (field == "advertise") {
      match.advertise = value == "1";
      ++seen;
    } else if (field == "password") {
      if (!value.empty()) {
        PasswordHash hash;
        // The first 32 digits are the salt and the other 64 the hash, 96 in all. The length test
        // must stand before the second FromHex, because substr(32) throws on a shorter text.
        if (!FromHex(std::string_view(value).substr(0, 32), hash.salt.data(), hash.salt.size()) || value.size() != 96 ||
            !FromHex(std::string_view(value).substr(32), hash.hash.data(), hash.hash.size()))
          return std::nullopt;
        match.password = hash;
      }
      ++seen;
    } else if (field == "publicAddress") {
      match.publicAddress = value;
    } else if (field == "privateAddress") {
      match.privateAddress = value;
    } else if (field == "skill") {
      number(value, INT32_MIN, INT32_MAX, match.skill);
    } else if (field == "domain") {
      number(value, INT32_MIN, INT32_MAX, match.domain);
    } else if (field == "token") {
      if (!FromHex(value, match.hostToken.data(), match.hostToken.size())) return std::nullopt;
      ++seen;
    }
  }
  // order, name, maxSize, currentSize, advertise, password, skill, domain, token.
  if (seen != 9) return std::nullopt;
  return match;
}

std::string RandomProcessName() {
  return NewHostToken().substr(0, 16);
}

}  // namespace

RedisMatchStore::RedisMatchStore(RedisAddress address, SteadyClock::duration expiry, size_t maxMatches)
    : link_(std::move(address)),
      expiryMs_(std::to_string(
          std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(expiry).count()))),
      maxMatches_(std::to_string(maxMatches)),
      process_(RandomProcessName()) {}

void RedisMatchStore::SetRelayAddress(const std::string& publicAddress) { relayAddress_ = publicAddress; }

void RedisMatchStore::Watch(uint64_t networkId) {
  std::lock_guard lock(watchedMutex_);
  watched_.insert(networkId);
}

Outcome RedisMatchStore::Insert(uint64_t networkId, StoredMatch match, SteadyClock::time_point) {
  const std::string id = std::to_string(networkId);
  // The "3" tells Redis how many of the following arguments are KEYS; the rest become ARGV. So the
  // id is ARGV[1], the expiry ARGV[2], the cap ARGV[3], and the match's fields must start at
  // ARGV[4], where the script unpacks them. The time_point goes unused because the script takes
  // the time from Redis, one clock for all processes.
  RedisCommand command = {"EVAL", kInsertScript, "3", Key("match", networkId), IndexKey(), OrderKey(),
                          id, expiryMs_, maxMatches_};
  for (std::string& field : Fields(match)) command.push_back(std::move(field));
  auto reply = link_.Run(command);
  if (!reply || (*reply)->type != REDIS_REPLY_INTEGER) return Outcome::Unavailable;
  // The script tests the cap before the id, so a taken id is also reported as Full while the list
  // is full.
  if ((*reply)->integer == 0) return Outcome::Full;
  if ((*reply)->integer < 0) return Outcome::Taken;
  Watch(networkId);
  return Outcome::Ok;
}

Outcome RedisMatchStore::Find(uint64_t networkId, StoredMatch* out) {
  auto reply = link_.Run({"HGETALL", Key("match", networkId)});
  if (!reply) return Outcome::Unavailable;
  auto match = FromHash(reply->get());
  // This also covers a hash that FromHash refuses, not just an absent one.
  if (!match) return Outcome::Unknown;
  Watch(networkId);
  if (out) *out = std::move(*match);
  return Outcome::Ok;
}

bool RedisMatchStore::All(std::vector<std::pair<uint64_t, StoredMatch>>& out) {
  auto index = link_.Run({"ZRANGE", IndexKey(), "0", "-1"});
  if (!index || (*index)->type != REDIS_REPLY_ARRAY) return false;
  std::vector<uint64_t> ids;
  std::vector<RedisCommand> reads;
  for (size_t i = 0; i < (*index)->elements; ++i) {
    // ids and reads grow together, so reply i below belongs to ids[i]; an index entry that is no
    // number is left out of both.
    auto id = ParseUnsigned(Text((*index)->element[i]));
    if (!id) continue;
    ids.push_back(*id);
    reads.push_back({"HGETALL", Key("match", *id)});
  }
  if (reads.empty()) return true;
  auto hashes = link_.Run(reads);
  if (!hashes) return false;
  // An index entry can outlast its match, since only an insert clears out expired ones, and a
  // match can lapse between the two round trips. Its hash then comes back empty and is left out.
  // Results are appended in index order, by expiry time; match.order holds the creation order.
  for (size_t i = 0; i < ids.size(); ++i)
    if (auto match = FromHash((*hashes)[i].get())) out.emplace_back(ids[i], std::move(*match));
  return true;
}

Outcome RedisMatchStore::Refresh(uint64_t networkId, int currentSize, SteadyClock::time_point) {
  auto reply = link_.Run({"EVAL", kRefreshScript, "3", Key("match", networkId), IndexKey(), Key("relay", networkId),
                          std::to_string(networkId), expiryMs_, std::to_string(currentSize)});
  if (!reply || (*reply)->type != REDIS_REPLY_INTEGER) return Outcome::Unavailable;
  // An unknown match stays in the watched set here, so Expire can still report it as gone.
  return (*reply)->integer == 1 ? Outcome::Ok : Outcome::Unknown;
}

Outcome RedisMatchStore::Remove(uint64_t networkId) {
  auto reply = link_.Run({"EVAL", kRemoveScript, "3", Key("match", networkId), IndexKey(), Key("relay", networkId),
                          std::to_string(networkId)});
  if (!reply || (*reply)->type != REDIS_REPLY_INTEGER) return Outcome::Unavailable;
  {
    std::lock_guard lock(watchedMutex_);
    // The id is dropped even if the match had already gone, so Expire does not report it later.
    // When Redis gave no answer the id stays watched.
    watched_.erase(networkId);
  }
  return (*reply)->integer == 1 ? Outcome::Ok : Outcome::Unknown;
}

std::vector<uint64_t> RedisMatchStore::Expire(SteadyClock::time_point) {
  std::vector<uint64_t> ids;
  {
    // The ids are copied so that the lock is free during the round trip; otherwise Insert and Find
    // would wait in Watch for as long as Redis takes.
    std::lock_guard lock(watchedMutex_);
    ids.assign(watched_.begin(), watched_.end());
  }
  if (ids.empty()) return {};
  std::vector<RedisCommand> checks;
  for (uint64_t id : ids) checks.push_back({"EXISTS", Key("match", id)});
  auto replies = link_.Run(checks);
  if (!replies) return {};  // unreachable is not gone
  std::vector<uint64_t> gone;
  for (size_t i = 0; i < ids.size(); ++i)
    if ((*replies)[i]->type == REDIS_REPLY_INTEGER && (*replies)[i]->integer == 0) gone.push_back(ids[i]);
  std::lock_guard lock(watchedMutex_);
  // Erasing the ids makes a lapse reported once rather than on later calls too.
  for (uint64_t id : gone) watched_.erase(id);
  return gone;
}

// The field starts with this process's random name, so two processes that use the same port number
// for one match do not overwrite each other. The script writes nothing once the match has gone,
// and otherwise gives the record the match's remaining lifetime.
void RedisMatchStore::RecordAllocation(uint64_t networkId, uint16_t port) {
  // A record that cannot be written costs nothing but the other processes' view of it.
  link_.Run({"EVAL", kRecordScript, "2", Key("match", networkId), Key("relay", networkId),
             process_ + "/" + std::to_string(port), relayAddress_ + ":" + std::to_string(port)});
}

void RedisMatchStore::ForgetAllocation(uint64_t networkId, uint16_t port) {
  // Only this process's field goes; ports recorded by other processes stay, and Redis drops the
  // hash with its last field.
  link_.Run({"HDEL", Key("relay", networkId), process_ + "/" + std::to_string(port)});
}

}  // namespace matchmaker
