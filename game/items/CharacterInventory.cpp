/*
 * Keeps a character's list of item records and shows equipped items on its body and in its
 * first-person hand. Additions end in Add; removals of a count end in TakeFrom, which can also
 * unequip what runs out. Equipping puts a body copy on an ItemSticker and a view copy in the hand,
 * tied to its record through heldSlot_, heldItem_ and heldIndex_. OnUpdate checks that tie first
 * and puts the item away when it is broken. Sticker indexes travel to other peers as text, while
 * drops and trades go to the server as commands.
 */
#include "game/items/CharacterInventory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/content/Assets.h"
#include "engine/core/Fail.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/core/Vantor.h"
#include "game/items/InventoryText.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {
// Adds in 64 bits and clamps, so a huge stack stops at the int limit instead of overflowing:
// 2147483640 plus 20 gives 2147483647.
int SaturatingAdd(int a, int b) {
  int64_t sum = int64_t(a) + int64_t(b);
  return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The kind of model a template attaches as, read from its authored ItemEquipment.
EquipType EquipTypeOf(const engine::Prefab& prefab) {
  // The kind is read from the prefab's data, with nothing instantiated. Only the root node's
  // components are looked at, and the first ItemEquipment decides: without an authored integer
  // itemType the result is None.
  if (!prefab) return EquipType::None;
  const engine::ComponentClass* equipment = engine::ComponentRegistry::Instance().Find<ItemEquipment>();
  for (const auto& node : prefab.asset()->root.components) {
    if (!node.cls || !equipment || !node.cls->IsA(*equipment)) continue;
    for (const auto& [field, value] : node.values)
      if (field && field->name == "itemType" && value.is_number_integer()) return EquipType(value.get<int>());
    return EquipType::None;
  }
  return EquipType::None;
}

// Destroys the objects below `root` (not root itself) that carry a T and are active themselves,
// also where the body they sit on is hidden (the owner's own body, PlayerView).
template <class T>
void DestroyBelow(engine::GameObject& root) {
  for (T* found : root.GetComponentsInChildren<T>(true))
    if (&found->gameObject() != &root && found->gameObject().activeSelf()) engine::Destroy(&found->gameObject());
}
}  // namespace

ItemManager* CharacterInventory::Catalog() { return Vantor::itemManager(); }

// --- records and the change counter ---------------------------------------------------------------

void CharacterInventory::CountChange() { UpdateCount = int(uint32_t(UpdateCount.get()) + 1u); }

int CharacterInventory::OccupiedRecords() const {
  int n = 0;
  for (const auto& r : Items)
    if (r && r->Item) ++n;
  return n;
}

// `index` is a position among the non-null records, not a subscript of Items: with A, null, B in
// the list, index 1 gives B. RemoveItemByCollectorIndex and RemoveItemByCollectorSync count the
// same way, so change all three together.
ItemCollectorPtr CharacterInventory::GetCollector(int index) const {
  if (index < 0) return nullptr;
  for (const auto& r : Items) {
    if (!r) continue;
    if (index-- == 0) return r;
  }
  return nullptr;
}

// --- adding ---------------------------------------------------------------------------------------

bool CharacterInventory::Add(ItemData* t, int index, bool byIndex, int num, int numtag, int shortcut, bool limit) {
  if (!t) return false;
  // A stackable item joins the first record that matches, by catalog index or by ItemID as byIndex
  // says. That record keeps its own NumTag and Shortcut, and the slot limit is not asked, since no
  // record is added.
  if (t->Stack) {
    for (const auto& r : Items) {
      if (!r) continue;
      bool same = byIndex ? r->Index == index : (r->Item && r->Item->ItemID == t->ItemID);
      if (!same) continue;
      r->Num = SaturatingAdd(r->Num, num);
      return true;
    }
  }
  if (limit && Limited && OccupiedRecords() >= LimitedSlot) return false;
  // Units that do not stack get a record each: num 3 makes three records of Num 1, where a
  // stackable item makes one record of Num 3. The cap is tested for the whole batch, so a refusal
  // adds none of it.
  int records = t->Stack ? 1 : num;
  if (int64_t(Items.size()) + records > kMaxRecords) {
    world().log().Write("Inventory of " + name() + " refused " + std::to_string(num) + " of " + t->ItemName +
                        ": more than " + std::to_string(kMaxRecords) + " records");
    return false;
  }
  for (int i = 0; i < records; ++i) {
    auto r = std::make_shared<ItemCollector>();
    r->Item = t;
    r->Index = index;
    r->Num = t->Stack ? num : 1;
    r->NumTag = numtag;
    r->Shortcut = shortcut;
    Items.push_back(std::move(r));
  }
  return true;
}

bool CharacterInventory::AddItemByItemData(const ItemData* item, int num, int numtag, int shortcut) {
  // Counted before the checks, so a refused call raises UpdateCount too. The counter says that
  // something may have changed, not how many changes there were.
  CountChange();
  ItemManager* catalog = Catalog();
  if (!catalog || num < 1 || !item) return false;
  ItemData* t = catalog->CloneItemData(item);
  if (!t) return false;
  return Add(t, catalog->GetIndexByID(t->ItemID), false, num, numtag, shortcut, true);
}

