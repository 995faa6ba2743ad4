/*
 * Plays a fixed chain of states by scripted input and gathers a JSON report to go with the
 * pictures. Each call to AfterFrame either plays one queued pointer action or lets Step run the
 * handler of the current state. A handler returns Going until its condition holds, then does its
 * part and moves on with Next, so the order of the states is the order of the tour. Handlers pass
 * their finds on through members: the item indices, the wood record, the button and the recipe.
 * One that gives up returns through Fail, and only PhotographTheCraft ends with Done.
 */
#include "apps/vantor/SurviveTour.h"

#include "apps/vantor/TourScreen.h"
#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Text.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/hud/ValueBar.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/ui/inventory/DragIconHanddle.h"
#include "game/ui/inventory/GUICrafting.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace apps {

namespace {

// Both the amounts LayTheFinds drops and the least that Step waits for in the inventory, so a
// change here moves the two together.
constexpr int kWoodLaid = 5, kMetalLaid = 4;
constexpr const char* kRecipe = "templates/items/PistolAmmo";  // two metal, three seconds

engine::Vec2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// A brace list of plain numbers becomes a JSON array, whereas BarJson's list of pairs that start
// with a string becomes an object.
nlohmann::json ColourJson(const engine::Color& c) { return {c.r, c.g, c.b}; }

// Empty for a null record or one without an item, so PhotographTheBar can name what a button holds
// before it knows that it holds anything.
std::string ItemName(const game::ItemCollectorPtr& record) {
  return record && record->Item ? record->Item->ItemName : std::string();
}

std::string Sprite(const game::ItemCollectorPtr& record) {
  return record && record->Item ? record->Item->ImageSprite : std::string();
}

// A bar as it stood: its background, its fill and the fill's colour, its value and text.
nlohmann::json BarJson(const game::ValueBar& bar) {
  nlohmann::json j = {{"value", bar.Value}, {"max", bar.ValueMax}};
  // Each part of a bar is optional, and a missing one leaves its key out of the report, so a
  // reader has to test for the key first.
  if (bar.BarBG) j["background"] = RectJson(ScreenRect(bar.BarBG->gameObject()));
  if (bar.Bar) {
    j["fill"] = RectJson(ScreenRect(bar.Bar->gameObject()));
    if (auto* image = bar.Bar->gameObject().GetComponent<engine::ui::Image>()) j["colour"] = ColourJson(image->color);
  }
  if (bar.ValueText) {
    j["text"] = bar.ValueText->text;
    j["textRect"] = RectJson(ScreenRect(bar.ValueText->gameObject()));
  }
  return j;
}

// The HUD's page by name, shut or open (a shut page is inactive: the lookup by path skips it).
engine::GameObject* Page(engine::World& world, std::string_view name) {
  // The parent and grandparent must match too, so an object of the same name elsewhere is not
  // taken for the page. Each parent is tested for null before its name is read.
  for (engine::GameObject* o : world.AllObjects())
    if (o->name() == name && o->parent() && o->parent()->name() == "Root" && o->parent()->parent() &&
        o->parent()->parent()->name() == "HUD")
      return o;
  // The callers take null as a page not open yet and keep waiting up to their time limit.
  return nullptr;
}

}  // namespace

SurviveTour::Outcome SurviveTour::AfterFrame(engine::World& world, float frameTime, const Shoot& shoot) {
  engine::World::Scope scope(world);
  stateTime_ += frameTime;
  // One action a frame lets the game see the move, the press and the release in separate frames. A
  // Click takes three frames and a Drag nine: a move, the press, six moves, the release. The
  // handler that queued them has already called Next, so the new state is set but does not run
  // until the queue is empty.
  if (!pointer_.empty()) {
    pointer_.front()(engine::InputSystem::Of(world).scripted());
    // Popped after the call, because the action lives in the queue and popping destroys it.
    pointer_.pop_front();
    stateTime_ = 0;  // each state's waiting starts once the pointer has done its part
    return Outcome::Going;
  }
  return Step(world, shoot);
}

