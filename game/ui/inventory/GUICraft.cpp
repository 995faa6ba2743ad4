/*
 * Shows a recipe's result and reports a press on its row. The list loader sets Crafter, Index and
 * CrafterLoader after creating the row, so OnUpdate and Craft test for them.
 */
#include "game/ui/inventory/GUICraft.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/ItemData.h"
#include "game/ui/inventory/GUICraftListLoader.h"
#include "game/ui/inventory/GUIItemData.h"

namespace game {

// Keeps the authored placeholders out of sight until there is a result.
void GUICraft::OnCreate() {
  if (Icon) Icon->SetEnabled(false);
  if (Name) Name->SetEnabled(false);
}

void GUICraft::OnUpdate() {
  ItemData* result = Crafter ? Crafter->Result() : nullptr;
  if (result) ShowItem(Icon.get(), Name.get(), *result);
}

// The selection rebuilds the list and destroys this row, so callers should not keep using it.
void GUICraft::Craft() {
  if (CrafterLoader) CrafterLoader->SelectCraft(Index, Crafter);
}

void GUICraft::Describe(engine::ClassBuilder<GUICraft>& c) {
  c.Field("Name", &GUICraft::Name);
  c.Field("Icon", &GUICraft::Icon);
  c.Message("Craft", &GUICraft::Craft);
}

VANTOR_COMPONENT(GUICraft, engine::Component);

}  // namespace game
