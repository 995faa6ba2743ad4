#pragma once
// MatchRegistry: the matches the service knows, shared by the HTTP threads, the relay thread
// and the expiry sweep. Every operation takes the registry's lock; none calls out while
// holding it, so the relay may ask the registry while holding its own lock (never the reverse).
//
// A match's size counts its host: a new match has currentSize 1. After that the count is what
// the host last reported in a heartbeat: the players who reached it. A join request takes no
// seat (anyone may ask for one, and most never come); the relay holds a joiner's port only
// while its player goes on to reach the host (Relay.h), and the host itself refuses players
// beyond its size.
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

  // Unknown also for a match of another domain; Full when its host last reported it full. On
  // Ok nothing changes; maxSize tells the relay how many players the match may hold.
  Outcome Join(uint64_t networkId, std::string_view password, int domain, int* maxSize);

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
