// The player records: save text, record keys, unique IDs, the store and the roster.
#include "game/save/PlayerSave.h"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <set>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/settings/Settings.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/hub/HubSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/net/DeviceKey.h"
#include "game/net/GameManager.h"
#include "game/save/CharacterManager.h"
#include "tests/support/Devices.h"

namespace {

using game::PlayerSave;
using game::PlayerSaveData;

// The shared sample record. Each field differs from its default, so a field lost or swapped on the
// way through a text or the store breaks the equality checks. With the active scene "zombieland"
// its record key is "U1_zombieland_K1_Ana", which several tests spell out, so changing the ID,
// name or character key here means changing them too.
PlayerSaveData Ana() {
  PlayerSaveData d;
  d.UID = "U1";
  d.PlayerName = "Ana";
  // Inventory and sticker texts use "," and "|" freely but hold no "^", the one character that
  // would be taken for a field border.
  d.ItemData = "XB3,XB7,|2,1,|-1,-1,|0,0,";
  d.EquipData = "XB7,|";
  d.FPSItemIndex = 2;
  d.Position = "10.5,3,-7.25";
  d.LevelName = "zombieland";
  d.Food = 80;
  d.Water = 60;
  d.Health = 100;
  d.CharacterKey = "K1";
  return d;
}

// --- texts -------------------------------------------------------------------------------------

TEST(SaveText, JoinsElevenFieldsWithCaretsInSaveOrder) {
  EXPECT_EQ(PlayerSave::PlayerSaveDataText(Ana()),
            "U1^Ana^XB3,XB7,|2,1,|-1,-1,|0,0,^XB7,|^2^10.5,3,-7.25^zombieland^80^60^100^K1");
  // Empty texts leave nothing between the carets while integers still write 0. All ten carets
  // remain, so a blank record still has the eleven parts that reading requires.
  EXPECT_EQ(PlayerSave::PlayerSaveDataText(PlayerSaveData{}), "^^^^0^^^0^0^0^");
}

// The comparison uses the defaulted operator==, so a field added to the struct is covered here
// once Ana() gives it a value other than its default.
TEST(SaveText, ReadsBackWhatItWrote) {
  std::optional<PlayerSaveData> back = PlayerSave::GetSaveDataFromText(PlayerSave::PlayerSaveDataText(Ana()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Ana());
}

// Only texts with fewer than eleven parts are refused; bad numbers in a complete text become 0.
// With more than eleven parts the nine fields after the name are counted from the end:
// "U1^^^Bo^i^e^..." has thirteen parts, so the two surplus ones join the name with their carets
// and give "^^Bo". This holds only while the other fields contain no "^".
TEST(SaveText, MalformedTextsYieldNothingOrSafeFields) {
  struct Case {
    const char* text;
    bool accepted;
    const char* name;
    int fpsIndex, food, water, health;
    const char* key;
  };
  const Case cases[] = {
      {"", false, "", 0, 0, 0, 0, ""},
      {"U1^Ana^i^e^2^1,2,3^zombieland^80^60^100", false, "", 0, 0, 0, 0, ""},  // ten parts
      {"^^^^^^^^^^", true, "", 0, 0, 0, 0, ""},                                 // eleven empty parts
      {"U1^Ana^i^e^x^1,2,3^zombieland^8o^60.5^^K1", true, "Ana", 0, 0, 0, 0, "K1"},  // numbers that do not parse
      {"U1^Ana^i^e^-3^1,2,3^zombieland^80^60^100^K1", true, "Ana", 0, 80, 60, 100, "K1"},  // negative held index
      {"U1^A^na^i^e^2^1,2,3^zombieland^80^60^100^K1", true, "A^na", 2, 80, 60, 100, "K1"},  // "^" in the name
      {"U1^^^Bo^i^e^1^1,2,3^zl^1^2^3^K9", true, "^^Bo", 1, 1, 2, 3, "K9"},
      {"U1^Ana^i^e^2^1,2,3^zombieland^80^60^99999999999^K1", true, "Ana", 2, 80, 60, 0, "K1"},  // out of range
      {"U1^Ana^i^e^ 2^1,2,3^zombieland^+80^60^100^K1", true, "Ana", 0, 0, 60, 100, "K1"},       // not plain decimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<PlayerSaveData> d = PlayerSave::GetSaveDataFromText(c.text);
    // A mismatch here ends the whole test, which keeps the checks below from reading an empty
    // optional. For refused texts the remaining columns of the row are not compared.
    ASSERT_EQ(d.has_value(), c.accepted);
    if (!d) continue;
    EXPECT_EQ(d->PlayerName, c.name);
    EXPECT_EQ(d->FPSItemIndex, c.fpsIndex);
    EXPECT_EQ(d->Food, c.food);
    EXPECT_EQ(d->Water, c.water);
    EXPECT_EQ(d->Health, c.health);
    EXPECT_EQ(d->CharacterKey, c.key);
  }
  // The fields after a split name stay where they belong.
  std::optional<PlayerSaveData> split = PlayerSave::GetSaveDataFromText("U1^A^na^inv^stk^2^1,2,3^zl^80^60^100^K1");
  // Twelve parts, one more than needed: the name takes "A^na", and the four fields checked here
  // must not shift by one.
  ASSERT_TRUE(split);
  EXPECT_EQ(split->ItemData, "inv");
  EXPECT_EQ(split->EquipData, "stk");
  EXPECT_EQ(split->Position, "1,2,3");
  EXPECT_EQ(split->LevelName, "zl");
}

TEST(PositionText, WritesUpToSevenDigitsWithAPointWhateverTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied at once because the pointer returned by setlocale may be overwritten by the
  // next setlocale call.
  std::string saved = previous ? previous : "C";
  // Where this locale is not installed, setlocale changes nothing and the checks below run under
  // the previous locale, so they then prove nothing about the decimal comma.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, where that locale exists
  EXPECT_EQ(PlayerSave::PositionText({10.5f, 3, -7.25f}), "10.5,3,-7.25");
  // Seven significant digits count from the first nonzero digit: a third gives seven places after
  // the point, while 123456.78 has six digits before it and keeps only one after, rounded to
  // 123456.8.
  EXPECT_EQ(PlayerSave::PositionText({1.0f / 3.0f, 123456.78f, 0}), "0.3333333,123456.8,0");
  // Reading is also done under the comma locale, since "10.5" would stop at the point if the
  // parser followed the locale.
  std::optional<engine::Vec3> p = PlayerSave::ParsePosition("10.5,3,-7.25");
  // The locale belongs to the whole process. It is restored before the ASSERT, which would leave
  // the function on failure and let the comma leak into later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, engine::Vec3(10.5f, 3, -7.25f));
}

// Too few parts and an unreadable coordinate are different outcomes: the first gives no position
// at all, the second a position with 0 in that place. An empty part counts as a part, so "1.5,,3"
// is accepted as (1.5, 0, 3), and a fourth part is ignored.
TEST(PositionText, ReadsUnusableCoordinatesAsZero) {
  struct Case {
    const char* text;
    std::optional<engine::Vec3> position;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"1,2", std::nullopt},
      {"1,2,3", engine::Vec3(1, 2, 3)},
      {"1,2,3,4", engine::Vec3(1, 2, 3)},
      {"x,2,3", engine::Vec3(0, 2, 3)},
      {"nan,inf,-inf", engine::Vec3(0, 0, 0)},
      {"1e39,2,3", engine::Vec3(0, 2, 3)},  // beyond a float
      {"1.5,,3", engine::Vec3(1.5f, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlayerSave::ParsePosition(c.text), c.position);
  }
}

// The generated IDs use only hex digits and hyphens, so their own separators do not mix with the
// underscores. The scene name inside the key is what gives one character a separate record in each
// level.
TEST(RecordKey, JoinsUserSceneCharacterAndNameWithUnderscores) {
  EXPECT_EQ(PlayerSave::RecordKey("6553F100-2625A0-75BCD15", "zombieland", "6553F17A-4C4B40-A2B4C", "Ana"),
            "6553F100-2625A0-75BCD15_zombieland_6553F17A-4C4B40-A2B4C_Ana");
}

// --- unique IDs --------------------------------------------------------------------------------

TEST(UniqueID, FormatsThreeUpperCaseHexParts) {
  // 1700000000 seconds is 6553F100 in hex, 2.5 seconds of run time is 2500000 microseconds or
  // 2625A0, and the random number 123456789 is 75BCD15.
  EXPECT_EQ(PlayerSave::FormatUniqueID(1700000000, 2.5f, 123456789), "6553F100-2625A0-75BCD15");
  // Whole seconds and microseconds round to the nearest, ties to even; no leading zeros.
  EXPECT_EQ(PlayerSave::FormatUniqueID(16.5, 0, 0), "10-0-0");
  // 17.5 lies between 17 and 18 and goes to the even 18, hex 12, just as 16.5 above goes down to
  // 16, hex 10. The run time of 1.5 microseconds becomes 2.
  EXPECT_EQ(PlayerSave::FormatUniqueID(17.5, 0.0000015f, 10), "12-2-A");
  // Negative parts keep their 32-bit pattern.
  EXPECT_EQ(PlayerSave::FormatUniqueID(-1, 0, 0), "FFFFFFFF-0-0");
}

// The world is not stepped between the calls, so the IDs cannot rely on game time moving on to
// differ from one another.
TEST(UniqueID, NeverRepeatsOnADeviceWithinOneTick) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  const std::regex form("[0-9A-F]+-[0-9A-F]+-[0-9A-F]+");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string id = PlayerSave::GetUniqueID();
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    // The second member returned by insert is false when the set already holds the ID, which is
    // how a repeat is caught.
    ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
  }
}

