/*
 * Builds a complete inventory screen out of JSON and drives it on one device. WriteScreenAssets
 * puts the templates and a scene into a folder; ScreenWorld calls it first, starts a device on
 * that folder, loads the scene, then makes the character and hands it to the PlayerManager found
 * there. After that a test steps frames through the GuiRecorder and turns object paths into
 * rectangles and points to aim the pointer at. The JSON ties its parts together by name and path,
 * so renaming an object means changing the paths that lead to it as well.
 */
#pragma once
// For the inventory screen tests: one device whose scene has the test catalog, a crafting manager
// with two recipes, a player manager whose local character carries an inventory, and a canvas
// with the player's grid, a storage box's grid, a three-button shortcut bar (keys 1-3), the two
// tooltips and the craft list, as the level authors them. Screen 800 × 600, canvas 1:1.
//
// Recipes: 0 Beans ×2 from Wood 3 + Bullets 1 (4 s); 1 Water from Wood 7 (2 s).
// The effect template "templates/effects/Beans" carries a TestEffect (below, registered by the
// test that uses it).
#include <memory>
#include <string>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/canvas/RectTransform.h"
#include "game/characters/CharacterSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/players/PlayerManager.h"
#include "tests/support/ItemTestWorld.h"

namespace screenstest {

inline void WriteScreenAssets(const std::filesystem::path& root) {
  using support::WriteFile;
  // The scene takes its Managers object from templates/test/Catalog and its recipes name item
  // templates; none of these are written below, so they have to come from this call.
  itemtest::WriteCatalogAssets(root);
  // FPSItemView is a path below the character, so it must match the View and Hand children. The
  // three stickers carry different equip types (1, 2 and 6), and only Grip is marked Primary.
  WriteFile(root / "templates/test/Player.json", R"({"name": "Player", "tag": "Player", "components": [
      {"type": "CharacterSystem"},
      {"type": "CharacterInventory", "FPSItemView": "View/Hand", "DefaultHand": "templates/test/models/Hands"}],
     "children": [
      {"name": "Grip", "components": [{"type": "ItemSticker", "equipType": 1, "Primary": true}]},
      {"name": "Head", "components": [{"type": "ItemSticker", "equipType": 2}]},
      {"name": "View", "children": [{"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 6}]}]}]})");
  // Icon and Num name the two children, which stretch over the whole 50 × 50 slot. Both switch
  // raycastTarget off so that the pointer reaches the slot's own Image, where the drag, drop and
  // tooltip components sit.
  WriteFile(root / "templates/test/ui/Slot.json", R"({"name": "Slot", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 50]},
      {"type": "Image", "color": "#404040"},
      {"type": "GUIItemCollector", "Icon": "Icon", "Num": "Num"},
      {"type": "DragItem", "DropOutside": true}, {"type": "DropSwapItem"}, {"type": "TooltipTrigger"}],
     "children": [
      {"name": "Icon", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                      {"type": "Image", "raycastTarget": false}]},
      {"name": "Num", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                     {"type": "Text", "raycastTarget": false}]}]})");
  // One shortcut button. The index sets its name, place and key together: i = 1 gives Button1 at x
  // = 100 + 60 × 1 = 160, ShortcutIndex 1 and key Alpha2. At 50 wide the buttons leave gaps of 10.
  // The paths are written from Canvas/Bar down, so the result only fits as a child of Bar.
  auto button = [](int i) {
    std::string n = std::to_string(i);
    return R"({"name": "Button)" + n + R"(", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [)" + std::to_string(100 + 60 * i) + R"(, 500], "sizeDelta": [50, 50]},
        {"type": "Image", "color": "#202020"},
        {"type": "GUIItemCollector", "Icon": "Canvas/Bar/Button)" + n + R"(/Icon", "UpdateEnabled": true},
        {"type": "DropShortcut", "ShortcutIndex": )" + n + R"(, "Key": "Alpha)" + std::to_string(i + 1) + R"("},
        {"type": "DragShortcut"},
        {"type": "Button", "onClick": [{"target": "Canvas/Bar/Button)" + n + R"(", "method": "UseItem"}]}],
       "children": [{"name": "Icon", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Image", "raycastTarget": false}]}]})";
  };
  // A label that fills its parent and ignores the pointer, so a click on the text still counts for
  // the row below it. The name is what the row's component uses to find it.
  auto rowText = [](const char* name) {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
        "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Text", "raycastTarget": false}]})";
  };
  WriteFile(root / "templates/test/ui/CraftRow.json",
            R"({"name": "CraftRow", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 40]},
      {"type": "Image"}, {"type": "GUICraft", "Name": "Name"},
      {"type": "Button", "onClick": [{"target": "", "method": "Craft"}]}],
     "children": [)" + rowText("Name") + "]}");
  // This row has two buttons with different methods: the row itself calls Craft, the Make child
  // calls ConfirmCraft. Make is pinned to the right edge, so it covers x 140 to 200 of the 200
  // wide row; a click meant for the row has to land left of it. Process, ProcessText and
  // CraftButton name the children Bar, Seconds and Make.
  WriteFile(root / "templates/test/ui/CraftingRow.json",
            R"({"name": "CraftingRow", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 60]},
      {"type": "Image"},
      {"type": "GUICrafting", "Name": "Name", "Process": "Bar", "ProcessText": "Seconds", "CraftButton": "Make"},
      {"type": "Button", "onClick": [{"target": "", "method": "Craft"}]}],
     "children": [)" + rowText("Name") + "," + rowText("Seconds") + R"(,
      {"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [100, 8]}, {"type": "Image"}]},
      {"name": "Make", "components": [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                       "sizeDelta": [60, 30]}, {"type": "Image"},
                                      {"type": "Button", "onClick": [{"target": "", "method": "ConfirmCraft"}]}]}]})");
  // Has neither Image nor Button, unlike the two rows above: it only shows a name and a number,
  // and both labels cover the full 200 × 25.
  WriteFile(root / "templates/test/ui/NeedRow.json",
            R"({"name": "NeedRow", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 25]},
      {"type": "GUIItemDataNeed", "Name": "Name", "Num": "Num"}],
     "children": [)" + rowText("Name") + "," + rowText("Num") + "]}");
  WriteFile(root / "templates/effects/Beans.json",
            R"({"name": "BeansEffect", "components": [{"type": "TestEffect"}]})");
  // One item panel with its loader. The name serves both as the object's name and inside the
  // loader's Canvas path, so the panel must be a direct child of Canvas. Grid is authored without
  // children, as wide as the panel and with no height of its own; the loader is given the Slot
  // template to fill it with.
  auto grid = [](const char* name, const char* loader, const char* type, int x) {
    return std::string(R"({"name": ")") + name + R"(", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [)" + std::to_string(x) + R"(, 50], "sizeDelta": [280, 400]},
        {"type": "Image", "color": "#10101080"},
        {"type": ")" + loader + R"(", "Canvas": "Canvas/)" + name + R"(/Grid", "Item": "templates/test/ui/Slot",
         "Type": ")" + type + R"("}],
       "children": [{"name": "Grid", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 0]}]}]})";
  };
  // The two panels stand side by side, x 20 to 300 and 420 to 700. The Box object is looked up by
  // that name in ScreenWorld::box(). In Using, three buttons of height 30 at y 0, 30 and 60
  // exactly fill the 120 × 90 panel; its Stock page has no buttons. The page named inventory is in
  // lower case, unlike the Inventory grid, and Pages must keep that spelling.
  WriteFile(root / "scenes/screens.json", R"({"objects": [
      {"name": "VantorManager", "components": [{"type": "VantorManager"}]},
      {"name": "Managers", "template": "templates/test/Catalog"},
      {"name": "Game", "components": [{"type": "PlayerManager", "SavePlayer": false, "AskForRespawn": false},
        {"type": "ItemCrafterManager", "ItemCraftList": [
          {"ItemResult": "templates/test/items/Beans", "NumResult": 2, "CraftTime": 4, "ItemNeeds": [
            {"Item": "templates/test/items/Wood", "Num": 3}, {"Item": "templates/test/items/Bullets", "Num": 1}]},
          {"ItemResult": "templates/test/items/Water", "CraftTime": 2, "ItemNeeds": [
            {"Item": "templates/test/items/Wood", "Num": 7}]}]}]},
      {"name": "Box", "components": [{"type": "CharacterInventory"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "TooltipsManager"}], "children": [
        )" + grid("Inventory", "GUIPlayerItemLoader", "Inventory", 20) + "," +
                grid("Stock", "GUIIStockItemLoader", "Stock", 420) + R"(,
        {"name": "Bar", "children": [)" + button(0) + "," + button(1) + "," + button(2) + R"(]},
        {"name": "Craft", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
           "anchoredPosition": [500, 300], "sizeDelta": [250, 250]},
          {"type": "GUICraftListLoader", "Canvas": "Canvas/Craft/List", "GUICraftPrefab": "templates/test/ui/CraftRow",
           "GUICraftingPrefab": "templates/test/ui/CraftingRow", "GUICraftNeed": "templates/test/ui/NeedRow"}],
         "children": [{"name": "List", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0], "sizeDelta": [0, 0]}]}]},
        {"name": "Details", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 80]},
          {"type": "Image", "raycastTarget": false}, {"type": "TooltipDetails", "Header": "Canvas/Details/Header", "Content": "Canvas/Details/Content"}],
         "children": [)" + rowText("Header") + "," + rowText("Content") + R"(]},
        {"name": "Using", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [120, 90]},
          {"type": "PanelsManager", "Pages": ["Canvas/Using/inventory", "Canvas/Using/Stock"]}, {"type": "TooltipUsing"}],
         "children": [
          {"name": "inventory", "components": [{"type": "PanelInstance"}], "children": [
            {"name": "Use", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [0, 0], "sizeDelta": [120, 30]}, {"type": "Image"},
              {"type": "Button", "onClick": [{"target": "Canvas/Using", "method": "Use"}]}]},
            {"name": "Unequip", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [0, 30], "sizeDelta": [120, 30]}, {"type": "Image"},
              {"type": "Button", "onClick": [{"target": "Canvas/Using", "method": "Unequip"}]}]},
            {"name": "Delete", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [0, 60], "sizeDelta": [120, 30]}, {"type": "Image"},
              {"type": "Button", "onClick": [{"target": "Canvas/Using", "method": "Delete"}]}]}]},
          {"name": "Stock", "components": [{"type": "PanelInstance"}]}]}]}]})");
}

