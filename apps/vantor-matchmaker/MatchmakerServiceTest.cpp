// The matchmaker's HTTP API from the outside: the real program on free ports, spoken to over
// HTTP. Creating, listing (filters, pages, order), joining (password, room), heartbeats and
// drops (host token), expiry, and the refusals of bad requests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MatchmakerProcess.h"

namespace {

using nlohmann::json;
using support::HttpAnswer;
using support::MatchmakerProcess;

// The id goes into request paths and the token proves to be the host in heartbeats and drops. The
// id stays 0 and the token empty when the creation was refused.
struct Created {
  uint64_t id = 0;
  std::string token;
};

// Posts the given fields as they are and expects them to be accepted. The check is an EXPECT
// because gtest's ASSERT macros need a function returning void, so after a refusal the test runs
// on with id 0 and an empty token.
Created Create(const MatchmakerProcess& service, const json& fields) {
  HttpAnswer answer = service.Call("POST", "/matches", fields.dump());
  EXPECT_EQ(answer.status, 200) << fields.dump() << " -> " << answer.text;
  Created created;
  if (answer.status == 200) {
    // The type of the default decides the type that value returns. A plain 0 would read the id as
    // an int and cut off ids wider than that.
    created.id = answer.body.value("networkId", uint64_t(0));
    created.token = answer.body.value("hostToken", std::string());
  }
  return created;
}

// With id 12 and "/join" this gives "/matches/12/join". Without a rest it is the path of the match
// itself, which a drop uses.
std::string MatchPath(uint64_t id, const std::string& rest = "") { return "/matches/" + std::to_string(id) + rest; }

// The names a listing answers, in its order.
std::vector<std::string> ListedNames(const MatchmakerProcess& service, const std::string& query = "") {
  // The query is appended as it stands, so callers write the leading "?" and the percent escapes
  // themselves.
  HttpAnswer answer = service.Call("GET", "/matches" + query);
  EXPECT_EQ(answer.status, 200) << query << " -> " << answer.text;
  std::vector<std::string> names;
  // A refused listing gives an empty vector, but the check above has already failed the test by
  // then, so a case that expects no names cannot pass on an error. In a 200 answer a missing
  // "matches" or "name" makes at throw, which fails the test too.
  if (answer.status == 200)
    for (const json& match : answer.body.at("matches")) names.push_back(match.at("name").get<std::string>());
  return names;
}

// The listing's entry for one match, or a null value when the answer does not hold it. Without a
// query, matches of a domain other than 0 and matches not advertised are also absent. Calling
// value on the null result throws, so a test that reads currentSize from a vanished match fails
// instead of comparing the default.
json Listed(const MatchmakerProcess& service, uint64_t id, const std::string& query = "") {
  HttpAnswer answer = service.Call("GET", "/matches" + query);
  // The empty array as default lets a body object without "matches" count as a list with nothing
  // in it.
  for (const json& match : answer.body.value("matches", json::array()))
    if (match.value("networkId", uint64_t(0)) == id) return match;
  return json();
}

// Answers only the HTTP status: 200 when taken, 400 for a size the match cannot have, 403 for a
// wrong token, 404 for a match that is gone. A size that is taken shows up as currentSize in the
// next listing.
int Heartbeat(const MatchmakerProcess& service, const Created& match, int currentSize) {
  return service.Call("POST", MatchPath(match.id, "/heartbeat"),
                      json{{"hostToken", match.token}, {"currentSize", currentSize}}.dump())
      .status;
}

// Accepts lower-case digits only. Empty text passes as well, so the tests check the length of 64
// beside it.
bool IsHex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

// gtest makes a new fixture object for each test, so each test has a service process of its own
// that starts without matches. The tests rely on this when they compare whole listings.
class MatchmakerService : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test talks to a service
  // that did not start.
  void SetUp() override { ASSERT_TRUE(service.ok()) << service.Logs(); }
  MatchmakerProcess service;
};