// Loading from text uses this one, so a saved list is not cut at LimitedSlot; the kMaxRecords cap
// in Add still applies.
bool CharacterInventory::AddItemByItemDataNoLimit(const ItemData* item, int num, int numtag, int shortcut) {
  CountChange();
  ItemManager* catalog = Catalog();
  if (!catalog || num < 1 || !item) return false;
  ItemData* t = catalog->CloneItemData(item);
  if (!t) return false;
  return Add(t, catalog->GetIndexByID(t->ItemID), false, num, numtag, shortcut, false);
}

bool CharacterInventory::AddItemByIndex(int index, int num, int numtag) {
  CountChange();
  ItemManager* catalog = Catalog();
  if (!catalog || num < 1) return false;
  return Add(catalog->GetItem(index), index, true, num, numtag, -1, true);
}

bool CharacterInventory::AddCollector(const ItemCollector* item, int num, int shortcut) {
  ItemManager* catalog = Catalog();
  if (!catalog || !item || num < 1) return false;
  ItemData* t = catalog->CloneItemData(item->Item.get());
  if (!t) return false;
  return Add(t, catalog->GetIndexByID(t->ItemID), false, num, item->NumTag, shortcut, true);
}

bool CharacterInventory::AddItemByCollector(const ItemCollector* item) {
  CountChange();
  if (!item || !item->Item) return false;
  return AddCollector(item, item->Num, item->Shortcut);
}

bool CharacterInventory::AddItemByCollector(const ItemCollector* item, int num) {
  CountChange();
  return item && AddCollector(item, num, item->Shortcut);
}

bool CharacterInventory::AddItemByCollector(const ItemCollector* item, int num, int shortcut) {
  CountChange();
  return AddCollector(item, num, shortcut);
}

bool CharacterInventory::AddItemTest(const ItemCollector* item, int num) const {
  ItemManager* catalog = Catalog();
  if (!catalog || !item || num < 1) return false;
  ItemData* t = catalog->CloneItemData(item->Item.get());
  return t && AddItemTest(t, num);
}

// Answers what Add would do with the slot limit on, without touching the list: a matching stack
// takes any count of 1 or more, otherwise a free slot and room under kMaxRecords are needed. Keep
// its checks in step with Add.
bool CharacterInventory::AddItemTest(const ItemData* itemdata, int num) const {
  if (!Catalog() || !itemdata || num < 1) return false;
  if (itemdata->Stack)
    for (const auto& r : Items)
      if (r && r->Item && r->Item->ItemID == itemdata->ItemID) return true;
  if (Limited && OccupiedRecords() >= LimitedSlot) return false;
  return int64_t(Items.size()) + (itemdata->Stack ? 1 : num) <= kMaxRecords;
}

// --- removing -------------------------------------------------------------------------------------

int CharacterInventory::TakeFrom(size_t at, int num, bool unequip, bool logEmpty) {
  ItemCollectorPtr record = Items[at];  // kept alive through the removal
  // The result is the number of units taken, or -1 for a record that was already empty, which the
  // callers turn into false. `at` must be the subscript of a non-null record and num at least 1;
  // the callers see to both.
  if (record->Num < 1) {
    if (logEmpty) world().log().Write((record->Item ? record->Item->ItemName : std::string()) + " Is no more");
    return -1;
  }
  // Taking 3 from a record of 5 leaves 2 and keeps the record; taking 8 yields 5 and erases it.
  int taken = std::min(record->Num, num);
  record->Num -= taken;
  if (record->Num < 1) {
    // The record is found again by identity after the unequip, not by `at`, so the right one is
    // erased even if the list had changed in between.
    if (unequip) RemoveEquipItemByIndex(record->Index);
    auto it = std::find(Items.begin(), Items.end(), record);
    if (it != Items.end()) Items.erase(it);
  }
  lastRemoved_ = taken;
  return taken;
}

bool CharacterInventory::RemoveItem(const ItemData* itemdata, int num) {
  CountChange();
  if (!Catalog() || num < 1 || !itemdata) return false;
  // Only the first matching record is touched. If it holds fewer units than asked, the rest is not
  // taken from the next one; the call still returns true, and lastRemoved_ holds the real count.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] && Items[i]->Item && Items[i]->Item->ItemID == itemdata->ItemID)
      return TakeFrom(i, num, true, true) >= 0;
  return false;
}

bool CharacterInventory::RemoveItemByIndex(int index, int num) {
  CountChange();
  ItemManager* catalog = Catalog();
  if (!catalog || num < 1 || !catalog->GetItem(index)) return false;
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] && Items[i]->Index == index) return TakeFrom(i, num, true, false) >= 0;
  return false;
}

bool CharacterInventory::RemoveItemByCollector(const ItemCollector* itemcollector, int num) {
  CountChange();
  if (!Catalog() || num < 1 || !itemcollector || !itemcollector->Item) return false;
  // The record is matched by address, so two records of the same item stay apart. Running out
  // unequips only when this is the attached record; using up a spare leaves the equipped item on.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == itemcollector)
      return TakeFrom(i, num, collectorAttachedTemp.get() == itemcollector, true) >= 0;
  return false;
}