// The device, its local character and its pointer.
class ScreenWorld {
 public:
  // The order matters: the files must exist before the device loads from the folder, and the scene
  // must be loaded before its PlayerManager can be found. The scope ends with the constructor, so
  // a test that needs the device to be current has to open its own.
  ScreenWorld() {
    WriteScreenAssets(assets_.path());
    support::DevicesOptions o;
    o.assetsFolder = assets_.path();
    devices_ = std::make_unique<support::Devices>(1, o);
    engine::World::Scope scope(world());
    engine::Screen::SetSize(world(), 800, 600);
    // The error text is kept instead of stopping here; a test should check loadError() before
    // using the accessors that rely on the scene.
    error_ = world().LoadSceneNow("screens");
    auto* character = engine::Instantiate(engine::LoadPrefab("templates/test/Player"), engine::Vec3(0), engine::math::Identity());
    player_ = character ? character->GetComponent<game::CharacterSystem>() : nullptr;
    // Assigned only when both the manager and the character exist. If the character template
    // fails, player_ stays null and inventory() answers nullptr.
    if (auto* manager = world().FindObjectOfType<game::PlayerManager>(); manager && player_)
      manager->PlayingCharacter = player_;
    gui_ = std::make_unique<engine::GuiRecorder>(world());
  }
  engine::World& world() { return (*devices_)[0]; }
  const std::string& loadError() const { return error_; }
  engine::GuiRecorder& gui() { return *gui_; }
  game::CharacterInventory* inventory() {
    return player_ ? player_->gameObject().GetComponent<game::CharacterInventory>() : nullptr;
  }
  // Needs a loaded scene: the result of Find is used directly. Item() relies in the same way on an
  // ItemManager being there.
  game::CharacterInventory* box() { return world().Find("Box")->GetComponent<game::CharacterInventory>(); }
  game::ItemData* Item(int index) { return world().FindObjectOfType<game::ItemManager>()->GetItem(index); }
  // Runs frames through the recorder, which was given only the world, so they do not count as
  // rounds of Devices.
  void Step(int frames = 1) { gui_->Step(frames); }
  // The screen rectangle of an object found by path, and its middle.
  engine::Rect RectOf(const std::string& path) {
    engine::GameObject* o = world().Find(path);
    auto* rect = o ? o->GetComponent<engine::ui::RectTransform>() : nullptr;
    // A wrong path or an object without a RectTransform gives a default rectangle, not a failure,
    // so a mistyped path shows up only in what the test does next.
    return rect ? rect->screenRect() : engine::Rect{};
  }
  // For example, a rectangle at (160, 500) of 50 × 50 gives (185, 525).
  glm::vec2 Middle(engine::Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // The k-th slot of a grid ("Canvas/Inventory/Grid"), in child order.
  engine::GameObject* Slot(const std::string& grid, int k) {
    engine::GameObject* g = world().Find(grid);
    // The scene authors the grids empty, so there is no slot until the loader has added some;
    // until then, and past the last slot, the answer is nullptr. k counts from 0 and must not be
    // negative.
    if (!g || k >= int(g->children().size())) return nullptr;
    return g->children()[size_t(k)];
  }
  glm::vec2 SlotMiddle(const std::string& grid, int k) {
    engine::GameObject* s = Slot(grid, k);
    // A missing slot gives (-1, -1), a point outside the 800 × 600 screen.
    return s ? Middle(s->GetComponent<engine::ui::RectTransform>()->screenRect()) : glm::vec2(-1);
  }

 private:
  // Members are destroyed in reverse order, and that is needed here: the recorder goes before the
  // world it was built on, and the folder goes last, after the device that reads from it.
  support::TempFolder assets_{"vantor-screens"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::GuiRecorder> gui_;
  // Not owned: the character belongs to the world, so this pointer is good only while that object
  // lives.
  game::CharacterSystem* player_ = nullptr;
  std::string error_;
};

}  // namespace screenstest