// --- the store and the roster ------------------------------------------------------------------

class SaveStore : public ::testing::Test {
 protected:
  // The order matters: the scene files must exist before the device that reads them is made, and
  // the scope must be open before the scene is loaded and components are created. The loaded
  // scene, "zombieland", becomes part of the record keys. A failed ASSERT in here keeps the test
  // body from running.
  void SetUp() override {
    support::WriteFile(assets_.path() / "scenes/zombieland.json",
                       R"({"objects": [{"name": "Managers", "components": [{"type": "GameManager"}]}]})");
    support::WriteFile(assets_.path() / "scenes/mainmenu.json", R"({"objects": []})");
    devices_ = std::make_unique<support::Devices>(1, support::DevicesOptions{.assetsFolder = assets_.path()});
    scope_ = std::make_unique<engine::World::Scope>(world());
    ASSERT_EQ(world().LoadSceneNow("zombieland"), "");
    manager_ = world().FindObjectOfType<game::GameManager>();
    ASSERT_NE(manager_, nullptr);
    // The save component finds the game manager through the hub; with this pointer null it builds
    // no save text.
    game::HubSystem::Of(world()).gameManager = manager_;
    // The component is only added here. OnStart waits for the first Step, so tests that do not
    // step the world start without a user ID or key pair in the store.
    save_ = world().CreateObject("Save")->AddComponent<PlayerSave>();
  }
  // The scope refers to the world and must close while the devices still exist.
  void TearDown() override { scope_.reset(); }
  engine::World& world() { return (*devices_)[0]; }
  // An absent key and a key holding an empty text both come back as "", so checks that a key is
  // gone use HasKey instead.
  static std::string S(const std::string& key) { return engine::Settings::GetString(key); }

