// The HUD's 2D work in zombieland, a single-player game with the local character alive: one
// GUI pass of the level's canvas (layout, pointer routing and drawing of the HUD's bars, pages,
// pickup line, kill feed and respawn panel), with every page shut and with the in-game menu
// open, and the 2D layer's draw list built from it.
//
//   vantor_bench_hud
//
// Counters: commands (fill, image and text commands the pass painted), controls, draw_calls
// (of the draw list the 2D layer builds from them).
#include <benchmark/benchmark.h>

#include "engine/gui/GuiGlRenderer.h"
#include "engine/gui/GuiSystem.h"
#include "game/core/Vantor.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/players/PlayerManager.h"
#include "tests/support/GameFixture.h"

namespace {

// A single-player zombieland game whose HUD is up; false when it did not get there.
bool StartLevel(support::GameDevices& game) {
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  const bool up = game.StepUntil(
      [&] {
        return game.On(0, [] {
          game::PlayerManager* players = game::Vantor::playerManager();
          return players && players->PlayingCharacter && game::Vantor::Hud();
        });
      },
      600);
  game.devices().Step(10);
  return up;
}

void OpenPage(support::GameDevices& game, bool menu) {
  if (!menu) return;
  game.On(0, [] { game::Vantor::Hud()->OpenPanelByName("InGameMenu"); });
  game.devices().Step(2);
}

void BM_HudGuiPass(benchmark::State& state) {
  support::GameDevices game(1);
  if (!StartLevel(game)) return state.SkipWithError("the level's HUD did not come up");
  OpenPage(game, state.range(0) != 0);
  engine::World::Scope scope(game[0]);
  engine::GuiSystem& gui = engine::GuiSystem::Of(game[0]);
  for (auto _ : state) {
    gui.FrameBegin();
    gui.LateFrame();
    benchmark::DoNotOptimize(gui.painter());
    gui.FrameEnd();
  }
  gui.FrameBegin();
  gui.LateFrame();
  engine::GuiGlRenderer renderer;
  state.counters["draw_calls"] = renderer.BuildDrawList(gui.painter(), 1280, 720);
  state.counters["commands"] = double(gui.painter().commands().size());
  state.counters["controls"] = double(gui.painter().controls().size());
  gui.FrameEnd();
}
BENCHMARK(BM_HudGuiPass)->ArgName("menu_open")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HudDrawList(benchmark::State& state) {
  support::GameDevices game(1);
  if (!StartLevel(game)) return state.SkipWithError("the level's HUD did not come up");
  OpenPage(game, state.range(0) != 0);
  engine::World::Scope scope(game[0]);
  engine::GuiSystem& gui = engine::GuiSystem::Of(game[0]);
  gui.FrameBegin();
  gui.LateFrame();
  engine::GuiGlRenderer renderer;
  int calls = 0;
  for (auto _ : state) benchmark::DoNotOptimize(calls = renderer.BuildDrawList(gui.painter(), 1280, 720));
  state.counters["draw_calls"] = calls;
  gui.FrameEnd();
}
BENCHMARK(BM_HudDrawList)->ArgName("menu_open")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