TEST_F(MatchmakerService, CreateAnswersAnIdAHostTokenAndTheRelay) {
  HttpAnswer answer = service.Call("POST", "/matches", R"({"name": "Camp", "size": 4, "password": "hunter2-secret"})");
  ASSERT_EQ(answer.status, 200) << answer.text;
  // The JSON library marks a parsed integer without a sign as unsigned. An id sent as text, as a
  // fraction or as a negative number fails here, before the get below converts it.
  ASSERT_TRUE(answer.body["networkId"].is_number_unsigned()) << answer.text;
  const auto id = answer.body["networkId"].get<uint64_t>();
  EXPECT_GT(id, 0u);
  // Many JSON readers hold numbers as doubles, which are exact for integers only up to 2^53. An id
  // of 2^53 + 1 would come back from them as 2^53 and name another match.
  EXPECT_LT(id, uint64_t(1) << 53);
  const std::string token = answer.body.value("hostToken", "");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(IsHex(token)) << token;
  EXPECT_EQ(answer.body.value("relayAddress", ""), "127.0.0.1");
  EXPECT_EQ(answer.body.value("relayPort", 0), service.relayPort());

  // The same name and size again: neither has to be unique, and the id and the token must not be
  // derived from them alone.
  Created other = Create(service, {{"name", "Camp"}, {"size", 4}});
  EXPECT_NE(other.id, id);
  EXPECT_NE(other.token, token);

  const std::string logs = service.Logs();
  // Finding the id first proves that the log does speak of this match. Without it the two checks
  // below would also pass on an empty log.
  EXPECT_NE(logs.find(std::to_string(id)), std::string::npos) << logs;
  EXPECT_EQ(logs.find("hunter2-secret"), std::string::npos) << "a password reached the log";
  EXPECT_EQ(logs.find(token), std::string::npos) << "a host token reached the log";
}

