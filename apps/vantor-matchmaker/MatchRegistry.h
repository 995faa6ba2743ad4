#pragma once
// MatchRegistry: the matches the service knows, shared by the HTTP threads, the relay thread
// and the expiry sweep. Every operation takes the registry's lock; none calls out while
// holding it, so the relay may ask the registry while holding its own lock (never the reverse).
//
// A match's size counts its host: a new match has currentSize 1. Each granted join adds one at
// once, so a burst of joins cannot overfill a match between two heartbeats; the host's next
// heartbeat replaces the count with the true one.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

enum class Outcome { Ok, Unknown, WrongPassword, Full, WrongToken, BadSize };

class MatchRegistry {
 public:
  MatchRegistry(SteadyClock::duration expiry, size_t maxMatches) : expiry_(expiry), maxMatches_(maxMatches) {}

  struct Created {
    uint64_t networkId = 0;
    std::string hostToken;  // handed to the creator once; the registry keeps only its digest
  };
  // Nothing when the registry already holds maxMatches matches.
  std::optional<Created> Create(const NewMatch& match, SteadyClock::time_point now);

  // Advertised matches of the query's domain that pass its filters, one page of them.
  std::vector<MatchListing> List(const ListQuery& query) const;

  // Unknown also for a match of another domain. On Ok the match's count grows by one and
  // maxSize tells the relay how many allocations the match may hold.
  Outcome Join(uint64_t networkId, std::string_view password, int domain, int* maxSize);
  // Gives back the place a Join took when the relay could not serve it.
  void UndoJoin(uint64_t networkId);

  // BadSize when currentSize is outside 0..maxSize (the match is then left as it was).
  Outcome Heartbeat(uint64_t networkId, std::string_view hostToken, int currentSize, SteadyClock::time_point now);
  Outcome Drop(uint64_t networkId, std::string_view hostToken);

  bool IsOpen(uint64_t networkId) const;
  bool IsHost(uint64_t networkId, std::string_view hostToken) const;

  // Removes the matches whose host has been silent for the expiry time; answers their ids.
  std::vector<uint64_t> Expire(SteadyClock::time_point now);

 private:
  struct Match {
    uint64_t order = 0;  // creation order, for stable listings
    std::string name;
    int maxSize = 0;
    int currentSize = 1;
    bool advertise = true;
    std::optional<PasswordHash> password;
    std::string publicAddress, privateAddress;
    int skill = 0;
    int domain = 0;
    Digest hostToken{};
    SteadyClock::time_point lastHeartbeat;
  };
  bool TokenMatches(const Match& match, std::string_view hostToken) const;

  const SteadyClock::duration expiry_;
  const size_t maxMatches_;
  mutable std::mutex mutex_;
  std::map<uint64_t, Match> matches_;
  uint64_t nextOrder_ = 1;
};

}  // namespace matchmaker