  // Members are destroyed in reverse order of declaration, so the folder outlives the devices that
  // use it. Keep it declared first.
  support::TempFolder assets_{"vantor-save"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::World::Scope> scope_;
  // The two plain pointers do not own their objects, which live in the world. Loading another
  // scene would leave them dangling unless the objects are marked to survive it.
  game::GameManager* manager_ = nullptr;
  PlayerSave* save_ = nullptr;
};

// The prefixes are checked literally because records already stored on devices are found by them.
// Some end in "_" and others run straight into the record key, as in
// "FPSINDEXU1_zombieland_K1_Ana"; making them uniform would lose those saved values.
TEST_F(SaveStore, WritesTheElevenKeysOfARecordUnderItsKey) {
  ASSERT_TRUE(save_->WriteData(Ana()));
  const std::string key = "U1_zombieland_K1_Ana";
  EXPECT_EQ(S("PLAYER_" + key), "U1");
  EXPECT_EQ(S("NAME_" + key), "Ana");
  EXPECT_EQ(S("CHARACTERKEY_" + key), "K1");
  EXPECT_EQ(S("ITEM_" + key), "XB3,XB7,|2,1,|-1,-1,|0,0,");
  EXPECT_EQ(S("EQUIP_" + key), "XB7,|");
  EXPECT_EQ(engine::Settings::GetInt("FPSINDEX" + key), 2);
  EXPECT_EQ(S("POS" + key), "10.5,3,-7.25");
  EXPECT_EQ(S("LEVELNAME" + key), "zombieland");
  EXPECT_EQ(engine::Settings::GetInt("FOOD" + key), 80);
  EXPECT_EQ(engine::Settings::GetInt("WATER" + key), 60);
  EXPECT_EQ(engine::Settings::GetInt("HEALTH" + key), 100);
  EXPECT_EQ(save_->ReadData(key), Ana());
}

TEST_F(SaveStore, AnAbsentRecordReadsBlankAndANegativeHeldIndexAsZero) {
  EXPECT_EQ(save_->ReadData("nobody"), PlayerSaveData{});
  EXPECT_EQ(PlayerSave::PlayerSaveDataText(save_->ReadData("nobody")), "^^^^0^^^0^0^0^");
  // The value is put straight into the store, so it is the reading side that must turn -4 into 0,
  // whatever wrote it.
  engine::Settings::SetInt("FPSINDEX" + std::string("k"), -4);
  EXPECT_EQ(save_->ReadData("k").FPSItemIndex, 0);
}

TEST_F(SaveStore, RegistersEachPlayerOnce) {
  EXPECT_TRUE(save_->PlayersRegister("A"));
  EXPECT_TRUE(save_->PlayersRegister("B"));
  EXPECT_FALSE(save_->PlayersRegister("A"));
  EXPECT_EQ(S("PLAYERS"), "A,B,");
}

// Deleting overwrites instead of removing keys: user ID, name and character key stay, and the
// other fields return to their defaults, level name and position included. With health, food and
// water all 0, applying such a record gives a fresh character. The user is still listed once after
// both writes.
TEST_F(SaveStore, DeleteSaveBlanksTheRecordOfThisLevelOnly) {
  ASSERT_TRUE(save_->WriteData(Ana()));
  save_->DeleteSave("U1", "K1", "Ana");
  PlayerSaveData blank;
  blank.UID = "U1";
  blank.PlayerName = "Ana";
  blank.CharacterKey = "K1";
  EXPECT_EQ(save_->ReadData("U1_zombieland_K1_Ana"), blank);
  EXPECT_EQ(S("PLAYERS"), "U1,");
}

TEST_F(SaveStore, KeepsTheRosterInItsListAndRecords) {
  // The key is passed empty because CreateCharacter makes one and hands it back in the result.
  game::CreateResult ana = save_->CreateCharacter({"Ana", "", 1});
  game::CreateResult bo = save_->CreateCharacter({"Bo", "", 0});
  ASSERT_TRUE(ana.IsSuccess);
  ASSERT_TRUE(bo.IsSuccess);
  EXPECT_NE(ana.CharacterKey, bo.CharacterKey);
  EXPECT_EQ(S("CHARACTERS"), "," + ana.CharacterKey + "," + bo.CharacterKey);
  EXPECT_EQ(S("CHARACTER_" + ana.CharacterKey), "Ana");
  EXPECT_EQ(engine::Settings::GetInt("CharacterIndex_" + ana.CharacterKey), 1);
  EXPECT_FALSE(save_->SaveCharacter({"Other", ana.CharacterKey, 0})) << "a key that has a record";

  // A listed key without its record, and empty entries, are left out.
  engine::Settings::SetString("CHARACTERS", S("CHARACTERS") + ",,GHOST,");
  // An entry counts only if its character record exists, so "GHOST" is skipped. The others keep
  // the order of the list.
  EXPECT_EQ(save_->LoadAllCharacters(), (std::vector<game::CharacterSaveData>{{"Ana", ana.CharacterKey, 1},
                                                                               {"Bo", bo.CharacterKey, 0}}));

  // Removing a character from the menu leaves its level records and blanks a menu record.
  manager_->UserID = "U1";
  PlayerSaveData record = Ana();
  record.CharacterKey = ana.CharacterKey;
  ASSERT_TRUE(save_->WriteData(record));
  // Loading a scene destroys the objects of the old one. Both components must survive it, as the
  // pointers are used again after the menu has loaded.
  world().DontDestroyOnLoad(manager_->gameObject());
  world().DontDestroyOnLoad(save_->gameObject());
  ASSERT_EQ(world().LoadSceneNow("mainmenu"), "");
  // The active scene is now "mainmenu", so the blank record goes under a menu key and the one
  // written in "zombieland" is not touched.
  save_->RemoveCharacter({"Ana", ana.CharacterKey, 1});
  EXPECT_EQ(S("PLAYER_U1_mainmenu_" + ana.CharacterKey + "_Ana"), "U1");
  // The list is rebuilt from its entries: ",<Ana>,<Bo>,,GHOST," becomes ",<Bo>,GHOST". Empty
  // entries disappear, but a listed key without a record is kept.
  EXPECT_EQ(S("CHARACTERS"), "," + bo.CharacterKey + ",GHOST");
  EXPECT_FALSE(engine::Settings::HasKey("CHARACTER_" + ana.CharacterKey));
  EXPECT_FALSE(engine::Settings::HasKey("CharacterIndex_" + ana.CharacterKey));
  EXPECT_EQ(save_->ReadData("U1_zombieland_" + ana.CharacterKey + "_Ana"), record);
  EXPECT_EQ(save_->LoadCharacter(ana.CharacterKey), game::CharacterSaveData{});
}

TEST_F(SaveStore, GivesTheDeviceAUserIDOnce) {
  // The first step runs OnStart, which makes the ID, stores it and passes it to the game manager.
  world().Step(1.f / 60);
  ASSERT_FALSE(manager_->UserID.empty());
  EXPECT_EQ(S("UID"), manager_->UserID);
  EXPECT_TRUE(world().log().Contains("UID is generated " + manager_->UserID));
  std::string first = manager_->UserID;
  // Clearing the manager's copy leaves the store as the only source, so the second component shows
  // that a stored ID is taken over and not replaced.
  manager_->UserID.clear();
  world().CreateObject("Save2")->AddComponent<PlayerSave>();
  world().Step(1.f / 60);
  EXPECT_EQ(manager_->UserID, first);
  EXPECT_TRUE(world().log().Contains("UID is " + first));
}

TEST_F(SaveStore, MakesTheDevicesKeyPairWithItsUserIDAndForAnOlderUserIDWithout) {
  world().Step(1.f / 60);
  const std::string pub = S("UID_PUB");
  // The keys are stored as text with two characters for each byte.
  EXPECT_EQ(pub.size(), 2 * game::DeviceKey::kPublicKeyBytes);
  EXPECT_EQ(S("UID_KEY").size(), 2 * game::DeviceKey::kSecretKeyBytes);
  // The secret key must never reach the log; keep that in mind when adding log lines around the
  // key pair.
  EXPECT_FALSE(world().log().Contains(S("UID_KEY")));
  EXPECT_FALSE(world().log().Contains("no key pair yet")) << "made with the UID, not afterwards";

  // A device from before the keys: its UID stays, and it gets a pair of its own.
  engine::Settings::DeleteKey("UID_KEY");
  engine::Settings::DeleteKey("UID_PUB");
  const std::string uid = manager_->UserID;
  manager_->UserID.clear();
  world().CreateObject("Save2")->AddComponent<PlayerSave>();
  world().Step(1.f / 60);
  EXPECT_EQ(manager_->UserID, uid);
  EXPECT_EQ(S("UID"), uid);
  EXPECT_EQ(S("UID_PUB").size(), 2 * game::DeviceKey::kPublicKeyBytes);
  EXPECT_NE(S("UID_PUB"), pub);
  EXPECT_TRUE(world().log().Contains("The device has no key pair yet: one is made"));
}

TEST_F(SaveStore, TheCharacterManagerCreatesAndChoosesRosterCharacters) {
  // The character manager reaches the roster through the hub, so this must be set before it
  // creates a character.
  game::HubSystem::Of(world()).playerSave = save_;
  auto* characters = world().CreateObject("Characters")->AddComponent<game::CharacterManager>();
  // Default presets are enough, since only their number matters here: two presets allow the
  // indices 0 and 1.
  characters->CharacterPresets.resize(2);
  characters->SelectCreateCharacter(1);
  EXPECT_FALSE(characters->CreateCharacter("")) << "a name is needed";
  ASSERT_TRUE(characters->CreateCharacter("Ana"));
  EXPECT_EQ(manager_->UserName, "Ana");
  ASSERT_FALSE(manager_->CharacterKey.empty());
  EXPECT_EQ(save_->LoadCharacter(manager_->CharacterKey), (game::CharacterSaveData{"Ana", manager_->CharacterKey, 1}));

  // The chosen record's preset is clamped into the presets.
  struct Case {
    int stored, chosen;
  };
  // A stored index can lie outside the current presets. With two of them, 5 comes down to 1 and -3
  // goes up to 0.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{-3, 0}}) {
    characters->SetupCharacter({"Bo", "KB", c.stored});
    EXPECT_EQ(characters->CharacterIndex, c.chosen) << c.stored;
    EXPECT_EQ(manager_->UserName, "Bo");
    EXPECT_EQ(manager_->CharacterKey, "KB");
  }
  // Without presets the index is taken as it is and the identity left alone.
  characters->CharacterPresets.clear();
  characters->SetupCharacter({"Cy", "KC", 7});
  EXPECT_EQ(characters->CharacterIndex, 7);
  // "Bo" is left from the last case of the loop, which shows that "Cy" was not taken over.
  EXPECT_EQ(manager_->UserName, "Bo");
}

