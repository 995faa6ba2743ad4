#pragma once
// MatchRegistry: the matches the service knows, shared by the HTTP threads, the relay thread
// and the expiry sweep. It checks tokens, passwords and sizes; where the matches live is its
// MatchStore's business: in this process's memory (MemoryMatchStore, below), or in Redis
// (RedisMatchStore.h) so that several matchmaker processes serve one list. No operation calls
// out while holding a lock of the registry, so the relay may ask the registry while holding
// its own lock (never the reverse).
//
// A match's size counts its host: a new match has currentSize 1. After that the count is what
// the host last reported in a heartbeat: the players who reached it. A join request takes no
// seat (anyone may ask for one, and most never come); the relay holds a joiner's port only
// while its player goes on to reach the host (Relay.h), and the host itself refuses players
// beyond its size.
//
// Unavailable: the store cannot be reached just now (Redis is down); the request is answered
// 503 and the next one tries again.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/vantor-matchmaker/Secrets.h"

namespace matchmaker {

using SteadyClock = std::chrono::steady_clock;

constexpr int kMaxMatchSize = 64;
constexpr size_t kMaxNameCharacters = 64;

struct NewMatch {
  std::string name;  // checked by the caller: 1..64 clean characters
  int size = 4;      // 1..kMaxMatchSize
  bool advertise = true;
  std::string password;  // empty: anyone may join
  std::string publicAddress, privateAddress;
  int skill = 0;
  int domain = 0;
};

struct MatchListing {
  uint64_t networkId = 0;
  std::string name;
  int currentSize = 0;
  int maxSize = 0;
  bool isPrivate = false;
};

struct ListQuery {
  int page = 0;
  int pageSize = 50;
  std::string nameFilter;  // a substring of the name, ASCII letters compared without case
  bool filterPrivate = false;
  int skill = 0;  // orders the answer: closest skill first, then oldest first
  int domain = 0;
};

enum class Outcome { Ok, Unknown, WrongPassword, Full, WrongToken, BadSize, Unavailable, Taken };

// A match as a store keeps it: secrets only as digests and hashes.
struct StoredMatch {
  uint64_t order = 0;  // creation order, for stable listings; the store sets it
  std::string name;
  int maxSize = 0;
  int currentSize = 1;
  bool advertise = true;
  std::optional<PasswordHash> password;
  std::string publicAddress, privateAddress;
  int skill = 0;
  int domain = 0;
  Digest hostToken{};
};

// Where the matches live. Each operation is whole on its own; none is called with a lock of
// the registry held.
class MatchStore {
 public:
  virtual ~MatchStore() = default;
  // Ok; Full when the store holds its most matches; Taken when the id is in use; Unavailable.
  virtual Outcome Insert(uint64_t networkId, StoredMatch match, SteadyClock::time_point now) = 0;
  // Ok with the match in *out; Unknown; Unavailable.
  virtual Outcome Find(uint64_t networkId, StoredMatch* out) = 0;
  // Every match, in no particular order; false when unavailable.
  virtual bool All(std::vector<std::pair<uint64_t, StoredMatch>>& out) = 0;
  // A heartbeat: the new size, and the match's time starts again. Ok; Unknown; Unavailable.
  virtual Outcome Refresh(uint64_t networkId, int currentSize, SteadyClock::time_point now) = 0;
  virtual Outcome Remove(uint64_t networkId) = 0;
  // The matches this process cares about that are gone since the last call: expired here, or
  // (in a shared store) expired or dropped through another process. Nothing when unavailable.
  virtual std::vector<uint64_t> Expire(SteadyClock::time_point now) = 0;
  // The relay port `port` of this process carries a client of the match, and no longer does.
  // A shared store keeps the record beside the match, so other processes see who serves it.
  virtual void RecordAllocation(uint64_t networkId, uint16_t port) { (void)networkId, (void)port; }
  virtual void ForgetAllocation(uint64_t networkId, uint16_t port) { (void)networkId, (void)port; }
};

// The matches in this process's memory: what one matchmaker on its own uses.
class MemoryMatchStore : public MatchStore {
 public:
  MemoryMatchStore(SteadyClock::duration expiry, size_t maxMatches) : expiry_(expiry), maxMatches_(maxMatches) {}
  Outcome Insert(uint64_t networkId, StoredMatch match, SteadyClock::time_point now) override;
  Outcome Find(uint64_t networkId, StoredMatch* out) override;
  bool All(std::vector<std::pair<uint64_t, StoredMatch>>& out) override;
  Outcome Refresh(uint64_t networkId, int currentSize, SteadyClock::time_point now) override;
  Outcome Remove(uint64_t networkId) override;
  std::vector<uint64_t> Expire(SteadyClock::time_point now) override;

 private:
  struct Entry {
    StoredMatch match;
    SteadyClock::time_point lastHeartbeat;
  };
  const SteadyClock::duration expiry_;
  const size_t maxMatches_;
  std::mutex mutex_;
  std::map<uint64_t, Entry> matches_;
  uint64_t nextOrder_ = 1;
};

class MatchRegistry {
 public:
  // The matches in memory.
  MatchRegistry(SteadyClock::duration expiry, size_t maxMatches)
      : store_(std::make_unique<MemoryMatchStore>(expiry, maxMatches)) {}
  explicit MatchRegistry(std::unique_ptr<MatchStore> store) : store_(std::move(store)) {}

  struct Created {
    uint64_t networkId = 0;
    std::string hostToken;  // handed to the creator once; the registry keeps only its digest
  };
  // Nothing when the registry already holds its most matches (*refusal Full) or the store is
  // unavailable (*refusal Unavailable).
  std::optional<Created> Create(const NewMatch& match, SteadyClock::time_point now, Outcome* refusal = nullptr);

  // Advertised matches of the query's domain that pass its filters, one page of them; nothing
  // when the store is unavailable.
  std::optional<std::vector<MatchListing>> List(const ListQuery& query) const;

  // Unknown also for a match of another domain; Full when its host last reported it full. On
  // Ok nothing changes; maxSize tells the relay how many players the match may hold.
  Outcome Join(uint64_t networkId, std::string_view password, int domain, int* maxSize);

  // BadSize when currentSize is outside 0..maxSize (the match is then left as it was).
  Outcome Heartbeat(uint64_t networkId, std::string_view hostToken, int currentSize, SteadyClock::time_point now);
  Outcome Drop(uint64_t networkId, std::string_view hostToken);

  // False also when the store is unavailable.
  bool IsOpen(uint64_t networkId) const;
  bool IsHost(uint64_t networkId, std::string_view hostToken) const;

  // Removes the matches whose host has been silent for the expiry time; answers their ids
  // (with a shared store, also those of this process's interest dropped through another one).
  std::vector<uint64_t> Expire(SteadyClock::time_point now);

  // The relay's ports, recorded beside their match (MatchStore).
  void RecordAllocation(uint64_t networkId, uint16_t port) const { store_->RecordAllocation(networkId, port); }
  void ForgetAllocation(uint64_t networkId, uint16_t port) const { store_->ForgetAllocation(networkId, port); }

 private:
  static bool TokenMatches(const StoredMatch& match, std::string_view hostToken);

  std::unique_ptr<MatchStore> store_;
};

}  // namespace matchmaker