SurviveTour::Outcome SurviveTour::Step(engine::World& world, const Shoot& shoot) {
  engine::ScriptedInput& input = engine::InputSystem::Of(world).scripted();
  game::CharacterInventory* inventory = game::LocalInventory();
  // Tested on every step, which is why the handlers use LocalInventory() without a null check of
  // their own.
  if (!inventory) return Fail("the level gave no character with an inventory");
  switch (state_) {
    case State::Bars:
      return stateTime_ > 0.3f ? PhotographTheBars(world, shoot) : Outcome::Going;
    case State::PickingUp:
      // At least, not exactly: what the character already carried counts too. Both kinds must be
      // there before the bag is opened, since the later states need the wood to drag and the metal
      // to craft.
      if (inventory->GetItemNumByIndex(woodIndex_) >= kWoodLaid && inventory->GetItemNumByIndex(metalIndex_) >= kMetalLaid) {
        // The button stays down until Opening releases it on the next call, so the press lasts
        // from one drawn frame to the next.
        input.PressButton("Inventory");  // E
        Next(State::Opening);
      } else if (stateTime_ > 10.f) {
        return Fail("the hand did not pick up the wood and metal laid at it (inventory: " +
                    inventory->GetItemDataText() + ")");
      }
      return Outcome::Going;
    case State::Opening:
      input.ReleaseButton("Inventory");
      return PhotographTheBag(world, shoot);
    case State::Dropped:
      // AfterFrame zeroes the time with each pointer action, so the 0.3 seconds run from the
      // release that ends the drag.
      return stateTime_ > 0.3f ? PhotographTheBar(world, shoot) : Outcome::Going;
    case State::OpeningCraft:
      return ChooseTheRecipe(world);
    case State::Choosing:
      return PressCraft(world);
    case State::Confirming:
      return PhotographTheCraft(world, shoot);
  }
  return Outcome::Going;
}

// Returns Failed so that a handler can store its reason and leave in one statement; state_ stays
// where it was.
SurviveTour::Outcome SurviveTour::Fail(std::string why) {
  why_ = std::move(why);
  return Outcome::Failed;
}

// The time is zeroed with the state because the handlers measure both their shortest wait and
// their limit from it.
void SurviveTour::Next(State state) {
  state_ = state;
  stateTime_ = 0;
}

// The point is captured by value, since the actions run in later frames, after this call has
// returned. It is fixed here: a target that moves in the meantime is not followed.
void SurviveTour::Click(engine::Vec2 at) {
  pointer_.push_back([at](engine::ScriptedInput& in) { in.MovePointer(at); });
  pointer_.push_back([](engine::ScriptedInput& in) { in.PointerDown(0); });
  pointer_.push_back([](engine::ScriptedInput& in) { in.PointerUp(0); });
}

void SurviveTour::Drag(engine::Vec2 from, engine::Vec2 to) {
  constexpr int kMoves = 6;
  pointer_.push_back([from](engine::ScriptedInput& in) { in.MovePointer(from); });
  pointer_.push_back([](engine::ScriptedInput& in) { in.PointerDown(0); });
  // Counting from 1 skips the start point, already visited, and ends with a factor of 1 at the
  // target: from x = 100 to 400 the moves go to 150, 200, 250, 300, 350 and 400. Without the cast
  // to float the division would give 0 for every step but the last.
  for (int i = 1; i <= kMoves; ++i) {
    const engine::Vec2 at = from + (to - from) * (float(i) / kMoves);
    pointer_.push_back([at](engine::ScriptedInput& in) { in.MovePointer(at); });
  }
  pointer_.push_back([](engine::ScriptedInput& in) { in.PointerUp(0); });
}

SurviveTour::Outcome SurviveTour::PhotographTheBars(engine::World& world, const Shoot& shoot) {
  game::CharacterHUDCanvas* hud = game::Vantor::Hud();
  if (!hud || !hud->HPbar || !hud->FoodBar || !hud->WaterBar) return Fail("the HUD has no health, food and water bars");
  report_["bars"] = {{"health", BarJson(*hud->HPbar)}, {"food", BarJson(*hud->FoodBar)},
                     {"water", BarJson(*hud->WaterBar)}};
  // Not required, unlike the three bars: without it the report has no "shortcutBar" and the tour
  // goes on.
  if (engine::GameObject* shortcuts = world.Find("Canvas/HUD/Root/ShortcutBar"))
    report_["shortcutBar"] = RectJson(ScreenRect(*shortcuts));
  if (!shoot("hud.png")) return Fail("cannot write hud.png");
  // The finds are laid only once hud.png is written, and it is LayTheFinds that sets the next
  // state.
  return LayTheFinds();
}

