#pragma once
// MatchmakerClient: the game's side of vantor-matchmaker, where hosts list their matches and
// players find and join them (the service's API: apps/vantor-matchmaker/HttpApi.h).
//
// The frame never waits on the network: requests go out one at a time, in the order made, on
// the client's worker thread (connect timeout 3 s, read and write timeouts 5 s). Each answer
// runs its callback in FrameBegin, on the thread that steps the owning World, with that World
// current. A callback never runs inside the call that made the request (a request refused at
// once still answers in the next frame) and never after the client is destroyed; destroying it
// abandons the queued requests and stops the worker within those timeouts.
//
// The service is outside input: an answer whose fields have the wrong type or range fails the
// request; a listing keeps at most the page size asked for and skips malformed entries; names
// are cut to 64 characters and messages to 200 bytes, with control characters and broken
// UTF-8 replaced. A service that cannot be reached answers success = false with the reason.
//   world.AddSystem<engine::net::MatchmakerClient>("http://127.0.0.1:8080");
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"

namespace httplib {
class Client;
}

namespace engine::net {

struct MatchSummary {
  uint64_t networkId = 0;
  std::string name;
  int currentSize = 0;
  int maxSize = 0;
  bool isPrivate = false;  // joining needs a password
};

// Where a match's traffic goes. A create fills networkId, hostToken and the relay the host
// registers with (relayAddress:relayPort); a join fills networkId and address:port, the relay
// port that carries this client's traffic to the host, and clientToken, which the client's
// first datagram there must carry to claim the port (empty from a service that gives none).
struct MatchDescriptor {
  uint64_t networkId = 0;
  std::string address;
  int port = 0;
  std::string hostToken;
  std::string relayAddress;
  int relayPort = 0;
  std::string clientToken;
};

// The datagram that claims a relay port for the client that joined through it.
std::vector<uint8_t> RelayClaim(const std::string& clientToken);

struct CreateMatchRequest {
  std::string name;  // 1..64 characters
  int size = 4;      // players, host included: 1..64
  bool advertise = true;
  std::string password, publicAddress, privateAddress;
  int skill = 0;
  int domain = 0;
};

struct ListMatchesRequest {
  int page = 0;
  int pageSize = 50;  // clamped to 1..100, the service's limit
  std::string nameFilter;
  bool filterPrivate = false;
  int skill = 0;
  int domain = 0;
};

struct JoinMatchRequest {
  uint64_t networkId = 0;
  std::string password, publicAddress, privateAddress;
  int skill = 0;
  int domain = 0;
};

class MatchmakerClient : public engine::WorldSystem {
 public:
  using MatchCallback = std::function<void(bool success, const std::string& info, std::optional<MatchDescriptor>)>;
  using ListCallback = std::function<void(bool success, const std::string& info, std::vector<MatchSummary>)>;
  using DoneCallback = std::function<void(bool success, const std::string& info)>;

  // baseUrl: "http://host:port", optionally with a path prefix ("https://example.org/vantor").
  explicit MatchmakerClient(std::string baseUrl);
  ~MatchmakerClient() override;
  MatchmakerClient(const MatchmakerClient&) = delete;
  MatchmakerClient& operator=(const MatchmakerClient&) = delete;

  // For requests made from now on; those already made keep the address they were made with.
  void SetBaseUrl(std::string baseUrl);
  const std::string& baseUrl() const { return baseUrl_; }

  void CreateMatch(const CreateMatchRequest& request, MatchCallback callback);
  void ListMatches(const ListMatchesRequest& request, ListCallback callback);
  void JoinMatch(const JoinMatchRequest& request, MatchCallback callback);
  void DropMatch(uint64_t networkId, const std::string& hostToken, DoneCallback callback);
  // Keeps the match listed and reports how many players it holds.
  void Heartbeat(uint64_t networkId, const std::string& hostToken, int currentSize, DoneCallback callback = {});

  // True while a request made on this client has not had its callback yet.
  bool Busy() const { return !waiting_.empty(); }

  void FrameBegin() override;

 private:
  struct Exchange {
    uint64_t id = 0;
    std::string origin;  // scheme://host:port
    std::string method, path, body;
  };
  struct Reply {
    int status = 0;        // 0: no HTTP answer; failure says why
    std::string body;
    std::string failure;
  };
  using Reader = std::function<void(const Reply&)>;

  void Submit(std::string method, const std::string& path, std::string body, Reader reader);
  void Work();
  Reply Perform(httplib::Client& client, const Exchange& exchange);

  std::string baseUrl_;
  std::string origin_, prefix_;  // baseUrl_ split; origin_ empty when baseUrl_ is unusable

  // The main thread's side: callbacks waiting for their answers.
  std::map<uint64_t, Reader> waiting_;
  uint64_t nextId_ = 1;

  // Shared with the worker.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Exchange> queue_;
  std::vector<std::pair<uint64_t, Reply>> done_;
  httplib::Client* active_ = nullptr;  // the worker's client while a request is out
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace engine::net