bool CharacterInventory::RemoveItemByCollectorIndex(int index, int num) {
  CountChange();
  if (!Catalog() || num < 1 || index < 0) return false;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (!Items[i]) continue;
    if (index-- == 0) return TakeFrom(i, num, true, true) >= 0;
  }
  return false;
}

void CharacterInventory::RemoveAllItem() {
  CountChange();
  if (Catalog()) {
    // The loop runs over a copy, so it does not depend on Items staying unchanged while things are
    // unequipped. Num goes to 0 first, so whoever still holds a record sees it as empty.
    std::vector<ItemCollectorPtr> records = Items;
    for (const auto& r : records) {
      if (!r) continue;
      r->Num = 0;
      RemoveEquipItemByIndex(r->Index);
    }
  }
  Items.clear();
}

// --- counting -------------------------------------------------------------------------------------

int CharacterInventory::GetItemNum(const ItemData* itemdata) const {
  if (!Catalog() || !itemdata) return 0;
  for (const auto& r : Items)
    if (r && r->Item && r->Item->ItemID == itemdata->ItemID) return r->Num;
  return 0;
}

int CharacterInventory::GetItemNumByIndex(int index) const {
  ItemManager* catalog = Catalog();
  if (!catalog || !catalog->GetItem(index)) return 0;
  for (const auto& r : Items)
    if (r && r->Index == index) return r->Num;
  return 0;
}

bool CharacterInventory::CheckItem(const ItemData* itemdata, int num) const {
  if (!Catalog() || num < 1 || !itemdata) return false;
  // One record alone has to hold num: two records of 1 do not pass for 2. GetItemNum likewise
  // reports the first match, not a sum.
  for (const auto& r : Items)
    if (r && r->Item && r->Item->ItemID == itemdata->ItemID && r->Num >= num) return true;
  return false;
}

bool CharacterInventory::CheckItemByIndex(int index, int num) const {
  ItemManager* catalog = Catalog();
  if (!catalog || num < 1 || !catalog->GetItem(index)) return false;
  for (const auto& r : Items)
    if (r && r->Index == index && r->Num >= num) return true;
  return false;
}

// --- dropping -------------------------------------------------------------------------------------

void CharacterInventory::DropItem(const ItemData* itemdata, int num, int numtag) {
  CountChange();
  if (!itemdata) return;
  std::string itemid = itemdata->ItemID;
  engine::Quat rotation = itemdata->gameObject().transform().rotation();
  // Capped before anything is taken, because CmdDropitem refuses more than kMaxDropUnits and the
  // units would already be gone from the list.
  if (!RemoveItem(itemdata, std::min(num, kMaxDropUnits))) return;
  // What the record held, not what was asked: dropping 10 from a record of 4 drops 4.
  Cmd<&CharacterInventory::CmdDropitem>(itemid, numtag, lastRemoved_, transform().position(), rotation);
}

void CharacterInventory::DropItemByCollector(const ItemCollector* item, int num) {
  CountChange();
  if (!item || !item->Item) return;
  // Read before the removal, which may free the record behind `item` if the list was its last
  // owner.
  std::string itemid = item->Item->ItemID;
  int numtag = item->NumTag;
  engine::Quat rotation = item->Item->gameObject().transform().rotation();
  if (!RemoveItemByCollector(item, std::min(num, kMaxDropUnits))) return;
  // The drop lands 2 units back on both x and z, about 2.83 from the character. kMaxDropDistance
  // has to stay above that, or the server refuses it.
  engine::Vec3 at = transform().position() - engine::Vec3(2, 0, 2);
  Cmd<&CharacterInventory::CmdDropitem>(itemid, numtag, lastRemoved_, at, rotation);
}

void CharacterInventory::DropItemByID(const std::string& itemid, int numtag, int num) {
  ItemManager* catalog = Catalog();
  ItemData* t = catalog ? catalog->GetItemDataByID(itemid) : nullptr;
  if (!t || num < 1) return;
  // Nothing is taken from the list here, so the caller must not still hold the units; in
  // ReceiveItem they never got in.
  Cmd<&CharacterInventory::CmdDropitem>(itemid, numtag, num, transform().position(),
                                        t->gameObject().transform().rotation());
}

bool CharacterInventory::ReceiveItem(const std::string& itemid, int numtag, int num) {
  ItemManager* catalog = Catalog();
  ItemData* t = catalog ? catalog->GetItemDataByID(itemid) : nullptr;
  if (!t || num < 1) return false;
  // If either the test or the add fails, the units are sent back to the world as a drop, so false
  // means they are not in the list.
  if (AddItemTest(t, num) && AddItemByItemData(t, num, numtag, -1)) return true;
  world().log().Write("Inventory is full: " + t->ItemName + " dropped back");
  DropItemByID(itemid, numtag, num);
  return false;
}

