#include "apps/vantor-matchmaker/MatchRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace matchmaker {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  return found != text.end();
}

}  // namespace

std::optional<MatchRegistry::Created> MatchRegistry::Create(const NewMatch& request, SteadyClock::time_point now) {
  // The password is stretched outside the lock: it is the slow part of a create.
  std::optional<PasswordHash> password;
  if (!request.password.empty()) password = HashPassword(request.password);
  Created created;
  created.hostToken = NewHostToken();

  std::lock_guard lock(mutex_);
  if (matches_.size() >= maxMatches_) return std::nullopt;
  do created.networkId = NewNetworkId();
  while (matches_.count(created.networkId));
  Match& match = matches_[created.networkId];
  match.order = nextOrder_++;
  match.name = request.name;
  match.maxSize = request.size;
  match.advertise = request.advertise;
  match.password = password;
  match.publicAddress = request.publicAddress;
  match.privateAddress = request.privateAddress;
  match.skill = request.skill;
  match.domain = request.domain;
  match.hostToken = Sha256(created.hostToken);
  match.lastHeartbeat = now;
  return created;
}

std::vector<MatchListing> MatchRegistry::List(const ListQuery& query) const {
  struct Candidate {
    int64_t distance;
    uint64_t order;
    MatchListing listing;
  };
  std::vector<Candidate> found;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, match] : matches_) {
      if (!match.advertise || match.domain != query.domain) continue;
      const bool isPrivate = match.password.has_value();
      if (query.filterPrivate && isPrivate) continue;
      if (!ContainsIgnoringAsciiCase(match.name, query.nameFilter)) continue;
      found.push_back({std::llabs(int64_t(match.skill) - query.skill), match.order,
                       {id, match.name, std::min(match.currentSize, match.maxSize), match.maxSize, isPrivate}});
    }
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
  });
  std::vector<MatchListing> page;
  const size_t first = size_t(query.page) * size_t(query.pageSize);
  for (size_t i = first; i < found.size() && page.size() < size_t(query.pageSize); ++i)
    page.push_back(std::move(found[i].listing));
  return page;
}

Outcome MatchRegistry::Join(uint64_t networkId, std::string_view password, int domain, int* maxSize) {
  std::optional<PasswordHash> stored;
  {
    std::lock_guard lock(mutex_);
    auto it = matches_.find(networkId);
    if (it == matches_.end() || it->second.domain != domain) return Outcome::Unknown;
    stored = it->second.password;
  }
  // Checked outside the lock (it is slow on purpose); the match may go meanwhile.
  if (stored && !CheckPassword(*stored, password)) return Outcome::WrongPassword;

  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return Outcome::Unknown;
  const Match& match = it->second;
  if (match.currentSize >= match.maxSize) return Outcome::Full;
  if (maxSize) *maxSize = match.maxSize;
  return Outcome::Ok;
}

bool MatchRegistry::TokenMatches(const Match& match, std::string_view hostToken) const {
  // The digest is compared even for a malformed token, so its shape does not show in the timing.
  const bool same = SameDigest(match.hostToken, Sha256(hostToken));
  return same && LooksLikeHostToken(hostToken);
}

Outcome MatchRegistry::Heartbeat(uint64_t networkId, std::string_view hostToken, int currentSize,
                                 SteadyClock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return Outcome::Unknown;
  Match& match = it->second;
  if (!TokenMatches(match, hostToken)) return Outcome::WrongToken;
  if (currentSize < 0 || currentSize > match.maxSize) return Outcome::BadSize;
  match.currentSize = currentSize;
  match.lastHeartbeat = now;
  return Outcome::Ok;
}

Outcome MatchRegistry::Drop(uint64_t networkId, std::string_view hostToken) {
  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  if (it == matches_.end()) return Outcome::Unknown;
  if (!TokenMatches(it->second, hostToken)) return Outcome::WrongToken;
  matches_.erase(it);
  return Outcome::Ok;
}

bool MatchRegistry::IsOpen(uint64_t networkId) const {
  std::lock_guard lock(mutex_);
  return matches_.count(networkId) != 0;
}

bool MatchRegistry::IsHost(uint64_t networkId, std::string_view hostToken) const {
  std::lock_guard lock(mutex_);
  auto it = matches_.find(networkId);
  return it != matches_.end() && TokenMatches(it->second, hostToken);
}

std::vector<uint64_t> MatchRegistry::Expire(SteadyClock::time_point now) {
  std::vector<uint64_t> gone;
  std::lock_guard lock(mutex_);
  for (auto it = matches_.begin(); it != matches_.end();) {
    if (now - it->second.lastHeartbeat >= expiry_) {
      gone.push_back(it->first);
      it = matches_.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

}  // namespace matchmaker
