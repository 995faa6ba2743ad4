/*
 * Turns menu choices into calls on the network game and the player manager, both looked up through
 * Vantor when needed. OnCreate settles which copy of the manager survives, and OnStart and
 * OnUpdate do nothing on the other. The user name makes a round trip through the settings: OnStart
 * reads it and StartGame writes it back. Refresh raises IsRefreshing, and OnUpdate lowers it once
 * the network's match list fills.
 */
#include "game/net/GameManager.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/settings/Settings.h"
#include "game/core/Vantor.h"
#include "game/net/ChatLog.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"

namespace game {

void GameManager::OnCreate() {
  // Copies already marked as duplicates are passed over, so a manager never gives way to one that
  // is itself on its way out.
  for (GameManager* other : world().FindObjectsOfType<GameManager>())
    if (other != this && !other->duplicate_) {
      // The menu scene was loaded again: the first manager and its identity stay.
      duplicate_ = true;
      world().Destroy(&gameObject());
      return;
    }
  engine::DontDestroyOnLoad(gameObject());
}

void GameManager::OnStart() {
  if (duplicate_) return;
  UserName = engine::Settings::GetString("user_name");
}

void GameManager::OnUpdate() {
  if (duplicate_) return;
  // Takes MANAGER's effective state, parents included, and applies it to MOB's own flag: hiding a
  // parent of MANAGER hides MOB too.
  if (MOB && MANAGER) {
    bool active = MANAGER->activeInHierarchy();
    if (MOB->activeSelf() != active) MOB->SetActive(active);
  }
  if (IsRefreshing)
    if (GameNetwork* network = Vantor::gameNetwork(); network && !network->MatchListResponse.empty())
      IsRefreshing = false;
}

void GameManager::StartGame(const std::string& level, VantorGameType type) {
  GameNetwork* network = Vantor::gameNetwork();
  // The log line comes before the null check, so it appears even when there is no network game to
  // start.
  switch (type) {
    case VantorGameType::Connect:
      world().log().Write("Connect Game");
      if (network) network->JoinGame();
      break;
    case VantorGameType::HostOnline:
      world().log().Write("Host Game");
      if (network) network->HostGame(level, true);
      break;
    case VantorGameType::HostLan:
      world().log().Write("Host Game");
      if (network) network->HostGame(level, false);
      break;
    case VantorGameType::Single:
      world().log().Write("Single Player Game");
      if (network) network->HostGameSolo(level);
      break;
  }
  engine::Settings::SetString("user_name", UserName);
}

// The player manager sits above the network game: it hears "Reset" by name.
void GameManager::RestartGame() { Vantor::SendMessage(&Vantor::playerManager, "Reset"); }

void GameManager::QuitGame() {
  if (NetworkSyncObject* shared = Vantor::NetworkObject())
    if (ChatLog* chat = shared->chatLog.get()) chat->Clear();
  Vantor::SendMessage(&Vantor::playerManager, "Reset");
  // Has to come last: disconnecting ends the game, and with it the shared object and player
  // manager that the steps above need.
  if (GameNetwork* network = Vantor::gameNetwork()) network->Disconnect();
}

void GameManager::Refresh() {
  // FindInternetMatch empties the old list before it asks, so OnUpdate cannot mistake earlier
  // matches for the new answer.
  if (GameNetwork* network = Vantor::gameNetwork()) network->FindInternetMatch("");
  IsRefreshing = true;
}

void GameManager::StartLoadLevel(const std::string& sceneName) { loadingScene = world().LoadSceneAsync(sceneName); }

void GameManager::Describe(engine::ClassBuilder<GameManager>& c) {
  c.Field("UserName", &GameManager::UserName);
  c.Field("Team", &GameManager::Team);
  c.Field("UserID", &GameManager::UserID);
  c.Field("CharacterKey", &GameManager::CharacterKey);
  c.Field("MOB", &GameManager::MOB);
  c.Field("MANAGER", &GameManager::MANAGER);
}

VANTOR_COMPONENT(GameManager, engine::Component);

}  // namespace game