void CharacterInventory::CmdDropitem(std::string itemid, int numtag, int num, engine::Vec3 position,
                                     engine::Quat rotation) {
  if (num < 1) {
    world().log().Write("Drop of " + itemid + " refused: count " + std::to_string(num));
    return;
  }
  // The spawn carries the pose to every client, which closes the connection over one it could
  // not have been sent: a non-finite position, or a rotation far from unit length.
  float rotationLength2 = glm::dot(rotation, rotation);
  // The squared length must lie between 0.25 and 4, which is a length of 0.5 to 2. Finiteness is
  // asked separately because NaN makes both comparisons false and would pass them.
  if (!engine::math::IsFinite(position) || !std::isfinite(rotationLength2) || rotationLength2 < 0.25f ||
      rotationLength2 > 4.f) {
    world().log().Write("Drop of " + itemid + " refused: not a usable pose");
    return;
  }
  VANTOR_FAIL_IF(num > kMaxDropUnits, ,
                 "Drop of " + itemid + " refused: " + std::to_string(num) + " units, more than " +
                     std::to_string(kMaxDropUnits));
  // The sender's own character, as this server sees it, is where a drop may land.
  float distance = glm::distance(position, transform().position());
  // Written as a negated <= so that a NaN distance is refused as well; a plain > would be false
  // for it.
  VANTOR_FAIL_IF(!(distance <= kMaxDropDistance), ,
                 "Drop of " + itemid + " refused: " + std::to_string(distance) + " units from " + name());
  ItemManager* catalog = Catalog();
  int index = catalog ? catalog->GetIndexByID(itemid) : -1;
  const engine::Prefab* prefab = catalog ? catalog->GetPrefab(index) : nullptr;
  if (!prefab) {
    world().log().Write("Drop of " + itemid + " refused: not in the catalog");
    return;
  }
  ItemData::SpawnDrop(*prefab, numtag, num, position, rotation);
}

void CharacterInventory::SetupStarterItem() {
  RemoveAllItem();
  ItemManager* catalog = Catalog();
  // k becomes the shortcut and counts only entries with a template: A, empty, B gives A shortcut 0
  // and B shortcut 1. An entry with no item found in the catalog adds nothing but still uses up
  // its number.
  int k = 0;
  for (const ItemDataPackage& entry : StarterItems) {
    if (!entry.item) continue;
    ItemData* t = catalog ? catalog->GetItem(catalog->GetIndexByTemplate(entry.item.name())) : nullptr;
    AddItemByItemData(t, entry.Num, -1, k);
    ++k;
  }
  if (!Items.empty() && Items.front()) EquipItemByCollector(Items.front());
}

// --- texts and sticker synchronisation ------------------------------------------------------------

std::string CharacterInventory::GetItemDataText() const {
  std::vector<itemtext::Entry> entries;
  entries.reserve(Items.size());
  for (const auto& r : Items)
    if (r && r->Item) entries.push_back({r->Item->ItemID, r->Num, r->NumTag, r->Shortcut});
  return itemtext::WriteInventoryText(entries);
}

void CharacterInventory::SetItemsFromText(std::string_view itemdatatext) {
  auto* catalog = world().FindObjectOfType<ItemManager>();
  if (!catalog) return;
  // The text is read before the list is cleared, so one that cannot be read leaves the inventory
  // as it was. Entries whose id the catalog does not find are skipped.
  auto entries = itemtext::ReadInventoryText(itemdatatext, 4, 4);
  if (!entries) return;
  RemoveAllItem();
  for (const auto& e : *entries)
    if (ItemData* t = catalog->GetItemDataByID(e.itemId)) AddItemByItemDataNoLimit(t, e.num, e.numTag, e.shortcut);
}

void CharacterInventory::AddItemFromText(std::string_view itemdatatext) {
  auto* catalog = world().FindObjectOfType<ItemManager>();
  if (!catalog) return;
  auto entries = itemtext::ReadInventoryText(itemdatatext, 3, 3);
  if (!entries) return;
  for (const auto& e : *entries)
    if (ItemData* t = catalog->GetItemDataByID(e.itemId)) AddItemByItemDataNoLimit(t, e.num, e.numTag, -1);
}

std::string CharacterInventory::GenStickerTextData() {
  std::vector<int> indexes;
  indexes.reserve(itemStickers.size());
  for (const auto& sticker : itemStickers) {
    // A missing sticker still writes -1, because ReSetupStickers finds stickers by their position
    // in the text; leaving it out would shift those after it.
    if (!sticker) {
      indexes.push_back(-1);
      continue;
    }
    if (sticker->gameObject().childCount() == 0) sticker->ItemIndex = -1;
    indexes.push_back(sticker->ItemIndex);
  }
  return itemtext::WriteStickerText(indexes);
}

void CharacterInventory::ReSetupStickers(std::string_view text) {
  // An empty text returns before IsReady is set, so OnUpdate keeps trying until a text with
  // content arrives.
  if (text.empty()) return;
  IsReady = true;
  ItemManager* catalog = Catalog();
  for (const auto& [position, n] : itemtext::ReadStickerText(text)) {
    if (!catalog || position >= itemStickers.size()) continue;
    ItemSticker* sticker = itemStickers[position].get();
    if (!sticker) continue;
    if (ItemData* t = catalog->GetItem(n)) {
      // AttachItem clears ItemIndex through RemoveEquipItem, so the new index has to be written
      // after it.
      AttachItem(sticker, t->ItemEquip);
      sticker->ItemIndex = n;
    }
    // RemoveEquipItem would empty the hand as well; RemoveStickerItem clears this one sticker and
    // leaves the held item alone.
    if (n == -1) RemoveStickerItem(sticker);
  }
}

