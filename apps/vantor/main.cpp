// vantor: the game. Boots the "boot" scene, which loads the main menu, and runs frames.
//
//   vantor [--headless] [--frames N] [--data DIR] [--assets DIR]
//
// --headless runs on the null backends on a virtual 60 Hz clock; --frames stops after N
// frames. A scene that fails to load stops the game with exit status 1, its error on stderr.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/World.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

struct Options {
  bool headless = false;
  long frames = -1;  // until stopped
  std::string data, assets;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames") {
      if (!value(text)) return false;
      char* end = nullptr;
      options.frames = std::strtol(text.c_str(), &end, 10);
      if (end == text.c_str() || *end || options.frames < 0) return false;
    } else if (arg == "--data") {
      if (!value(options.data)) return false;
    } else if (arg == "--assets") {
      if (!value(options.assets)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: vantor [--headless] [--frames N] [--data DIR] [--assets DIR]\n");
    return 2;
  }
  if (!options.headless)
    std::fprintf(stderr, "vantor: this build has no window yet; running headless in real time\n");

  engine::WorldOptions worldOptions;
  worldOptions.dataFolder = options.data;
  worldOptions.assetsFolder = options.assets;
  engine::World world(worldOptions);
  {
    engine::World::Scope scope(world);
    world.settings();  // an unusable settings file is reported now, not mid-game
  }
  if (std::string error = world.LoadSceneNow("boot"); !error.empty()) return 1;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::microseconds(16667);
  auto last = Clock::now();
  for (long n = 0; (options.frames < 0 || n < options.frames) && !gStop && !world.quitRequested(); ++n) {
    float frameTime = 1.f / 60.f;
    if (!options.headless) {
      std::this_thread::sleep_until(last + frame);
      auto now = Clock::now();
      frameTime = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    world.Step(frameTime);
    if (!world.lastSceneError().empty()) return 1;
  }
  world.Shutdown();
  return 0;
}
