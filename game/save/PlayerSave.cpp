// PlayerSave, in sections: unique IDs; texts and keys; the store; records of characters;
// the roster; start-up.
#include "game/save/PlayerSave.h"

#include <charconv>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Fail.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/settings/Settings.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/GameText.h"
#include "game/core/UniqueID.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/net/DeviceKey.h"
#include "game/net/GameManager.h"
#include "game/net/ProvenIdentities.h"

namespace game {

namespace {

// Number of "^" separated fields that PlayerSaveDataText writes. GetSaveDataFromText counts back
// from the end with it, so a new field means changing all three together.
constexpr size_t kFields = 11;

// Needs both the flag and positive hit points: a character at 0 whose flag is still set counts as
// dead.
bool IsAlive(const CharacterSystem& c) { return c.IsAlive && c.HP.get() > 0; }

// True where this device may set the character's hit points and needs: the server, or a
// character that is not on the network.
bool ChangesVitalsHere(CharacterSystem& c) {
  engine::net::NetworkIdentity* identity = c.identity();
  return !identity || !identity->spawned() || identity->isServer();
}

CharacterLiving* NeedsOf(const CharacterSystem& c) { return c.gameObject().GetComponent<CharacterLiving>(); }

// Each value, or the maximum where absent. Hunger and thirst are kept with survival needs.
void SetVitals(CharacterSystem& c, std::optional<int> health, std::optional<int> food, std::optional<int> water) {
  // A given 0 is written as 0; just an absent value selects the maximum. ApplyVitals relies on
  // this to restore a hungry character with 0 food as hungry.
  c.HP = health.value_or(c.HPmax.get());
  if (CharacterLiving* needs = NeedsOf(c)) {
    needs->Hungry = food.value_or(needs->HungryMax);
    needs->Water = water.value_or(needs->WaterMax);
  }
}

// Inventory text, sticker text and held index into the record (empty and 0 without one).
void ReadInventory(const CharacterSystem& c, PlayerSaveData& into) {
  CharacterInventory* inventory = c.inventory.get();
  into.ItemData = inventory ? inventory->GetItemDataText() : "";
  into.EquipData = inventory ? inventory->GenStickerTextData() : "";
  // A negative index is stored as 0, the same clamp that ReadData and GetSaveDataFromText apply on
  // the way back.
  into.FPSItemIndex = inventory ? std::max(0, inventory->GetCollectorFPSindex()) : 0;
}

// Starter items, then the record's inventory and stickers, then the held record.
void ApplyInventory(CharacterInventory& inventory, const PlayerSaveData& data) {
  inventory.SetupStarterItem();
  inventory.SetItemsFromText(data.ItemData);
  inventory.UpdateSticker(data.EquipData);
  // The saved index refers to the restored list, so this comes after SetItemsFromText. An index
  // past the end equips nothing.
  if (data.FPSItemIndex >= 0 && data.FPSItemIndex < int(inventory.Items.size()))
    inventory.EquipItemByCollector(inventory.Items[size_t(data.FPSItemIndex)]);
}

// Decimal, whole text, C locale; anything else is 0.
int ParseInt(std::string_view text) {
  int value = 0;
  // from_chars stops at the first character it cannot use, hence the check of end below. "-4"
  // gives -4, while "12x", "+5", an empty text and a number too big for int all give 0.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

float ParseCoordinate(std::string_view text) {
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan"; the isfinite test turns them into 0 so that they
  // cannot reach a transform.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

// The record's eleven keys, in the order they are written, and the mark that its food and water
// were kept by a character that has them.
struct RecordKeys {
  std::string player, name, characterKey, item, equip, fpsIndex, pos, levelName, food, water, health, needs;
  // Some prefixes end in an underscore and some do not: for the key "U1_s_K1_Ann" the items are
  // under "ITEM_U1_s_K1_Ann" but the position under "POSU1_s_K1_Ann". The spelling is the storage
  // format, so changing one makes the values already stored under it unreachable.
  explicit RecordKeys(const std::string& key)
      : player("PLAYER_" + key),
        name("NAME_" + key),
        characterKey("CHARACTERKEY_" + key),
        item("ITEM_" + key),
        equip("EQUIP_" + key),
        fpsIndex("FPSINDEX" + key),
        pos("POS" + key),
        levelName("LEVELNAME" + key),
        food("FOOD" + key),
        water("WATER" + key),
        health("HEALTH" + key),
        needs("NEEDS" + key) {}
};

// Supplies the scene part of record keys; without a current world that part is empty.
std::string ActiveSceneName() {
  engine::World* world = engine::World::current();
  return world ? world->activeSceneName() : std::string();
}

}  // namespace

// --- unique IDs ------------------------------------------------------------------------------

std::string PlayerSave::FormatUniqueID(double secondsSinceEpoch, float runTime, int random) {
  return game::FormatUniqueID(secondsSinceEpoch, runTime, random);
}

std::string PlayerSave::GetUniqueID() { return game::GetUniqueID(); }

// --- texts and keys --------------------------------------------------------------------------

std::string PlayerSave::RecordKey(std::string_view userID, std::string_view sceneName, std::string_view characterKey,
                                  std::string_view playerName) {
  // User "U1" in scene "zombieland" with key "K1" and name "Ann" gives "U1_zombieland_K1_Ann". The
  // scene is part of the key, so a character has a separate record in each scene. Saving, loading
  // and blanking must pass the same four values to meet at the same record.
  std::string key;
  key.append(userID).append("_").append(sceneName).append("_").append(characterKey).append("_").append(playerName);
  return key;
}

std::string PlayerSave::PlayerSaveDataText(const PlayerSaveData& d) {
  // The order is the format: the parser finds fields by position, with the UID first and nine
  // fields after the name.
  return d.UID + "^" + d.PlayerName + "^" + d.ItemData + "^" + d.EquipData + "^" + std::to_string(d.FPSItemIndex) +
         "^" + d.Position + "^" + d.LevelName + "^" + std::to_string(d.Food) + "^" + std::to_string(d.Water) + "^" +
         std::to_string(d.Health) + "^" + d.CharacterKey;
}

std::optional<PlayerSaveData> PlayerSave::GetSaveDataFromText(std::string_view text) {
  // The parts are views into text; assigning them to the strings of the record copies them, so the
  // result does not depend on text afterwards.
  std::vector<std::string_view> parts = SplitText(text, '^');
  if (parts.size() < kFields) return std::nullopt;
  // A "^" typed in a name splits it: the name is every part between the UID and the last nine.
  size_t nameEnd = parts.size() - (kFields - 2);
  // With 11 parts nameEnd is 11 - 9 = 2 and the name is part 1 alone. The name "a^b" makes 12
  // parts, nameEnd is 3, and parts 1 and 2 are joined again.
  PlayerSaveData d;
  d.UID = parts[0];
  for (size_t i = 1; i < nameEnd; ++i) {
    // Puts back the separator that the split removed between two pieces of the name.
    if (i > 1) d.PlayerName += '^';
    d.PlayerName += parts[i];
  }
  // Start of the last nine parts. The size check above guarantees that rest[0] to rest[8] exist.
  const std::string_view* rest = &parts[nameEnd];
  d.ItemData = rest[0];
  d.EquipData = rest[1];
  d.FPSItemIndex = std::max(0, ParseInt(rest[2]));
  d.Position = rest[3];
  d.LevelName = rest[4];
  // A malformed number does not reject the record; ParseInt makes it 0.
  d.Food = ParseInt(rest[5]);
  d.Water = ParseInt(rest[6]);
  d.Health = ParseInt(rest[7]);
  d.CharacterKey = rest[8];
  return d;
}

std::string PlayerSave::PositionText(engine::Vec3 p) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    char buffer[32];
    // Seven significant digits in the shortest of fixed or exponent form, so (12.5, 0, -3.25)
    // becomes "12.5,0,-3.25". to_chars ignores the locale, which matters here: a decimal comma
    // would be taken for the separator.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, p[i], std::chars_format::general, 7);
    if (i) text += ',';
    text.append(buffer, end);
  }
  return text;
}

std::optional<engine::Vec3> PlayerSave::ParsePosition(std::string_view text) {
  std::vector<std::string_view> parts = SplitText(text, ',');
  // The empty position of a blank record ends here, and ApplyPlayerData then leaves the character
  // where it stands. A coordinate that is present but malformed reads as 0 instead.
  if (parts.size() < 3) return std::nullopt;
  return engine::Vec3(ParseCoordinate(parts[0]), ParseCoordinate(parts[1]), ParseCoordinate(parts[2]));
}

// --- the store -------------------------------------------------------------------------------

bool PlayerSave::PlayersRegister(const std::string& userID) {
  std::string players = engine::Settings::GetString("PLAYERS");
  // Whole entries are compared, so "U1" is not mistaken for a part of "U12". Each ID is stored
  // with a comma after it, as in "U1,U12,", and the empty piece after the last comma is skipped.
  for (std::string_view entry : SplitText(players, ','))
    if (!entry.empty() && entry == userID) return false;
  engine::Settings::SetString("PLAYERS", players + userID + ",");
  return true;
}

bool PlayerSave::WriteData(const PlayerSaveData& d) {
  // Filed under the scene active now, not under d.LevelName. That is how DeleteSave, whose blank
  // record has no level name, still reaches the record of the current scene.
  RecordKeys k(RecordKey(d.UID, ActiveSceneName(), d.CharacterKey, d.PlayerName));
  // The whole record goes into one batch with a single Commit, whose result is the answer to the
  // caller.
  engine::SettingsStore::Batch batch;
  batch.SetString(k.player, d.UID);
  batch.SetString(k.name, d.PlayerName);
  batch.SetString(k.characterKey, d.CharacterKey);
  batch.SetString(k.item, d.ItemData);
  batch.SetString(k.equip, d.EquipData);
  batch.SetInt(k.fpsIndex, d.FPSItemIndex);
  batch.SetString(k.pos, d.Position);
  batch.SetString(k.levelName, d.LevelName);
  batch.SetInt(k.food, d.Food);
  batch.SetInt(k.water, d.Water);
  batch.SetInt(k.health, d.Health);
  // Marks zeros in food and water as real values, so ReadData does not refill them.
  batch.SetInt(k.needs, 1);
  return engine::Settings::Commit(batch);
}

PlayerSaveData PlayerSave::ReadData(const std::string& recordKey) {
  RecordKeys k(recordKey);
  PlayerSaveData d;
  d.UID = engine::Settings::GetString(k.player);
  d.PlayerName = engine::Settings::GetString(k.name);
  d.CharacterKey = engine::Settings::GetString(k.characterKey);
  d.ItemData = engine::Settings::GetString(k.item);
  d.EquipData = engine::Settings::GetString(k.equip);
  d.FPSItemIndex = std::max(0, engine::Settings::GetInt(k.fpsIndex));
  d.Position = engine::Settings::GetString(k.pos);
  d.LevelName = engine::Settings::GetString(k.levelName);
  // A record kept before characters had hunger and thirst has no food and water keys, or holds
  // 0 in both (what a character without needs stored): it reads them full rather than starving a
  // living character. No record at all stays blank (a fresh character).
  const bool recorded = engine::Settings::HasKey(k.player);
  d.Food = engine::Settings::GetInt(k.food, recorded ? CharacterLiving::kDefaultMax : 0);
  d.Water = engine::Settings::GetInt(k.water, recorded ? CharacterLiving::kDefaultMax : 0);
  d.Health = engine::Settings::GetInt(k.health);
  // Without the mark, food 0, water 0 and health 40 read as full food and water; with it they stay
  // 0. The health test leaves an all-zero record alone, so that ApplyVitals can still recognise it
  // as blank.
  if (recorded && !engine::Settings::HasKey(k.needs) && d.Food <= 0 && d.Water <= 0 && d.Health > 0)
    d.Food = d.Water = CharacterLiving::kDefaultMax;
  return d;
}

// --- records of characters -------------------------------------------------------------------

PlayerSaveData PlayerSave::BuildRecord(CharacterSystem& character) {
  // Used without a null check: GetPlayerSaveToText and SavePlayer test for the game manager before
  // they call this, and a new caller must do the same.
  GameManager* manager = Vantor::gameManager();
  PlayerSaveData d;
  // User ID and name come from this device's game manager, while the key comes from the character.
  // SaveToServer compares all three with what the sending character carries, so they have to agree
  // for the save to be accepted.
  d.UID = manager->UserID;
  d.PlayerName = manager->UserName;
  d.CharacterKey = character.CharacterKey.get();
  ReadInventory(character, d);
  d.Position = PositionText(character.transform().position());
  d.LevelName = ActiveSceneName();
  d.Health = character.HP.get();
  CharacterLiving* needs = NeedsOf(character);
  d.Food = needs ? needs->Hungry.get() : 0;
  d.Water = needs ? needs->Water.get() : 0;
  return d;
}

std::string PlayerSave::GetPlayerSaveToText(CharacterSystem* character) {
  GameManager* manager = Vantor::gameManager();
  if (!manager || !character) return "";
  // Repeated saves do not grow the list, since PlayersRegister leaves an ID it already holds
  // alone.
  PlayersRegister(manager->UserID);
  return PlayerSaveDataText(BuildRecord(*character));
}

// Every check comes before WriteData, so a refused text leaves the stored record as it was. UID,
// key and name must match the sender because WriteData builds the storage key from them: a text
// naming another player would otherwise land in that player's record.
bool PlayerSave::SaveToServer(const std::string& text, CharacterSystem& sender) {
  const std::string& userID = sender.UserID.get();
  if (userID.empty()) return false;
  VANTOR_FAIL_IF(!ProvenIdentities::MayUseRecordsOf(sender, userID), false,
                 "Save refused: user ID " + userID + " is not proven on the sender's connection");
  // Keeps the last record made while alive instead of replacing it with one of 0 hit points.
  VANTOR_FAIL_IF(!IsAlive(sender), false, "Save from a dead character ignored: " + userID);
  std::optional<PlayerSaveData> data = GetSaveDataFromText(text);
  VANTOR_FAIL_IF(!data, false, "Save text refused: fewer than 11 fields");
  VANTOR_FAIL_IF(data->UID != userID || data->CharacterKey != sender.CharacterKey.get() ||
                     data->PlayerName != sender.UserName.get(),
                 false, "Save text refused: it names another player than " + userID);
  // Hit points and needs are the host's: the record keeps the host's, not what the text claims.
  data->Health = sender.HP.get();
  if (CharacterLiving* needs = NeedsOf(sender)) {
    data->Food = needs->Hungry.get();
    data->Water = needs->Water.get();
  }
  return WriteData(*data);
}

// Answers the item text of the character's record in the active scene. A refused request and a
// missing record both give an empty text, so a caller cannot tell them apart.
std::string PlayerSave::StoredItemText(CharacterSystem& character) {
  const std::string& userID = character.UserID.get();
  if (userID.empty() || !ProvenIdentities::MayUseRecordsOf(character, userID)) return "";
  return ReadData(RecordKey(userID, ActiveSceneName(), character.CharacterKey.get(), character.UserName.get())).ItemData;
}

std::optional<std::string> PlayerSave::GetDataFromServer(const std::string& recordKey, CharacterSystem& requester) {
  const std::string& userID = requester.UserID.get();
  if (userID.empty()) return std::nullopt;
  VANTOR_FAIL_IF(!ProvenIdentities::MayUseRecordsOf(requester, userID), std::nullopt,
                 "Record request refused: user ID " + userID + " is not proven on the requester's connection");
  // The key is rebuilt from the requester's own values and compared whole, so a request can name
  // one record: that of this character in the active scene.
  VANTOR_FAIL_IF(recordKey != RecordKey(userID, ActiveSceneName(), requester.CharacterKey.get(), requester.UserName.get()),
                 std::nullopt, "Record request refused: it is not the record of " + userID);
  PlayerSaveData data = ReadData(recordKey);
  // The host alone changes them; a record never brings the dead back. It restores the wounds
  // of a rejoining player but never heals: a client may ask for its record at any time.
  if (IsAlive(requester)) {
    // Taken before ApplyVitals overwrites them. At 60 hit points a record of 80 is applied and
    // then cut back to 60, while a record of 30 stays at 30. A blank record sets the maximum, and
    // the minimum brings 60 back.
    const int hp = requester.HP.get();
    CharacterLiving* needs = NeedsOf(requester);
    const int food = needs ? needs->Hungry.get() : 0, water = needs ? needs->Water.get() : 0;
    ApplyVitals(data, requester);
    requester.HP = std::min(hp, requester.HP.get());
    if (needs) {  // nor feeds
      needs->Hungry = std::min(food, needs->Hungry.get());
      needs->Water = std::min(water, needs->Water.get());
    }
  }
  // The text carries the values as stored, not the reduced ones. A client that applies it to a
  // networked character skips them, because ApplyPlayerData sets vitals just where
  // ChangesVitalsHere holds.
  return PlayerSaveDataText(data);
}

void PlayerSave::ReceiveDataAndApply(const std::string& text, CharacterSystem* character) {
  // A text with too few fields changes nothing, and no RecordLoaded is sent for it.
  if (std::optional<PlayerSaveData> data = GetSaveDataFromText(text)) ApplyPlayerData(*data, character);
}

void PlayerSave::ApplyVitals(const PlayerSaveData& d, CharacterSystem& character) {
  // All three must be used up. Food 0 and water 0 with health 40 is a starving character, and it
  // is restored as such.
  if (d.Food <= 0 && d.Water <= 0 && d.Health <= 0) {  // a blank or erased record: a fresh character
    SetVitals(character, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  SetVitals(character, d.Health, d.Food, d.Water);
}

void PlayerSave::ApplyPlayerData(const PlayerSaveData& d, CharacterSystem* character) {
  if (!character) return;
  // The inventory decides over the whole block: a character without one also keeps its position
  // and vitals. RecordLoaded is sent in either case, so a character that takes nothing from the
  // record does not hold up saving.
  if (CharacterInventory* inventory = character->inventory.get()) {
    if (std::optional<engine::Vec3> position = ParsePosition(d.Position)) character->transform().SetPosition(*position);
    // Hit points and needs are the host's to change; a client's copy follows the host.
    if (ChangesVitalsHere(*character)) ApplyVitals(d, *character);
    ApplyInventory(*inventory, d);
  }
  // The record is in (or was blank): from now on the automatic save may overwrite it. The
  // player manager sits above the records and hears it by name.
  Vantor::SendMessage(&Vantor::playerManager, "RecordLoaded", character);
}

// MainCharacter may be unset; the overload with a character then returns without doing anything.
void PlayerSave::ApplyPlayerData(const PlayerSaveData& data) { ApplyPlayerData(data, MainCharacter.get()); }

// Writes straight to this device's store, without the text form that GetPlayerSaveToText makes for
// sending. Unlike SaveToServer it does not test whether the character is alive.
void PlayerSave::SavePlayer(CharacterSystem* character) {
  if (!Vantor::gameManager() || !character) return;
  WriteData(BuildRecord(*character));
}

void PlayerSave::LoadPlayer(CharacterSystem* character) {
  GameManager* manager = Vantor::gameManager();
  if (!manager || !character) return;
  // The key is made of the same four values that SavePlayer files under. Where there is no record,
  // ReadData gives a blank one, and applying it still matters: it gives the starter items, fills
  // the vitals where this device may set them, and sends RecordLoaded.
  ApplyPlayerData(
      ReadData(RecordKey(manager->UserID, ActiveSceneName(), character->CharacterKey.get(), manager->UserName)),
      character);
}

void PlayerSave::DeleteSave(const std::string& userID, const std::string& characterKey,
                            const std::string& playerName) {
  if (!userID.empty()) PlayersRegister(userID);
  // Overwrites the record of the active scene with blanks instead of deleting its keys. ReadData
  // then returns zeros and empty texts, which ApplyVitals treats as a fresh character.
  PlayerSaveData blank;
  blank.UID = userID;
  blank.PlayerName = playerName;
  blank.CharacterKey = characterKey;
  WriteData(blank);
}

// Blanks the record of the character the game manager is playing as now.
void PlayerSave::DeleteSave() {
  if (GameManager* manager = Vantor::gameManager())
    DeleteSave(manager->UserID, manager->CharacterKey, manager->UserName);
}

// --- the roster ------------------------------------------------------------------------------

bool PlayerSave::SaveCharacter(const CharacterSaveData& c) {
  // A key already in use is refused, so an existing roster entry is not overwritten.
  if (engine::Settings::HasKey("CHARACTER_" + c.CharacterKey)) return false;
  engine::SettingsStore::Batch batch;
  batch.SetString("CHARACTER_" + c.CharacterKey, c.PlayerName);
  batch.SetInt("CharacterIndex_" + c.CharacterKey, c.CharacterIndex);
  return engine::Settings::Commit(batch);
}

CreateResult PlayerSave::CreateCharacter(CharacterSaveData c) {
  std::string list = engine::Settings::GetString("CHARACTERS");
  // Replaces whatever key the caller passed. c is a copy, so the new key reaches the caller
  // through the result.
  c.CharacterKey = GetUniqueID();
  // The record is stored before its key is listed, so a failed store leaves no entry in the list
  // without a record.
  if (!SaveCharacter(c)) return {false, c.CharacterKey};
  engine::Settings::SetString("CHARACTERS", list + "," + c.CharacterKey);
  return {true, c.CharacterKey};
}

void PlayerSave::RemoveCharacter(const CharacterSaveData& c) {
  // Must outlive the loop, whose entries are views into it. Removing K2 from ",K1,K2,K3" leaves
  // ",K1,K3": the comma stands before each key here, unlike in PLAYERS, and the empty first piece
  // is skipped.
  std::string old = engine::Settings::GetString("CHARACTERS");
  std::string list;
  for (std::string_view entry : SplitText(old, ','))
    if (!entry.empty() && entry != c.CharacterKey) list.append(",").append(entry);
  // The shortened list and the removal of both values go into one Commit, so they are handed to
  // the store together.
  engine::SettingsStore::Batch batch;
  batch.SetString("CHARACTERS", list);
  batch.Delete("CHARACTER_" + c.CharacterKey);
  batch.Delete("CharacterIndex_" + c.CharacterKey);
  engine::Settings::Commit(batch);
  // The roster entry and the play record are stored apart, so the latter is blanked separately. It
  // is filed under the user ID, which takes the game manager to know.
  if (GameManager* manager = Vantor::gameManager()) DeleteSave(manager->UserID, c.CharacterKey, c.PlayerName);
}

CharacterSaveData PlayerSave::LoadCharacter(const std::string& key) {
  // The empty key in the default result is how LoadAllCharacters recognises a missing record.
  if (!engine::Settings::HasKey("CHARACTER_" + key)) return {};
  return {engine::Settings::GetString("CHARACTER_" + key), key, engine::Settings::GetInt("CharacterIndex_" + key)};
}

std::vector<CharacterSaveData> PlayerSave::LoadAllCharacters() {
  std::vector<CharacterSaveData> characters;
  std::string list = engine::Settings::GetString("CHARACTERS");
  for (std::string_view entry : SplitText(list, ',')) {
    if (entry.empty()) continue;
    CharacterSaveData c = LoadCharacter(std::string(entry));
    // Keys without a record and records without a name are left out; the others keep the order in
    // which they were created.
    if (!c.CharacterKey.empty() && !c.PlayerName.empty()) characters.push_back(std::move(c));
  }
  return characters;
}

// --- start-up --------------------------------------------------------------------------------

void PlayerSave::OnStart() {
  GameManager* manager = Vantor::gameManager();
  // A user ID that is already set wins: neither the stored UID nor the device keys are touched
  // then. Otherwise the stored UID is used, and a new one is generated when the store has none.
  if (!manager || !manager->UserID.empty()) return;
  world().log().Write("UID is not assigned");
  manager->UserID = engine::Settings::GetString("UID");
  if (manager->UserID.empty()) {
    manager->UserID = GetUniqueID();
    // The UID and the device's key pair that proves it are written together.
    engine::SettingsStore::Batch batch;
    batch.SetString("UID", manager->UserID);
    DeviceKey::AddNewKeyPair(batch);
    engine::Settings::Commit(batch);
    world().log().Write("UID is generated " + manager->UserID);
  } else {
    DeviceKey::Ensure();  // a UID from before device keys gets its pair now
    world().log().Write("UID is " + manager->UserID);
  }
}

void PlayerSave::Describe(engine::ClassBuilder<PlayerSave>& c) { c.Field("MainCharacter", &PlayerSave::MainCharacter); }

VANTOR_COMPONENT(PlayerSave, engine::Component);

}  // namespace game