void CharacterInventory::UpdateSticker(const std::string& text) {
  StickerTextData = text;
  Cmd<&CharacterInventory::CmdUpdateOtherInventory>(StickerTextData.get(), UpdateCount.get());
  IsReady = true;
}

void CharacterInventory::OnInventoryChanged(const std::string& text) {
  StickerTextData = text;
  // The local player's own stickers are the source of this text; rebuilding them from it would
  // destroy and remake what the player has equipped.
  if (!isLocalPlayer()) ReSetupStickers(text);
}

void CharacterInventory::CmdUpdateOtherInventory(std::string text, int updatecout) {
  // A ready owner sends this from OnUpdate every frame, so an unchanged text ends here. The sent
  // counter is taken over only together with a new text.
  if (text == StickerTextData.get()) return;
  UpdateCount = updatecout;
  StickerTextData = text;
}

// --- trade commands -------------------------------------------------------------------------------

bool CharacterInventory::TradePeerUsable(const char* command) const {
  CharacterInventory* peer = PeerTrade.get();
  if (!peer) {
    world().log().Write(std::string(command) + " of " + name() + " refused: no trade peer");
    return false;
  }
  // A player's list lives on its own client: the server's copy of another player's inventory
  // is not something a trade may change.
  auto* identity = peer->gameObject().GetComponent<engine::net::NetworkIdentity>();
  // Connection 0 is the host's own player and a number above 0 a remote one. A peer with no
  // identity, or with a negative connection, belongs to no player and passes.
  if (identity && identity->connectionToClient() == 0) {
    world().log().Write(std::string(command) + " of " + name() + " refused: the trade peer " + peer->name() +
                        " is the host player's own inventory");
    return false;
  }
  if (identity && identity->connectionToClient() > 0) {
    world().log().Write(std::string(command) + " of " + name() + " refused: the trade peer " + peer->name() +
                        " lives on another device");
    return false;
  }
  return true;
}

void CharacterInventory::CmdAddItemSync(std::string itemid, int num, int numtag, int shortcut) {
  world().log().Write("***Reciev Trad from " + itemid);
  if (num < 1) {
    world().log().Write("Trade of " + itemid + " refused: count " + std::to_string(num));
    return;
  }
  ItemManager* catalog = Catalog();
  ItemData* t = catalog ? catalog->GetItemDataByID(itemid) : nullptr;
  if (!t) {
    world().log().Write("Trade of " + itemid + " refused: not in the catalog");
    return;
  }
  if (!TradePeerUsable("CmdAddItemSync")) return;
  PeerTrade->AddItemByItemData(t, num, numtag, shortcut);
}

void CharacterInventory::CmdRemoveItemSync(int index, int num) {
  if (!TradePeerUsable("CmdRemoveItemSync")) return;
  CharacterInventory& peer = *PeerTrade;
  world().log().Write("Remove " + peer.name() + " index " + std::to_string(index));
  if (num < 1) {
    world().log().Write("Trade removal refused: count " + std::to_string(num));
    return;
  }
  // RemoveItemByCollectorSync sends -1 when it cannot find the record. GetCollector gives null for
  // that, so the request ends here with a log line.
  if (!peer.GetCollector(index)) {
    world().log().Write("Trade removal refused: no record at position " + std::to_string(index));
    return;
  }
  peer.RemoveItemByCollectorIndex(index, num);
}

void CharacterInventory::AddItemByCollectorSync(const ItemCollector* item) {
  if (!item || !item->Item) return;
  Cmd<&CharacterInventory::CmdAddItemSync>(item->Item->ItemID, item->Num, item->NumTag, item->Shortcut);
}

void CharacterInventory::AddItemByCollectorSync(const ItemCollector* item, int num, int shortcut) {
  if (!item || !item->Item) return;
  Cmd<&CharacterInventory::CmdAddItemSync>(item->Item->ItemID, num, item->NumTag, shortcut);
}

void CharacterInventory::RemoveItemByCollectorSync(const ItemCollector* itemcollector, int num) {
  // A pointer means nothing on the server, so the record is sent as its position among the peer's
  // non-null records. Both copies of that list must be in the same order for it to name the same
  // record.
  int position = -1;
  if (CharacterInventory* peer = PeerTrade.get()) {
    int at = 0;
    for (const auto& r : peer->Items) {
      if (!r) continue;
      if (r.get() == itemcollector) {
        position = at;
        break;
      }
      ++at;
    }
  }
  Cmd<&CharacterInventory::CmdRemoveItemSync>(position, num);
}

// --- equipment and shortcuts ----------------------------------------------------------------------

engine::GameObject* CharacterInventory::AttachCopy(ItemSticker& sticker, const engine::Prefab& item) {
  engine::Transform& point = sticker.transform();
  engine::Quat rotation = engine::math::Euler(point.eulerAngles() + sticker.RotationOffset);
  return world().assets().Instantiate(item, point.position(), rotation, &sticker.gameObject());
}

