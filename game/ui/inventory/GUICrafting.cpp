/*
 * Mirrors the crafting manager's state in the selected recipe's row. OnUpdate reads the manager
 * afresh each time and the row stores no progress, so a row rebuilt during a craft shows the right
 * state again. ConfirmCraft and CancelCraft pass requests on to the manager.
 */
#include "game/ui/inventory/GUICrafting.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Text.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "game/ui/inventory/GUICraftListLoader.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

namespace {
void Show(engine::Component* c, bool shown) {
  if (c) c->SetEnabled(shown);
}
}  // namespace

void GUICrafting::OnCreate() {
  GUICraft::OnCreate();
  // An image's kind cannot be authored beside its component's type: the bar fills from the left.
  if (Process) Process->type = engine::ui::Image::Type::Filled;
  Show(Process.get(), false);
  Show(ProcessText.get(), false);
  if (CraftButton) CraftButton->SetActive(false);
}

void GUICrafting::OnUpdate() {
  GUICraft::OnUpdate();
  ItemCrafterManager* crafter = Vantor::itemCraftManager();
  if (!crafter) return;
  // Another recipe's craft must not show its progress in this row.
  bool mine = crafter->crafting && crafter->ItemSelected == Crafter;
  Show(Process.get(), mine);
  Show(ProcessText.get(), mine);
  if (mine) {
    // With 3 of 4 seconds left the normalized value is 0.75, so the bar is a quarter full.
    if (Process) Process->fillAmount = 1 - crafter->CraftingDurationNormalize;
    if (ProcessText) ProcessText->text = std::to_string(int(crafter->CraftingDuration)) + " SEC.";
  }
  if (!CraftButton) return;
  // Any running craft hides the button, not just this row's.
  if (crafter->crafting) {
    CraftButton->SetActive(false);
  } else if (CharacterInventory* inventory = LocalInventory()) {
    CraftButton->SetActive(crafter->CheckNeeds(Crafter.get(), inventory));
  }
}

void GUICrafting::ConfirmCraft() {
  ItemCrafterManager* crafter = Vantor::itemCraftManager();
  CharacterInventory* inventory = LocalInventory();
  if (!crafter || !inventory) return;
  // Craft is given only the inventory, so the recipe has to be selected first.
  crafter->CraftSelected(Crafter);
  crafter->Craft(inventory);
}

void GUICrafting::CancelCraft() {
  ItemCrafterManager* crafter = Vantor::itemCraftManager();
  // A craft of another recipe keeps running; only this row closes.
  if (crafter && crafter->crafting && crafter->ItemSelected == Crafter) crafter->CancelCraft();
  // This row is the selected one, so selecting it again deselects it. It comes last because the
  // rebuild destroys the row.
  Craft();
}

void GUICrafting::Describe(engine::ClassBuilder<GUICrafting>& c) {
  c.Field("Process", &GUICrafting::Process);
  c.Field("ProcessText", &GUICrafting::ProcessText);
  c.Field("CraftButton", &GUICrafting::CraftButton);
  c.Message("ConfirmCraft", &GUICrafting::ConfirmCraft);
  c.Message("CancelCraft", &GUICrafting::CancelCraft);
}

VANTOR_COMPONENT(GUICrafting, GUICraft);

}  // namespace game
