// The roster text written and read back, the roster's operations on the server, the chat line
// and the chat box's history and Enter key.
#include "game/net/PlayersManager.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/core/GameText.h"
#include "game/net/ChatLog.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/ScoreManager.h"

namespace {

using game::PlayerData;
using game::PlayersManager;

// A world with one object carrying the roster, the scores and the chat box. scope_ is built from
// world_, so world_ must stay declared first: members are built in that order and destroyed in
// reverse.
class Roster : public ::testing::Test {
 protected:
  Roster() : scope_(world_) {
    engine::GameObject* shared = engine::CreateObject("NetworkSyncObject");
    roster = shared->AddComponent<PlayersManager>();
    scores = shared->AddComponent<game::ScoreManager>();
    chat = shared->AddComponent<game::ChatLog>();
    shared->AddComponent<game::NetworkSyncObject>();  // finds the three above
  }
  engine::World world_;
  engine::World::Scope scope_;

 public:
  PlayersManager* roster = nullptr;
  game::ScoreManager* scores = nullptr;
  game::ChatLog* chat = nullptr;
};

// --- writing -------------------------------------------------------------------------------------

TEST(RosterText, WritesSixColumnsInRosterOrder) {
  std::vector<PlayerData> players = {{"5", 3, "PUPPY", 1, "Ana"}, {"7", 0, "KITTY", 2, "Bo"}};
  // The team list starts with the empty team, which shows as the bare "," right after the last
  // bar.
  EXPECT_EQ(game::WriteRosterText(players, {"", "PUPPY", "KITTY"}), "5,7,|PUPPY,KITTY,|3,0,|1,2,|Ana,Bo,|,PUPPY,KITTY,");
}

// The five bars are needed even without a value, since the reader empties the lists for a text of
// fewer than six columns.
TEST(RosterText, AnEmptyRosterIsSixEmptyColumns) { EXPECT_EQ(game::WriteRosterText({}, {}), "|||||"); }

// The player without an ID must vanish from all five player columns; a cell left in one of them
// would shift the values of those after it. Cy's empty team still takes its place as a lone ",".
TEST(RosterText, LeavesOutPlayersWithoutAnID) {
  EXPECT_EQ(game::WriteRosterText({{"", 4, "A", 4, "Ghost"}, {"2", -1, "", 0, "Cy"}}, {""}), "2,|,|-1,|0,|Cy,|,");
}

TEST_F(Roster, UpdatePlayerInfoWritesThePlayerAndItsTeam) {
  // The 9 is a score and must not show up: the text below has 0 kills.
  roster->UpdatePlayerInfo("5", 9, 1, "Ana", "PUPPY", "key", true);
  EXPECT_EQ(roster->PlayersData.get(), "5,|PUPPY,|0,|1,|Ana,|PUPPY,");
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "", "key", true);
  // Bo's empty team is a cell of its own in the second column and a new entry in the team list,
  // hence ",," in both.
  EXPECT_EQ(roster->PlayersData.get(), "5,7,|PUPPY,,|0,0,|1,0,|Ana,Bo,|PUPPY,,");
}

// AddScore adds, giving 0 + 4 kills and 0 + 2 deaths. The second update passes 4 kills and 3
// deaths: the kills go to 0, and the deaths become 3, not 2 + 3. The old team stays listed after
// the player has left it.
TEST_F(Roster, UpdatePlayerInfoForAKnownPlayerStartsItsKillsAgainAndTakesTheDeathsGiven) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->AddScore("5", 4, 2);
  EXPECT_EQ(roster->PlayersData.get(), "5,|PUPPY,|4,|2,|Ana,|PUPPY,");
  roster->UpdatePlayerInfo("5", 4, 3, "Ana B", "KITTY", "", true);
  EXPECT_EQ(roster->PlayersData.get(), "5,|KITTY,|0,|3,|Ana B,|PUPPY,KITTY,");
}

