// Two matchmakers that keep their matches in one real Redis: what a host or a player does
// through either is seen through both (listing, joins, heartbeats, drops, expiry, the cap),
// no secret is stored in the clear, and a Redis that goes away is answered with 503 until it
// is back, without stopping either process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MatchmakerProcess.h"
#include "tests/support/NetFixture.h"
#include "tests/support/UdpSocket.h"

namespace {

using nlohmann::json;
using support::ChildProcess;
using support::HttpAnswer;
using support::HostedMatch;
using support::MatchmakerProcess;
using support::UdpSocket;

constexpr const char* kRedisServer = "/usr/bin/redis-server";
constexpr const char* kRedisCli = "/usr/bin/redis-cli";

// A redis-server of the test's own on a free port, keeping nothing on disk.
class RedisProcess {
 public:
  explicit RedisProcess(int port = support::FreeTcpPort()) : port_(port) { Start(); }

  void Start() {
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        kRedisServer, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
        "--dir", folder_.path().string(), "--protected-mode", "no"});
    for (int i = 0; i < 500 && !Answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void Stop() { process_->Stop(); }

  // What redis-cli prints for one command, one value a line.
  std::string Cli(std::vector<std::string> command) const {
    std::vector<std::string> argv = {kRedisCli, "-h", "127.0.0.1", "-p", std::to_string(port_), "--no-raw"};
    argv.insert(argv.end(), command.begin(), command.end());
    ChildProcess cli(argv);
    cli.Wait(std::chrono::seconds(10));
    return cli.Stdout();
  }
  bool Answers() const { return Cli({"PING"}).find("PONG") != std::string::npos; }

  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_) + "/0"; }
  int port() const { return port_; }

 private:
  const int port_;
  support::TempFolder folder_{"vantor-redis"};
  std::unique_ptr<ChildProcess> process_;
};

bool HaveRedis() { return access(kRedisServer, X_OK) == 0 && access(kRedisCli, X_OK) == 0; }

#define SKIP_WITHOUT_REDIS()                                                                            \
  if (!HaveRedis()) GTEST_SKIP() << kRedisServer << " is not installed (scripts/setup installs redis-server)"

std::string MatchPath(uint64_t id, const std::string& rest = "") { return "/matches/" + std::to_string(id) + rest; }

json Listed(const MatchmakerProcess& service, uint64_t id) {
  HttpAnswer answer = service.Call("GET", "/matches");
  for (const json& match : answer.body.value("matches", json::array()))
    if (match.value("networkId", uint64_t(0)) == id) return match;
  return json();
}

// Waits, a bounded while, for `done`.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class SharedMatchList : public ::testing::Test {
 protected:
  void Begin(std::vector<std::string> extra = {}) {
    redis_ = std::make_unique<RedisProcess>();
    ASSERT_TRUE(redis_->Answers()) << "the test's redis-server did not start";
    std::vector<std::string> args = {"--redis", redis_->url()};
    args.insert(args.end(), extra.begin(), extra.end());
    a_ = std::make_unique<MatchmakerProcess>(args);
    b_ = std::make_unique<MatchmakerProcess>(args);
    ASSERT_TRUE(a_->ok()) << a_->Logs();
    ASSERT_TRUE(b_->ok()) << b_->Logs();
  }

  std::unique_ptr<RedisProcess> redis_;
  std::unique_ptr<MatchmakerProcess> a_, b_;
};

