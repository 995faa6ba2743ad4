/*
 * Turns an inventory's records into slot objects laid out in rows. UpdateFunction polls the change
 * counter and, when it has moved, UpdateGUIInventory clears the grid and calls AddItemToRaw once
 * per visible record. The row and column counters carry the layout from one added slot to the
 * next, so Clear has to reset them before a build. The two derived loaders differ only in where
 * the inventory comes from.
 */
#include "game/ui/inventory/GUIItemLoader.h"

#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

void GUIItemLoader::UpdateGUIInventory() {
  if (!currentInventory) return;
  Clear();
  // A copy of the list, so the loop does not depend on the inventory's own list staying unchanged
  // while slots are made.
  const auto records = currentInventory->Items;
  for (const ItemCollectorPtr& r : records)
    if (r && r->Num > 0 && r->Item && r->Index >= 0) AddItemToRaw(r);
}

void GUIItemLoader::Clear() {
  numRaw = numItem = 0;
  if (!Canvas) return;
  // Copied because SetParent below takes children out of the list being walked.
  std::vector<engine::GameObject*> old = Canvas->gameObject().children();
  for (engine::GameObject* child : old) {
    child->SetParent(nullptr, false);  // out of the grid now, gone at the end of the frame
    world().Destroy(child);
  }
}

void GUIItemLoader::AddItemToRaw(const ItemCollectorPtr& record) {
  if (!Canvas || !Item) return;
  engine::GameObject* slot = engine::Instantiate(Item, engine::Vec3(0), engine::math::Identity(), &Canvas->gameObject());
  if (!slot) return;
  if (auto* collector = slot->GetComponent<GUIItemCollector>()) {
    collector->Item = record;
    collector->currentInventory = currentInventory;
    collector->Type = Type;
    // Filled in at once, so the slot does not wait for its first Refresh to show the right
    // picture.
    if (collector->Icon && record->Item && !record->Item->ImageSprite.empty())
      ShowIcon(collector->Icon.get(), record->Item->ImageSprite);
    if (collector->Num) collector->Num->text = std::to_string(record->Num);
  }
  if (auto* rect = slot->GetComponent<engine::ui::RectTransform>()) {
    engine::Vec2 size = rect->sizeDelta;
    rect->anchoredPosition = {Spacing + (size.x + Spacing) * float(numItem), Spacing + (size.y + Spacing) * float(numRaw)};
    // The row advances as soon as it is full, not when the next slot arrives: after five slots of
    // height 50 numRaw is 1, and the content is 53 × 2 = 106 tall.
    if (++numItem >= Size) {
      ++numRaw;
      numItem = 0;
    }
    Canvas->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, (size.y + Spacing) * float(numRaw + 1));
  }
}

void GUIItemLoader::UpdateFunction() {
  if (!currentInventory) return;
  // Both tests are needed: two inventories can have equal counters.
  if (currentInventory == drawn_ && currentInventory->UpdateCount.get() == updateTmp) return;
  drawn_ = currentInventory;
  updateTmp = currentInventory->UpdateCount.get();
  UpdateGUIInventory();
}

void GUIItemLoader::Describe(engine::ClassBuilder<GUIItemLoader>& c) {
  c.Field("Canvas", &GUIItemLoader::Canvas);
  c.Field("Item", &GUIItemLoader::Item);
  c.Field("Size", &GUIItemLoader::Size);
  c.Field("Spacing", &GUIItemLoader::Spacing);
  c.Field("Type", &GUIItemLoader::Type);
}

void GUIPlayerItemLoader::UpdateFunction() {
  // With no local inventory the last one stays current.
  if (CharacterInventory* mine = LocalInventory()) currentInventory = mine;
  GUIItemLoader::UpdateFunction();
}

void GUIIStockItemLoader::OpenInventory(CharacterInventory* inventory, const std::string& type) {
  // Set before the build, which copies it into each slot.
  Type = type;
  currentInventory = inventory;
  UpdateGUIInventory();
}

void GUIIStockItemLoader::OpenInventory(CharacterInventory* inventory, int) { OpenInventory(inventory, "Stock"); }

VANTOR_COMPONENT(GUIItemLoader, engine::Component);
VANTOR_COMPONENT(GUIPlayerItemLoader, GUIItemLoader);
VANTOR_COMPONENT(GUIIStockItemLoader, GUIItemLoader);

}  // namespace game
