/*
 * Swaps a marker for the object it stands for: OnStart instantiates the template at the marker's
 * pose, messages the identity to the copy and destroys the marker. The fields must therefore be
 * filled, and GenItemUID called, before it starts.
 */
#include "game/ai/ObjectSpawn.h"

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/core/UniqueID.h"

namespace game {

void ObjectSpawn::GenItemUID() { ItemUID = GetUniqueID(); }

void ObjectSpawn::OnStart() {
  if (Item)
    if (engine::GameObject* copy = world().assets().Instantiate(Item, transform().position(), transform().rotation())) {
      copy->SendMessage("SetItemID", ItemID);
      copy->SendMessage("SetItemUID", ItemUID);
    }
  // Outside the if, so a marker whose copy could not be made goes too.
  world().Destroy(&gameObject());
}

void ObjectSpawn::Describe(engine::ClassBuilder<ObjectSpawn>& c) {
  c.Field("ItemID", &ObjectSpawn::ItemID);
  c.Field("ItemUID", &ObjectSpawn::ItemUID);
  c.Field("Item", &ObjectSpawn::Item);
  c.Field("Group", &ObjectSpawn::Group);
  c.Message("SetItemID", &ObjectSpawn::SetItemID);
  c.Message("SetItemUID", &ObjectSpawn::SetItemUID);
}

VANTOR_COMPONENT(ObjectSpawn, engine::Component);

}  // namespace game
