#pragma once
// The current device's settings store as game code reads it. When the store's file is
// unusable (reported once when first opened), reads answer their fallback and writes answer
// false with a log line; the game plays on without its saved data rather than replacing it.
#include <string>
#include <string_view>

#include "engine/settings/SettingsStore.h"

namespace engine {

struct Settings {
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0.f);
  static bool HasKey(std::string_view key);
  static bool SetString(std::string_view key, std::string_view value);
  static bool SetInt(std::string_view key, int value);
  static bool SetFloat(std::string_view key, float value);
  static bool DeleteKey(std::string_view key);
  // All of the batch or none of it.
  static bool Commit(const SettingsStore::Batch& batch);
};

}  // namespace engine
