/*
 * Shows two team buttons while the local player has no living character and turns a click into a
 * spawn or a respawn. OnUpdate finds this device's own connector and stops it from spawning by
 * itself. While that connector exists ChooseTeam goes through it; once it has sent its request and
 * is destroyed, later choices go to the player manager.
 */
#include "game/players/DeathMatchMod.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSkinAsset.h"
#include "engine/render/Texture.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/core/GamePicture.h"
#include "game/core/Vantor.h"
#include "game/players/PlayerConnector.h"
#include "game/players/PlayerManager.h"

namespace game {

namespace {
// Falls back to the team's name as the label when no picture was loaded, so the side can still be
// chosen.
bool SideButton(engine::Rect at, const std::shared_ptr<engine::Texture>& picture, const char* team) {
  return picture ? engine::GUI::Button(at, picture) : engine::GUI::Button(at, team);
}
}  // namespace

// Also true when there is no player manager, which is why OnGui checks for one first.
bool DeathMatchMod::LocalPlayerDown() {
  PlayerManager* manager = Vantor::playerManager();
  CharacterSystem* character = manager ? manager->PlayingCharacter.get() : nullptr;
  return !character || !character->IsAlive || character->HP.get() <= 0;
}

void DeathMatchMod::ChooseTeam(const std::string& team, int spawnPoint) {
  if (playerConnector) {
    playerConnector->RequestSpawnWithTeam(team, spawnPoint);
  } else if (PlayerManager* manager = Vantor::playerManager()) {
    manager->Respawn(team, spawnPoint);
  }
}

void DeathMatchMod::OnCreate() { SwitchOffPlayerManager(); }

void DeathMatchMod::SwitchOffPlayerManager() {
  if (PlayerManager* manager = Vantor::playerManager()) {
    manager->SavePlayer = false;
    manager->AskForRespawn = false;
    manager->AutoRespawn = false;
  }
}

void DeathMatchMod::OnStart() {
  SwitchOffPlayerManager();  // in case the level's hub was filled after this was made
  pictureA_ = LoadPicture(world(), TeamA, "Team button");
  pictureB_ = LoadPicture(world(), TeamB, "Team button");
}

void DeathMatchMod::OnUpdate() {
  if (!Vantor::playerManager()) return;
  // The buttons need a free cursor, so the lock is released on each update for as long as the
  // choice is open.
  if (LocalPlayerDown()) MouseLock::SetMouseLocked(false);
  if (playerConnector) return;
  for (PlayerConnector* connector : world().FindObjectsOfType<PlayerConnector>())
    if (connector->isLocalPlayer()) {
      playerConnector = connector;
      // Otherwise the connector's own timer would ask for a character with no team before a side
      // is picked.
      connector->AutoSpawn = false;
      break;
    }
}

void DeathMatchMod::OnGui() {
  if (!Vantor::playerManager() || !LocalPlayerDown()) return;
  if (skin) engine::GUI::skin = skin;
  // Centres an 800 by 400 group. On a 1280 by 720 screen it starts at (240, 160), so the buttons
  // start at x 290 and 690.
  engine::GUI::BeginGroup({float(engine::Screen::width() / 2 - 400), float(engine::Screen::height() / 2 - 200), 800, 400});
  if (SideButton({50, 0, 300, 400}, pictureA_, kTeamA)) ChooseTeam(kTeamA, 0);
  if (SideButton({450, 0, 300, 400}, pictureB_, kTeamB)) ChooseTeam(kTeamB, 1);
  engine::GUI::EndGroup();
}

void DeathMatchMod::Describe(engine::ClassBuilder<DeathMatchMod>& c) {
  c.Field("TeamA", &DeathMatchMod::TeamA);
  c.Field("TeamB", &DeathMatchMod::TeamB);
  c.Field("skin", &DeathMatchMod::skin);
}

VANTOR_COMPONENT(DeathMatchMod, engine::Component);

}  // namespace game
