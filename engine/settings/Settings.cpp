/*
 * Passes each static Settings call to the store of the current World, which World::settings opens
 * on first use. Having no current world counts the same as having no usable store: reads give
 * their fallback, and writes go through Refused.
 */
#include "engine/settings/Settings.h"

#include "engine/core/World.h"

namespace engine {

// Declared with the World, defined here with the store's type.
SettingsStore* World::settings() {
  if (!settingsTried_) {
    // Set before the attempt and not cleared here, so a failed Open is not repeated at every call:
    // settings_ stays null and later calls return that at once.
    settingsTried_ = true;
    settings_ = SettingsStore::Open(options_.dataFolder / "settings.db", log_);
  }
  return settings_.get();
}

namespace {
SettingsStore* Store() {
  World* world = World::current();
  return world ? world->settings() : nullptr;
}
bool Refused(std::string_view key) {
  Log::Error("Settings store unavailable: " + std::string(key.substr(0, 64)) + " was not written");
  return false;
}
}  // namespace

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
  SettingsStore* s = Store();
  return s ? s->GetString(key, fallback) : std::string(fallback);
}
int Settings::GetInt(std::string_view key, int fallback) {
  SettingsStore* s = Store();
  return s ? s->GetInt(key, fallback) : fallback;
}
float Settings::GetFloat(std::string_view key, float fallback) {
  SettingsStore* s = Store();
  return s ? s->GetFloat(key, fallback) : fallback;
}
bool Settings::HasKey(std::string_view key) {
  SettingsStore* s = Store();
  return s && s->HasKey(key);
}
bool Settings::SetString(std::string_view key, std::string_view value) {
  SettingsStore* s = Store();
  return s ? s->SetString(key, value) : Refused(key);
}
bool Settings::SetInt(std::string_view key, int value) {
  SettingsStore* s = Store();
  return s ? s->SetInt(key, value) : Refused(key);
}
bool Settings::SetFloat(std::string_view key, float value) {
  SettingsStore* s = Store();
  return s ? s->SetFloat(key, value) : Refused(key);
}
bool Settings::DeleteKey(std::string_view key) {
  SettingsStore* s = Store();
  return s ? s->DeleteKey(key) : Refused(key);
}
bool Settings::Commit(const SettingsStore::Batch& batch) {
  SettingsStore* s = Store();
  // The text takes the key's place in the log line. Without a store even an empty batch is
  // refused, though the store itself accepts one.
  return s ? s->Commit(batch) : Refused("a grouped write");
}

}  // namespace engine