TEST_F(MatchmakerService, ListingFiltersByNamePrivacyAndDomain) {
  Create(service, {{"name", "Alpha Base"}, {"size", 4}});
  Create(service, {{"name", "beta camp"}, {"size", 6}});
  Created gamma = Create(service, {{"name", "Gamma"}, {"size", 8}, {"password", "pw"}});
  // This match and the next both have "base" in their names, so a name filter that forgot
  // advertising or the domain would list them.
  Create(service, {{"name", "Hidden base"}, {"size", 4}, {"advertise", false}});
  Create(service, {{"name", "Delta base"}, {"size", 4}, {"domain", 7}});

  struct Case {
    std::string query;
    std::vector<std::string> names;
  };
  // The names stand in creation order, as all these matches have the same skill. "BASE" must find
  // "Alpha Base" without regard to case, yet leave out the hidden match and the one of domain 7.
  // "gam" with filterPrivate=true finds nothing because Gamma has a password: filters combine, and
  // one failed filter is enough to drop a match.
  const Case cases[] = {
      {"", {"Alpha Base", "beta camp", "Gamma"}},
      {"?name=BASE", {"Alpha Base"}},
      {"?name=a%20c", {"beta camp"}},
      {"?name=zzz", {}},
      {"?name=", {"Alpha Base", "beta camp", "Gamma"}},
      {"?filterPrivate=true", {"Alpha Base", "beta camp"}},
      {"?filterPrivate=false", {"Alpha Base", "beta camp", "Gamma"}},
      {"?filterPrivate=true&name=gam", {}},
      {"?domain=7", {"Delta base"}},
      {"?domain=3", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedNames(service, c.query), c.names) << c.query;

  json entry = Listed(service, gamma.id);
  // The whole object is compared, so an additional field in the entry, such as an address or the
  // skill, would fail the test. currentSize is 1 because a new match counts its host.
  EXPECT_EQ(entry, (json{{"networkId", gamma.id}, {"name", "Gamma"}, {"currentSize", 1}, {"maxSize", 8},
                         {"isPrivate", true}}));
}

TEST_F(MatchmakerService, ListingPagesOldestFirstAndClosestSkillFirst) {
  // All five have the same skill, so their age alone orders them. Domain 2 keeps them apart from
  // the skill matches made further down in domain 3.
  for (int i = 0; i < 5; ++i) Create(service, {{"name", "M" + std::to_string(i)}, {"size", 2}, {"domain", 2}});
  struct Case {
    std::string query;
    std::vector<std::string> names;
  };
  // Pages count from 0 and start at page * pageSize: page 1 of size 2 begins at index 2, which is
  // M2. Page 3 would begin at index 6, past the five matches, and must be an empty list with
  // status 200, not an error.
  const Case pages[] = {
      {"?domain=2&pageSize=2&page=0", {"M0", "M1"}},
      {"?domain=2&pageSize=2&page=1", {"M2", "M3"}},
      {"?domain=2&pageSize=2&page=2", {"M4"}},
      {"?domain=2&pageSize=2&page=3", {}},
      {"?domain=2&pageSize=100", {"M0", "M1", "M2", "M3", "M4"}},
      {"?domain=2&pageSize=1&page=4", {"M4"}},
  };
  for (const Case& c : pages) EXPECT_EQ(ListedNames(service, c.query), c.names) << c.query;

  // Created in neither rising nor falling order of skill, so plain creation order cannot pass for
  // an order by skill.
  for (int skill : {100, 900, 500}) Create(service, {{"name", std::to_string(skill)}, {"size", 2}, {"domain", 3}, {"skill", skill}});
  // Seen from skill 800 the distances are 100 for "900", 300 for "500" and 700 for "100". Seen
  // from 500 they are 0, 400 and 400, which leaves two to be ordered by age.
  const Case skills[] = {
      {"?domain=3&skill=800", {"900", "500", "100"}},
      {"?domain=3&skill=0", {"100", "500", "900"}},
      {"?domain=3&skill=500", {"500", "100", "900"}},  // 100 and 900 tie: the older first
  };
  for (const Case& c : skills) EXPECT_EQ(ListedNames(service, c.query), c.names) << c.query;
}

TEST_F(MatchmakerService, JoinChecksTheDomainAndThePassword) {
  Created match = Create(service, {{"name", "Locked"}, {"size", 16}, {"password", "open sesame"}, {"domain", 4}});
  struct Case {
    json body;
    int status;
  };
  // The password must match to the last character: one letter less or a trailing space is refused,
  // so neither a prefix comparison nor trimming would pass. A wrong domain answers 404 even with
  // the right password, just as an unknown match does. The last case leaves the domain out, which
  // counts as domain 0 and not as "any domain".
  const Case cases[] = {
      {{{"password", "open sesame"}, {"domain", 4}}, 200},
      {{{"password", "open sesam"}, {"domain", 4}}, 403},
      {{{"password", "open sesame "}, {"domain", 4}}, 403},
      {{{"password", ""}, {"domain", 4}}, 403},
      {{{"domain", 4}}, 403},
      {{{"password", "open sesame"}, {"domain", 5}}, 404},
      {{{"password", "open sesame"}}, 404},
  };
  for (const Case& c : cases) {
    HttpAnswer answer = service.Call("POST", MatchPath(match.id, "/join"), c.body.dump());
    EXPECT_EQ(answer.status, c.status) << c.body.dump() << " -> " << answer.text;
    if (c.status != 200) {
      EXPECT_FALSE(answer.body.value("error", "").empty()) << answer.text;
    }
  }

  Created open = Create(service, {{"name", "Open"}, {"size", 4}});
  HttpAnswer joined = service.Call("POST", MatchPath(open.id, "/join"), R"({"password": "ignored when there is none"})");
  ASSERT_EQ(joined.status, 200) << joined.text;
  EXPECT_EQ(joined.body.value("networkId", uint64_t(0)), open.id);
  EXPECT_EQ(joined.body.value("address", ""), "127.0.0.1");
  const int port = joined.body.value("port", 0);
  EXPECT_GT(port, 0);
  // The joiner gets a port of its own, apart from the relay port that the host was told at
  // creation.
  EXPECT_NE(port, service.relayPort());
  EXPECT_EQ(service.Call("POST", MatchPath(open.id + 1, "/join"), "{}").status, 404);
}

TEST_F(MatchmakerService, JoinRefusesAMatchItsHostReportsFull) {
  // The size counts the host, so there is room for one joiner.
  Created match = Create(service, {{"name", "Duo"}, {"size", 2}});
  HttpAnswer joined = service.Call("POST", MatchPath(match.id, "/join"), "{}");
  ASSERT_EQ(joined.status, 200) << joined.text;
  const std::string token = joined.body.value("clientToken", "");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(IsHex(token)) << token;
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 1) << "a join takes no seat by itself";
  EXPECT_EQ(service.Logs().find(token), std::string::npos) << "a client token reached the log";

  EXPECT_EQ(Heartbeat(service, match, 2), 200);  // the joiner reached the host
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 2);
  // The service refuses on the strength of the heartbeat alone; the join granted above did not
  // fill the match.
  HttpAnswer full = service.Call("POST", MatchPath(match.id, "/join"), "{}");
  EXPECT_EQ(full.status, 409) << full.text;
  EXPECT_FALSE(full.body.value("error", "").empty());

  EXPECT_EQ(Heartbeat(service, match, 1), 200);  // and left again
  EXPECT_EQ(service.Call("POST", MatchPath(match.id, "/join"), "{}").status, 200);

  // A match of size 1 is full from its creation, since its host already counts, and no heartbeat
  // is needed to say so.
  Created solo = Create(service, {{"name", "Solo"}, {"size", 1}});
  EXPECT_EQ(service.Call("POST", MatchPath(solo.id, "/join"), "{}").status, 409);
}