void CharacterInventory::EquipItemByCollector(const ItemCollectorPtr& item) {
  // Each step counts itself, so one equip raises UpdateCount several times: six for an item that
  // gets both a body model and a view model.
  CountChange();
  ItemManager* catalog = Catalog();
  if (!item || item->Index == -1 || item->Num <= 0 || !catalog) return;
  ItemData* t = catalog->GetItem(item->Index);
  if (!t) return;
  // The body model goes first: AttachItem empties the hand through RemoveEquipItem, so a view
  // model attached before it would be destroyed at once.
  EquipItem(t->ItemEquip, item->Index);
  if (!t->ItemFPS) return;
  AttachFPSItemViewAndCollector(t->ItemFPS, item);
  // Set after attaching, which resets it to -1 in EmptyHand. CheckHeldRecord compares it with the
  // record's Index, so without this line the item would be put away at the next update.
  if (FPSEquipment) heldIndex_ = item->Index;
}

void CharacterInventory::EquipItemByItemIndex(int index) {
  CountChange();
  ItemManager* catalog = Catalog();
  ItemData* t = catalog ? catalog->GetItem(index) : nullptr;
  if (index == -1 || !t) return;
  EquipItem(t->ItemEquip, index);
  if (!t->ItemFPS) return;
  AttachFPSItemView(t->ItemFPS);
  if (FPSEquipment) heldIndex_ = index;
}

void CharacterInventory::EquipItem(const engine::Prefab& item, int index) {
  CountChange();
  if (!item) return;
  EquipType kind = EquipTypeOf(item);
  // A Primary sticker of the right kind wins over an earlier plain one; without a primary, the
  // first of the kind serves. With neither, the item is not shown on the body.
  ItemSticker* found = nullptr;
  for (const auto& s : itemStickers)
    if (s && s->equipType == kind && s->Primary) {
      found = s.get();
      break;
    }
  if (!found)
    for (const auto& s : itemStickers)
      if (s && s->equipType == kind) {
        found = s.get();
        break;
      }
  if (!found) return;
  AttachItem(found, item);
  found->ItemIndex = index;
}

void CharacterInventory::AttachItem(ItemSticker* sticker, const engine::Prefab& item) {
  CountChange();
  if (!sticker || !item) return;
  RemoveEquipItem(sticker);
  engine::GameObject* copy = AttachCopy(*sticker, item);
  if (copy && sticker->equipType == EquipType::Weapon) TDEquipment = copy->GetComponent<ItemEquipment>();
}

void CharacterInventory::AttachFPSItemView(const engine::Prefab& item) {
  CountChange();
  if (!item || !FPSItemView) return;
  RemoveEquipItem(FPSItemView.get());
  FPSEquipment = AttachCopy(*FPSItemView, item);
}

void CharacterInventory::AttachFPSItemViewAndCollector(const engine::Prefab& item, const ItemCollectorPtr& itemcollector) {
  AttachFPSItemView(item);
  collectorAttachedTemp = itemcollector;
  if (FPSEquipment) {  // followed as its unit moves, whether or not it keeps anything in the record
    heldSlot_ = itemcollector;
    heldItem_ = itemcollector ? itemcollector->Item.get() : nullptr;
  }
  SaveDataToItemCollector(HeldBinding(), itemcollector);
}

void CharacterInventory::SaveDataToItemCollector(HeldItemRecord* weapon, const ItemCollectorPtr& record) {
  if (!weapon) return;
  heldSlot_ = record;
  heldItem_ = record ? record->Item.get() : nullptr;
  weapon->SetCollectorSlot(record);
}

HeldItemRecord* CharacterInventory::HeldBinding() const {
  engine::GameObject* held = FPSEquipment.get();
  return held ? held->GetComponent<HeldItemRecord>() : nullptr;
}

void CharacterInventory::EmptyHand() {
  // collectorAttachedTemp is not cleared here and goes on naming the last attached record;
  // PutHeldItemAway resets it when it is the record that was lost.
  heldSlot_.reset();
  heldItem_ = nullptr;
  heldIndex_ = -1;
  FPSEquipment = nullptr;
  ItemSticker* hand = FPSItemView.get();
  if (!hand) return;
  for (engine::GameObject* held : hand->gameObject().children()) {
    if (!held->activeSelf()) continue;
    // It runs on until the end of the frame: unbound, it writes into no record meanwhile.
    if (auto* binding = held->GetComponent<HeldItemRecord>()) binding->SetCollectorSlot(nullptr);
    engine::Destroy(held);
  }
}

void CharacterInventory::RemoveEquipItem(ItemSticker* sticker) {
  CountChange();
  if (!sticker) return;
  sticker->ItemIndex = -1;
  DestroyBelow<ItemEquipment>(sticker->gameObject());
  EmptyHand();  // whichever sticker was given
}

void CharacterInventory::RemoveEquipItemByIndex(int index) {
  CountChange();
  if (!Catalog()) return;
  for (const auto& s : itemStickers)
    if (s && s->ItemIndex == index) return RemoveEquipItem(s.get());
  // An item without a body model is in no sticker: its held object goes all the same.
  if (index != -1 && heldIndex_ == index) EmptyHand();
}

