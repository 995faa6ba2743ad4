#pragma once
// For the item tests: a small catalog of test items in a temporary assets folder, and a device
// whose scene carries that catalog and a survivor with an inventory and body stickers.
//
// Catalog (index: template, stacking):
//   0 Axe (single)  1 Pistol (single)  2 Bullets  3 Beans  4 Water  5 Wood
//   6 Helmet (single, head model)  7 Rifle (single, weapon model)  8 Medkit  9 Medkit (a second
//   template with the same name)
#include <memory>
#include <string>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "game/hub/HubSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "tests/support/Devices.h"

namespace itemtest {

// survivorExtra: more fields of the survivor's CharacterInventory; heldRifle: the components of
// the rifle's first-person template (a JSON list's content).
inline void WriteCatalogAssets(const std::filesystem::path& root, const std::string& survivorExtra = "",
                               const std::string& heldRifle = "") {
  using support::WriteFile;
  auto item = [&](const std::string& file, const std::string& fields) {
    WriteFile(root / ("templates/test/items/" + file + ".json"),
              R"({"name": ")" + file + R"(", "components": [{"type": "NetworkIdentity"}, {"type": "ItemData", )" +
                  fields + "}]}");
  };
  item("Axe", R"("ItemName": "Axe", "Stack": false)");
  item("Pistol", R"("ItemName": "Pistol", "Stack": false)");
  item("Bullets", R"("ItemName": "Bullets")");
  item("Beans", R"("ItemName": "Beans")");
  item("Water", R"("ItemName": "Water")");
  item("Wood", R"("ItemName": "Wood")");
  item("Helmet", R"("ItemName": "Helmet", "Stack": false, "ItemEquip": "templates/test/models/HelmetModel")");
  item("Rifle", R"("ItemName": "Rifle", "Stack": false, "ItemEquip": "templates/test/models/RifleModel",
                   "ItemFPS": "templates/test/models/RifleHeld")");
  item("Medkit", R"("ItemName": "Medkit")");
  item("Medkit2", R"("ItemName": "Medkit")");
  item("Stray", R"("ItemName": "Stray")");  // listed nowhere
  WriteFile(root / "templates/test/models/HelmetModel.json",
            R"({"name": "HelmetModel", "components": [{"type": "ItemEquipment", "itemType": 2}]})");
  WriteFile(root / "templates/test/models/RifleModel.json",
            R"({"name": "RifleModel", "components": [{"type": "ItemEquipment", "itemType": 1}]})");
  WriteFile(root / "templates/test/models/RifleHeld.json", R"({"name": "RifleHeld", "components": [)" + heldRifle + "]}");
  WriteFile(root / "templates/test/models/Hands.json", R"({"name": "Hands"})");
  WriteFile(root / "templates/test/Catalog.json", R"({"name": "Catalog", "components": [{"type": "ItemManager",
      "ItemsList": ["templates/test/items/Axe", "templates/test/items/Pistol", "templates/test/items/Bullets",
                    "templates/test/items/Beans", "templates/test/items/Water", "templates/test/items/Wood",
                    "templates/test/items/Helmet", "templates/test/items/Rifle", "templates/test/items/Medkit",
                    "templates/test/items/Medkit2"]}]})");
  // Stickers in depth-first order: 0 weapon (back), 1 weapon (hand, primary), 2 head; the
  // first-person hand is not a body sticker of the list's kinds but is found as one too.
  WriteFile(root / "templates/test/Survivor.json", R"({"name": "Survivor", "tag": "Player", "components": [
      {"type": "NetworkIdentity"},
      {"type": "CharacterInventory", "FPSItemView": "View/Hand", "DefaultHand": "templates/test/models/Hands")" +
                survivorExtra + R"(}],
     "children": [
      {"name": "Back", "components": [{"type": "ItemSticker", "equipType": 1}]},
      {"name": "Grip", "components": [{"type": "ItemSticker", "equipType": 1, "Primary": true}]},
      {"name": "Head", "components": [{"type": "ItemSticker", "equipType": 2, "RotationOffset": [0, 90, 0]}]},
      {"name": "View", "children": [{"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 6}]}]}]})");
  WriteFile(root / "scenes/items.json", R"({"objects": [
      {"name": "VantorManager", "components": [{"type": "VantorManager"}]},
      {"name": "Managers", "template": "templates/test/Catalog"}]})");
}

// One device with the test catalog loaded and in the hub.
class ItemWorld {
 public:
  explicit ItemWorld(const std::string& survivorExtra = "", const std::string& heldRifle = "") {
    WriteCatalogAssets(assets_.path(), survivorExtra, heldRifle);
    engine::WorldOptions o = support::QuietWorldOptions(data_);
    o.assetsFolder = assets_.path();
    world_ = std::make_unique<engine::World>(o);
    engine::World::Scope scope(*world_);
    error_ = world_->LoadSceneNow("items");
    catalog_ = world_->FindObjectOfType<game::ItemManager>();
  }
  engine::World& world() { return *world_; }
  game::ItemManager* catalog() { return catalog_; }
  const std::string& loadError() const { return error_; }
  const std::filesystem::path& assets() const { return assets_.path(); }

  // A survivor (inventory and stickers) at a position.
  game::CharacterInventory* Survivor(engine::Vec3 at = engine::Vec3(0)) {
    engine::World::Scope scope(*world_);
    auto* o = engine::Instantiate(engine::LoadPrefab("templates/test/Survivor"), at, engine::math::Identity());
    return o ? o->GetComponent<game::CharacterInventory>() : nullptr;
  }
  game::ItemData* Item(int index) { return catalog_ ? catalog_->GetItem(index) : nullptr; }

 private:
  support::TempFolder assets_{"vantor-item-assets"};
  support::TempFolder data_{"vantor-item-data"};
  std::unique_ptr<engine::World> world_;
  game::ItemManager* catalog_ = nullptr;
  std::string error_;
};

}  // namespace itemtest
