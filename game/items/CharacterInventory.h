#pragma once
// CharacterInventory: a character's (or a storage box's) list of item records, with add,
// remove, count, test and drop operations, an optional slot limit, starter items, the change
// counter the screens watch, the inventory and sticker texts, and the equipment of the body.
//
// The list is not network state: it lives on the peer that changes it (a player's on its
// owning client, a box's on the server). What other peers see is the sticker text and the
// change counter; drops and trades travel as commands to the server.
//
// Sections: records and the change counter · adding · removing · counting · dropping · texts
// and sticker synchronisation · trade commands · equipment and shortcuts.
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/items/HeldItemRecord.h"
#include "game/items/ItemCollector.h"
#include "game/items/ItemData.h"
#include "game/items/ItemEquipment.h"
#include "game/items/ItemSticker.h"

namespace game {

class ItemManager;

class CharacterInventory : public engine::net::NetworkBehaviour {
 public:
  SyncVar<std::string> StickerTextData{this, "", &CharacterInventory::OnInventoryChanged};  // bit 1
  SyncVar<int> UpdateCount{this, 0};                                                        // bit 2

  // No list ever holds more records than this: a non-stackable add that would pass it is
  // refused whole (a text or a command naming two billion knives must not fill the memory).
  static constexpr int kMaxRecords = 1000;
  // No drop carries more units than a list can hold records: a bigger drop is cut to this on the
  // dropping client (the rest stays in the list) and refused by the server.
  static constexpr int kMaxDropUnits = kMaxRecords;
  // A drop lands at most this far from the dropping object: the feet, or the 2.8 units of
  // DropItemByCollector, with room for the server's copy of a running character trailing it.
  static constexpr float kMaxDropDistance = 5;

  engine::Ref<engine::Component> character;            // the character on this object; none on a box
  engine::Prefab DefaultHand;                          // authored: bare hands
  std::vector<engine::Ref<ItemSticker>> itemStickers;  // body attachment points, depth-first order
  std::vector<ItemCollectorPtr> Items;                 // the inventory, in insertion order
  engine::Ref<ItemSticker> FPSItemView;                // first-person hand point (found when not authored)
  engine::Ref<engine::GameObject> FPSEquipment;        // the object held in the first-person view
  engine::Ref<ItemEquipment> TDEquipment;              // model most recently put on a Weapon sticker
  bool Toggle = false;                                 // authored: show the immediate-mode window
  std::vector<ItemDataPackage> StarterItems;           // authored
  bool Limited = false;                                // enforce LimitedSlot
  int LimitedSlot = 30;                                // most occupied records when Limited
  bool IsReady = false;                                // this copy has taken over a sticker text
  engine::Ref<CharacterInventory> PeerTrade;           // the inventory this one trades with
  ItemCollectorPtr collectorAttachedTemp;              // the record whose item is in the hand

  // --- records and the change counter ---------------------------------------------------------
  // Every add, remove, drop, equip, unequip and swap first counts one change (also when it then
  // fails). The counter wraps around rather than overflowing.
  void CountChange();
  int OccupiedRecords() const;

  // --- adding ---------------------------------------------------------------------------------
  // Adds num units of an item (any copy of it: it is resolved to the catalog template). A
  // stackable item merges into its first record (numtag and shortcut of the add are then
  // ignored; the count saturates at INT_MAX); otherwise, unless the slot limit is reached,
  // one new record (stackable) or num records of one unit each. False, with nothing added,
  // when the catalog is missing, num < 1, the item is none or not in the catalog, the limit is
  // reached, or num non-stackable records would pass kMaxRecords. The limit is tested once, so
  // several non-stackable units may end above it.
  bool AddItemByItemData(const ItemData* item, int num, int numtag, int shortcut);
  // The same without the slot limit (loading a text).
  bool AddItemByItemDataNoLimit(const ItemData* item, int num, int numtag, int shortcut);
  // By catalog index: merges into the first record of that index; new records get no shortcut.
  bool AddItemByIndex(int index, int num, int numtag);
  // The units a record describes: its Item, Num (or num), NumTag, Shortcut (or shortcut).
  bool AddItemByCollector(const ItemCollector* item);
  bool AddItemByCollector(const ItemCollector* item, int num);
  bool AddItemByCollector(const ItemCollector* item, int num, int shortcut);
  // Would the add succeed? Changes nothing, counts nothing. The record form resolves its Item
  // through the catalog; the item form uses the object's own ItemID and Stack.
  bool AddItemTest(const ItemCollector* item, int num) const;
  bool AddItemTest(const ItemData* itemdata, int num) const;

