// The open inventory screen with 60 slots.
//  - In the screens' test scene (the bag grid, the shortcut bar and the hidden tooltips; the craft
//    list and the box's grid shut; test items have no icons): a frame with its canvas layout,
//    pointer events and 2D painting while the pointer rests on a slot; the draw list the 2D layer
//    builds from it; the rebuild of the grid after a change of the inventory.
//  - In zombieland with the game's items and icons, a single-player game: the frame with the bag
//    open and with it shut, so the difference is what the open screen costs.
// Reported per frame: the time, the paint commands and the 2D layer's draw calls.
#include <benchmark/benchmark.h>

#include "engine/gui/GuiGlRenderer.h"
#include "engine/gui/GuiSystem.h"
#include "game/core/Vantor.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/ui/inventory/LocalCharacter.h"
#include "tests/support/GameFixture.h"
#include "tests/support/InventoryScreens.h"

namespace {

// Sixty records: one stack of each stackable item and single units of the others after them.
std::string SixtyRecords(const std::vector<std::string>& stacks, const std::vector<std::string>& singles) {
  std::string ids, counts, tags, shortcuts;
  for (size_t i = 0; i < 60; ++i) {
    bool stack = i < stacks.size();
    ids += (stack ? stacks[i] : singles[i % singles.size()]) + ",";
    counts += std::to_string(stack ? 10 + int(i) : 1) + ",";
    tags += "-1,";
    shortcuts += std::to_string(i < 3 ? int(i) : -1) + ",";
  }
  return ids + "|" + counts + "|" + tags + "|" + shortcuts;
}

struct OpenInventory {
  screenstest::ScreenWorld w;
  OpenInventory() {
    engine::World::Scope scope(w.world());
    w.world().Find("Canvas/Craft")->SetActive(false);
    w.world().Find("Canvas/Stock")->SetActive(false);
    w.inventory()->SetItemsFromText(SixtyRecords({"XB2", "XB3", "XB4", "XB5", "XB8"}, {"XB0", "XB1", "XB6", "XB7"}));
    w.Step(3);
    engine::InputSystem::Of(w.world()).scripted().MovePointer(w.SlotMiddle("Canvas/Inventory/Grid", 7));
    w.Step(3);
  }
  size_t slots() { return w.world().Find("Canvas/Inventory/Grid")->children().size(); }
};

void BM_OpenInventoryFrame(benchmark::State& state) {
  OpenInventory b;
  engine::World& world = b.w.world();
  if (b.slots() != 60) state.SkipWithError("the grid does not hold sixty slots");
  for (auto _ : state) world.Step(1.f / 60);
  engine::World::Scope scope(world);
  const engine::Painter2D& painter = engine::GuiSystem::Of(world).painter();
  engine::GuiGlRenderer renderer;
  state.counters["paint_commands"] = double(painter.commands().size());
  state.counters["draw_calls"] = renderer.BuildDrawList(painter, 800, 600);
  state.counters["slots"] = double(b.slots());
}
BENCHMARK(BM_OpenInventoryFrame)->Unit(benchmark::kMicrosecond);

void BM_OpenInventoryDrawList(benchmark::State& state) {
  OpenInventory b;
  engine::World::Scope scope(b.w.world());
  const engine::Painter2D& painter = engine::GuiSystem::Of(b.w.world()).painter();
  engine::GuiGlRenderer renderer;
  int calls = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calls = renderer.BuildDrawList(painter, 800, 600));
  state.counters["draw_calls"] = calls;
}
BENCHMARK(BM_OpenInventoryDrawList)->Unit(benchmark::kMicrosecond);

void BM_RebuildSixtySlotGrid(benchmark::State& state) {
  OpenInventory b;
  engine::World& world = b.w.world();
  for (auto _ : state) {
    {
      engine::World::Scope scope(world);
      b.w.inventory()->CountChange();
    }
    world.Step(1.f / 60);
  }
  state.counters["slots"] = double(b.slots());
}
BENCHMARK(BM_RebuildSixtySlotGrid)->Unit(benchmark::kMicrosecond);

// Zombieland with the local player holding sixty records of the game's items; `open` opens the bag.
void ZombielandFrame(benchmark::State& state, bool open) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  auto inventory = [&] { return game.On(0, [] { return game::LocalInventory(); }); };
  if (!game.StepUntil([&] { return inventory() && !inventory()->Items.empty(); }, 600)) {
    state.SkipWithError("no player in zombieland");
    return;
  }
  game.devices().Step(30);
  game.On(0, [&] {
    inventory()->SetItemsFromText(SixtyRecords({"XB2", "XB4", "XB6", "XB7", "XB8", "XB9", "XB10", "XB11", "XB12"},
                                               {"XB0", "XB1", "XB3", "XB5", "XB18", "XB19", "XB20", "XB21"}));
    if (open) game::Vantor::Hud()->OpenPanelByName("Inventory");
  });
  game.devices().Step(10);
  engine::World& world = game[0];
  engine::GameObject* grid = game.On(0, [&] { return world.Find("Canvas/HUD/Root/Inventory/Bag/Grid"); });
  if (open && (!grid || grid->children().size() != 60)) {
    state.SkipWithError("the bag does not show sixty slots");
    return;
  }
  for (auto _ : state) world.Step(1.f / 60);
  engine::World::Scope scope(world);
  const engine::Painter2D& painter = engine::GuiSystem::Of(world).painter();
  engine::GuiGlRenderer renderer;
  state.counters["paint_commands"] = double(painter.commands().size());
  state.counters["draw_calls"] = renderer.BuildDrawList(painter, engine::Screen::width(), engine::Screen::height());
}

void BM_ZombielandFrameWithTheBagOpen(benchmark::State& state) { ZombielandFrame(state, true); }
BENCHMARK(BM_ZombielandFrameWithTheBagOpen)->Unit(benchmark::kMicrosecond);

void BM_ZombielandFrameWithTheBagShut(benchmark::State& state) { ZombielandFrame(state, false); }
BENCHMARK(BM_ZombielandFrameWithTheBagShut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