void CharacterInventory::RemoveEquipItemByCollector(const ItemCollector* item) {
  if (item) RemoveEquipItemByIndex(item->Index);
}

void CharacterInventory::RemoveStickerItem(ItemSticker* sticker) {
  CountChange();
  if (!sticker) return;
  sticker->ItemIndex = -1;
  DestroyBelow<ItemEquipment>(sticker->gameObject());
}

// Counts non-null records as GetCollector does. The result is 0 both for the first record and when
// the attached one is not in the list, so 0 alone does not prove a match.
int CharacterInventory::GetCollectorFPSindex() const {
  int at = 0;
  for (const auto& r : Items) {
    if (!r) continue;
    if (r == collectorAttachedTemp) return at;
    ++at;
  }
  return 0;
}

bool CharacterInventory::HoldsItemsHere() const {
  const engine::net::NetworkIdentity* id = identity();
  // Without a spawned identity there is no network owner, so the items are held here; once
  // spawned, only the owning player's device holds them.
  return !id || !id->spawned() || isLocalPlayer();
}

void CharacterInventory::FreeHandsChecker() {
  if (!HoldsItemsHere()) return;
  if (FPSItemView && FPSItemView->gameObject().childCount() == 0) MeleeMode();
}

void CharacterInventory::MeleeMode() {
  if (DefaultHand) AttachFPSItemView(DefaultHand);
}

void CharacterInventory::EquipmentOnAction() {
  if (TDEquipment) TDEquipment->Action();
}

// --- the held item follows its unit ---------------------------------------------------------------

ItemCollectorPtr CharacterInventory::InList(const ItemCollector* record) const {
  if (!record) return nullptr;
  for (const auto& r : Items)
    if (r.get() == record) return r;
  return nullptr;
}

bool CharacterInventory::HeldRecordHoldsItsUnit() const {
  const ItemCollector* r = heldSlot_.get();
  // The tie breaks when the record gets another item or index, runs down to 0 units, or leaves
  // this list. InList is asked as well because a record taken out of the list can still exist with
  // its content unchanged.
  return r && r->Item.get() == heldItem_.get() && r->Index == heldIndex_ && r->Num >= 1 && InList(r);
}

void CharacterInventory::CheckHeldRecord() {
  if (heldSlot_ && !HeldRecordHoldsItsUnit()) PutHeldItemAway();
}

void CharacterInventory::PutHeldItemAway() {
  world().log().Write("Inventory of " + name() + ": the held item's unit left its record; put away");
  int index = heldIndex_;
  if (collectorAttachedTemp == heldSlot_) collectorAttachedTemp.reset();
  if (HeldItemRecord* binding = HeldBinding()) binding->SetCollectorSlot(nullptr);
  heldSlot_.reset();
  RemoveEquipItemByIndex(index);
  if (FPSEquipment) EmptyHand();
}

// Call this after the contents have moved. In a swap, an item held from a is tied to b from then
// on, and its object stays in the hand. CopyCollector passes a as null, so a unit held from b has
// gone nowhere and is put away. InList finds only this inventory's records, so a swap into another
// inventory puts the item away too.
void CharacterInventory::FollowMovedContent(const ItemCollector* a, const ItemCollector* b) {
  // Where the unit of a record went: a's to b and b's to a (a swap), or nowhere (b overwritten).
  auto movedTo = [&](const ItemCollector* from) -> const ItemCollector* { return from == a ? b : a; };
  if (collectorAttachedTemp && (collectorAttachedTemp.get() == a || collectorAttachedTemp.get() == b))
    collectorAttachedTemp = InList(movedTo(collectorAttachedTemp.get()));
  if (!heldSlot_ || (heldSlot_.get() != a && heldSlot_.get() != b)) return;
  if (ItemCollectorPtr to = InList(movedTo(heldSlot_.get()))) {
    heldSlot_ = to;
    if (HeldItemRecord* binding = HeldBinding()) binding->SetCollectorSlot(to);
    return;
  }
  PutHeldItemAway();  // its unit left this list, or was overwritten
}

// --- shortcuts and record content -----------------------------------------------------------------

ItemCollectorPtr CharacterInventory::GetItemByShortCutIndex(int index) const {
  if (!Catalog()) return nullptr;
  for (const auto& r : Items)
    if (r && r->Shortcut == index) return r;
  return nullptr;
}

void CharacterInventory::SwarpShortcut(ItemCollector* item1, ItemCollector* item2) {
  CountChange();
  // With both records given, shortcuts 2 and 5 become 5 and 2. With item1 null, item2 loses its
  // shortcut (-1); with item2 null, nothing changes.
  int a = item1 ? item1->Shortcut : -1;
  if (item1 && item2) item1->Shortcut = item2->Shortcut;
  if (item2) item2->Shortcut = a;
}

void CharacterInventory::CopyShortcut(ItemCollector* item, const ItemCollector* source) {
  if (item && source) item->Shortcut = source->Shortcut;
}