  // --- removing -------------------------------------------------------------------------------
  // Removes up to num units from one record only: the first of that item, the first of that
  // catalog index, that very record, or the record at that list position. A record with fewer
  // units loses them all; a record that reaches 0 is unequipped and leaves the list. False when
  // the catalog is missing, num < 1 or no record is found.
  bool RemoveItem(const ItemData* itemdata, int num);
  bool RemoveItemByIndex(int index, int num);
  bool RemoveItemByCollector(const ItemCollector* itemcollector, int num);
  bool RemoveItemByCollectorIndex(int index, int num);
  // Unequips every record and empties the list.
  void RemoveAllItem();

  // --- counting -------------------------------------------------------------------------------
  // Units in the first matching record (not a total); 0 when none.
  int GetItemNum(const ItemData* itemdata) const;
  int GetItemNumByIndex(int index) const;
  // Does some matching record hold at least num units (records are not summed)?
  bool CheckItem(const ItemData* itemdata, int num) const;
  bool CheckItemByIndex(int index, int num) const;
  // The record at a list position (empty entries skipped), or nullptr.
  ItemCollectorPtr GetCollector(int index) const;

  // --- dropping -------------------------------------------------------------------------------
  // Removes num units (at most kMaxDropUnits, from the first record of the item) and asks the
  // server to put the units actually removed on the ground at this object's feet.
  void DropItem(const ItemData* itemdata, int num, int numtag);
  // The same from one record, 2 units back on both horizontal axes.
  void DropItemByCollector(const ItemCollector* item, int num);
  // Puts units that never entered the list on the ground at the feet: nothing is removed.
  void DropItemByID(const std::string& itemid, int numtag, int num);
  // The owning client's receipt of a pickup: adds the units (no shortcut) when the add test
  // allows it, and otherwise drops them back at the feet, so an item picked up into a full
  // inventory is not lost. True when they were added; false too for an unknown item or num < 1.
  bool ReceiveItem(const std::string& itemid, int numtag, int num);
  // Replaces the list by the starter items (shortcuts 0, 1, 2, ...) and equips the first.
  void SetupStarterItem();

  // --- texts and sticker synchronisation ------------------------------------------------------
  // "ids|counts|tags|shortcuts", every value followed by ",": one entry per occupied record.
  std::string GetItemDataText() const;
  // Replaces the list by a text's records (no slot limit); a text of fewer than four columns
  // changes nothing.
  void SetItemsFromText(std::string_view itemdatatext);
  // Adds a text's records (no shortcuts, no slot limit); fewer than three columns add nothing.
  void AddItemFromText(std::string_view itemdatatext);
  // One catalog index (or -1) per sticker, each followed by ",".
  std::string GenStickerTextData();
  // Attaches the models a sticker text names; -1 clears a sticker; bad values are skipped.
  void ReSetupStickers(std::string_view text);
  void UpdateSticker(const std::string& text);
  void OnInventoryChanged(const std::string& text);  // hook of StickerTextData

  // --- commands (the owning client to the server) ---------------------------------------------
  // Trades act on the server's PeerTrade (the open storage box), never on the sender's list.
  // Each is refused with a log line when its count is below 1, its item is not in the catalog,
  // its list position is out of range, or PeerTrade is absent, lives on another peer or is
  // the host player's own.
  void CmdAddItemSync(std::string itemid, int num, int numtag, int shortcut);
  void CmdRemoveItemSync(int index, int num);
  // Spawns num units of an item on the ground; refused with a log line for num < 1 or above
  // kMaxDropUnits, an unknown item, a non-finite position, a position more than
  // kMaxDropDistance from this object, or a rotation that is not a finite, roughly unit
  // quaternion. The world keeps at most the catalog's MaxWorldItems drops (ItemManager).
  void CmdDropitem(std::string itemid, int numtag, int num, engine::Vec3 position, engine::Quat rotation);
  void CmdUpdateOtherInventory(std::string text, int updatecout);
  void AddItemByCollectorSync(const ItemCollector* item);
  void AddItemByCollectorSync(const ItemCollector* item, int num, int shortcut);
  void RemoveItemByCollectorSync(const ItemCollector* itemcollector, int num);

