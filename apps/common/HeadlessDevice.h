#pragma once
// The shared start of the headless programs: a device booted to the main menu, stepped at a
// fixed rate in real time until a signal asks it to stop.
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"

namespace apps {

inline std::atomic<bool> gStopRequested{false};
inline void RequestStop(int) { gStopRequested = true; }

inline void StopOnSignals() {
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
}

// Loads the boot scene and steps until the main menu is in place; false (the error logged) if
// a scene failed to load.
inline bool BootToMainMenu(engine::World& world, float frame) {
  if (!world.LoadSceneNow("boot").empty()) return false;
  for (int i = 0; i < 30 && world.activeSceneName() != "mainmenu"; ++i) {
    world.Step(frame);
    if (!world.lastSceneError().empty()) return false;
  }
  return world.activeSceneName() == "mainmenu";
}

// Steps the world at `rate` frames a second of real time until `keepGoing` answers false or a
// signal arrives; a frame that overruns is not made up for. `stepped`, when given, hears how many
// milliseconds each step took to compute.
inline void RunAtFixedRate(engine::World& world, float rate, const std::function<bool()>& keepGoing,
                           const std::function<void(double)>& stepped = {}) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  auto next = Clock::now();
  while (!gStopRequested && !world.quitRequested() && keepGoing()) {
    auto begun = Clock::now();
    world.Step(1.f / rate);
    auto now = Clock::now();
    if (stepped) stepped(std::chrono::duration<double, std::milli>(now - begun).count());
    next += period;
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

// Steps several devices in turn at `rate` frames a second of real time, each until its
// `keepGoing(i)` (asked before each of its steps) answers false or it asks to quit, all until a
// signal arrives; a frame that overruns is not made up for.
inline void RunInTurn(const std::vector<engine::World*>& worlds, float rate,
                      const std::function<bool(size_t)>& keepGoing) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  std::vector<bool> going(worlds.size(), true);
  auto next = Clock::now();
  for (bool any = true; any && !gStopRequested;) {
    any = false;
    for (size_t i = 0; i < worlds.size(); ++i) {
      if (!going[i]) continue;
      going[i] = !worlds[i]->quitRequested() && keepGoing(i);
      if (!going[i]) continue;
      worlds[i]->Step(1.f / rate);
      any = true;
    }
    next += period;
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace apps