TEST_F(MatchmakerService, HeartbeatAndDropNeedTheHostToken) {
  Created match = Create(service, {{"name", "Mine"}, {"size", 8}});
  Created other = Create(service, {{"name", "Theirs"}, {"size", 8}});

  struct Case {
    std::string token;
    int status;
  };
  // A real token of another match, no token, a short one, and the right one with a digit too many:
  // a token is good for its own match only and is compared in full length. The right token comes
  // last and brings the size to 3.
  const Case heartbeats[] = {{other.token, 403}, {"", 403}, {"abc", 403}, {match.token + "0", 403}, {match.token, 200}};
  for (const Case& c : heartbeats) {
    HttpAnswer answer = service.Call("POST", MatchPath(match.id, "/heartbeat"),
                                     json{{"hostToken", c.token}, {"currentSize", 3}}.dump());
    EXPECT_EQ(answer.status, c.status) << "token '" << c.token << "': " << answer.text;
  }
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 3);
  // 9 lies outside 0..8. The refusal must leave the last good count in place, which the next line
  // checks.
  EXPECT_EQ(Heartbeat(service, match, 9), 400);  // more than the match holds
  EXPECT_EQ(Listed(service, match.id).value("currentSize", -1), 3);

  // A drop may carry its token in a JSON body or in the X-Host-Token header. Both ways are tried
  // with the other match's token, and afterwards the match must still be listed.
  HttpAnswer refused = service.Call("DELETE", MatchPath(match.id), json{{"hostToken", other.token}}.dump());
  EXPECT_EQ(refused.status, 403) << refused.text;
  EXPECT_EQ(service.Call("DELETE", MatchPath(match.id), "", {{"X-Host-Token", other.token}}).status, 403);
  EXPECT_FALSE(Listed(service, match.id).is_null());

  EXPECT_EQ(service.Call("DELETE", MatchPath(match.id), "", {{"X-Host-Token", match.token}}).status, 200);
  EXPECT_TRUE(Listed(service, match.id).is_null());
  // Once the match is dropped, even its true token gets 404 and not 403: there is no match left to
  // compare the token with.
  EXPECT_EQ(Heartbeat(service, match, 1), 404);
  EXPECT_EQ(service.Call("POST", MatchPath(match.id, "/join"), "{}").status, 404);
  EXPECT_EQ(service.Call("DELETE", MatchPath(match.id), "", {{"X-Host-Token", match.token}}).status, 404);

  EXPECT_EQ(service.Call("DELETE", MatchPath(other.id), json{{"hostToken", other.token}}.dump()).status, 200);
  EXPECT_EQ(ListedNames(service), std::vector<std::string>{});
}