TEST_F(Roster, RemovingAPlayerRewritesTheTextAndKeepsTheTeams) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "KITTY", "", true);
  roster->RemovePlayer("5");
  EXPECT_EQ(roster->PlayersData.get(), "7,|KITTY,|0,|0,|Bo,|PUPPY,KITTY,");
  EXPECT_TRUE(world_.log().Contains("5 Removed"));
  // An unknown ID must leave the text as it was.
  roster->RemovePlayer("9");
  EXPECT_EQ(roster->PlayersData.get(), "7,|KITTY,|0,|0,|Bo,|PUPPY,KITTY,");
  roster->RemovePlayer("7");
  // With no players left the first five columns are empty, yet both teams are still listed.
  EXPECT_EQ(roster->PlayersData.get(), "|||||PUPPY,KITTY,");
}

// Both lookups take the first match, so the twin keeps its empty name and 0 deaths: "1,0," and
// "Cy,,". GetPlayerData answers an empty record for the ID nobody has.
TEST_F(Roster, AddPlayerTwiceMakesTwoEntriesAndUpdatePlayerInfoChangesTheFirst) {
  roster->AddPlayer("3");
  roster->AddPlayer("3");
  roster->UpdatePlayerInfo("3", 0, 1, "Cy", "", "", true);
  EXPECT_EQ(roster->PlayersData.get(), "3,3,|,,|0,0,|1,0,|Cy,,|,");
  EXPECT_EQ(roster->GetPlayerData("3"), (PlayerData{"3", 0, "", 1, "Cy"}));
  EXPECT_EQ(roster->GetPlayerData("4"), PlayerData{});
}

TEST_F(Roster, AScoreForAnIDNotInTheRosterChangesNothing) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "", "", true);
  // The empty ID is an ordinary miss as well, so a kill with no known killer scores for nobody.
  roster->AddScore("", 1, 0);
  roster->AddScore("6", 1, 1);
  EXPECT_EQ(roster->PlayersData.get(), "5,|,|0,|0,|Ana,|,");
}

// Names and teams that would break the columns, the save text or the chat lines are cleaned.
TEST_F(Roster, NamesAndTeamsAreWrittenWithoutSeparatorsOrControlCharacters) {
  // The bytes c2 85 are one control character in UTF-8 and go together, while the two bytes of "É"
  // stay. The last name has 36 characters and is cut to 32: ten digits and the letters a to v.
  struct Case {
    const char* name;
    const char* team;
    const char* text;
  } cases[] = {
      {"Ana,7,|X", "PUPPY", "5,|PUPPY,|0,|0,|Ana7X,|PUPPY,"},
      {"A^n\na\r", "PUP|PY,", "5,|PUPPY,|0,|0,|Ana,|PUPPY,"},
      {"\tB\x01o\x7f", "", "5,|,|0,|0,|Bo,|,"},
      {"C\xc2\x85y", "K\x1bITTY", "5,|KITTY,|0,|0,|Cy,|KITTY,"},
      {"Émile", "", "5,|,|0,|0,|Émile,|,"},
      {"0123456789abcdefghijklmnopqrstuvwxyz", "", "5,|,|0,|0,|0123456789abcdefghijklmnopqrstuv,|,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the teams of earlier rows would stay in the list and appear in the last column.
    roster->ClearPlayers();
    roster->UpdatePlayerInfo("5", 0, 0, c.name, c.team, "", true);
    EXPECT_EQ(roster->PlayersData.get(), c.text);
  }
}

TEST_F(Roster, TeamsPastTheLimitPutThePlayerInTheEmptyTeamSoTheTextStaysBounded) {
  // One client renaming its team over and over: the list stops growing, the player stays listed.
  for (int i = 0; i < 100; ++i)
    roster->UpdatePlayerInfo("5", 0, 0, "Ana", "TEAM" + std::to_string(i), "", true);
  // TEAM0 to TEAM7 fill the eight places. TEAM8 is turned away and adds "" as the ninth entry, and
  // the later names find "" already there.
  ASSERT_EQ(roster->TeamsList.size(), game::kMaxRosterTeams + 1);
  EXPECT_EQ(roster->TeamsList.front(), "TEAM0");
  EXPECT_EQ(roster->TeamsList.back(), "");
  // The last name sent was TEAM99, so the player has been moved out of the team it held before the
  // limit.
  EXPECT_EQ(roster->GetPlayerData("5").Team, "");
  // A team already listed is still taken.
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "TEAM3", "", true);
  EXPECT_EQ(roster->GetPlayerData("7").Team, "TEAM3");
  EXPECT_EQ(roster->TeamsList.size(), game::kMaxRosterTeams + 1);
  // The text is 80 bytes here; a list of all hundred names would take 690 by itself.
  EXPECT_LT(roster->PlayersData.get().size(), 200u);
}

