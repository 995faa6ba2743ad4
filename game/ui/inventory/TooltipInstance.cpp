/*
 * Shows and hides a tooltip by switching its own game object on and off. Both forms of ShowTooltip
 * end in MoveAndShow, which stores the record and position before activating.
 */
#include "game/ui/inventory/TooltipInstance.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/gui/canvas/RectTransform.h"
#include "game/control/MouseLock.h"
#include "game/ui/panels/PanelsManager.h"

namespace game {

void TooltipInstance::OnCreate() {
  panelsManager = gameObject().GetComponent<PanelsManager>();
  HideTooltip();
}

void TooltipInstance::OnUpdate() {
  if (MouseLock::MouseLocked()) HideTooltip();
}

void TooltipInstance::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos) {
  if (itemCol && !MouseLock::MouseLocked()) MoveAndShow(itemCol, pos);
}

// Unlike the hover form this does not test the mouse lock; OnUpdate hides the tooltip if the mouse
// is locked.
void TooltipInstance::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos, const std::string& type) {
  if (!itemCol) return;
  if (panelsManager) {
    // All panels close first, so only the one named by type is left open.
    panelsManager->DisableAllPanels();
    panelsManager->OpenPanelByName(type);
  }
  MoveAndShow(itemCol, pos);
}

void TooltipInstance::MoveAndShow(const ItemCollectorPtr& itemCol, glm::vec2 pos) {
  Item = itemCol;
  if (auto* rect = gameObject().GetComponent<engine::ui::RectTransform>()) rect->SetScreenPosition(pos);
  gameObject().SetActive(true);
}

void TooltipInstance::HideTooltip() { gameObject().SetActive(false); }

// Also false when a parent is inactive.
bool TooltipInstance::shown() const { return gameObject().activeInHierarchy(); }

VANTOR_COMPONENT(TooltipInstance, engine::Component);

}  // namespace game
