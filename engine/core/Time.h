#pragma once
// A device's clock, and the static Time and Random the game reads (through World::current()).
#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace engine {

struct Clock {
  double time = 0;                 // game clock: the sum of frame times
  float deltaTime = 0;             // this frame's time
  float unscaledDeltaTime = 0;
  double unscaledTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;    // the physics step
  double fixedTime = 0;            // the game clock of the last physics step
  float maximumDeltaTime = 1.f / 3.f;  // a long stall counts as this much game time
  int64_t frameCount = 0;
  int64_t physicsSteps = 0;
  bool inPhysicsStep = false;
};

// Time as game code reads it. Inside a physics callback deltaTime() is the physics step.
struct Time {
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static int64_t frameCount();
  static float realtimeSinceStartup() { return unscaledTime(); }
};

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 0x5eed) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // An integer in [min, max); min when max <= min.
  int Range(int min, int max);
  // A float in [min, max], both ends included (also when max < min).
  float Range(float min, float max);
  float value() { return Range(0.f, 1.f); }
  Vec3 insideUnitSphere();
  Vec2 insideUnitCircle();
  Vec3 onUnitSphere();
  Quat rotation();

 private:
  std::mt19937_64 engine_;
};

// The current device's random source.
struct Random {
  static int Range(int min, int max);
  static float Range(float min, float max);
  static float value();
  static Vec3 insideUnitSphere();
  static Vec2 insideUnitCircle();
  static Vec3 onUnitSphere();
  static Quat rotation();
};

}  // namespace engine
