#pragma once
// RedisMatchStore: the matches in Redis, so that several matchmaker processes behind one
// address serve one list. Each process keeps nothing of a match but what its relay serves.
//
// Keys (the prefix is kRedisPrefix):
//   vantor:match:<id>    a hash: order, name, maxSize, currentSize, advertise, password (hex of
//                        the salt and the PBKDF2 hash, empty for none), publicAddress,
//                        privateAddress, skill, domain, token (hex of the host token's SHA-256;
//                        the token itself is never stored). Its TTL is the expiry time, set
//                        again by every heartbeat, so a silent host's match goes on every
//                        process at once.
//   vantor:matches       a sorted set of the match ids, each scored by the Redis time (ms)
//                        its match expires at: the listing's index and the cap's count.
//   vantor:order         the creation counter that orders listings.
//   vantor:relay:<id>    a hash of the relay ports that carry the match's clients: field
//                        "<process>/<port>", value "<relay address>:<port>". Only the process
//                        that owns a port serves it; the others may read the record. Its TTL
//                        follows the match's.
// What must be whole (create under the cap, a heartbeat on a match that may have gone, a
// drop) runs as a Lua script, its text fixed here and every value passed as an argument.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "apps/vantor-matchmaker/MatchRegistry.h"
#include "apps/vantor-matchmaker/RedisLink.h"

namespace matchmaker {

inline constexpr const char* kRedisPrefix = "vantor:";

class RedisMatchStore : public MatchStore {
 public:
  RedisMatchStore(RedisAddress address, SteadyClock::duration expiry, size_t maxMatches);

  // Where players reach this process's relay, for its relay records. Call it before the relay
  // starts.
  void SetRelayAddress(const std::string& publicAddress);

  Outcome Insert(uint64_t networkId, StoredMatch match, SteadyClock::time_point now) override;
  Outcome Find(uint64_t networkId, StoredMatch* out) override;
  bool All(std::vector<std::pair<uint64_t, StoredMatch>>& out) override;
  Outcome Refresh(uint64_t networkId, int currentSize, SteadyClock::time_point now) override;
  Outcome Remove(uint64_t networkId) override;
  std::vector<uint64_t> Expire(SteadyClock::time_point now) override;
  void RecordAllocation(uint64_t networkId, uint16_t port) override;
  void ForgetAllocation(uint64_t networkId, uint16_t port) override;

 private:
  void Watch(uint64_t networkId);

  RedisLink link_;
  const std::string expiryMs_;
  const std::string maxMatches_;
  const std::string process_;  // random: tells this process's relay records from the others'
  std::string relayAddress_;
  std::mutex watchedMutex_;
  std::set<uint64_t> watched_;  // the matches this process has dealt with and must hear go
};

}  // namespace matchmaker