// Wood and metal laid at the hand, as if found on the road: the server's real pickup hands them over.
SurviveTour::Outcome SurviveTour::LayTheFinds() {
  game::CharacterSystem* character = game::LocalCharacter();
  engine::GameObject* hand = character ? character->gameObject().Find("FPSView/Hand") : nullptr;
  game::ItemManager* catalog = game::Vantor::itemManager();
  if (!hand || !catalog) return Fail("no hand or no item catalog to lay the finds for");
  woodIndex_ = catalog->GetIndexByTemplate("templates/items/Wood");
  metalIndex_ = catalog->GetIndexByTemplate("templates/items/Metal");
  engine::Prefab wood = engine::LoadPrefab("templates/items/Wood");
  engine::Prefab metal = engine::LoadPrefab("templates/items/Metal");
  // Everything is checked before the first drop, so a missing metal does not leave wood lying in
  // the level.
  if (woodIndex_ < 0 || metalIndex_ < 0 || !wood || !metal) return Fail("the catalog has no wood or no metal");
  // Read once, so both drops lie at the same point even if the hand moves afterwards.
  const engine::Vec3 at = hand->transform().position();
  if (!game::ItemData::SpawnDrop(wood, -1, kWoodLaid, at, engine::math::Identity()) ||
      !game::ItemData::SpawnDrop(metal, -1, kMetalLaid, at, engine::math::Identity()))
    return Fail("the wood or the metal could not be laid at the hand");
  Next(State::PickingUp);
  return Outcome::Going;
}

SurviveTour::Outcome SurviveTour::PhotographTheBag(engine::World& world, const Shoot& shoot) {
  game::CharacterInventory* inventory = game::LocalInventory();
  engine::GameObject* page = Page(world, "Inventory");
  engine::GameObject* grid = world.Find("Canvas/HUD/Root/Inventory/Bag/Grid");
  // Ready from 0.7 seconds on. The limit is looked at only while something is missing, so a slow
  // frame that jumps from 0.5 to 3.2 seconds still succeeds if the page is open by then.
  if (!page || !page->activeInHierarchy() || !grid || stateTime_ < 0.7f) {
    if (stateTime_ > 3.f) return Fail("the inventory key did not open the bag");
    return Outcome::Going;
  }
  // Made an array from the start, so that a bag with nothing in it reports [] and not null.
  nlohmann::json slots = nlohmann::json::array();
  engine::Rect woodSlot{};
  for (engine::GameObject* slot : grid->children()) {
    auto* shown = slot->GetComponent<game::GUIItemCollector>();
    // Empty slots are left out of the report, as are children of the grid that are no slots.
    if (!shown || !shown->Item) continue;
    nlohmann::json j = {{"item", ItemName(shown->Item)}, {"num", shown->Item->Num}, {"sprite", Sprite(shown->Item)},
                        {"slot", RectJson(ScreenRect(*slot))}};
    if (shown->Icon) j["icon"] = RectJson(ScreenRect(shown->Icon->gameObject()));
    // The comma puts both assignments under the if, so the record and its rectangle stay a pair.
    // With wood in several slots the last one wins.
    if (shown->Item->Index == woodIndex_) wood_ = shown->Item, woodSlot = ScreenRect(*slot);
    slots.push_back(j);
  }
  if (!wood_) return Fail("the bag shows no slot for the wood picked up");
  // Finds the first free button of 0 to 8: with 0 and 1 taken and 2 free, button_ becomes 2 and
  // its own test ends the loop. With none free it stays -1 and there is no target.
  for (int k = 0; k < 9 && button_ < 0; ++k)
    if (!inventory->GetItemByShortCutIndex(k)) button_ = k;
  engine::GameObject* target =
      button_ < 0 ? nullptr : world.Find("Canvas/HUD/Root/ShortcutBar/Shortcut" + std::to_string(button_));
  if (!target) return Fail("the shortcut bar has no empty button to drag the wood onto");
  report_["bag"] = {{"slots", slots}, {"picked", {{"Wood", inventory->GetItemNumByIndex(woodIndex_)},
                                                  {"Metal", inventory->GetItemNumByIndex(metalIndex_)}}}};
  // The old shortcut value has to be read before the drag plays; PhotographTheBar adds the new one
  // to this same object.
  report_["shortcut"] = {{"index", button_}, {"shortcutBefore", wood_->Shortcut},
                         {"button", RectJson(ScreenRect(*target))}};
  if (!shoot("inventory.png")) return Fail("cannot write inventory.png");
  Drag(Centre(woodSlot), Centre(ScreenRect(*target)));
  Next(State::Dropped);
  return Outcome::Going;
}

