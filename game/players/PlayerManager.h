#pragma once
// PlayerManager: on every device it watches the local player's character (finds it, has it load
// its record, saves it every SaveInterval, respawns it, points the spectator camera while it is
// dead) and offers the rewarded respawn and the ammunition gift. On the server it also makes
// the player characters (InstantiatePlayer), at the PlayerSpawner markers of the scene.
#include <string>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/net/LocalPlayerChat.h"
#include "game/net/PlayerFactory.h"

namespace game {

class CharacterSystem;
class SpectreCamera;

class PlayerManager : public engine::Component, public PlayerFactory, public LocalPlayerChat {
 public:
  engine::Ref<CharacterSystem> PlayingCharacter;  // the local player's character here
  bool AutoRespawn = false;      // respawn automatically after death
  float AutoRespawnDelay = 3;    // seconds after the last moment alive
  bool AskForRespawn = true;     // show the respawn panel while the local character is dead
  float SaveInterval = 5;        // seconds between automatic saves
  bool SavePlayer = true;        // automatic save enabled
  engine::Ref<CharacterSystem> CurrPlayer;  // the character InstantiatePlayer made last here
  engine::Prefab itemdate1, itemdate2, itemdate3, itemdate4;  // the ammunition gift
  engine::Ref<engine::GameObject> Puse;     // the gift offer panel
  engine::Ref<engine::GameObject> Loading;  // the respawn panel
  float time = 0;                // when the gift offer was last shown
  engine::Ref<SpectreCamera> Spectre;  // the scene's spectator camera, found while playing
  float timeTemp = 0;            // when the automatic save last came due
  float timeAlivetmp = 0;        // when the local character was last seen alive

  // Server: makes the character of a player and answers it, or nullptr when none is made.
  //   playerID       the connection ID of the player (the decimal network instance number of
  //                  its connector), which becomes the character's ID
  //   userID         the player's persistent user ID
  //   userName       the player's user name
  //   characterKey   key of the chosen character record
  //   characterIndex index into the character manager's CharacterPresets
  //   team           the player's team ("" for none)
  //   spawner        index of the spawn point; negative or out of range picks one at random
  virtual engine::GameObject* InstantiatePlayer(const std::string& playerID, const std::string& userID,
                                                const std::string& userName, const std::string& characterKey,
                                                int characterIndex, const std::string& team, int spawner) override;
  // The position of PlayerSpawner `spawner` in scene order (a random one when out of range);
  // the origin when the scene has none.
  engine::Vec3 FindASpawnPoint(int spawner);

  // The local character, when dead, asks to come back at the spawn point (its own team, or
  // the one given).
  void Respawn(int spawner);
  void Respawn(const std::string& team, int spawner);
  // SavePlayer, AutoRespawn and AskForRespawn := the values they had when the manager started.
  void Reset();
  // Rewarded respawn and gift: the publisher bridge's reward calls GifrReSpawn and GiftAMMO.
  void ReSpawnPlayer();
  void GifrReSpawn();
  void adsAMMO();
  // The four gift items go to the local player's own character; then the offer hides.
  void GiftAMMO();
  void Show();

  // The local character's saved record has been applied, or found absent: saving may begin
  // (the message "RecordLoaded" from the records, with the character).
  void RecordLoaded(CharacterSystem* character);

  // The chat box's way out: the local character, and the line through its CmdSendMessage.
  bool HasLocalCharacter() const override;
  void SendChat(const std::string& text) override;
  bool recordLoaded() const { return recordLoaded_; }

  void OnStart() override;
  void OnUpdate() override;
  void OnPhysicsStep() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<PlayerManager>& c);

  // Seconds between gift offers.
  static constexpr float kGiftInterval = 120;

 private:
  void FindLocalCharacter();
  void WatchSpectre(CharacterSystem* character);

  bool savePlayerTemp = true;
  bool autoRespawntmp = false;
  bool askForRespawntmp = true;
  bool recordLoaded_ = false;      // the found character's record has come back
  bool respawnRequested_ = false;  // an automatic respawn is on its way
  bool hadPlayerID_ = true;        // the device had a player ID at the last search (search first)
};

}  // namespace game
