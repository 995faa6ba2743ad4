// The game's matchmaker client: against the real service, against a service that cannot be
// reached, against a fake service that answers nonsense, and torn down with requests out.
// Every answer must arrive on the thread that steps the World, inside its frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/MatchmakerProcess.h"
#include "engine/core/World.h"
#include "engine/net/MatchmakerClient.h"
#include "tests/support/Devices.h"

namespace {

using engine::net::CreateMatchRequest;
using engine::net::JoinMatchRequest;
using engine::net::ListMatchesRequest;
using engine::net::MatchDescriptor;
using engine::net::MatchmakerClient;
using engine::net::MatchSummary;
using nlohmann::json;

// A World with a matchmaker client, stepped at 60 Hz until a condition holds.
class Device {
 public:
  explicit Device(const std::string& url) : folder_("vantor-matchmaker-client") {
    engine::WorldOptions options;
    options.dataFolder = folder_.path();
    options.echoLogToStderr = false;
    world_ = std::make_unique<engine::World>(options);
    // The World owns the client; this pointer is good until Destroy.
    client_ = &world_->AddSystem<MatchmakerClient>(url);
  }

  engine::World& world() { return *world_; }
  MatchmakerClient& client() { return *client_; }
  // Ends the World, and with it the client, while the Device itself lives on, so a test can look
  // at what happens after the teardown.
  void Destroy() {
    world_.reset();
    client_ = nullptr;
  }