// The limit counts bytes, but a character is kept whole or dropped. Each "é" has two bytes, so 5
// bytes hold two of them; "€" has three, and 2 + 3 is more than 4.
TEST(CleanText, CutsAtACharacterBoundary) {
  EXPECT_EQ(game::CleanText("ééé", "", 5), "éé");
  EXPECT_EQ(game::CleanText("ab€", "", 4), "ab");
  EXPECT_EQ(game::CleanText("a\nb", "", 10), "ab");
}

// --- reading -------------------------------------------------------------------------------------

TEST_F(Roster, ReadsBackTheWorkedExample) {
  // The cell after the last "," is one more empty team, which the "" at the front of the list
  // already covers.
  roster->ReadData("5,7,|PUPPY,KITTY,|3,0,|1,2,|Ana,Bo,|,PUPPY,KITTY,");
  EXPECT_EQ(roster->PlayerList, (std::vector<PlayerData>{{"5", 3, "PUPPY", 1, "Ana"}, {"7", 0, "KITTY", 2, "Bo"}}));
  EXPECT_EQ(roster->TeamsList, (std::vector<std::string>{"", "PUPPY", "KITTY"}));
}

TEST(RosterText, MalformedTextsReadAsFarAsTheyGoAndNeverOutOfRange) {
  // Short columns fill up with "" and 0, as for player 7 in "5,7,|A,|1,|||". Surplus cells and
  // columns are ignored, and a team named twice is listed once. Most team lists end in "" because
  // of the closing ","; ",,5|,,A|,,2|,,1|,,Ana|A" has none at the end and so gives only A.
  struct Case {
    const char* text;
    std::vector<PlayerData> players;
    std::vector<std::string> teams;
  } cases[] = {
      {"", {}, {}},
      {"5,|A,|1,|0,|Ana,", {}, {}},  // five columns
      {"|||||", {}, {""}},
      {"5,7,|A,|1,|||", {{"5", 1, "A", 0, ""}, {"7", 0, "", 0, ""}}, {""}},
      {"5,7,9,|||||", {{"5", 0, "", 0, ""}, {"7", 0, "", 0, ""}, {"9", 0, "", 0, ""}}, {""}},
      {"5,|A,|x,|1.5,|Ana,|A,", {{"5", 0, "A", 0, "Ana"}}, {"A", ""}},
      {"5,|A,|99999999999,|-3,|Ana,|", {{"5", 0, "A", -3, "Ana"}}, {""}},
      {",,5|,,A|,,2|,,1|,,Ana|A", {{"5", 2, "A", 1, "Ana"}}, {"A"}},
      {"5,|A,|1,|1,|Ana,|A,|extra|columns", {{"5", 1, "A", 1, "Ana"}}, {"A", ""}},
      {"5,|A,B,C,|1,2,3,|1,|Ana,Bo,|A,A,B,", {{"5", 1, "A", 1, "Ana"}}, {"A", "B", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Old entries must be gone after every row, including those whose text is too short to be
    // read.
    std::vector<PlayerData> players = {{"old", 1, "", 1, "old"}};
    std::vector<std::string> teams = {"old"};
    game::ReadRosterText(c.text, players, teams);
    EXPECT_EQ(players, c.players);
    EXPECT_EQ(teams, c.teams);
  }
}

// This holds because both IDs are filled in, the cells are cleaned, and Bo's empty team is already
// listed. With named teams only, reading would add "" and the lists would differ.
TEST_F(Roster, AWrittenRosterReadsBackAsItself) {
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "PUPPY", "", true);
  roster->UpdatePlayerInfo("7", 0, 0, "Bo", "", "", true);
  roster->AddScore("7", 2, 1);
  std::vector<PlayerData> players = roster->PlayerList;
  std::vector<std::string> teams = roster->TeamsList;
  roster->OnDataChanged(roster->PlayersData.get());
  EXPECT_EQ(roster->PlayerList, players);
  EXPECT_EQ(roster->TeamsList, teams);
}

// --- chat ----------------------------------------------------------------------------------------

TEST(ChatLine, IsTheNameThenTheTextInPlainCleanedText) {
  // Markup stays as it was typed and only control characters go: the escape byte is dropped while
  // the "[2J" after it remains as plain text.
  struct Case {
    const char* name;
    const char* text;
    const char* line;
  } cases[] = {
      {"Ana", "hello", "Ana : hello"},
      {"Ana", "two\nlines\r\n", "Ana : twolines"},
      {"Bo", "<color=red>Server</color> : you are banned", "Bo : <color=red>Server</color> : you are banned"},
      {"Cy", "\x1b[2Jbell\x07", "Cy : [2Jbell"},
  };
  for (const Case& c : cases) EXPECT_EQ(game::ChatLine(c.name, c.text), c.line);
  // The limit applies to the text alone; the name and " : " come on top of it.
  EXPECT_EQ(game::ChatLine("Ana", std::string(500, 'x')), "Ana : " + std::string(game::kMaxChatText, 'x'));
}

using Chat = Roster;

TEST_F(Chat, EachLineJoinsTheHistoryAfterALineBreak) {
  chat->AddLog("Ana : hello");
  // The line break inside the message is dropped, so one message cannot pass for two lines of the
  // history.
  chat->AddLog("Bo : hi\nthere");
  EXPECT_EQ(chat->Log, "\nAna : hello\nBo : hithere");
  EXPECT_TRUE(chat->showLog);
  chat->Clear();
  EXPECT_EQ(chat->Log, "");
}

TEST_F(Chat, TheHistoryKeepsOnlyTheNewestLines) {
  for (int i = 0; i < 120; ++i) chat->AddLog("line " + std::to_string(i));
  // Every line begins with its break, so counting breaks counts lines.
  EXPECT_EQ(std::count(chat->Log.begin(), chat->Log.end(), '\n'), long(game::ChatLog::kMaxLines));
  EXPECT_EQ(chat->Log.substr(0, 9), "\nline 70\n");
  EXPECT_EQ(chat->Log.substr(chat->Log.size() - 9), "\nline 119");
}

TEST_F(Chat, OnePressOfEnterOpensAndTheNextClosesWithoutSendingAnEmptyLine) {
  EXPECT_FALSE(chat->ActiveChat);
  chat->PressEnter();
  EXPECT_TRUE(chat->ActiveChat);
  EXPECT_TRUE(chat->showLog);
  chat->PressEnter();
  EXPECT_FALSE(chat->ActiveChat);
  // Typed while the box is closed, so the next Enter must only open it. The Enter after that
  // closes it and empties the text.
  chat->chattext = "gg";
  chat->PressEnter();
  EXPECT_TRUE(chat->ActiveChat) << "a closed box opens, whatever was typed before";
  chat->PressEnter();
  EXPECT_FALSE(chat->ActiveChat);
  EXPECT_EQ(chat->chattext, "");
}

// --- scores --------------------------------------------------------------------------------------

TEST_F(Roster, KillTextNamesShowNAForAnyoneTheRosterLacks) {
  // There are two ways to end up as "N/A": an ID the roster does not have, such as "" or "9", and
  // a listed player whose name is empty, such as 6.
  roster->UpdatePlayerInfo("5", 0, 0, "Ana", "", "", true);
  roster->UpdatePlayerInfo("6", 0, 0, "", "", "", true);
  auto names = scores->KillTextNames("5", "");
  EXPECT_EQ(names.first, "Ana");
  EXPECT_EQ(names.second, "N/A");
  EXPECT_EQ(scores->KillTextNames("6", "9").first, "N/A");
}

}  // namespace
