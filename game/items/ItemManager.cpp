/*
 * Turns the authored ItemsList into a catalog of inactive template copies with IDs, and keeps the
 * number of dropped items within a cap. Creation builds the catalog first, then registers the
 * templates for network spawning. The lookups reduce an ID, a name or a template name to an index,
 * with -1 for no match, and GetItem turns that into a template or nullptr. Since all of them rest
 * on position, templates_ must stay parallel to ItemsList. Drops are tracked apart from the
 * catalog, in a queue that is pruned only when needed.
 */
#include "game/items/ItemManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/items/ItemData.h"

namespace game {

bool ItemManager::IsSafeSuffix(std::string_view suffix) {
  // Checking the suffix is enough, because the rest of an ID is decimal digits; an empty suffix
  // passes.
  return suffix.find_first_of(",|^_") == std::string_view::npos;
}

void ItemManager::OnCreate() {
  // Must come first: the second loop below reads the first-person templates from templates_, which
  // this call fills.
  BuildCatalog();
  // Registered with the catalog, not at start: a client may meet a spawn of an item in the
  // first frame after its level loaded, before any component has started.
  auto& net = engine::net::NetworkSystem::Of(world());
  for (const engine::Prefab& prefab : ItemsList)
    if (prefab) net.RegisterPrefab(prefab);
  for (const auto& t : templates_)
    if (t && t->ItemFPS) RegisterHeldItemTemplates(t->ItemFPS);
}

namespace {
// Every template an object's (or its children's) authored fields name, once each.
void NamedTemplates(const engine::content::ObjectNode& node, std::vector<std::string>& names) {
  // Only string values of asset fields count, so names inside an array are not collected. The
  // search before each insertion keeps the list free of duplicates and in the order first met.
  for (const auto& component : node.components)
    for (const auto& [field, value] : component.values)
      if (field && field->typeName == "asset" && value.is_string() && !value.get<std::string>().empty() &&
          std::find(names.begin(), names.end(), value.get<std::string>()) == names.end())
        names.push_back(value.get<std::string>());
  for (const auto& child : node.children) NamedTemplates(child, names);
}
}  // namespace

// `held` must not be empty, since its asset is read without a check; OnCreate tests it before
// calling.
void ItemManager::RegisterHeldItemTemplates(const engine::Prefab& held) {
  const engine::ComponentClass* identity =
      engine::ComponentRegistry::Instance().Find<engine::net::NetworkIdentity>();
  std::vector<std::string> names;
  NamedTemplates(held.asset()->root, names);
  auto& net = engine::net::NetworkSystem::Of(world());
  for (const std::string& name : names) {
    std::string error;
    engine::Prefab named = world().assets().LoadTemplate(name, error);
    // A name that does not load as a template is passed over and the remaining names are still
    // tried.
    if (!named || !identity) continue;
    // Only components on the template's root are examined, so an identity on a child does not
    // qualify it. Classes derived from NetworkIdentity do.
    for (const auto& component : named.asset()->root.components)
      if (component.cls && component.cls->IsA(*identity)) {
        net.RegisterPrefab(named);
        break;
      }
  }
}

void ItemManager::BuildCatalog() {
  if (!IsSafeSuffix(Suffix)) {
    world().log().WriteError("ItemManager: Suffix '" + Suffix +
                             "' refused: it holds a separator of the inventory texts; using XB");
    Suffix = "XB";
  }
  templates_.clear();
  // The templates live under one inactive root kept across loads, outside every scene, so the
  // network layer never takes them for scene objects and nothing finds them by type or tag.
  engine::GameObject* holder = world().CreateObject("ItemCatalog");
  // Switched off before any copy is made below it, so no template is ever active, not even for the
  // moment of its creation.
  holder->SetActive(false);
  world().DontDestroyOnLoad(*holder);
  holder_ = holder;
  for (size_t i = 0; i < ItemsList.size(); ++i) {
    const engine::Prefab& prefab = ItemsList[i];
    ItemData* item = nullptr;
    if (prefab) {
      const auto& root = prefab.asset()->root;
      engine::GameObject* copy = world().assets().Instantiate(prefab, root.position, root.rotation, holder);
      item = copy ? copy->GetComponent<ItemData>() : nullptr;
      if (!item) world().log().WriteError("ItemManager: " + prefab.name() + " has no ItemData");
    }
    // With the suffix "XB", the entry at position 2 gets "XB2".
    if (item) item->ItemID = Suffix + std::to_string(i);
    // Added even when it is null: an empty entry or a template without ItemData still takes its
    // slot, otherwise every later index would shift against ItemsList and the IDs.
    templates_.emplace_back(item);
  }
  // Each item hands its ID to its first-person template, in catalog order.
  heldItemIDs_.clear();
  for (const auto& t : templates_) {
    if (!t || !t->ItemFPS) continue;
    // If items 3 and 7 share a first-person template, item 3 creates the entry and item 7
    // overwrites its ID, leaving "XB7".
    auto same = [&](const auto& entry) { return entry.first == t->ItemFPS.name(); };
    auto it = std::find_if(heldItemIDs_.begin(), heldItemIDs_.end(), same);
    if (it == heldItemIDs_.end())
      heldItemIDs_.emplace_back(t->ItemFPS.name(), t->ItemID);
    else
      it->second = t->ItemID;
  }
}

void ItemManager::OnDestroy() {
  // The holder outlives level loads, so it has to be destroyed explicitly; the template copies
  // below it go with it.
  if (holder_) world().Destroy(holder_.get());
}

ItemData* ItemManager::GetItem(int index) const {
  // Accepting -1 here lets the lookups pass a failed search straight in and get nullptr back.
  if (index < 0 || index >= int(templates_.size())) return nullptr;
  return templates_[size_t(index)].get();
}

const engine::Prefab* ItemManager::GetPrefab(int index) const {
  if (index < 0 || index >= int(ItemsList.size()) || !ItemsList[size_t(index)]) return nullptr;
  return &ItemsList[size_t(index)];
}

int ItemManager::GetIndexByID(std::string_view itemid) const {
  for (size_t i = 0; i < templates_.size(); ++i)
    if (ItemData* t = templates_[i].get(); t && t->ItemID == itemid) return int(i);
  return -1;
}

int ItemManager::GetIndexByName(std::string_view itemname) const {
  for (size_t i = 0; i < templates_.size(); ++i)
    if (ItemData* t = templates_[i].get(); t && t->ItemName == itemname) return int(i);
  return -1;
}

int ItemManager::GetItemIndexByItemData(const ItemData* item) const {
  // An object that never got an ID gives -1 too, because each catalog ID ends in a digit and so
  // cannot equal an empty text.
  return item ? GetIndexByID(item->ItemID) : -1;
}

ItemData* ItemManager::GetItemDataByID(std::string_view itemid) const { return GetItem(GetIndexByID(itemid)); }

ItemData* ItemManager::CloneItemData(const ItemData* item) const {
  return item ? GetItemDataByID(item->ItemID) : nullptr;
}

ItemData* ItemManager::GetItemDataByName(std::string_view itemname) const {
  return GetItem(GetIndexByName(itemname));
}

int ItemManager::GetIndexByTemplate(std::string_view templateName) const {
  if (templateName.empty()) return -1;
  for (size_t i = 0; i < ItemsList.size(); ++i)
    if (ItemsList[i] && ItemsList[i].name() == templateName) return int(i);
  return -1;
}

std::string ItemManager::ItemIDOfFPSTemplate(std::string_view templateName) const {
  for (const auto& [name, id] : heldItemIDs_)
    if (!templateName.empty() && name == templateName) return id;
  return {};
}

int ItemManager::GetIndexByFPSTemplate(std::string_view templateName) const {
  std::string id = ItemIDOfFPSTemplate(templateName);
  return id.empty() ? -1 : GetIndexByID(id);
}

std::string ItemManager::ItemIDOfTemplate(std::string_view templateName) const {
  ItemData* t = GetItem(GetIndexByTemplate(templateName));
  return t ? t->ItemID : std::string();
}

int ItemManager::DroppedItemCount() {
  // Picked-up and destroyed drops leave the list (a picked-up one goes at the end of the frame).
  drops_.erase(std::remove_if(drops_.begin(), drops_.end(),
                              [](const engine::Ref<ItemData>& d) { return !d || d->pickedUp(); }),
               drops_.end());
  return int(drops_.size());
}

void ItemManager::RegisterDrop(ItemData& item) {
  drops_.emplace_back(&item);
  const int cap = std::max(MaxWorldItems, 1);
  // The plain size comes first because it costs nothing; only a list over the cap is pruned and
  // counted again. With a cap of 500, 501 entries of which one was picked up shrink to 500 and
  // nothing is despawned. Past this line every remaining entry is a live drop, which the loop
  // relies on when it uses the front one unchecked.
  if (int(drops_.size()) <= cap || DroppedItemCount() <= cap) return;
  while (int(drops_.size()) > cap) {
    ItemData* oldest = drops_.front().get();
    // Leaves the queue before it is despawned, so the loop advances whatever Despawn does. The new
    // drop sits at the back and the cap is at least 1, so it is never the one removed.
    drops_.pop_front();
    world().log().Write("World items: the oldest drop, " + oldest->ItemName + ", despawned to keep " +
                        std::to_string(cap) + " drops lying");
    oldest->Despawn();
  }
}

void ItemManager::PlacingObject(const std::string& itemid, engine::Vec3, engine::Vec3) {
  // An item is placeable through its first-person placing tool; until those exist no item has
  // a placed-object template, and the lookup below is all there is to do.
  (void)GetItemDataByID(itemid);
}

void ItemManager::DirectPlacingObject(const std::string& itemid, const std::string&, engine::Vec3, engine::Quat) {
  (void)GetItemDataByID(itemid);
}

void ItemManager::Describe(engine::ClassBuilder<ItemManager>& c) {
  c.Field("ItemsList", &ItemManager::ItemsList);
  c.Field("Suffix", &ItemManager::Suffix);
  c.Field("MaxWorldItems", &ItemManager::MaxWorldItems);
}

VANTOR_COMPONENT(ItemManager, engine::Component);

}  // namespace game