// --- applying records to a character ----------------------------------------------------------

class SaveCharacter : public SaveStore {
 protected:
  // The components are added before the step so that the character finds its inventory when it
  // starts. Hit points stay at 100 while the maximum is raised to 150, so a test can tell an
  // untouched character (100) from one restored to full (150).
  game::CharacterSystem* MakeCharacter(bool withInventory, bool withNeeds = false) {
    engine::GameObject* body = world().CreateObject("Walker");
    if (withInventory) body->AddComponent<game::CharacterInventory>();
    auto* character = body->AddComponent<game::CharacterSystem>();
    if (withNeeds) body->AddComponent<game::CharacterLiving>();
    world().Step(1.f / 60);  // found its inventory, started
    character->HPmax = 150;
    character->CharacterKey = "K1";
    body->transform().SetPosition({10.5f, 3, -7.25f});
    return character;
  }
};

TEST_F(SaveCharacter, BuildsTheSaveTextOfTheLocalPlayersCharacter) {
  game::CharacterSystem* bare = MakeCharacter(false);
  manager_->UserID = "U1";
  manager_->UserName = "Ana";
  // User ID and name come from the game manager, the character key from the character itself.
  // Without inventory and needs components their texts are empty and their numbers 0.
  EXPECT_EQ(save_->GetPlayerSaveToText(bare), "U1^Ana^^^0^10.5,3,-7.25^zombieland^0^0^100^K1");
  // Building the save text also registers the user in the store.
  EXPECT_EQ(S("PLAYERS"), "U1,");
  EXPECT_EQ(save_->GetPlayerSaveToText(nullptr), "");
  game::HubSystem::Of(world()).gameManager = nullptr;
  EXPECT_EQ(save_->GetPlayerSaveToText(bare), "");
}

