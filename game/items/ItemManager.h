#pragma once
// ItemManager: the item catalog, reached as Vantor::itemManager().
//
// ItemsList names the item templates in catalog order. The catalog index of a template is its
// position there and its item ID is Suffix + index ("XB0", "XB1", ...), so stored inventories
// name items by position: append new items at the end, never reorder or insert.
//
// When the manager is created it makes one inactive copy of every template ("the template"
// that inventory records share; it never runs, renders or collides), gives it its ID and
// registers every template for network spawning. It also hands each item's ID to the item's
// first-person template (ItemIDOfFPSTemplate: the held copy asks by the template it was made
// from), and registers for spawning the network objects a first-person template names (what a
// placing or throwing tool asks the server to create). Lookups scan from index 0 and stop at
// the first match; texts compare exactly.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class ItemData;

class ItemManager : public engine::Component {
 public:
  std::vector<engine::Prefab> ItemsList;  // authored: the catalog, in order
  std::string Suffix = "XB";              // prefix of every item ID
  // Authored: the most dropped items lying in the level at once (below 1 reads as 1). A drop
  // past it despawns the oldest drop still lying, for every peer, so a legitimate drop always
  // lands and a flood of drops cannot fill the world. Items the level's scene placed are
  // neither counted nor despawned.
  int MaxWorldItems = 500;

  // A Suffix holding a separator of the stored texts ("," "|" "^" "_") would corrupt every text
  // an ID is written into: such a Suffix is refused (logged) and "XB" used instead.
  static bool IsSafeSuffix(std::string_view suffix);

  int Count() const { return int(templates_.size()); }
  // The template at a catalog index, or nullptr when index < 0 or index >= Count().
  ItemData* GetItem(int index) const;
  // The template asset behind a catalog index (what drops spawn copies of), or nullptr.
  const engine::Prefab* GetPrefab(int index) const;
  int GetIndexByID(std::string_view itemid) const;
  int GetIndexByName(std::string_view itemname) const;
  // The index of the template whose ItemID is the object's, or -1.
  int GetItemIndexByItemData(const ItemData* item) const;
  ItemData* GetItemDataByID(std::string_view itemid) const;
  // The same as GetItemDataByID, despite its name.
  ItemData* CloneItemDataByIndex(std::string_view itemID) const { return GetItemDataByID(itemID); }
  // The catalog template with the object's ItemID (no copy is made), or nullptr.
  ItemData* CloneItemData(const ItemData* item) const;
  ItemData* GetItemDataByName(std::string_view itemname) const;
  // The index of the template an asset name names (a world copy's templateName), or -1.
  int GetIndexByTemplate(std::string_view templateName) const;
  // The item ID the catalog gave a first-person template ("" for none), and its index (-1): how a
  // held item learns which item it is. Items are handed out in catalog order, so a template two
  // items share carries the later one's ID.
  std::string ItemIDOfFPSTemplate(std::string_view templateName) const;
  int GetIndexByFPSTemplate(std::string_view templateName) const;
  // The ID a copy of this template gets ("" when the template is not listed).
  std::string ItemIDOfTemplate(std::string_view templateName) const;

  // Counts a drop this device just put into the world (ItemData::SpawnDrop: a player's drop, or
  // GameNetwork::RequestSpawnItem) and despawns the oldest drops while more than MaxWorldItems
  // lie. DroppedItemCount: the drops lying now.
  void RegisterDrop(ItemData& item);
  int DroppedItemCount();

  // Spawns the placeable object of an item (its first-person placing tool's object). Nothing
  // happens until placing tools exist.
  void PlacingObject(const std::string& itemid, engine::Vec3 position, engine::Vec3 normal);
  void DirectPlacingObject(const std::string& itemid, const std::string& itemuid, engine::Vec3 position,
                           engine::Quat rotation);

  void OnCreate() override;
  void OnDestroy() override;
  static void Describe(engine::ClassBuilder<ItemManager>& c);

 private:
  void BuildCatalog();
  // The network templates a first-person template's authored fields name, registered for spawning.
  void RegisterHeldItemTemplates(const engine::Prefab& held);

  std::vector<engine::Ref<ItemData>> templates_;  // parallel to ItemsList
  std::vector<std::pair<std::string, std::string>> heldItemIDs_;  // first-person template, item ID
  std::deque<engine::Ref<ItemData>> drops_;        // drops lying in the level, oldest first
  engine::Ref<engine::GameObject> holder_;        // inactive root kept across loads: the templates
};

}  // namespace game
