/*
 * Answers the game's questions about time and chance from the device that is current on the
 * calling thread. Each Time call looks up that device's Clock and falls back to a fixed value when
 * there is none, and inside a physics step most readings switch to the fixed-step values. The
 * Random calls forward to the device's RandomSource, whose shapes are all built on its Range
 * functions.
 */
#include "engine/core/Time.h"

#include <cmath>

#include "engine/core/World.h"

namespace engine {

namespace {
Clock* CurrentClock() {
  World* world = World::current();
  return world ? &world->clock() : nullptr;
}
RandomSource& CurrentRandom() {
  // Starts from the default seed on each thread, so such code draws the same numbers on every run.
  static thread_local RandomSource fallback;  // code outside any device (tools) still gets numbers
  World* world = World::current();
  return world ? world->random() : fallback;
}
}  // namespace

float Time::deltaTime() {
  Clock* c = CurrentClock();
  if (!c) return 0;
  return c->inPhysicsStep ? c->fixedDeltaTime : c->deltaTime;
}
float Time::unscaledDeltaTime() {
  Clock* c = CurrentClock();
  return c ? (c->inPhysicsStep ? c->fixedDeltaTime : c->unscaledDeltaTime) : 0;
}
float Time::time() {
  Clock* c = CurrentClock();
  // A float grows coarse as the clock runs: from 131072 s on, neighbouring values lie 1/64 s
  // apart. timeAsDouble() keeps the precision.
  return c ? float(c->inPhysicsStep ? c->fixedTime : c->time) : 0;
}
double Time::timeAsDouble() {
  Clock* c = CurrentClock();
  return c ? (c->inPhysicsStep ? c->fixedTime : c->time) : 0;
}
float Time::unscaledTime() {
  Clock* c = CurrentClock();
  return c ? float(c->unscaledTime) : 0;
}
float Time::fixedDeltaTime() {
  Clock* c = CurrentClock();
  return c ? c->fixedDeltaTime : 0.02f;
}
float Time::timeScale() {
  Clock* c = CurrentClock();
  return c ? c->timeScale : 1;
}
void Time::SetTimeScale(float scale) {
  // A negative, infinite or NaN scale is ignored and the old one stays; 0 is accepted.
  if (Clock* c = CurrentClock(); c && std::isfinite(scale) && scale >= 0) c->timeScale = scale;
}
int64_t Time::frameCount() {
  Clock* c = CurrentClock();
  return c ? c->frameCount : 0;
}

int RandomSource::Range(int min, int max) {
  // An empty range returns without drawing, so it does not advance the sequence.
  if (max <= min) return min;
  std::uniform_int_distribution<int64_t> d(min, int64_t(max) - 1);
  return int(d(engine_));
}

float RandomSource::Range(float min, float max) {
  // Both ends inclusive: a 24-bit draw over [0, 2^24], then scaled.
  constexpr uint64_t kSteps = uint64_t(1) << 24;
  std::uniform_int_distribution<uint64_t> d(0, kSteps);
  float t = float(double(d(engine_)) / double(kSteps));
  // Returns max itself, since the formula below could miss it by rounding. A draw of 2^23 gives t
  // = 0.5, so Range(0, 10) yields 5.
  if (t >= 1.f) return max;
  return min + (max - min) * t;
}

// Draws from the enclosing cube until a point falls inside the ball, which keeps the spread even.
// About 52% of draws fit, so the count of numbers used varies.
Vec3 RandomSource::insideUnitSphere() {
  for (;;) {
    Vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(v, v) <= 1.f) return v;
  }
}

Vec2 RandomSource::insideUnitCircle() {
  for (;;) {
    Vec2 v(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(v, v) <= 1.f) return v;
  }
}

Vec3 RandomSource::onUnitSphere() {
  for (;;) {
    Vec3 v = insideUnitSphere();
    float length = glm::length(v);
    // Points too near the centre are drawn again, as dividing by a tiny length would be inexact or
    // undefined.
    if (length > 1e-3f) return v / length;
  }
}

Quat RandomSource::rotation() {
  return math::Euler(Range(0.f, 360.f), Range(0.f, 360.f), Range(0.f, 360.f));
}

int Random::Range(int min, int max) { return CurrentRandom().Range(min, max); }
float Random::Range(float min, float max) { return CurrentRandom().Range(min, max); }
float Random::value() { return CurrentRandom().value(); }
Vec3 Random::insideUnitSphere() { return CurrentRandom().insideUnitSphere(); }
Vec2 Random::insideUnitCircle() { return CurrentRandom().insideUnitCircle(); }
Vec3 Random::onUnitSphere() { return CurrentRandom().onUnitSphere(); }
Quat Random::rotation() { return CurrentRandom().rotation(); }

}  // namespace engine