// A record counts as blank only when health, food and water are all 0 or less. "10^0^0" still has
// food, so its health of 0 is kept and the character is dead, while "0^0^-20" is blank and gives
// the full 150. Fewer than three coordinates leave the character where it stands.
TEST_F(SaveCharacter, AppliesPositionHealthAndTheRuleForBlankRecords) {
  struct Case {
    const char* text;
    int hp;
    engine::Vec3 position;
  };
  const Case cases[] = {
      {"U1^Ana^^^0^1,2,3^zombieland^80^60^40^K1", 40, {1, 2, 3}},
      {"U1^Ana^^^0^1,2^zombieland^80^60^40^K1", 40, {10.5f, 3, -7.25f}},      // too few coordinates
      {"U1^Ana^^^0^^zombieland^0^0^0^K1", 150, {10.5f, 3, -7.25f}},           // blank: a fresh character
      {"U1^Ana^^^0^1,nan,3^zombieland^10^0^0^K1", 0, {1, 0, 3}},              // health 0 with food: dead
      {"U1^Ana^^^0^1,2,3^zombieland^0^0^-20^K1", 150, {1, 2, 3}},             // erased and worse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets a new character, because the previous one has already been moved and had its
    // hit points changed.
    game::CharacterSystem* character = MakeCharacter(true);
    save_->ReceiveDataAndApply(c.text, character);
    EXPECT_EQ(character->HP.get(), c.hp);
    EXPECT_EQ(character->transform().position(), c.position);
  }
  // Without an inventory, or from a short text, nothing is applied.
  game::CharacterSystem* bare = MakeCharacter(false);
  save_->ReceiveDataAndApply("U1^Ana^^^0^1,2,3^zombieland^80^60^40^K1", bare);
  EXPECT_EQ(bare->HP.get(), 100);
  game::CharacterSystem* other = MakeCharacter(true);
  save_->ReceiveDataAndApply("U1^Ana^^^0^1,2,3^zombieland^80^60", other);
  EXPECT_EQ(other->HP.get(), 100);
}

