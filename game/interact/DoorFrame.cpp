#include "game/interact/DoorFrame.h"

#include "engine/anim/Animator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/SyncVarField.h"
#include "game/characters/CharacterRecords.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {
// Doors change on the server, or in a game without network.
bool ChangesHere(const engine::Component& door) {
  auto* net = door.world().GetSystem<engine::net::NetworkSystem>();
  if (!net || (!net->serverActive() && !net->clientActive())) return true;
  return net->serverActive();
}

bool TextHolds(std::string_view inventoryText, const std::string& itemId) {
  std::optional<std::vector<itemtext::Entry>> entries = itemtext::ReadInventoryText(inventoryText);
  if (!entries) return false;
  for (const itemtext::Entry& e : *entries)
    if (e.itemId == itemId && e.num > 0) return true;
  return false;
}
}  // namespace

void DoorFrame::OnCreate() {
  if (!animator) animator = gameObject().GetComponent<engine::Animator>();
}

void DoorFrame::OnStart() {
  // A door no network spawned (a game without network) shows its authored state itself.
  if (!identity() || !identity()->spawned()) OnDoorOpen(IsOpen.get());
}

void DoorFrame::OnStartClient() { OnDoorOpen(IsOpen.get()); }

void DoorFrame::OnDoorOpen(bool open) {
  IsOpen = open;
  if (engine::Animator* a = animator.get()) a->SetBool("IsOpen", IsOpen.get());
}

bool DoorFrame::HoldsKey(CharacterSystem& character) const {
  ItemManager* catalog = Vantor::itemManager();
  const ItemData* key = catalog ? catalog->GetItemDataByName(DoorKey) : nullptr;
  if (!key) return false;
  engine::net::NetworkIdentity* id = character.identity();
  const bool ownedByClient = id && id->spawned() && id->connectionToClient() > 0;
  if (!ownedByClient) {
    // The server keeps this list itself.
    CharacterInventory* inventory = character.inventory.get();
    return inventory && inventory->CheckItem(key, 1);
  }
  // A client's list lives on its device: the server goes by the record it keeps for the player.
  CharacterRecords* records = Vantor::As<CharacterRecords>(&Vantor::playerSave);
  return records && TextHolds(records->StoredItemText(character), key->ItemID);
}

void DoorFrame::Access(CharacterSystem* character) {
  if (!ChangesHere(*this)) return;
  if (!DoorKey.empty()) {
    if (!character || !HoldsKey(*character)) {
      world().log().Write("Door " + gameObject().name() + " stays locked: " +
                          (character ? character->gameObject().name() : std::string("nobody")) + " has no " + DoorKey);
      return;
    }
  }
  AccessDoor(DoorKey);
}

void DoorFrame::AccessDoor(const std::string& key) {
  if (!ChangesHere(*this)) return;
  double now = engine::Time::timeAsDouble();
  if (key != DoorKey || !(now > timeTemp_ + Cooldown)) return;
  IsOpen = !IsOpen.get();
  // Off the network no hook runs for the write: the door shows its new state itself.
  if (!identity() || !identity()->spawned()) OnDoorOpen(IsOpen.get());
  timeTemp_ = now;
}

void DoorFrame::Describe(engine::ClassBuilder<DoorFrame>& c) {
  c.Field("animator", &DoorFrame::animator);
  c.Field("Cooldown", &DoorFrame::Cooldown);
  c.Field("DoorKey", &DoorFrame::DoorKey);
  c.Field("IsOpen", &DoorFrame::IsOpen);
}

VANTOR_COMPONENT(DoorFrame, engine::net::NetworkBehaviour);

}  // namespace game