void CharacterInventory::DeleteShortcut(const ItemCollector* itemCollector, int shortcut) {
  CountChange();
  if (!Catalog()) return;
  // Gives `shortcut` to itemCollector and takes it from the other records, so that one shortcut
  // names one record. A null itemCollector only frees the shortcut, and a shortcut of -1 clears
  // the given record's own.
  for (const auto& r : Items) {
    if (!r) continue;
    if (r.get() == itemCollector)
      r->Shortcut = shortcut;
    else if (r->Shortcut == shortcut)
      r->Shortcut = -1;
  }
}

namespace {
// InventoryIndex is left out: it is the record's place in its list, and OnUpdate numbers it anew.
void CopyContent(ItemCollector& item, const ItemCollector& source) {
  item.Active = source.Active;
  item.Index = source.Index;
  item.Item = source.Item;
  item.Num = source.Num;
  item.NumTag = source.NumTag;
  item.Shortcut = source.Shortcut;
}

// The inventories of this device whose held item or held record is one of these records: a
// record may belong to another inventory than the one asked to move it (a storage box's).
std::vector<CharacterInventory*> HoldersOf(engine::World& world, const ItemCollector* a, const ItemCollector* b) {
  std::vector<CharacterInventory*> holders;
  for (CharacterInventory* inv : world.FindObjectsOfType<CharacterInventory>()) {
    const ItemCollector* held = inv->heldRecord().get();
    const ItemCollector* attached = inv->collectorAttachedTemp.get();
    // The null checks matter because CopyCollector passes a null b, which an inventory holding
    // nothing would otherwise match.
    if ((held && (held == a || held == b)) || (attached && (attached == a || attached == b))) holders.push_back(inv);
  }
  return holders;
}
}  // namespace

void CharacterInventory::CopyCollector(ItemCollector* item, const ItemCollector* source) {
  if (!item || !source || item == source) return;
  std::vector<CharacterInventory*> holders = HoldersOf(world(), item, nullptr);
  CopyContent(*item, *source);
  for (CharacterInventory* inv : holders) inv->FollowMovedContent(nullptr, item);
}

void CharacterInventory::SwarpCollector(ItemCollector* item1, ItemCollector* item2) {
  CountChange();
  if (!item1 || !item2 || item1 == item2) return;
  // The records keep their places in their lists and only the contents change over, so a pointer
  // to either record now leads to the other item. That is why the holders have to be told.
  std::vector<CharacterInventory*> holders = HoldersOf(world(), item1, item2);
  ItemCollector temp;
  CopyContent(temp, *item1);
  CopyContent(*item1, *item2);
  CopyContent(*item2, temp);
  for (CharacterInventory* inv : holders) inv->FollowMovedContent(item1, item2);
}

// --- lifecycle ------------------------------------------------------------------------------------

void CharacterInventory::OnCreate() {
  character = FindCharacter(&gameObject());
  itemStickers.clear();
  // The order of this search becomes the position used in the sticker text, so the peers need the
  // same stickers in the same order on the body.
  for (ItemSticker* s : gameObject().GetComponentsInChildren<ItemSticker>()) {
    s->ItemIndex = -1;
    itemStickers.emplace_back(s);
  }
  // The first-person hand, when not authored: the body's sticker of that kind (the one on the
  // hand object of the first-person camera).
  if (!FPSItemView)
    for (const auto& s : itemStickers)
      if (s->equipType == EquipType::FPSItemView) {
        FPSItemView = s;
        break;
      }
}

void CharacterInventory::OnUpdate() {
  // Before the held item's own update (it was made after this inventory): a record changed
  // behind the inventory's back (a screen, another inventory's swap) unbinds it first.
  CheckHeldRecord();
  int position = 0;
  for (const auto& r : Items)
    if (r) r->InventoryIndex = position++;
  // An owner that is not ready sends nothing, so its freshly reset stickers do not replace the
  // text the server already holds.
  if (isLocalPlayer() && IsReady) {
    Cmd<&CharacterInventory::CmdUpdateOtherInventory>(GenStickerTextData(), UpdateCount.get());
  } else if (!IsReady) {
    if (StickerTextData.get() != GenStickerTextData()) ReSetupStickers(StickerTextData.get());
  }
}

// Runs after OnUpdate, so CheckHeldRecord has already dealt with a lost unit when the hand is
// checked for being empty.
void CharacterInventory::OnLateUpdate() { FreeHandsChecker(); }

void CharacterInventory::Describe(engine::ClassBuilder<CharacterInventory>& c) {
  c.Field("DefaultHand", &CharacterInventory::DefaultHand);
  c.Field("FPSItemView", &CharacterInventory::FPSItemView);
  c.Field("Toggle", &CharacterInventory::Toggle);
  c.Field("StarterItems", &CharacterInventory::StarterItems);
  c.Field("Limited", &CharacterInventory::Limited);
  c.Field("LimitedSlot", &CharacterInventory::LimitedSlot);
  c.Command<&CharacterInventory::CmdAddItemSync>("CmdAddItemSync");
  c.Command<&CharacterInventory::CmdRemoveItemSync>("CmdRemoveItemSync");
  c.Command<&CharacterInventory::CmdDropitem>("CmdDropitem");
  c.Command<&CharacterInventory::CmdUpdateOtherInventory>("CmdUpdateOtherInventory");
}

VANTOR_COMPONENT(CharacterInventory, engine::net::NetworkBehaviour);

}  // namespace game