TEST_F(SaveCharacter, TheHostStoresItsOwnHitPointsNotThoseASaveTextClaims) {
  game::CharacterSystem* character = MakeCharacter(true);
  // The user ID, name and character key must equal those in the text, or SaveToServer refuses it.
  character->UserID = "U1";
  character->UserName = "Ana";
  character->HP = 30;
  // A client claims full health in its save, then asks for its record back.
  ASSERT_TRUE(save_->SaveToServer("U1^Ana^^^0^1,2,3^zombieland^0^0^150^K1", *character));
  EXPECT_EQ(engine::Settings::GetInt("HEALTHU1_zombieland_K1_Ana"), 30);
  // The returned text is only tested for presence; what matters is that the call also applies the
  // record to the host's character.
  ASSERT_TRUE(save_->GetDataFromServer("U1_zombieland_K1_Ana", *character));
  EXPECT_EQ(character->HP.get(), 30);
  // Nor does asking for the record again heal wounds taken since the last save.
  character->HP = 10;
  // The lower of the current and the stored value wins: 10 now against 30 stored stays 10, while
  // the fresh 150 below drops to 30.
  ASSERT_TRUE(save_->GetDataFromServer("U1_zombieland_K1_Ana", *character));
  EXPECT_EQ(character->HP.get(), 10);
  // A rejoining player's fresh character takes the saved wounds.
  character->HP = 150;
  ASSERT_TRUE(save_->GetDataFromServer("U1_zombieland_K1_Ana", *character));
  EXPECT_EQ(character->HP.get(), 30);
}

