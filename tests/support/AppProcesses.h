#pragma once
// The game's programs as the end-to-end tests start them, and the one JSON line a bot (or the
// game's --tour) prints last.
#include <string>

#include <nlohmann/json.hpp>

namespace support {

inline const std::string kServerProgram = VANTOR_APPS_DIR "/vantor-server/vantor-server";
inline const std::string kBotProgram = VANTOR_APPS_DIR "/vantor-bot/vantor-bot";
inline const std::string kMatchmakerProgram = VANTOR_APPS_DIR "/vantor-matchmaker/vantor-matchmaker";

// The last line of `out` read as JSON; a discarded value when it is not JSON.
inline nlohmann::json LastJsonLine(const std::string& out) {
  size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return nlohmann::json::value_t::discarded;
  size_t start = out.rfind('\n', end);
  size_t from = start == std::string::npos ? 0 : start + 1;
  return nlohmann::json::parse(out.substr(from, end + 1 - from), nullptr, false);
}

}  // namespace support
