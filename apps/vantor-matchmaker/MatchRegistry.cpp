/*
 * Keeps the list of open matches and decides who may join, refresh or drop one. MemoryMatchStore
 * holds the entries in a map, with each operation atomic under its mutex, while MatchRegistry adds
 * the rules on top: passwords, host tokens, domains, filtering and paging. The registry works on
 * copies it gets from Find or All and holds no lock between a check and the change that follows. A
 * match may therefore vanish in between, and the store's own answer to the change is the final
 * word.
 */
#include "apps/vantor-matchmaker/MatchRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace matchmaker {
namespace {

// Only A to Z change, whatever the locale: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'. The bytes of
// multi-byte UTF-8 characters pass through and so compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  return found != text.end();
}

}  // namespace

// --- MemoryMatchStore --------------------------------------------------------------------

Outcome MemoryMatchStore::Insert(uint64_t networkId, StoredMatch match, SteadyClock::time_point now) {
  std::lock_guard lock(mutex_);
  // Tested before the id, so a full store answers Full even for an id in use, and Create's retry
  // loop ends.
  if (matches_.size() >= maxMatches_) return Outcome::Full;
  if (matches_.count(networkId)) return Outcome::Taken;
  // Grows with each accepted match and gives List its oldest-first order.
  match.order = nextOrder_++;
  matches_[networkId] = {std::move(match), now};
  return Outcome::Ok;
}

Outcome MemoryMatchStore::Find(uint64_t networkId, StoredMatch* out) {
  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return Outcome::Unknown;
  // Copied under the lock, so the caller keeps a consistent snapshot however the entry changes
  // later. A null out only asks whether the match exists.
  if (out) *out = it->second.match;
  return Outcome::Ok;
}

bool MemoryMatchStore::All(std::vector<std::pair<uint64_t, StoredMatch>>& out) {
  std::lock_guard lock(mutex_);
  out.reserve(matches_.size());
  for (const auto& [id, entry] : matches_) out.emplace_back(id, entry.match);
  return true;
}

Outcome MemoryMatchStore::Refresh(uint64_t networkId, int currentSize, SteadyClock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return Outcome::Unknown;
  // Stored as given; the range check is MatchRegistry::Heartbeat's.
  it->second.match.currentSize = currentSize;
  it->second.lastHeartbeat = now;
  return Outcome::Ok;
}

Outcome MemoryMatchStore::Remove(uint64_t networkId) {
  std::lock_guard lock(mutex_);
  return matches_.erase(networkId) ? Outcome::Ok : Outcome::Unknown;
}