TEST_F(SaveCharacter, TheHostReadsTheInventoryOfTheRecordItKeepsForACharacter) {
  game::CharacterSystem* character = MakeCharacter(true);
  character->UserID = "U1";
  character->UserName = "Ana";
  EXPECT_EQ(save_->StoredItemText(*character), "") << "no record yet";
  // The inventory text is stored as it was sent, unlike health, which comes from the host's
  // character.
  ASSERT_TRUE(save_->SaveToServer("U1^Ana^XB23,XB7,|1,2,|-1,-1,|0,1,^^0^1,2,3^zombieland^0^0^100^K1", *character));
  EXPECT_EQ(save_->StoredItemText(*character), "XB23,XB7,|1,2,|-1,-1,|0,1,");
  // Another character of the same user, or another name, has a record of its own.
  character->UserName = "Bo";
  EXPECT_EQ(save_->StoredItemText(*character), "");
  character->UserID = "";
  EXPECT_EQ(save_->StoredItemText(*character), "");
}

TEST_F(SaveCharacter, CarriesFoodAndWaterBothWays) {
  game::CharacterSystem* character = MakeCharacter(true, true);
  auto* needs = character->gameObject().GetComponent<game::CharacterLiving>();
  needs->Hungry = 42;
  needs->Water = 17;
  manager_->UserID = "U1";
  manager_->UserName = "Ana";
  // An inventory component that holds nothing writes "|||", whereas a character without one writes
  // an empty text. Hungry fills the food field: it counts down, so 0 is starving and 100 is full.
  EXPECT_EQ(save_->GetPlayerSaveToText(character), "U1^Ana^|||^^0^10.5,3,-7.25^zombieland^42^17^100^K1");
  struct Case {
    const char* text;
    int hungry, water;
  } cases[] = {
      {"U1^Ana^^^0^1,2,3^zombieland^80^60^40^K1", 80, 60},
      {"U1^Ana^^^0^1,2,3^zombieland^0^0^0^K1", 100, 100},  // blank: a fresh character
      {"U1^Ana^^^0^1,2,3^zombieland^0^5^40^K1", 0, 5},     // starving is kept
  };
  for (const Case& c : cases) {
    game::CharacterSystem* other = MakeCharacter(true, true);
    save_->ReceiveDataAndApply(c.text, other);
    auto* n = other->gameObject().GetComponent<game::CharacterLiving>();
    EXPECT_EQ(n->Hungry.get(), c.hungry) << c.text;
    EXPECT_EQ(n->Water.get(), c.water) << c.text;
  }
}