  // Bounded: at most ~5 s of real time, whatever the answers do.
  bool StepUntil(const std::function<bool()>& condition) {
    // 1000 frames with a 5 ms sleep each make the 5 seconds. The condition is asked after each
    // step, because answers are delivered inside one.
    for (int frame = 0; frame < 1000; ++frame) {
      world_->Step(1.f / 60.f);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Checks that a callback runs where it must: on this thread, with this device's World current.
  void Check(const char* what) {
    // thread_ is taken when the Device is built, so a test must build and step it on the same
    // thread.
    EXPECT_EQ(std::this_thread::get_id(), thread_) << what;
    EXPECT_EQ(engine::World::current(), world_.get()) << what;
  }

 private:
  // Declared before world_ and so destroyed after it: the data folder outlives the World that uses
  // it.
  support::TempFolder folder_;
  std::unique_ptr<engine::World> world_;
  MatchmakerClient* client_ = nullptr;
  std::thread::id thread_ = std::this_thread::get_id();
};

// done separates an answer that reports failure from one that did not come at all.
struct MatchAnswer {
  bool done = false, success = false;
  std::string info;
  std::optional<MatchDescriptor> match;
};
struct ListAnswer {
  bool done = false, success = false;
  std::string info;
  std::vector<MatchSummary> matches;
};
struct DoneAnswer {
  bool done = false, success = false;
  std::string info;
};

// Requests with the fields a test cares about; the rest keep their defaults.
CreateMatchRequest Camp(std::string name, int size = 4, std::string password = "") {
  CreateMatchRequest request;
  request.name = std::move(name);
  request.size = size;
  request.password = std::move(password);
  return request;
}
ListMatchesRequest Query(std::string nameFilter = "", bool filterPrivate = false, int pageSize = 50) {
  ListMatchesRequest request;
  request.nameFilter = std::move(nameFilter);
  request.filterPrivate = filterPrivate;
  request.pageSize = pageSize;
  return request;
}
JoinMatchRequest Entry(uint64_t networkId, std::string password = "") {
  JoinMatchRequest request;
  request.networkId = networkId;
  request.password = std::move(password);
  return request;
}

// Makes the asynchronous call look blocking: it sends the request, steps the World until the
// callback has filled the answer, and returns it. The other helpers below work the same way.
MatchAnswer Create(Device& device, const CreateMatchRequest& request) {
  MatchAnswer answer;
  device.client().CreateMatch(request, [&](bool success, const std::string& info, std::optional<MatchDescriptor> m) {
    device.Check("create");
    answer = {true, success, info, std::move(m)};
  });
  // No frame has been stepped yet, so even a request refused on the spot must still be unanswered
  // here.
  EXPECT_FALSE(answer.done) << "a callback ran inside the call";
  EXPECT_TRUE(device.StepUntil([&] { return answer.done; }));
  return answer;
}

ListAnswer List(Device& device, const ListMatchesRequest& request) {
  ListAnswer answer;
  device.client().ListMatches(request, [&](bool success, const std::string& info, std::vector<MatchSummary> m) {
    device.Check("list");
    answer = {true, success, info, std::move(m)};
  });
  EXPECT_FALSE(answer.done) << "a callback ran inside the call";
  EXPECT_TRUE(device.StepUntil([&] { return answer.done; }));
  return answer;
}

MatchAnswer Join(Device& device, const JoinMatchRequest& request) {
  MatchAnswer answer;
  device.client().JoinMatch(request, [&](bool success, const std::string& info, std::optional<MatchDescriptor> m) {
    device.Check("join");
    answer = {true, success, info, std::move(m)};
  });
  EXPECT_FALSE(answer.done) << "a callback ran inside the call";
  EXPECT_TRUE(device.StepUntil([&] { return answer.done; }));
  return answer;
}

DoneAnswer Drop(Device& device, uint64_t id, const std::string& token) {
  DoneAnswer answer;
  device.client().DropMatch(id, token, [&](bool success, const std::string& info) {
    device.Check("drop");
    answer = {true, success, info};
  });
  EXPECT_TRUE(device.StepUntil([&] { return answer.done; }));
  return answer;
}

DoneAnswer Heartbeat(Device& device, uint64_t id, const std::string& token, int currentSize) {
  DoneAnswer answer;
  device.client().Heartbeat(id, token, currentSize, [&](bool success, const std::string& info) {
    device.Check("heartbeat");
    answer = {true, success, info};
  });
  EXPECT_TRUE(device.StepUntil([&] { return answer.done; }));
  return answer;
}

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int ClosedPort() {
  // Binding with port 0 lets the system choose a free port, and getsockname tells which one it
  // was. listen is not called, so once the socket is closed a connection to that port is refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t length = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
  close(fd);
  return ntohs(at.sin_port);
}

TEST(MatchmakerClient, CreatesListsJoinsBeatsAndDropsAgainstTheService) {
  support::MatchmakerProcess service;
  // Everything below needs the running service, so the test ends here if it did not start and
  // shows the service's own log.
  ASSERT_TRUE(service.ok()) << service.Logs();
  Device device(service.url());

  MatchAnswer created = Create(device, Camp("Client Camp", 3, "pw"));
  ASSERT_TRUE(created.success) << created.info;
  ASSERT_TRUE(created.match);
  const MatchDescriptor host = *created.match;
  EXPECT_GT(host.networkId, 0u);
  EXPECT_EQ(host.hostToken.size(), 64u);
  EXPECT_EQ(host.relayAddress, "127.0.0.1");
  EXPECT_EQ(host.relayPort, service.relayPort());
  // Create returns after its callback has run, and with no other request out the client must be
  // idle.
  EXPECT_FALSE(device.client().Busy());

  // The filter is in lower case and the name is "Client Camp", so this also shows that case does
  // not matter to the service's search.
  ListAnswer listed = List(device, Query("client"));
  ASSERT_TRUE(listed.success) << listed.info;
  ASSERT_EQ(listed.matches.size(), 1u);
  EXPECT_EQ(listed.matches[0].networkId, host.networkId);
  EXPECT_EQ(listed.matches[0].name, "Client Camp");
  EXPECT_EQ(listed.matches[0].currentSize, 1);
  EXPECT_EQ(listed.matches[0].maxSize, 3);
  EXPECT_TRUE(listed.matches[0].isPrivate);
  // The match has a password, so asking to filter private ones out must leave the list empty.
  EXPECT_TRUE(List(device, Query("client", true)).matches.empty());

  MatchAnswer refused = Join(device, Entry(host.networkId, "nope"));
  EXPECT_FALSE(refused.success);
  EXPECT_FALSE(refused.match);
  // The text comes from the service and reaches the callback through Accept unchanged.
  EXPECT_EQ(refused.info, "wrong password");

  MatchAnswer joined = Join(device, Entry(host.networkId, "pw"));
  ASSERT_TRUE(joined.success) << joined.info;
  EXPECT_EQ(joined.match->networkId, host.networkId);
  EXPECT_EQ(joined.match->address, "127.0.0.1");
  EXPECT_GT(joined.match->port, 0);

  // Reports 3 players in a match created for 3. The listing must show the new count, and the next
  // join must be refused although its password is right.
  EXPECT_TRUE(Heartbeat(device, host.networkId, host.hostToken, 3).success);
  EXPECT_EQ(List(device, Query()).matches.at(0).currentSize, 3);
  EXPECT_EQ(Join(device, Entry(host.networkId, "pw")).info, "the match is full");

  // Has the length and characters of a real token, so it is refused for its value and not for its
  // shape.
  DoneAnswer wrongToken = Drop(device, host.networkId, std::string(64, 'a'));
  EXPECT_FALSE(wrongToken.success);
  EXPECT_EQ(wrongToken.info, "wrong host token");
  EXPECT_TRUE(Drop(device, host.networkId, host.hostToken).success);
  EXPECT_TRUE(List(device, Query()).matches.empty());
  // After the drop the service no longer knows the match, so even the right token cannot keep it
  // alive.
  EXPECT_FALSE(Heartbeat(device, host.networkId, host.hostToken, 1).success);
}

TEST(MatchmakerClient, AnswersInOrderAndIsBusyUntilTheLastCallback) {
  support::MatchmakerProcess service;
  ASSERT_TRUE(service.ok()) << service.Logs();
  Device device(service.url());
  std::vector<int> order;
  // All four requests are made before a frame is stepped, so they are queued together. i is
  // captured by value, since the callbacks run after the loop has ended.
  for (int i = 0; i < 4; ++i)
    device.client().CreateMatch(Camp("M" + std::to_string(i), 2), [&, i](bool success, auto&, auto) {
      device.Check("create");
      EXPECT_TRUE(success);
      order.push_back(i);
    });
  EXPECT_TRUE(device.client().Busy());
  ASSERT_TRUE(device.StepUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(device.client().Busy());
  // Four matches exist and the page holds three, so the third one listed must be M2.
  ListAnswer listed = List(device, Query("", false, 3));
  ASSERT_EQ(listed.matches.size(), 3u);
  EXPECT_EQ(listed.matches[2].name, "M2");
}

TEST(MatchmakerClient, AnUnreachableServiceAnswersFalseWithAReason) {
  struct Case {
    const char* what;
    std::string url;
  };
  // The first case gets as far as the worker and fails to connect. The other three leave origin_
  // empty and are refused in Submit, without any network traffic.
  const Case cases[] = {
      {"nothing listening", "http://127.0.0.1:" + std::to_string(ClosedPort())},
      {"not a web address", "ftp://127.0.0.1:21"},
      {"no host at all", "http://"},
      {"an empty address", ""},
  };
  for (const Case& c : cases) {
    Device device(c.url);
    MatchAnswer created = Create(device, Camp("Nowhere"));
    EXPECT_FALSE(created.success) << c.what;
    EXPECT_FALSE(created.match) << c.what;
    EXPECT_FALSE(created.info.empty()) << c.what;
    ListAnswer listed = List(device, Query());
    EXPECT_FALSE(listed.success) << c.what;
    EXPECT_FALSE(listed.info.empty()) << c.what;
    EXPECT_FALSE(Join(device, Entry(1)).success) << c.what;
    EXPECT_FALSE(Heartbeat(device, 1, "t", 1).success) << c.what;
    EXPECT_FALSE(Drop(device, 1, "t").success) << c.what;
    // Each failing reader logs a line with this prefix before it calls back.
    EXPECT_TRUE(device.world().log().Contains("Matchmaker:")) << c.what;
  }

  // The same client works once it is pointed at the service.
  support::MatchmakerProcess service;
  ASSERT_TRUE(service.ok()) << service.Logs();
  Device device("http://127.0.0.1:" + std::to_string(ClosedPort()));
  EXPECT_FALSE(List(device, Query()).success);
  // The extra slash tests that SetBaseUrl strips it; otherwise the request path would start with
  // "//matches".
  device.client().SetBaseUrl(service.url() + "/");
  EXPECT_TRUE(List(device, Query()).success);
}

// A stand-in service that answers every request with the status and body it is given.
class FakeService {
 public:
  FakeService() {
    auto handler = [this](const httplib::Request&, httplib::Response& response) {
      // The handler runs on the server's threads while Answer is called from the test, so both
      // take the lock to keep status and body a matching pair.
      std::lock_guard lock(mutex_);
      response.status = status_;
      response.set_content(body_, "application/json");
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Delete(".*", handler);
    // The port is settled before the thread starts, so url() is right as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeService() {
    // Makes listen_after_bind return; without it the join below would wait for good.
    server_.stop();
    thread_.join();
  }
  void Answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_;
};

// An entry that passes every check of ListMatches; tests spoil one field at a time to see that
// field refused.
json GoodEntry(uint64_t id) {
  return {{"networkId", id}, {"name", "Camp " + std::to_string(id)}, {"currentSize", 1}, {"maxSize", 4},
          {"isPrivate", false}};
}

TEST(MatchmakerClient, RefusesMalformedMatchAnswers) {
  FakeService fake;
  Device device(fake.url());
  // Holds the fields of both a create answer and a join answer, so a single body serves both calls
  // and each case can expect a different outcome for the two.
  const json good = {{"networkId", 5}, {"hostToken", "abc123"}, {"relayAddress", "10.0.0.1"}, {"relayPort", 9000},
                     {"address", "10.0.0.1"}, {"port", 40000}, {"clientToken", "c0ffee"}};
  auto with = [&](const char* key, json value) {
    json changed = good;
    // A discarded value stands for "leave this field out", because null would be a field that is
    // present with the wrong type.
    if (value.is_discarded())
      changed.erase(key);
    else
      changed[key] = std::move(value);
    return changed.dump();
  };
  const json gone = json(json::value_t::discarded);
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool createSucceeds, joinSucceeds;
  };
  // A bad networkId fails both calls; the host token and relay fields matter to a create alone,
  // and address, port and clientToken to a join alone. Id 6 passes a create, which takes any id
  // but zero, and fails the join that asked for 5.
  const Case cases[] = {
      {"a good answer", 200, good.dump(), true, true},
      {"an id that is text", 200, with("networkId", "5"), false, false},
      {"an id of zero", 200, with("networkId", 0), false, false},
      {"a negative id", 200, with("networkId", -5), false, false},
      {"a fractional id", 200, with("networkId", 5.5), false, false},
      {"another match's id", 200, with("networkId", 6), true, false},
      {"no host token", 200, with("hostToken", gone), false, true},
      {"a host token of 10 KB", 200, with("hostToken", std::string(10240, 'a')), false, true},
      {"a host token with a quote", 200, with("hostToken", "ab\"c"), false, true},
      {"a relay port over 65535", 200, with("relayPort", 70000), false, true},
      {"a relay port of zero", 200, with("relayPort", 0), false, true},
      {"a relay address with a slash", 200, with("relayAddress", "10.0.0.1/evil"), false, true},
      {"a relay address of 1 KB", 200, with("relayAddress", std::string(1024, 'a')), false, true},
      {"no address", 200, with("address", gone), true, false},
      {"a port that is text", 200, with("port", "40000"), true, false},
      {"a port of zero", 200, with("port", 0), true, false},
      {"no client token (an older service)", 200, with("clientToken", gone), true, true},
      {"a client token that is a number", 200, with("clientToken", 7), true, false},
      {"a client token with a space", 200, with("clientToken", "c0 ffee"), true, false},
      {"a client token of 10 KB", 200, with("clientToken", std::string(10240, 'c')), true, false},
      {"not JSON", 200, "<html>hello</html>", false, false},
      {"a JSON array", 200, "[1, 2]", false, false},
      {"an empty body", 200, "", false, false},
      {"a body over 256 KB", 200, json{{"pad", std::string(300 * 1024, 'x')}}.dump(), false, false},
      {"a server error", 500, R"({"error": "boom"})", false, false},
  };
  for (const Case& c : cases) {
    fake.Answer(c.status, c.body);
    MatchAnswer created = Create(device, Camp("Camp"));
    EXPECT_EQ(created.success, c.createSucceeds) << c.what << ": " << created.info;
    EXPECT_EQ(created.match.has_value(), c.createSucceeds) << c.what;
    if (!c.createSucceeds) {
      EXPECT_FALSE(created.info.empty()) << c.what;
    }
    // Asks for match 5, the id in the good answer, so a join fails through the changed field and
    // not through a mismatch.
    MatchAnswer joined = Join(device, Entry(5));
    EXPECT_EQ(joined.success, c.joinSucceeds) << c.what << ": " << joined.info;
    EXPECT_EQ(joined.match.has_value(), c.joinSucceeds) << c.what;
  }
  fake.Answer(200, good.dump());
  MatchAnswer created = Create(device, Camp("Camp"));
  ASSERT_TRUE(created.match);
  EXPECT_EQ(created.match->networkId, 5u);
  EXPECT_EQ(created.match->hostToken, "abc123");
  EXPECT_EQ(created.match->relayAddress, "10.0.0.1");
  EXPECT_EQ(created.match->relayPort, 9000);
  MatchAnswer joined = Join(device, Entry(5));
  ASSERT_TRUE(joined.match);
  EXPECT_EQ(joined.match->clientToken, "c0ffee");
  // Without a client token the join still succeeds and hands on an empty one.
  fake.Answer(200, with("clientToken", gone));
  joined = Join(device, Entry(5));
  ASSERT_TRUE(joined.match);
  EXPECT_EQ(joined.match->clientToken, "") << "joined without a claim";
}

TEST(MatchmakerClient, KeepsOnlyTheSoundEntriesOfAListingUpToThePageSize) {
  FakeService fake;
  Device device(fake.url());

  json many = json::array();
  // At about 84 bytes an entry the list comes to some 168 KB, below the 256 KB limit, so it is the
  // page size that cuts it and not the body check.
  for (uint64_t id = 1; id <= 2000; ++id) many.push_back(GoodEntry(id));
  fake.Answer(200, json{{"matches", many}}.dump());
  ListAnswer listed = List(device, Query("", false, 5));
  ASSERT_TRUE(listed.success) << listed.info;
  ASSERT_EQ(listed.matches.size(), 5u);
  EXPECT_EQ(listed.matches[4].networkId, 5u);

  auto entry = [](const char* key, json value) {
    json e = GoodEntry(99);
    e[key] = std::move(value);
    return e;
  };
  // Fourteen entries: ten are malformed, and four are kept, namely the two good ones and the two
  // whose names only need cutting or cleaning. Size 1000 is above the limit of 64, and 5 players
  // exceed the entry's maxSize of 4.
  json mixed = json::array({GoodEntry(1),
                            entry("networkId", "7"),
                            entry("networkId", 0),
                            entry("name", 12),
                            entry("maxSize", 1000),
                            entry("maxSize", 0),
                            entry("currentSize", 5),
                            entry("currentSize", -1),
                            entry("isPrivate", "yes"),
                            "not an entry",
                            nullptr,
                            entry("name", std::string(5000, 'n')),
                            entry("name", "bell\x07 and\nnewline"),
                            GoodEntry(2)});
  fake.Answer(200, json{{"matches", mixed}}.dump());
  // A page size above fourteen, so that all of the entries are looked at and the skipped count is
  // exact.
  listed = List(device, Query("", false, 100));
  ASSERT_TRUE(listed.success) << listed.info;
  ASSERT_EQ(listed.matches.size(), 4u);
  EXPECT_EQ(listed.matches[0].networkId, 1u);
  EXPECT_EQ(listed.matches[1].name, std::string(64, 'n'));
  EXPECT_EQ(listed.matches[2].name, "bell? and?newline");
  EXPECT_EQ(listed.matches[3].networkId, 2u);
  // One log line gives the total for the listing.
  EXPECT_TRUE(device.world().log().Contains("skipped 10 malformed"));

  struct Case {
    const char* what;
    std::string body;
  };
  // A bad entry costs just that entry, but without a proper array there is nothing to keep, so the
  // whole request must fail.
  const Case broken[] = {
      {"no list", R"({"match": []})"},
      {"a list that is an object", R"({"matches": {"a": 1}})"},
      {"a list that is text", R"({"matches": "[]"})"},
  };
  for (const Case& c : broken) {
    fake.Answer(200, c.body);
    ListAnswer answer = List(device, Query());
    EXPECT_FALSE(answer.success) << c.what;
    EXPECT_TRUE(answer.matches.empty()) << c.what;
  }
}

TEST(MatchmakerClient, PassesOnTheServiceReasonCleanedAndCut) {
  FakeService fake;
  Device device(fake.url());
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string info;
  };
  // The newline and the 0x01 become one '?' each. The long reason is 100000 bytes, small enough to
  // be received in full, and is then cut to 200.
  const Case cases[] = {
      {"a plain reason", 403, R"({"error": "wrong password"})", "wrong password"},
      {"control characters", 409, json{{"error", "full\n\x01now"}}.dump(), "full??now"},
      {"no reason", 404, "{}", "the matchmaker answered HTTP 404"},
      {"a reason that is not text", 400, R"({"error": 42})", "the matchmaker answered HTTP 400"},
      {"not JSON", 502, "Bad Gateway", "the matchmaker answered HTTP 502"},
      {"a long reason", 400, json{{"error", std::string(100000, 'r')}}.dump(), std::string(200, 'r')},
  };
  for (const Case& c : cases) {
    fake.Answer(c.status, c.body);
    // A heartbeat has nothing in its answer to check beyond Accept, so info shows exactly what
    // Accept made of the body.
    DoneAnswer answer = Heartbeat(device, 1, "t", 1);
    EXPECT_FALSE(answer.success) << c.what;
    EXPECT_EQ(answer.info, c.info) << c.what;
  }
}

TEST(MatchmakerClient, NeverCallsBackOnceItsWorldIsGone) {
  // A service that accepts connections and never answers.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // accept is not called: the system completes connections within the backlog by itself, so the
  // client connects, sends its request and waits for an answer that does not come.
  ASSERT_EQ(listen(silent, 8), 0);
  socklen_t length = sizeof at;
  getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length);

  // Declared outside the Device's scope so that it outlives the client, and atomic so that a stray
  // call from the worker thread would be counted properly too.
  std::atomic<int> calls{0};
  {
    Device device("http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)));
    device.client().ListMatches(Query(), [&](bool, auto&, auto) { calls++; });
    // Stays in the queue behind the first request, so the teardown meets both a request that is
    // out and one that has not started.
    device.client().CreateMatch(Camp("Queued"), [&](bool, auto&, auto) { calls++; });
    device.world().Step(1.f / 60.f);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the first request is out
    // The destructor has to stop the pending read and join the worker; neither callback may run.
    device.Destroy();
  }

  // An answer that arrived but was never delivered is dropped with the World.
  support::MatchmakerProcess service;
  ASSERT_TRUE(service.ok()) << service.Logs();
  Device device(service.url());
  device.client().ListMatches(Query(), [&](bool, auto&, auto) { calls++; });
  // Long enough for the local service to answer, but no frame is stepped, so the reply stays in
  // done_.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  device.Destroy();
  // Covers all three requests: the one under way, the queued one and the one answered but not
  // delivered.
  EXPECT_EQ(calls, 0);
  // Kept open until here so that the waiting request is not ended by the other side closing.
  close(silent);
}

}  // namespace