  // --- equipment and shortcuts ----------------------------------------------------------------
  // The body model goes to the first Primary sticker of its kind, else the first of its kind;
  // the hand holds a copy of the item's first-person template. Every equip and unequip empties
  // the hand first; after the frame an empty hand gets DefaultHand (bare hands), on the peer
  // that plays the character only (FreeHandsChecker).
  //
  // The held item and its record: EquipItemByCollector binds the held copy to its record
  // (SetCollectorSlot), and the binding follows the record's content. When records are swapped
  // (a drag in the inventory screen reorders the list) the held item is bound to the record its
  // unit moved to; when its unit leaves the list (swapped into another inventory, the record
  // emptied or removed) the held item is unbound and put away with its body model. A held item
  // therefore never writes its loaded rounds into a record that holds another unit.
  void EquipItemByCollector(const ItemCollectorPtr& item);
  // The same by catalog index: bound to no record, and collectorAttachedTemp keeps its value.
  void EquipItemByItemIndex(int index);
  void EquipItem(const engine::Prefab& item, int index);
  void AttachItem(ItemSticker* sticker, const engine::Prefab& item);
  void AttachFPSItemView(const engine::Prefab& item);
  void AttachFPSItemViewAndCollector(const engine::Prefab& item, const ItemCollectorPtr& itemcollector);
  // Hands the held weapon its record; nothing without a weapon.
  void SaveDataToItemCollector(HeldItemRecord* weapon, const ItemCollectorPtr& record);
  // Clears the sticker and, whichever sticker it is, the hand.
  void RemoveEquipItem(ItemSticker* sticker);
  // Clears the first sticker carrying the catalog index, and the hand; also the hand alone when
  // it holds that item and no sticker carries it (an item without a body model).
  void RemoveEquipItemByIndex(int index);
  void RemoveEquipItemByCollector(const ItemCollector* item);
  void RemoveStickerItem(ItemSticker* sticker);
  // List position of collectorAttachedTemp (empty entries skipped), or 0.
  int GetCollectorFPSindex() const;
  void FreeHandsChecker();
  void MeleeMode();
  // The action of the body's weapon model (every peer, when the character attacks).
  void EquipmentOnAction();
  // The component on the held object that takes its record, or nullptr.
  HeldItemRecord* HeldBinding() const;
  // The record the held item is bound to now, or nullptr.
  const ItemCollectorPtr& heldRecord() const { return heldSlot_; }
  ItemCollectorPtr GetItemByShortCutIndex(int index) const;
  void SwarpShortcut(ItemCollector* item1, ItemCollector* item2);
  void CopyShortcut(ItemCollector* item, const ItemCollector* source);
  void DeleteShortcut(const ItemCollector* itemCollector, int shortcut);
  // Copies Active, Index, Item, Num, NumTag and Shortcut (not InventoryIndex).
  void CopyCollector(ItemCollector* item, const ItemCollector* source);
  // Swaps the content of two records, of this inventory or of two; the records keep their
  // places, so across two inventories the units change hands. Held items follow their units.
  void SwarpCollector(ItemCollector* item1, ItemCollector* item2);

  void OnCreate() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<CharacterInventory>& c);

 private:
  // Adds units of a resolved catalog template (the add rules above, without the counter).
  bool Add(ItemData* t, int index, bool byIndex, int num, int numtag, int shortcut, bool limit);
  bool AddCollector(const ItemCollector* item, int num, int shortcut);
  // Takes up to num units from the record at list position `at`; answers the units taken, or
  // -1 when the record has none. Unequips (when `unequip`) and removes a record left empty.
  int TakeFrom(size_t at, int num, bool unequip, bool logEmpty);
  bool TradePeerUsable(const char* command) const;
  void SpawnDrop(const std::string& itemid, int numtag, int num, engine::Vec3 position, engine::Quat rotation);
  engine::GameObject* AttachCopy(ItemSticker& sticker, const engine::Prefab& item);
  static ItemManager* Catalog();
  // Unbinds and destroys what the hand holds.
  void EmptyHand();
  // The bare hands are given where the held item can be used: the peer that plays the
  // character, or a character that is not on the network.
  bool HoldsItemsHere() const;
  // The bound record is in the list and still holds the item it held when it was bound.
  bool HeldRecordHoldsItsUnit() const;
  // Once a frame: a record changed behind the inventory's back puts the held item away.
  void CheckHeldRecord();
  // Unbinds the held item and takes it out of the hand and off the body.
  void PutHeldItemAway();
  // Content moved between two records (swapped: a <-> b; or b overwritten: a == nullptr).
  void FollowMovedContent(const ItemCollector* a, const ItemCollector* b);
  ItemCollectorPtr InList(const ItemCollector* record) const;
  int lastRemoved_ = 0;  // units the last successful remove took
  ItemCollectorPtr heldSlot_;       // the record the held item is bound to
  engine::Ref<ItemData> heldItem_;  // the item that record held when it was bound
  int heldIndex_ = -1;              // catalog index of the item in the hand; -1 for none or bare hands
};

}  // namespace game

// Drops spawn world objects: a client may drop ten a second, thirty at once (settings
// net_rate_drop, net_burst_drop).
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterInventory::CmdDropitem> = {"drop", 10, 30};
