#pragma once
// PlayerSave: what the game remembers about players and characters, kept in the device's
// settings store, reached as Vantor::playerSave().
//
//   user ID          "UID" (this device's), "PLAYERS" (registered IDs, each followed by ",");
//                    the device's key pair beside it, "UID_KEY" and "UID_PUB" (DeviceKey)
//   bound keys       host: "USERKEY_<user ID>", the key that proves a user ID (ProvenIdentities)
//   roster           "CHARACTERS" (keys, each preceded by ","), "CHARACTER_<key>" (name),
//                    "CharacterIndex_<key>" (preset index, an integer)
//   player records   eleven keys per user, level and character, each a prefix + record key:
//                    "PLAYER_" "NAME_" "CHARACTERKEY_" "ITEM_" "EQUIP_" (texts), "FPSINDEX"
//                    (int), "POS" "LEVELNAME" (texts), "FOOD" "WATER" "HEALTH" (ints)
//   record key       UID + "_" + scene name + "_" + character key + "_" + player name
//
// Save text (one record on the wire): the eleven fields joined by "^" in the order UID,
// PlayerName, ItemData, EquipData, FPSItemIndex, Position, LevelName, Food, Water, Health,
// CharacterKey, e.g. "U1^Ana^<inventory>^<stickers>^2^10.5,3,-7.25^zombieland^80^60^100^K1".
// Nothing is escaped; a name that holds "^" is read back whole from the surplus parts.
//
// In a hosted game the host keeps everyone's records: owning clients send save texts and
// ask for their record by key; the host checks both against the asking character's own
// synchronised identity, and that identity against the user ID its connection proved
// (SaveToServer, GetDataFromServer).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterRecords.h"

namespace game {

class CharacterSystem;

// One player state record.
struct PlayerSaveData {
  std::string UID;
  std::string ItemData;      // inventory text
  std::string EquipData;     // sticker text
  int FPSItemIndex = 0;      // inventory record held in the hand
  std::string PlayerName;
  std::string CharacterKey;
  std::string Position;      // "x,y,z"
  std::string LevelName;
  int Food = 0;
  int Water = 0;
  int Health = 0;
  bool operator==(const PlayerSaveData&) const = default;
};

// One roster character.
struct CharacterSaveData {
  std::string PlayerName;
  std::string CharacterKey;
  int CharacterIndex = 0;
  bool operator==(const CharacterSaveData&) const = default;
};

struct CreateResult {
  bool IsSuccess = false;
  std::string CharacterKey;
};

class PlayerSave : public engine::Component, public CharacterRecords {
 public:
  engine::Ref<CharacterSystem> MainCharacter;  // target of the one-argument ApplyPlayerData

  // --- unique IDs ------------------------------------------------------------------------
  // The game's unique-ID generator (game/core/UniqueID.h), which the records own.
  static std::string GetUniqueID();
  static std::string FormatUniqueID(double secondsSinceEpoch, float runTime, int random);

  // --- texts and keys ----------------------------------------------------------------------
  static std::string RecordKey(std::string_view userID, std::string_view sceneName, std::string_view characterKey,
                               std::string_view playerName);
  static std::string PlayerSaveDataText(const PlayerSaveData& data);
  // Nothing when the text has fewer than eleven parts. An integer that does not parse, and a
  // negative held-item index, read as 0.
  static std::optional<PlayerSaveData> GetSaveDataFromText(std::string_view text);
  // Position text: each coordinate in up to 7 significant digits, "." as decimal point.
  static std::string PositionText(engine::Vec3 position);
  // Nothing with fewer than three parts; a coordinate that does not parse, or is not finite,
  // reads as 0.
  static std::optional<engine::Vec3> ParsePosition(std::string_view text);

  // --- the store -----------------------------------------------------------------------------
  // Adds the ID to "PLAYERS"; false when it was there already.
  bool PlayersRegister(const std::string& userID);
  // Writes the record's eleven keys under its record key in the active scene, all or none.
  bool WriteData(const PlayerSaveData& data);
  // Absent keys read as "" and 0.
  PlayerSaveData ReadData(const std::string& recordKey);

  // --- records of characters -----------------------------------------------------------------
  // Owning client: the character's save text ("" without a game manager or a character).
  std::string GetPlayerSaveToText(CharacterSystem* character) override;
  // Host: stores a save text sent by `sender`'s owner. Refused (false, with a log line) when
  // the sender's connection has not proven the sender's user ID (ProvenIdentities::
  // MayUseRecordsOf), the text does not parse, the sender is dead or has no user ID, or the
  // text names another user, character or player name than the sender's own synchronised ones. The health stored
  // is the sender's hit points here, whatever the text says.
  bool SaveToServer(const std::string& text, CharacterSystem& sender) override;
  // Host: the save text of the record `recordKey`, for `requester`'s owner; nothing (with a
  // log line) when the requester's connection has not proven its user ID, or the key is not
  // the requester's own record in this scene. The record's
  // health, food and water are applied to the host's copy of the requester here, except that
  // its hit points never rise by it.
  std::optional<std::string> GetDataFromServer(const std::string& recordKey, CharacterSystem& requester) override;
  // Host: the inventory text of the character's own record in this scene; empty (no line) when
  // its connection has not proven its user ID or it has no record.
  std::string StoredItemText(CharacterSystem& character) override;
  // Owning client: applies a save text received from the host (a short text applies nothing).
  void ReceiveDataAndApply(const std::string& text, CharacterSystem* character) override;
  void ApplyPlayerData(const PlayerSaveData& data, CharacterSystem* character);
  void ApplyPlayerData(const PlayerSaveData& data);
  // The local forms, straight to and from this device's store.
  void SavePlayer(CharacterSystem* character);
  void LoadPlayer(CharacterSystem* character);
  // Writes a blank record for the user, character and name in the active scene.
  void DeleteSave(const std::string& userID, const std::string& characterKey, const std::string& playerName) override;
  void DeleteSave();

  // --- the roster ----------------------------------------------------------------------------
  bool SaveCharacter(const CharacterSaveData& character);
  CreateResult CreateCharacter(CharacterSaveData character);
  void RemoveCharacter(const CharacterSaveData& character);
  CharacterSaveData LoadCharacter(const std::string& characterKey);
  std::vector<CharacterSaveData> LoadAllCharacters();

  // Takes this device's UID into the game manager, making it (with the device's key pair, in one
  // write) when the device has none, and the key pair when only the UID is there.
  void OnStart() override;
  static void Describe(engine::ClassBuilder<PlayerSave>& c);

 private:
  PlayerSaveData BuildRecord(CharacterSystem& character);
  // Health, food and water with the rule for blank records (all three 0 or less: full).
  static void ApplyVitals(const PlayerSaveData& data, CharacterSystem& character);
};

}  // namespace game
