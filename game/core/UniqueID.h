#pragma once
// The unique IDs of user IDs, character keys, placed and spawned objects: three parts in
// upper-case hexadecimal joined by "-": the seconds since 1970-01-01 08:00 UTC, the run time in
// microseconds, and a random number in 0..999999999. Every component that names something by a
// unique ID (the save records, a spawned object's marker) takes it from here, so they all share
// one generator and one format.
#include <string>

namespace game {

// A new unique ID. Never the same text twice on one device in a run, also within one tick.
std::string GetUniqueID();
// The text of those three parts (each taken as a 32-bit two's-complement value).
std::string FormatUniqueID(double secondsSinceEpoch, float runTime, int random);

}  // namespace game