SurviveTour::Outcome SurviveTour::PhotographTheBar(engine::World& world, const Shoot& shoot) {
  game::CharacterInventory* inventory = game::LocalInventory();
  const game::ItemCollectorPtr bound = inventory->GetItemByShortCutIndex(button_);
  const std::string path = "Canvas/HUD/Root/ShortcutBar/Shortcut" + std::to_string(button_);
  // The lookup by path skips an inactive icon, so a button that shows nothing may give null here;
  // the report then says iconShown false and has no "icon" rectangle.
  engine::GameObject* icon = world.Find(path + "/Icon");
  auto* shown = icon ? icon->GetComponent<engine::ui::Image>() : nullptr;
  nlohmann::json& j = report_["shortcut"];
  j["item"] = ItemName(bound);
  j["bound"] = bound && bound == wood_;
  j["shortcutAfter"] = wood_->Shortcut;
  j["iconShown"] = shown && shown->enabled();
  j["iconSprite"] = shown ? shown->sprite : std::string();
  j["sprite"] = Sprite(wood_);
  if (icon) j["icon"] = RectJson(ScreenRect(*icon));
  // The drag's picture in flight is gone once the drop is done.
  j["dragIconsLeft"] = world.FindObjectsOfType<game::DragIconHanddle>().size();
  if (!shoot("shortcut.png")) return Fail("cannot write shortcut.png");
  // Tested after the report and the picture, so a failed drop still leaves both to look at. The
  // message counts buttons from 1 while button_ counts from 0.
  if (bound != wood_) return Fail("the wood dragged onto shortcut button " + std::to_string(button_ + 1) +
                                  " was not bound to it (it holds \"" + ItemName(bound) + "\")");
  // The craft page has no key: the switcher opens it by name, as a button's message would.
  game::CharacterHUDCanvas* hud = game::Vantor::Hud();
  if (!hud || !hud->gameObject().SendMessage("OpenPanelByName", std::string("Craft")))
    return Fail("the HUD's switcher did not take the message to open the craft page");
  Next(State::OpeningCraft);
  return Outcome::Going;
}

SurviveTour::Outcome SurviveTour::ChooseTheRecipe(engine::World& world) {
  engine::GameObject* page = Page(world, "Craft");
  engine::GameObject* list = world.Find("Canvas/HUD/Root/Craft/Recipes/List");
  if (!page || !page->activeInHierarchy() || !list || stateTime_ < 0.7f) {
    if (stateTime_ > 3.f) return Fail("the craft page did not open");
    return Outcome::Going;
  }
  game::ItemCrafterManager* crafter = game::Vantor::itemCraftManager();
  game::ItemManager* catalog = game::Vantor::itemManager();
  if (!crafter || !catalog) return Fail("the level has no crafting manager or no catalog");
  game::ItemData* result = catalog->GetItem(catalog->GetIndexByTemplate(kRecipe));
  // A null result matches no recipe, so an unknown template ends in the failure below. That also
  // makes result sure to be non-null wherever recipe_ was found. There is no break: the last match
  // wins.
  for (const game::ItemCrafterPtr& r : crafter->ItemCraftList)
    if (r && result && r->Result() == result) recipe_ = r;
  if (!recipe_) return Fail(std::string("the crafting manager has no recipe for ") + kRecipe);
  // The cast passes over rows of the GUICrafting kind, which is the form PressCraft looks for once
  // the recipe is chosen; the click here is for the plain row.
  for (game::GUICraft* row : list->GetComponentsInChildren<game::GUICraft>())
    if (row->Crafter == recipe_ && !dynamic_cast<game::GUICrafting*>(row)) {
      report_["craft"] = {{"recipe", result->ItemName}, {"row", RectJson(ScreenRect(row->gameObject()))}};
      if (engine::GameObject* title = world.Find("Canvas/HUD/Root/Craft/Title"))
        report_["craft"]["title"] = RectJson(ScreenRect(*title));
      if (engine::GameObject* view = world.Find("Canvas/HUD/Root/Craft/Recipes"))
        report_["craft"]["view"] = RectJson(ScreenRect(*view));
      Click(Centre(ScreenRect(row->gameObject())));
      Next(State::Choosing);
      return Outcome::Going;
    }
  return Fail("the craft list shows no row for " + result->ItemName);
}