// Needs follow the same rule as hit points: the host stores its own values, and a request can
// lower them but not raise them. Food at 10 against 30 stored stays 10, while a fresh 100 drops to
// 30.
TEST_F(SaveCharacter, TheHostStoresItsOwnNeedsAndARecordRequestNeverFeeds) {
  game::CharacterSystem* character = MakeCharacter(true, true);
  auto* needs = character->gameObject().GetComponent<game::CharacterLiving>();
  character->UserID = "U1";
  character->UserName = "Ana";
  needs->Hungry = 30;
  needs->Water = 20;
  // The text claims a full belly: the record keeps the host's.
  ASSERT_TRUE(save_->SaveToServer("U1^Ana^^^0^1,2,3^zombieland^100^100^100^K1", *character));
  EXPECT_EQ(engine::Settings::GetInt("FOODU1_zombieland_K1_Ana"), 30);
  EXPECT_EQ(engine::Settings::GetInt("WATERU1_zombieland_K1_Ana"), 20);
  needs->Hungry = 10;  // drained since the save
  ASSERT_TRUE(save_->GetDataFromServer("U1_zombieland_K1_Ana", *character));
  EXPECT_EQ(needs->Hungry.get(), 10);
  EXPECT_EQ(needs->Water.get(), 20);
  // A rejoining player's fresh character takes the saved needs.
  needs->Hungry = 100;
  needs->Water = 100;
  ASSERT_TRUE(save_->GetDataFromServer("U1_zombieland_K1_Ana", *character));
  EXPECT_EQ(needs->Hungry.get(), 30);
  EXPECT_EQ(needs->Water.get(), 20);
}

// Food and water are an exception to absent numbers reading as 0: in a record that otherwise
// exists they read as 100, since 0 would make the returning character starve. Where no record
// exists they stay 0.
TEST_F(SaveStore, ARecordKeptWithoutFoodAndWaterReadsThemFull) {
  ASSERT_TRUE(save_->WriteData(Ana()));
  const std::string key = "U1_zombieland_K1_Ana";
  engine::Settings::DeleteKey("FOOD" + key);
  engine::Settings::DeleteKey("WATER" + key);
  PlayerSaveData old = save_->ReadData(key);
  EXPECT_EQ(old.Food, 100);
  EXPECT_EQ(old.Water, 100);
  EXPECT_EQ(old.Health, Ana().Health);
  // No record at all is still blank.
  EXPECT_EQ(save_->ReadData("nobody").Food, 0);
}

TEST_F(SaveStore, ARecordKeptBeforeNeedsWithBothAtZeroReadsThemFullButANewOneStarves) {
  // What a character without hunger and thirst stored: food and water 0, alive.
  PlayerSaveData starving = Ana();
  starving.Food = 0;
  starving.Water = 0;
  // The health must be above 0, otherwise the record would be a blank one and not that of a
  // living, starving character.
  ASSERT_GT(starving.Health, 0);
  ASSERT_TRUE(save_->WriteData(starving));
  const std::string key = "U1_zombieland_K1_Ana";
  EXPECT_EQ(save_->ReadData(key).Food, 0) << "a record written now keeps a starving character starving";
  EXPECT_EQ(save_->ReadData(key).Water, 0);
  // WriteData also leaves a "NEEDS" key beside the record. It tells a real 0 from one stored
  // without hunger and thirst: with the mark both zeros are kept, without it they read as 100.
  // Dropping the mark from WriteData would feed starving characters on each load.
  engine::Settings::DeleteKey("NEEDS" + key);  // as every record kept before the mark
  EXPECT_EQ(save_->ReadData(key).Food, 100);
  EXPECT_EQ(save_->ReadData(key).Water, 100);
  EXPECT_EQ(save_->ReadData(key).Health, starving.Health);
}

}  // namespace
