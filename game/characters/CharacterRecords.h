#pragma once
// CharacterRecords: what a character asks of the save records when it saves, loads or loses
// its record. The records (PlayerSave) sit above the characters and implement this; a character
// reaches them through the hub, Vantor::As<CharacterRecords>(&Vantor::playerSave), and skips the
// step without them. PlayerSave.h states each operation's checks.
#include <optional>
#include <string>

namespace game {

class CharacterSystem;

class CharacterRecords {
 public:
  // Owning client: the character's save text.
  virtual std::string GetPlayerSaveToText(CharacterSystem* character) = 0;
  // Host: stores a save text the character's owner sent, when it is the character's own.
  virtual bool SaveToServer(const std::string& text, CharacterSystem& sender) = 0;
  // Host: the record under the key, when it is the requester's own.
  virtual std::optional<std::string> GetDataFromServer(const std::string& recordKey, CharacterSystem& requester) = 0;
  // Owning client: applies a record the host sent.
  virtual void ReceiveDataAndApply(const std::string& text, CharacterSystem* character) = 0;
  // Host: the inventory text of the record it keeps for the character in the active scene (its
  // last save); empty without one, or when the character's user ID is not proven.
  virtual std::string StoredItemText(CharacterSystem& character) = 0;
  // Host: blanks the record of the user, character and name in the active scene.
  virtual void DeleteSave(const std::string& userID, const std::string& characterKey,
                          const std::string& playerName) = 0;

 protected:
  ~CharacterRecords() = default;
};

}  // namespace game
