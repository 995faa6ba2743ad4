#include "game/core/UniqueID.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_set>

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace game {

namespace {

std::string Hex(uint32_t value) {
  char buffer[16];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  return text;
}

// Rounds to the nearest whole number, ties to even, and keeps the low 32 bits.
uint32_t RoundToBits(double value) {
  if (!std::isfinite(value)) return 0;
  double rounded = std::nearbyint(value);  // the default rounding mode: ties to even
  return uint32_t(int64_t(std::fmod(rounded, 4294967296.0)));
}

// The IDs this device has handed out in this run.
class IssuedIds : public engine::WorldSystem {
 public:
  static IssuedIds& Of(engine::World& world) {
    if (IssuedIds* found = world.GetSystem<IssuedIds>()) return *found;
    return world.AddSystem<IssuedIds>();
  }
  bool Claim(const std::string& id) { return ids_.insert(id).second; }

 private:
  std::unordered_set<std::string> ids_;
};

}  // namespace

std::string FormatUniqueID(double secondsSinceEpoch, float runTime, int random) {
  float micro = runTime * 1000000.f;  // single precision, as the format has always had it
  return Hex(RoundToBits(secondsSinceEpoch)) + "-" + Hex(RoundToBits(micro)) + "-" + Hex(uint32_t(random));
}

std::string GetUniqueID() {
  using namespace std::chrono;
  // 1970-01-01 08:00:00 UTC is the format's zero.
  double seconds = duration<double>(system_clock::now().time_since_epoch()).count() - 8 * 3600.0;
  float runTime = engine::World::current() ? engine::Time::realtimeSinceStartup() : 0.f;
  static thread_local uint64_t calls = 0;
  for (;;) {
    // Seeded from the system's entropy and the clock at each call: two devices that start in the
    // same tick (bots on one machine) still draw apart; the call count keeps two calls apart.
    static thread_local std::random_device entropy;
    std::seed_seq seed{uint64_t(entropy()), uint64_t(high_resolution_clock::now().time_since_epoch().count()),
                       ++calls};
    std::mt19937 generator(seed);
    int random = std::uniform_int_distribution<int>(0, 999999999)(generator);
    std::string id = FormatUniqueID(seconds, runTime, random);
    engine::World* world = engine::World::current();
    if (!world || IssuedIds::Of(*world).Claim(id)) return id;
  }
}

}  // namespace game