// A plain TEST rather than the fixture, because this service needs its own expiry argument.
TEST(MatchmakerServiceExpiry, AMatchWhoseHostFallsSilentDisappears) {
  MatchmakerProcess service({"--expiry-seconds", "1"});
  ASSERT_TRUE(service.ok()) << service.Logs();
  Created kept = Create(service, {{"name", "Kept"}, {"size", 4}});
  Created silent = Create(service, {{"name", "Silent"}, {"size", 4}});
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {  // up to 4 s; expiry comes after 1 s
    // About ten beats fall within each expiry time, so only a service that ignores heartbeats
    // would lose this match. The ASSERT ends the test at the first beat refused.
    ASSERT_EQ(Heartbeat(service, kept, 1), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gone = Listed(service, silent.id).is_null();
  }
  EXPECT_TRUE(gone) << service.Logs();
  EXPECT_FALSE(Listed(service, kept.id).is_null());
  // An expired match answers like one that never existed; a late heartbeat does not bring it back.
  EXPECT_EQ(Heartbeat(service, silent, 1), 404);
  EXPECT_NE(service.Logs().find("match " + std::to_string(silent.id) + " expired"), std::string::npos);
}

TEST_F(MatchmakerService, RefusesBadRequestsWithAReason) {
  Created match = Create(service, {{"name", "Target"}, {"size", 4}});
  const std::string join = MatchPath(match.id, "/join");
  const std::string heartbeat = MatchPath(match.id, "/heartbeat");
  // Dumping the token as JSON adds its quotes, so it can be joined into the hand-written bodies
  // below.
  const std::string token = json(match.token).dump();
  struct Case {
    const char* what;
    std::string method, path, body;
    int status;
  };
  // Numbers in a query that cannot be read answer 400, but an id in the path that cannot be read
  // answers 404, like an unknown match. A body over the limit has a status of its own, 413: 17 *
  // 1024 is 17408 bytes against 16384. The nested arrays are well-formed JSON, so they try the
  // reader's depth and not its syntax. Since the service holds only this one match and no case
  // creates another, match.id + 1 is surely unknown.
  const Case cases[] = {
      {"malformed JSON", "POST", "/matches", R"({"name": "A", "size": 4)", 400},
      {"no body", "POST", "/matches", "", 400},
      {"an array for an object", "POST", "/matches", R"([{"name": "A", "size": 4}])", 400},
      {"a name that is a number", "POST", "/matches", R"({"name": 7, "size": 4})", 400},
      {"no name", "POST", "/matches", R"({"size": 4})", 400},
      {"a null name", "POST", "/matches", R"({"name": null, "size": 4})", 400},
      {"a size that is a string", "POST", "/matches", R"({"name": "A", "size": "4"})", 400},
      {"a fractional size", "POST", "/matches", R"({"name": "A", "size": 4.5})", 400},
      {"a size of zero", "POST", "/matches", R"({"name": "A", "size": 0})", 400},
      {"a size over 64", "POST", "/matches", R"({"name": "A", "size": 65})", 400},
      {"a size beyond 64 bits", "POST", "/matches", R"({"name": "A", "size": 184467440737095516160})", 400},
      {"a negative size", "POST", "/matches", R"({"name": "A", "size": -1})", 400},
      {"advertise as text", "POST", "/matches", R"({"name": "A", "size": 4, "advertise": "yes"})", 400},
      {"a password of 129 bytes", "POST", "/matches",
       json{{"name", "A"}, {"size", 4}, {"password", std::string(129, 'p')}}.dump(), 400},
      {"an address with a slash", "POST", "/matches", R"({"name": "A", "size": 4, "publicAddress": "1.2.3.4/8"})", 400},
      {"a skill too large", "POST", "/matches", R"({"name": "A", "size": 4, "skill": 1000001})", 400},
      {"a negative domain", "POST", "/matches", R"({"name": "A", "size": 4, "domain": -1})", 400},
      {"a body over 16 KB", "POST", "/matches",
       json{{"name", "A"}, {"size", 4}, {"padding", std::string(17 * 1024, 'x')}}.dump(), 413},
      {"deeply nested JSON", "POST", "/matches", std::string(4000, '[') + std::string(4000, ']'), 400},
      {"a huge pageSize", "GET", "/matches?pageSize=1000000", "", 400},
      {"a pageSize of zero", "GET", "/matches?pageSize=0", "", 400},
      {"a negative page", "GET", "/matches?page=-1", "", 400},
      {"a page that is not a number", "GET", "/matches?page=two", "", 400},
      {"a page with trailing text", "GET", "/matches?page=1x", "", 400},
      {"a page beyond 64 bits", "GET", "/matches?page=99999999999999999999999", "", 400},
      {"a domain that is not a number", "GET", "/matches?domain=abc", "", 400},
      {"filterPrivate as yes", "GET", "/matches?filterPrivate=yes", "", 400},
      {"a name filter of 65 characters", "GET", "/matches?name=" + std::string(65, 'n'), "", 400},
      {"a name filter with a control character", "GET", "/matches?name=a%01b", "", 400},
      {"a repeated parameter", "GET", "/matches?page=0&page=1", "", 400},
      {"joining an unknown id", "POST", MatchPath(match.id + 1, "/join"), "{}", 404},
      {"joining an id beyond 64 bits", "POST", "/matches/99999999999999999999/join", "{}", 404},
      {"joining an id that is not a number", "POST", "/matches/abc/join", "{}", 404},
      {"joining with a numeric password", "POST", join, R"({"password": 1234})", 400},
      {"joining with malformed JSON", "POST", join, "{password}", 400},
      {"a heartbeat without a size", "POST", heartbeat, "{\"hostToken\": " + token + "}", 400},
      {"a heartbeat with a negative size", "POST", heartbeat, "{\"hostToken\": " + token + ", \"currentSize\": -1}", 400},
      {"a heartbeat with a numeric token", "POST", heartbeat, R"({"hostToken": 5, "currentSize": 1})", 400},
      {"a heartbeat for an unknown id", "POST", MatchPath(match.id + 1, "/heartbeat"),
       "{\"hostToken\": " + token + ", \"currentSize\": 1}", 404},
      {"a drop without a token", "DELETE", MatchPath(match.id), "", 400},
      {"a drop with a token that is a list", "DELETE", MatchPath(match.id), R"({"hostToken": ["x"]})", 400},
      {"an unknown path", "GET", "/admin", "", 404},
      {"a method the path does not take", "PUT", "/matches", "{}", 404},
  };
  // All cases go to the same running service, so one that brought it down would also fail those
  // after it.
  for (const Case& c : cases) {
    HttpAnswer answer = service.Call(c.method, c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
    // The order matters: is_object guards the lookup by key, which throws on an array. A missing
    // "error" reads as null and fails is_string.
    EXPECT_TRUE(answer.body.is_object() && answer.body["error"].is_string() &&
                !answer.body["error"].get<std::string>().empty())
        << c.what << ": " << answer.text;
  }
  // None of it harmed the match or the service.
  EXPECT_EQ(ListedNames(service), std::vector<std::string>{"Target"});
  EXPECT_EQ(Heartbeat(service, match, 1), 200);
}

TEST_F(MatchmakerService, CountsNameLengthInCharacters) {
  // The string constructor can repeat a single char only, and these letters take several bytes
  // each.
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct Case {
    const char* what;
    std::string name;
    int status;
  };
  // The limit counts code points, not bytes: 64 two-byte letters are 128 bytes and 64 emoji are
  // 256, and both are accepted. The C1 control is U+0085, whose two bytes are both above the ASCII
  // controls, so a check byte by byte for those would miss it. The NUL case passes its length, 4 +
  // 1 + 5 = 10, because the string would otherwise end at "camp".
  const Case cases[] = {
      {"empty", "", 400},
      {"one letter", "A", 200},
      {"64 letters", std::string(64, 'a'), 200},
      {"65 letters", std::string(65, 'a'), 400},
      {"64 two-byte letters", repeat("\xc3\xa9", 64), 200},
      {"65 two-byte letters", repeat("\xc3\xa9", 65), 400},
      {"64 four-byte emoji", repeat("\xf0\x9f\xa7\x9f", 64), 200},
      {"a tab", "camp\tnorth", 400},
      {"a newline", "camp\nnorth", 400},
      {"a C1 control", "camp\xc2\x85north", 400},
      {"a NUL", std::string("camp\0north", 10), 400},
  };
  for (const Case& c : cases) {
    // dump writes the controls as escapes such as \t, so the JSON is valid and it is the name
    // check that must refuse them. It also throws on text that is not UTF-8, which is why the last
    // request below is written by hand.
    HttpAnswer answer = service.Call("POST", "/matches", json{{"name", c.name}, {"size", 2}}.dump());
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text;
  }
  // Bytes that are not UTF-8 never make it through the JSON reader either.
  EXPECT_EQ(service.Call("POST", "/matches", "{\"name\": \"bad\xff\", \"size\": 2}").status, 400);
}

TEST(MatchmakerServiceProcess, StopsCleanlyOnSigterm) {
  MatchmakerProcess service;
  ASSERT_TRUE(service.ok()) << service.Logs();
  EXPECT_EQ(service.Stop(), 0) << service.Logs();
  // The exit status alone does not show that the service came to its own end; the log line does.
  EXPECT_NE(service.Logs().find("stopped"), std::string::npos) << service.Logs();
}

TEST(MatchmakerServiceProcess, RefusesArgumentsItDoesNotKnow) {
  // Values that are no number or out of range (a port ends at 65535), addresses that cannot be
  // read, an unknown option, and an option whose value is missing at the end of the line.
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "nope"}, {"--port", "70000"}, {"--expiry-seconds", "-1"}, {"--public-address", "a b"},
      {"--bind", "not-an-address"}, {"--frobnicate", "1"}, {"--port"},
  };
  for (const auto& args : cases) {
    MatchmakerProcess service(args);
    EXPECT_FALSE(service.ok()) << args[0];
    // The refusal must also show in the exit status, so that whatever started the program can tell
    // it from a normal stop.
    EXPECT_NE(service.Stop(), 0) << args[0];
  }
}

}  // namespace
