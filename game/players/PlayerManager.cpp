// PlayerManager, in sections: making characters and spawn points; the local watch (find, save,
// respawn, spectator); the panels; the rewarded respawn and the ammunition gift.
#include "game/players/PlayerManager.h"

#include "game/items/CharacterInventory.h"

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/control/SpectreCamera.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GameManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/world/PlayerSpawner.h"

namespace game {

// --- making characters -------------------------------------------------------------------------

engine::GameObject* PlayerManager::InstantiatePlayer(const std::string& playerID, const std::string& userID,
                                                     const std::string& userName, const std::string& characterKey,
                                                     int characterIndex, const std::string& team, int spawner) {
  CharacterManager* characters = Vantor::characterManager();
  if (!characters) return nullptr;
  engine::Prefab prefab = characters->PresetTemplate(characterIndex);
  if (!prefab) return nullptr;
  engine::GameObject* copy = world().assets().Instantiate(prefab, FindASpawnPoint(spawner), engine::math::Identity());
  if (!copy) return nullptr;
  if (auto* character = copy->GetComponent<CharacterSystem>()) {
    CurrPlayer = engine::Ref<CharacterSystem>(character);
    character->ID = playerID;
    character->Team = team;
    character->CharacterKey = characterKey;
    character->UserName = userName;
    character->UserID = userID;
  }
  // The host's own player takes the pointer for looking about; a player joining from another
  // device must not take it from whoever sits at the host (in a menu, say).
  if (GameManager* local = Vantor::gameManager(); local && !playerID.empty() && local->PlayerID == playerID)
    MouseLock::SetMouseLocked(true);
  return copy;
}

engine::Vec3 PlayerManager::FindASpawnPoint(int spawner) { return PlayerSpawner::FindASpawnPoint(spawner); }

// --- the local watch ---------------------------------------------------------------------------

void PlayerManager::OnStart() {
  savePlayerTemp = SavePlayer;
  autoRespawntmp = AutoRespawn;
  askForRespawntmp = AskForRespawn;
}

void PlayerManager::Reset() {
  SavePlayer = savePlayerTemp;
  AutoRespawn = autoRespawntmp;
  AskForRespawn = askForRespawntmp;
}

void PlayerManager::FindLocalCharacter() {
  // A character is the local player's only when its ID is this device's player ID, so a server
  // with no player of its own (no ID) has none to look for among its hundreds of characters. The
  // frame after the ID goes away is still searched: a character tells whether it is ours in its
  // own update, and may still say so once.
  GameManager* manager = Vantor::gameManager();
  bool hasPlayerID = manager && !manager->PlayerID.empty();
  bool search = hasPlayerID || hadPlayerID_;
  hadPlayerID_ = hasPlayerID;
  if (!search) return;
  for (CharacterSystem* character : world().FindObjectsOfType<CharacterSystem>()) {
    if (!character->IsMine) continue;
    PlayingCharacter = engine::Ref<CharacterSystem>(character);
    recordLoaded_ = false;
    respawnRequested_ = false;
    timeTemp = engine::Time::time();  // the first save is one interval after the record arrived
    // A player starts with the starter items in hand, shown to the others; a record, when one
    // arrives, replaces them (one that cannot be loaded, for a user ID not proven here, leaves them).
    if (CharacterInventory* inv = character->inventory.get(); inv && inv->Items.empty()) {
      inv->SetupStarterItem();
      inv->UpdateSticker(inv->GenStickerTextData());
    }
    character->LoadCharacterData();
  }
}

void PlayerManager::RecordLoaded(CharacterSystem* character) {
  if (!character || PlayingCharacter.get() != character) return;
  if (!recordLoaded_) world().log().Write("Record of " + character->UserID.get() + " loaded");
  recordLoaded_ = true;
  timeTemp = engine::Time::time();
}

bool PlayerManager::HasLocalCharacter() const { return bool(PlayingCharacter); }

void PlayerManager::SendChat(const std::string& text) {
  if (PlayingCharacter) PlayingCharacter->Cmd<&CharacterSystem::CmdSendMessage>(text);
}

void PlayerManager::OnUpdate() {
  if (!PlayingCharacter) FindLocalCharacter();
  CharacterSystem* character = PlayingCharacter.get();
  float now = engine::Time::time();
  if (character) {
    bool alive = character->IsAlive && character->HP.get() > 0;
    if (alive) respawnRequested_ = false;
    if (Vantor::playerSave() && alive) {
      if (recordLoaded_ && now >= timeTemp + SaveInterval) {
        timeTemp = now;
        if (SavePlayer) character->SaveCharacterData();
      }
      timeAlivetmp = now;
    }
    if (!alive && AutoRespawn && !respawnRequested_ && now > timeAlivetmp + AutoRespawnDelay) {
      respawnRequested_ = true;  // one request; the next waits until it has lived again
      Respawn(-1);
    }
  }
  WatchSpectre(character);
  if (engine::Input::GetKeyDown(engine::KeyCode::K)) {
    world().log().Write("AMMMM");
    GiftAMMO();
  }
}

void PlayerManager::WatchSpectre(CharacterSystem* character) {
  if (!Spectre || !character) {
    Spectre = engine::Ref<SpectreCamera>(world().FindObjectOfType<SpectreCamera>());
    return;
  }
  if (character->IsAlive) {
    Spectre->Active(false);
    Spectre->LookingAt(character->transform().position());
    character->spectreThis = true;
  } else {
    Spectre->Active(true);
  }
}

void PlayerManager::Respawn(int spawner) {
  CharacterSystem* character = PlayingCharacter.get();
  if (character && !character->IsAlive) character->ReSpawn(character->Team.get(), spawner);
}

void PlayerManager::Respawn(const std::string& team, int spawner) {
  CharacterSystem* character = PlayingCharacter.get();
  if (character && !character->IsAlive) character->ReSpawn(team, spawner);
}

// --- the panels --------------------------------------------------------------------------------

void PlayerManager::OnGui() {
  CharacterSystem* character = PlayingCharacter.get();
  bool dead = character && !character->IsAlive;
  if (dead && AskForRespawn) {
    if (Loading) Loading->SetActive(true);
    MouseLock::SetMouseLocked(false);
  } else if (Loading) {
    Loading->SetActive(false);
  }
}

void PlayerManager::OnPhysicsStep() {
  // The offer stands for the local player's own character, as the gift goes there.
  if (!PlayingCharacter) return;
  float now = engine::Time::time();
  if (now - time >= kGiftInterval) {
    time = now;
    if (Puse) Puse->SetActive(true);
  }
}

// --- the rewarded respawn and the gift ---------------------------------------------------------

void PlayerManager::ReSpawnPlayer() {
  // Rewarded advertisements ("ReSpawn") come with the publisher bridge; none answers here.
}

void PlayerManager::GifrReSpawn() {
  if (CharacterSystem* character = PlayingCharacter.get()) character->ReSpawn(-1);
}

void PlayerManager::adsAMMO() {
  // Rewarded advertisements ("adsammo") come with the publisher bridge; none answers here.
}

void PlayerManager::GiftAMMO() {
  CharacterSystem* character = PlayingCharacter.get();
  ItemManager* catalog = Vantor::itemManager();
  if (character && catalog) {
    for (const engine::Prefab* gift : {&itemdate1, &itemdate2, &itemdate3, &itemdate4}) {
      if (!*gift) continue;
      ItemData* item = catalog->GetItem(catalog->GetIndexByTemplate(gift->name()));
      // The owning device receives it as a pick-up handed over by the server would arrive.
      if (item) character->TargetReciveItem(item->ItemID, item->NumTag.get(), item->Quantity.get());
    }
  }
  if (Puse) Puse->SetActive(false);
}

void PlayerManager::Show() {
  // The banner comes with the publisher bridge.
}

void PlayerManager::Describe(engine::ClassBuilder<PlayerManager>& c) {
  c.Field("AutoRespawn", &PlayerManager::AutoRespawn);
  c.Field("AutoRespawnDelay", &PlayerManager::AutoRespawnDelay);
  c.Field("AskForRespawn", &PlayerManager::AskForRespawn);
  c.Field("SaveInterval", &PlayerManager::SaveInterval);
  c.Field("SavePlayer", &PlayerManager::SavePlayer);
  c.Field("itemdate1", &PlayerManager::itemdate1);
  c.Field("itemdate2", &PlayerManager::itemdate2);
  c.Field("itemdate3", &PlayerManager::itemdate3);
  c.Field("itemdate4", &PlayerManager::itemdate4);
  c.Field("Puse", &PlayerManager::Puse);
  c.Field("Loading", &PlayerManager::Loading);
  // The respawn panel's button and the publisher's rewards reach the manager by name.
  c.Message("Respawn", static_cast<void (PlayerManager::*)(int)>(&PlayerManager::Respawn));
  // The game's restart and quit restore the switches by name (GameManager sits below).
  c.Message("Reset", &PlayerManager::Reset);
  c.Message("RecordLoaded", &PlayerManager::RecordLoaded);
  c.Message("ReSpawnPlayer", &PlayerManager::ReSpawnPlayer);
  c.Message("adsAMMO", &PlayerManager::adsAMMO);
  c.Message("Show", &PlayerManager::Show);
  c.Message("GifrReSpawn", &PlayerManager::GifrReSpawn);
  c.Message("GiftAMMO", &PlayerManager::GiftAMMO);
}

VANTOR_COMPONENT(PlayerManager, engine::Component);

}  // namespace game