TEST_F(SharedMatchList, WhatOneProcessIsToldTheOtherKnows) {
  SKIP_WITHOUT_REDIS();
  Begin();
  HttpAnswer created = a_->Call("POST", "/matches", json{{"name", "Camp"}, {"size", 4}, {"password", "moss"}}.dump());
  ASSERT_EQ(created.status, 200) << created.text;
  HostedMatch match{created.body.at("networkId").get<uint64_t>(), created.body.at("hostToken").get<std::string>()};

  // Listed on the other, as created.
  json listed = Listed(*b_, match.id);
  ASSERT_FALSE(listed.is_null()) << b_->Call("GET", "/matches").text;
  EXPECT_EQ(listed.at("name"), "Camp");
  EXPECT_EQ(listed.at("maxSize"), 4);
  EXPECT_EQ(listed.at("currentSize"), 1);
  EXPECT_EQ(listed.at("isPrivate"), true);

  // The password and the host token were given on one process and are proven on the other.
  struct Step {
    const MatchmakerProcess* service;
    std::string method, path, body;
    int status;
  };
  const std::vector<Step> steps = {
      {b_.get(), "POST", MatchPath(match.id, "/join"), json{{"password", "mud"}}.dump(), 403},
      {b_.get(), "POST", MatchPath(match.id, "/join"), json{{"password", "moss"}}.dump(), 200},
      {b_.get(), "POST", MatchPath(match.id, "/heartbeat"),
       json{{"hostToken", std::string(64, '0')}, {"currentSize", 2}}.dump(), 403},
      {b_.get(), "POST", MatchPath(match.id, "/heartbeat"), json{{"hostToken", match.token}, {"currentSize", 3}}.dump(),
       200},
      {a_.get(), "POST", MatchPath(match.id, "/heartbeat"), json{{"hostToken", match.token}, {"currentSize", 9}}.dump(),
       400},
      {a_.get(), "DELETE", MatchPath(match.id), json{{"hostToken", std::string(64, 'a')}}.dump(), 403},
  };
  for (const Step& step : steps) {
    HttpAnswer answer = step.service->Call(step.method, step.path, step.body);
    EXPECT_EQ(answer.status, step.status) << step.method << " " << step.path << " " << step.body << " -> " << answer.text;
  }
  // The heartbeat on the other moved the count seen on both.
  EXPECT_EQ(Listed(*a_, match.id).value("currentSize", 0), 3);
  EXPECT_EQ(Listed(*b_, match.id).value("currentSize", 0), 3);

  // The join on b opened a port of b's relay, and its record beside the match says so.
  HttpAnswer joined = b_->Call("POST", MatchPath(match.id, "/join"), json{{"password", "moss"}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.text;
  const std::string port = std::to_string(joined.body.at("port").get<int>());
  EXPECT_NE(redis_->Cli({"HVALS", "vantor:relay:" + std::to_string(match.id)}).find("127.0.0.1:" + port),
            std::string::npos);

  // The host proves its token to b's relay too, and b's port carries its traffic to the client.
  UdpSocket host, client;
  std::optional<std::string> registered;
  for (int attempt = 0; attempt < 3 && registered != "VRLY1 OK " + std::to_string(match.id); ++attempt) {
    host.SendTo(b_->relayPort(), "VRLY1 HOST " + std::to_string(match.id) + " " + match.token);
    if (auto answer = host.Receive(1000)) registered = answer->bytes;
  }
  EXPECT_EQ(registered, "VRLY1 OK " + std::to_string(match.id)) << b_->Logs();
  client.SendTo(std::stoi(port), "VRLY1 CLIENT " + joined.body.at("clientToken").get<std::string>());
  std::optional<std::string> relayed;
  for (int attempt = 0; attempt < 3 && relayed != "to the client"; ++attempt) {
    host.SendTo(std::stoi(port), "to the client");
    if (auto answer = client.Receive(1000)) relayed = answer->bytes;
  }
  EXPECT_EQ(relayed, "to the client") << b_->Logs();

  // Redis holds neither the host token nor the password in the clear.
  const std::string stored = redis_->Cli({"HGETALL", "vantor:match:" + std::to_string(match.id)});
  EXPECT_NE(stored.find("Camp"), std::string::npos) << stored;
  EXPECT_EQ(stored.find(match.token), std::string::npos) << stored;
  EXPECT_EQ(stored.find("moss"), std::string::npos) << stored;

  // Dropped through a, gone from b's list, and its keys gone from Redis.
  EXPECT_EQ(a_->Call("DELETE", MatchPath(match.id), json{{"hostToken", match.token}}.dump()).status, 200);
  EXPECT_TRUE(Listed(*b_, match.id).is_null());
  EXPECT_EQ(b_->Call("POST", MatchPath(match.id, "/join"), json{{"password", "moss"}}.dump()).status, 404);
  EXPECT_NE(redis_->Cli({"EXISTS", "vantor:match:" + std::to_string(match.id), "vantor:relay:" + std::to_string(match.id)})
                .find("(integer) 0"),
            std::string::npos);
  // b had a relay port for it: it closes the port once it sees the match gone.
  EXPECT_TRUE(Eventually([&] { return b_->Logs().find("port " + port + " of match") != std::string::npos; }))
      << b_->Logs();
}

TEST_F(SharedMatchList, AHeartbeatOnOneKeepsTheMatchOnBothAndSilenceEndsItOnBoth) {
  SKIP_WITHOUT_REDIS();
  Begin({"--expiry-seconds", "1"});
  const HostedMatch kept = a_->CreateMatch("Kept");
  const HostedMatch left = a_->CreateMatch("Left");
  ASSERT_NE(kept.id, 0u);
  ASSERT_NE(left.id, 0u);

  // Three expiry times with heartbeats through b only: the heartbeated match stays, on both.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(b_->Heartbeat(kept, 2), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(Listed(*a_, kept.id).is_null());
  EXPECT_FALSE(Listed(*b_, kept.id).is_null());
  EXPECT_TRUE(Listed(*a_, left.id).is_null());
  EXPECT_TRUE(Listed(*b_, left.id).is_null());
  EXPECT_EQ(a_->Heartbeat(left, 1), 404);

  // Silence: it goes from both.
  EXPECT_TRUE(Eventually([&] { return Listed(*a_, kept.id).is_null() && Listed(*b_, kept.id).is_null(); }));
  EXPECT_EQ(b_->Heartbeat(kept, 1), 404);
  // a created it, so a hears it go.
  EXPECT_TRUE(Eventually([&] { return a_->Logs().find("match " + std::to_string(kept.id) + " is gone") != std::string::npos; }))
      << a_->Logs();
}

TEST_F(SharedMatchList, TheCapCountsTheMatchesOfEveryProcess) {
  SKIP_WITHOUT_REDIS();
  Begin({"--max-matches", "2"});
  EXPECT_NE(a_->CreateMatch("One").id, 0u);
  EXPECT_NE(b_->CreateMatch("Two").id, 0u);
  for (const MatchmakerProcess* service : {a_.get(), b_.get()}) {
    HttpAnswer answer = service->Call("POST", "/matches", json{{"name", "Three"}, {"size", 2}}.dump());
    EXPECT_EQ(answer.status, 503) << answer.text;
    EXPECT_NE(answer.body.value("error", std::string()).find("as many matches"), std::string::npos) << answer.text;
  }
}

TEST_F(SharedMatchList, WithoutRedisEveryRequestIs503AndBothComeBackWithIt) {
  SKIP_WITHOUT_REDIS();
  Begin();
  const HostedMatch match = a_->CreateMatch("Before");
  ASSERT_NE(match.id, 0u);

  redis_->Stop();
  struct Request {
    std::string method, path, body;
  };
  const std::vector<Request> requests = {
      {"POST", "/matches", json{{"name", "During"}, {"size", 4}}.dump()},
      {"GET", "/matches", ""},
      {"POST", MatchPath(match.id, "/join"), "{}"},
      {"POST", MatchPath(match.id, "/heartbeat"), json{{"hostToken", match.token}, {"currentSize", 1}}.dump()},
      {"DELETE", MatchPath(match.id), json{{"hostToken", match.token}}.dump()},
  };
  for (const MatchmakerProcess* service : {a_.get(), b_.get()})
    for (const Request& request : requests) {
      HttpAnswer answer = service->Call(request.method, request.path, request.body);
      EXPECT_EQ(answer.status, 503) << request.method << " " << request.path << " -> " << answer.text;
      EXPECT_NE(answer.body.value("error", std::string()).find("unreachable"), std::string::npos) << answer.text;
    }
  EXPECT_NE(a_->Logs().find("redis: lost"), std::string::npos) << a_->Logs();

  // A fresh Redis on the same port (an empty one: it kept nothing on disk).
  redis_->Start();
  ASSERT_TRUE(redis_->Answers());
  HostedMatch after;
  EXPECT_TRUE(Eventually([&] { return (after = b_->CreateMatch("After")).id != 0; }));
  EXPECT_TRUE(Eventually([&] { return !Listed(*a_, after.id).is_null(); }));
  EXPECT_NE(a_->Logs().find("redis: connected again"), std::string::npos) << a_->Logs();
  // Both ran on throughout.
  EXPECT_EQ(a_->Stop(), 0) << a_->Logs();
  EXPECT_EQ(b_->Stop(), 0) << b_->Logs();
}

TEST(SharedMatchListFlags, ABadRedisUrlIsRefused) {
  const std::vector<std::string> urls = {"http://127.0.0.1:6379", "redis://", "redis://127.0.0.1:0",
                                         "redis://127.0.0.1:65536", "redis://127.0.0.1:6379/db",
                                         "redis://user@127.0.0.1", "redis://[::1", "redis://a b:6379",
                                         "redis://127.0.0.1:6379x"};
  for (const std::string& url : urls) {
    ChildProcess service({VANTOR_APPS_DIR "/vantor-matchmaker/vantor-matchmaker", "--port", "0", "--relay-port", "0",
                          "--bind", "127.0.0.1", "--redis", url});
    EXPECT_EQ(service.Wait(std::chrono::seconds(10)), 2) << url;
    EXPECT_NE(service.Stderr().find("--redis"), std::string::npos) << url << ": " << service.Stderr();
  }
}

}  // namespace
