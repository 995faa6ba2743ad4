/*
 * Runs the local player's HUD from OnUpdate, which picks the inventory layout, hides the root when
 * nobody living is played, and otherwise reads the buttons and copies the character's values into
 * the bars. Buttons and outside calls both change panels, and pointerPanelOpen_ remembers the
 * state the mouse lock was last set for. InputController ends by comparing that with the panels
 * really open, so a panel closed from elsewhere is still noticed on the next pass.
 */
#include "game/hud/CharacterHUDCanvas.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/core/Vantor.h"
#include "game/hud/ValueBar.h"
#include "game/items/SecondInventoryView.h"
#include "game/net/ChatLog.h"
#include "game/players/PlayerManager.h"

namespace game {

namespace {

// A world without a ChatLog counts as having no open chat line, so the keys keep working there.
bool ChatLineOpen(const engine::World& world) {
  ChatLog* chat = world.FindObjectOfType<ChatLog>();
  return chat && chat->ActiveChat;
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace

void CharacterHUDCanvas::OpenSecondInventory(CharacterInventory* inventory, int type) {
  // The check comes before the inventory is handed over, so a call for another inventory while the
  // panel is open only closes it.
  if (IsPanelOpened("InventoryTrade")) {
    ClosePanelByName("InventoryTrade");
    return;
  }
  if (SecondItemLoader)
    if (auto* view = SecondItemLoader->GetComponent<SecondInventoryView>()) view->OpenInventory(inventory, type);
  OpenPanelByName("InventoryTrade");
}

void CharacterHUDCanvas::CloseSecondInventory() { ClosePanelByName("InventoryTrade"); }

bool CharacterHUDCanvas::PointerPanelOpen() const {
  for (const char* name : kPointerPanels)
    if (IsPanelOpened(name)) return true;
  return false;
}

void CharacterHUDCanvas::FollowPanels(bool panelOpen) {
  pointerPanelOpen_ = panelOpen;
  MouseLock::SetMouseLocked(!panelOpen);
}

void CharacterHUDCanvas::InputController() {
  if (!ChatLineOpen(world())) {
    if (engine::Input::GetButtonDown("Inventory")) FollowPanels(TogglePanelByName("Inventory"));
    if (engine::Input::GetButtonDown("Menu")) {
      engine::Log::Info("暂停");
      FollowPanels(TogglePanelByName("InGameMenu"));
    }
    if (engine::Input::GetButtonDown("Scoreboard")) TogglePanelByName("Scoreboard");
  }
  // Only on a change: a panel's own buttons (Resume, a trade's close) and the toggles above.
  const bool open = PointerPanelOpen();
  // Opening or closing a panel through a button has already updated pointerPanelOpen_, so this
  // usually fires for changes made outside this method.
  if (open != pointerPanelOpen_) FollowPanels(open);
}

void CharacterHUDCanvas::OnCreate() {
  if (!Pages.empty()) ClosePanel(Pages.front().get());
}

void CharacterHUDCanvas::OnUpdate() {
  // Done before the character checks, so the layout follows Inventario even while the HUD's root
  // is hidden.
  if (Inventario) {
    const bool second = Inventario->activeSelf();
    SetShown(Inventory2, second);
    SetShown(Inventory, !second);
  }
  PlayerManager* players = Vantor::playerManager();
  if (!players || !Canvas) return;
  CharacterSystem* character = players->PlayingCharacter.get();
  if (!character || !character->IsAlive) {
    // Forgetting the component makes the next living character get its own lookup instead of
    // feeding the bars from the old one.
    living_ = nullptr;
    SetShown(Canvas, false);
    return;
  }
  SetShown(Canvas, true);
  InputController();
  if (HPbar) {
    HPbar->Value = float(character->HP.get());
    HPbar->ValueMax = float(character->HPmax.get());
  }
  if (CharacterLiving* living = living_.get()) {
    if (FoodBar) {
      FoodBar->Value = float(living->Hungry.get());
      FoodBar->ValueMax = float(living->HungryMax);
    }
    if (WaterBar) {
      WaterBar->Value = float(living->Water.get());
      WaterBar->ValueMax = float(living->WaterMax);
    }
  } else {
    // The food and water bars are first filled on the frame after this lookup. A character without
    // the component is simply asked again each frame.
    living_ = character->gameObject().GetComponent<CharacterLiving>();
  }
}

void CharacterHUDCanvas::Describe(engine::ClassBuilder<CharacterHUDCanvas>& c) {
  c.Field("SecondItemLoader", &CharacterHUDCanvas::SecondItemLoader);
  c.Field("Canvas", &CharacterHUDCanvas::Canvas);
  c.Field("Inventory", &CharacterHUDCanvas::Inventory);
  c.Field("Inventory2", &CharacterHUDCanvas::Inventory2);
  c.Field("Inventario", &CharacterHUDCanvas::Inventario);
  c.Field("HPbar", &CharacterHUDCanvas::HPbar);
  c.Field("FoodBar", &CharacterHUDCanvas::FoodBar);
  c.Field("WaterBar", &CharacterHUDCanvas::WaterBar);
  c.Message("CloseSecondInventory", &CharacterHUDCanvas::CloseSecondInventory);
}

VANTOR_COMPONENT(CharacterHUDCanvas, PanelsManager);

}  // namespace game