// The chosen recipe opens its own row, whose craft button shows once every ingredient is there.
SurviveTour::Outcome SurviveTour::PressCraft(engine::World& world) {
  engine::GameObject* list = world.Find("Canvas/HUD/Root/Craft/Recipes/List");
  // Looked up afresh each frame, as the row appears only after the click has been handled. Without
  // a list it stays null and the wait goes on.
  game::GUICrafting* chosen = nullptr;
  if (list)
    for (game::GUICrafting* row : list->GetComponentsInChildren<game::GUICrafting>())
      if (row->Crafter == recipe_) chosen = row;
  if (!chosen || !chosen->CraftButton || !chosen->CraftButton->activeInHierarchy() || stateTime_ < 0.3f) {
    // The message tells how far the click got: a chosen row without a usable button, or no chosen
    // row at all.
    if (stateTime_ > 3.f)
      return Fail(chosen ? "the chosen recipe shows no craft button" : "pressing the recipe's row did not choose it");
    return Outcome::Going;
  }
  report_["craft"]["button"] = RectJson(ScreenRect(*chosen->CraftButton));
  Click(Centre(ScreenRect(*chosen->CraftButton)));
  Next(State::Confirming);
  return Outcome::Going;
}

SurviveTour::Outcome SurviveTour::PhotographTheCraft(engine::World& world, const Shoot& shoot) {
  game::ItemCrafterManager* crafter = game::Vantor::itemCraftManager();
  engine::GameObject* list = world.Find("Canvas/HUD/Root/Craft/Recipes/List");
  game::GUICrafting* chosen = nullptr;
  if (list)
    for (game::GUICrafting* row : list->GetComponentsInChildren<game::GUICrafting>())
      if (row->Crafter == recipe_) chosen = row;
  // A second into the three: the bar a third full, the seconds counting down.
  if (!crafter || !crafter->crafting || !chosen || stateTime_ < 1.f) {
    // Time counts from the pointer's release on the craft button, so a craft not running, or a row
    // not found, has until two seconds to appear.
    if (stateTime_ > 2.f) return Fail("pressing the craft button did not start the craft");
    return Outcome::Going;
  }
  nlohmann::json& j = report_["craft"];
  j["crafting"] = crafter->crafting;
  j["selected"] = crafter->ItemSelected == recipe_;
  // Together with the craft time this lets a reader check the bar: with 2 of 3 seconds left the
  // fill should be near 1 - 2/3, about 0.33.
  j["secondsLeft"] = crafter->CraftingDuration;
  j["craftTime"] = recipe_->CraftTime;
  j["chosenRow"] = RectJson(ScreenRect(chosen->gameObject()));
  // A row without a bar or a seconds text is no failure here; its key is just missing from the
  // report.
  if (engine::ui::Image* bar = chosen->Process.get()) {
    j["progress"] = {{"rect", RectJson(ScreenRect(bar->gameObject()))}, {"fillAmount", bar->fillAmount},
                     {"shown", bar->enabled()}, {"colour", ColourJson(bar->color)}};
  }
  if (engine::ui::Text* text = chosen->ProcessText.get())
    j["seconds"] = {{"text", text->text}, {"rect", RectJson(ScreenRect(text->gameObject()))}, {"shown", text->enabled()}};
  // Counted while the craft still runs, so it shows whether the ingredients have been taken yet.
  j["metal"] = game::LocalInventory()->GetItemNumByIndex(metalIndex_);
  if (!shoot("craft.png")) return Fail("cannot write craft.png");
  // state_ stays at Confirming, so a caller that went on after Done would run this handler again.
  return Outcome::Done;
}

}  // namespace apps
