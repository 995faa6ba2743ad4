/*
 * Reads a level preset from a JSON object, filling a local preset first and handing it over only
 * at the end, so a refused value leaves the caller's preset as it was.
 */
#include "game/net/LevelPreset.h"

#include <nlohmann/json.hpp>

namespace engine {

bool FieldCodec<game::LevelPreset>::Read(const nlohmann::json& value, game::LevelPreset& out, FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected a level preset object, found " + detail::JsonKind(value));
  game::LevelPreset preset;
  for (const auto& [key, text] : value.items()) {
    std::string* field = key == "LevelName"   ? &preset.LevelName
                         : key == "Detail"    ? &preset.Detail
                         : key == "SceneName" ? &preset.SceneName
                         : key == "Icon"      ? &preset.Icon
                                              : nullptr;
    if (!field) return ctx.Fail("unknown level preset key '" + key + "'");
    // The key is put before the inner message, giving for example "SceneName: expected a text"
    // when SceneName holds a number.
    if (!FieldCodec<std::string>::Read(text, *field, ctx)) return ctx.Fail(key + ": " + ctx.error());
  }
  out = std::move(preset);
  return true;
}

}  // namespace engine