std::vector<uint64_t> MemoryMatchStore::Expire(SteadyClock::time_point now) {
  std::vector<uint64_t> gone;
  std::lock_guard lock(mutex_);
  for (auto it = matches_.begin(); it != matches_.end();) {
    // Insert counts as the first heartbeat. The bound is inclusive: with an expiry of 30 s, a
    // match last heard at second 100 goes at second 130.
    if (now - it->second.lastHeartbeat >= expiry_) {
      gone.push_back(it->first);
      it = matches_.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

// --- MatchRegistry -----------------------------------------------------------------------

std::optional<MatchRegistry::Created> MatchRegistry::Create(const NewMatch& request, SteadyClock::time_point now,
                                                            Outcome* refusal) {
  StoredMatch match;
  // The password is stretched before the store is asked: it is the slow part of a create.
  if (!request.password.empty()) match.password = HashPassword(request.password);
  Created created;
  // The token itself leaves only in the returned Created; the store is given just its SHA-256
  // digest, so a lost token cannot be read back.
  created.hostToken = NewHostToken();
  match.name = request.name;
  match.maxSize = request.size;
  match.advertise = request.advertise;
  match.publicAddress = request.publicAddress;
  match.privateAddress = request.privateAddress;
  match.skill = request.skill;
  match.domain = request.domain;
  match.hostToken = Sha256(created.hostToken);

  // Starting at Taken makes the loop run at least once. Each round draws a new id, and match is
  // not moved from, so it is intact for another try. Any outcome but Taken ends the loop.
  Outcome outcome = Outcome::Taken;
  while (outcome == Outcome::Taken) {
    created.networkId = NewNetworkId();
    outcome = store_->Insert(created.networkId, match, now);
  }
  if (outcome == Outcome::Ok) return created;
  if (refusal) *refusal = outcome;
  return std::nullopt;
}

std::optional<std::vector<MatchListing>> MatchRegistry::List(const ListQuery& query) const {
  std::vector<std::pair<uint64_t, StoredMatch>> all;
  // nullopt means the store could not be read, which callers must tell apart from an empty page.
  if (!store_->All(all)) return std::nullopt;
  struct Candidate {
    int64_t distance;
    uint64_t order;
    MatchListing listing;
  };
  std::vector<Candidate> found;
  for (auto& [id, match] : all) {
    if (!match.advertise || match.domain != query.domain) continue;
    const bool isPrivate = match.password.has_value();
    if (query.filterPrivate && isPrivate) continue;
    if (!ContainsIgnoringAsciiCase(match.name, query.nameFilter)) continue;
    // Widened to 64 bits before subtracting, so extreme skills cannot overflow: skill 100 against
    // a query of 250 gives 150. The name can be moved out because all is a local copy and the
    // filter above has already read it.
    found.push_back({std::llabs(int64_t(match.skill) - query.skill), match.order,
                     {id, std::move(match.name), std::min(match.currentSize, match.maxSize), match.maxSize, isPrivate}});
  }
  // Closest skill first; at equal distance the lower order, the older match, wins. Of two matches
  // 150 away with orders 4 and 9, the one with 4 comes first.
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
  });
  std::vector<MatchListing> page;
  // Pages count from 0: page 2 with pageSize 20 starts at index 40 and ends at 59. A page past the
  // end comes back empty.
  const size_t first = size_t(query.page) * size_t(query.pageSize);
  for (size_t i = first; i < found.size() && page.size() < size_t(query.pageSize); ++i)
    page.push_back(std::move(found[i].listing));
  return page;
}

// Only checks: no place is reserved and currentSize does not change, so several joins can pass
// before the host's next heartbeat reports them.
Outcome MatchRegistry::Join(uint64_t networkId, std::string_view password, int domain, int* maxSize) {
  StoredMatch match;
  Outcome found = store_->Find(networkId, &match);
  if (found != Outcome::Ok) return found;
  // A match of another domain looks the same as one that does not exist.
  if (match.domain != domain) return Outcome::Unknown;
  // Slow on purpose; the match may go meanwhile, and the relay asks again before it opens a port.
  if (match.password && !CheckPassword(*match.password, password)) return Outcome::WrongPassword;
  // Comes after the password, so a caller with the wrong one is not told that the match is full.
  if (match.currentSize >= match.maxSize) return Outcome::Full;
  if (maxSize) *maxSize = match.maxSize;
  return Outcome::Ok;
}

bool MatchRegistry::TokenMatches(const StoredMatch& match, std::string_view hostToken) {
  // The digest is compared even for a malformed token, so its shape does not show in the timing.
  const bool same = SameDigest(match.hostToken, Sha256(hostToken));
  return same && LooksLikeHostToken(hostToken);
}

Outcome MatchRegistry::Heartbeat(uint64_t networkId, std::string_view hostToken, int currentSize,
                                 SteadyClock::time_point now) {
  StoredMatch match;
  Outcome found = store_->Find(networkId, &match);
  if (found != Outcome::Ok) return found;
  // The token is checked before the size, so only the host can learn BadSize. For a maxSize of 8,
  // sizes 0 and 8 pass and 9 is refused.
  if (!TokenMatches(match, hostToken)) return Outcome::WrongToken;
  if (currentSize < 0 || currentSize > match.maxSize) return Outcome::BadSize;
  // A match's token and size never change, so what was checked still holds; Refresh itself
  // answers Unknown if the match went meanwhile.
  return store_->Refresh(networkId, currentSize, now);
}

Outcome MatchRegistry::Drop(uint64_t networkId, std::string_view hostToken) {
  StoredMatch match;
  Outcome found = store_->Find(networkId, &match);
  if (found != Outcome::Ok) return found;
  if (!TokenMatches(match, hostToken)) return Outcome::WrongToken;
  // Answers Unknown if the match expired or was dropped since Find.
  return store_->Remove(networkId);
}

// Passes null to avoid copying the match. Any outcome but Ok counts as not open.
bool MatchRegistry::IsOpen(uint64_t networkId) const { return store_->Find(networkId, nullptr) == Outcome::Ok; }

bool MatchRegistry::IsHost(uint64_t networkId, std::string_view hostToken) const {
  StoredMatch match;
  // The order matters: match is filled in only when Find answers Ok, and the token is compared
  // only then.
  return store_->Find(networkId, &match) == Outcome::Ok && TokenMatches(match, hostToken);
}

std::vector<uint64_t> MatchRegistry::Expire(SteadyClock::time_point now) { return store_->Expire(now); }

}  // namespace matchmaker
