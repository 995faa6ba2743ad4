#pragma once
// SurviveTour: what `vantor --tour DIR --survive` plays in zombieland after the level picture,
// one step after each drawn frame, the way a player's hands would:
//   1. photographs the HUD's health, food and water bars at the lower left (hud.png);
//   2. lays metal and wood at the hand, which picks them up, presses the inventory key (E) and
//      photographs the open bag with them in its grid (inventory.png);
//   3. drags the wood's slot with the pointer onto the first empty shortcut-bar button and
//      photographs the bar showing it (shortcut.png);
//   4. opens the "Craft" page through the HUD's switcher (its OpenPanelByName message, as a
//      button would send it), presses the pistol ammunition's recipe row and then its craft
//      button, and photographs the craft under way (craft.png).
// Every step waits on its condition, bounded; report() is what tour.json says of each picture:
// where the things stood on screen, what they read, and the game state behind them.
#include <deque>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "game/items/ItemCollector.h"
#include "game/items/ItemCrafter.h"

namespace engine {
class ScriptedInput;
class World;
}  // namespace engine

namespace apps {

class SurviveTour {
 public:
  enum class Outcome { Going, Done, Failed };
  // Photographs the frame just drawn as DIR/name; false when the picture could not be written.
  using Shoot = std::function<bool(const char* name)>;

  // Called after each drawn frame, in the level, with the world current.
  Outcome AfterFrame(engine::World& world, float frameTime, const Shoot& shoot);

  const nlohmann::json& report() const { return report_; }
  // Why the tour failed.
  const std::string& why() const { return why_; }

 private:
  enum class State { Bars, PickingUp, Opening, Dropped, OpeningCraft, Choosing, Confirming };

  Outcome Step(engine::World& world, const Shoot& shoot);
  Outcome Fail(std::string why);
  void Next(State state);
  Outcome PhotographTheBars(engine::World& world, const Shoot& shoot);
  Outcome LayTheFinds();
  Outcome PhotographTheBag(engine::World& world, const Shoot& shoot);
  Outcome PhotographTheBar(engine::World& world, const Shoot& shoot);
  Outcome ChooseTheRecipe(engine::World& world);
  Outcome PressCraft(engine::World& world);
  Outcome PhotographTheCraft(engine::World& world, const Shoot& shoot);

  // The pointer's moves, one a frame: a press and release at a point, a drag between two.
  void Click(engine::Vec2 at);
  void Drag(engine::Vec2 from, engine::Vec2 to);

  State state_ = State::Bars;
  float stateTime_ = 0;
  std::deque<std::function<void(engine::ScriptedInput&)>> pointer_;
  int woodIndex_ = -1, metalIndex_ = -1;
  game::ItemCollectorPtr wood_;  // the record dragged onto the bar
  int button_ = -1;              // the bar button it goes to
  game::ItemCrafterPtr recipe_;  // the recipe crafted
  nlohmann::json report_ = nlohmann::json::object();
  std::string why_;
};

}  // namespace apps
