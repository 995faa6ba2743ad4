/*
 * Reads GUI skins from JSON, laying the given values over a copy of the default skin so that a
 * document holds just what it changes. A Reader goes down from skin to style to state to colour,
 * and the first problem stops it and comes back as one error text. LoadGUISkin finds a skin file
 * by name and keeps the outcome in the world's GuiSystem. The field codec accepts a name, which
 * goes through that cache, or an inline object, which becomes a skin of its own.
 */
#include "engine/gui/GuiSkinAsset.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/RichText.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

using nlohmann::json;

struct Reader {
  World& world;
  std::string error;

  // Answers false so that callers can fail in one return. where grows on the way down, giving
  // messages such as "button.hover.textColor: expected numbers".
  bool Fail(const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
  }

  // out is written once the whole value has passed. Three components leave alpha at 1, so [1, 0,
  // 0] is opaque red.
  bool Colour(const json& v, Color& out, const std::string& where) {
    if (v.is_string()) {
      std::string text = v.get<std::string>();
      std::optional<Color> c = text.starts_with("#") ? ParseRichColor(text) : std::nullopt;
      if (!c) return Fail(where, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
      out = *c;
      return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return Fail(where, "expected [r, g, b] or [r, g, b, a]");
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return Fail(where, "expected numbers");
      c[i] = v[i].get<float>();
      if (!std::isfinite(c[i]) || c[i] < 0 || c[i] > 1) return Fail(where, "components are from 0 to 1");
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }

  // Fields are written into out as they are read, so a failure can leave it half changed; Skin
  // guards against that by working on a copy.
  bool State(const json& v, GUIStyleState& out, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected an object");
    for (const auto& [key, field] : v.items()) {
      const std::string at = where + "." + key;
      if (key == "textColor") {
        if (!Colour(field, out.textColor, at)) return false;
      } else if (key == "backgroundColor") {
        if (!Colour(field, out.backgroundColor, at)) return false;
      } else if (key == "background") {
        // An explicit null removes the background the default skin set, while leaving the key out
        // keeps it.
        if (field.is_null()) {
          out.background = nullptr;
          continue;
        }
        if (!field.is_string()) return Fail(at, "expected a texture name");
        std::string textureError;
        out.background = Texture::Load(world, field.get<std::string>(), textureError);
        if (!out.background) return Fail(at, textureError);
      } else {
        return Fail(at, "not a field of a style state");
      }
    }
    return true;
  }

  bool Style(const json& v, GUIStyle& out, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected an object");
    static const std::map<std::string, TextAnchor> kAnchors = {
        {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    };
    for (const auto& [key, field] : v.items()) {
      const std::string at = where + "." + key;
      if (key == "fontSize") {
        // The range is checked on 64 bits before narrowing to int, where 4294967297 would turn
        // into 1 and pass. Zero is allowed here, unlike for the skin's own fontSize.
        if (!field.is_number_integer() || field.get<int64_t>() < 0 || field.get<int64_t>() > 500)
          return Fail(at, "expected a whole number from 0 to 500");
        out.fontSize = field.get<int>();
      } else if (key == "alignment") {
        // A value that is not a string takes the same path as an unknown name, since
        // get<std::string>() would throw on it.
        auto it = field.is_string() ? kAnchors.find(field.get<std::string>()) : kAnchors.end();
        if (it == kAnchors.end()) return Fail(at, "expected an alignment such as \"MiddleCenter\"");
        out.alignment = it->second;
      } else if (key == "wordWrap" || key == "richText") {
        if (!field.is_boolean()) return Fail(at, "expected true or false");
        (key == "wordWrap" ? out.wordWrap : out.richText) = field.get<bool>();
      } else if (key == "padding") {
        if (!field.is_array() || field.size() != 4) return Fail(at, "expected [left, right, top, bottom]");
        float p[4];
        for (size_t i = 0; i < 4; ++i) {
          // A number such as 1e39 is valid JSON but becomes infinite as a float, so it is refused
          // here.
          if (!field[i].is_number() || !std::isfinite(field[i].get<float>())) return Fail(at, "expected numbers");
          p[i] = field[i].get<float>();
        }
        out.padding = {p[0], p[1], p[2], p[3]};
      } else if (key == "normal" || key == "hover" || key == "active" || key == "focused") {
        // The condition above admits four keys, so the last branch can only be "focused".
        GUIStyleState& state = key == "normal" ? out.normal : key == "hover" ? out.hover : key == "active" ? out.active : out.focused;
        if (!State(field, state, at)) return false;
      } else if (key == "name") {
        if (!field.is_string()) return Fail(at, "expected a text");
        out.name = field.get<std::string>();
      } else {
        return Fail(at, "not a field of a style");
      }
    }
    return true;
  }

  bool Skin(const json& v, GUISkin& out) {
    if (!v.is_object()) return Fail("skin", "expected an object");
    GUISkin skin = *GUISkin::MakeDefault();
    // These pointers lead into the local copy, so edits through them reach out only with the move
    // at the end.
    const std::pair<const char*, GUIStyle*> styles[] = {
        {"box", &skin.box},
        {"button", &skin.button},
        {"label", &skin.label},
        {"textField", &skin.textField},
        {"textArea", &skin.textArea},
        {"scrollView", &skin.scrollView},
        {"verticalScrollbar", &skin.verticalScrollbar},
        {"verticalScrollbarThumb", &skin.verticalScrollbarThumb},
    };
    for (const auto& [key, field] : v.items()) {
      if (key == "fontSize") {
        if (!field.is_number_integer() || field.get<int64_t>() < 1 || field.get<int64_t>() > 500)
          return Fail(key, "expected a whole number from 1 to 500");
        skin.fontSize = field.get<int>();
        continue;
      }
      if (key == "name") {
        if (!field.is_string()) return Fail(key, "expected a text");
        skin.name = field.get<std::string>();
        continue;
      }
      GUIStyle* style = nullptr;
      for (const auto& [name, s] : styles)
        if (key == name) style = s;
      if (!style) return Fail(key, "not a style of a skin");
      if (!Style(field, *style, key)) return false;
    }
    // Reached when every key was accepted; on a failure the caller's skin stays as it was.
    out = std::move(skin);
    return true;
  }
};

}  // namespace

// error is written on failure alone; a success leaves its old content.
bool ParseGUISkin(const json& value, World& world, GUISkin& out, std::string& error) {
  Reader reader{world, {}};
  if (reader.Skin(value, out)) return true;
  error = reader.error;
  return false;
}

// Returns null on failure, with the reason in error. Failures are cached as well as skins: asking
// again for a bad name repeats the stored error without reading the disk or logging a second time.
// Callers using the same name share one skin, and a changed file is not read again while its entry
// stays.
std::shared_ptr<GUISkin> LoadGUISkin(World& world, const std::string& name, std::string& error) {
  GuiSystem& gui = GuiSystem::Of(world);
  auto& cache = gui.skinAssets();
  if (auto it = cache.find(name); it != cache.end()) {
    error = it->second.second;
    return it->second.first;
  }
  // The entry is created before loading and both names refer into it, so whatever the branches
  // below set is what the cache keeps.
  auto& [skin, entryError] = cache[name];
  // A bare name is looked up under skins, and one with a slash is taken from the assets folder:
  // "dark" and "skins/dark" read the same file but have separate cache entries.
  std::string file = name.find('/') == std::string::npos ? "skins/" + name : name;
  // Checked before the name is joined to the assets folder, so a refused one is not looked for on
  // disk.
  if (!content::Assets::IsSafeName(file)) {
    entryError = "'" + name + "' is not a skin name";
  } else {
    std::filesystem::path path = world.assets().folder() / (file + ".json");
    std::ifstream in(path);
    if (!in) {
      entryError = "no skin file " + path.string();
    } else {
      std::stringstream text;
      text << in.rdbuf();
      // The last two arguments turn exceptions off and allow comments in the file; text that does
      // not parse gives a discarded value, tested below.
      json parsed = json::parse(text.str(), nullptr, false, true);
      auto made = std::make_shared<GUISkin>();
      if (parsed.is_discarded()) {
        entryError = path.string() + ": not JSON";
      } else if (!ParseGUISkin(parsed, world, *made, entryError)) {
        entryError = path.string() + ": " + entryError;
      } else {
        // A skin still without a name after parsing takes the one it was asked for by.
        if (made->name.empty()) made->name = name;
        skin = std::move(made);
      }
    }
  }
  if (!skin) world.log().WriteError("GUI skin: " + entryError);
  // On success this clears whatever the caller's error held.
  error = entryError;
  return skin;
}

// Null needs no world, but a name or an object does, for its textures and the cache. A name that
// fails to load sets out to null, while a faulty object leaves out unchanged. Each inline object
// read makes a new skin that is not cached.
bool FieldCodec<std::shared_ptr<GUISkin>>::Read(const json& value, std::shared_ptr<GUISkin>& out, FieldContext& ctx) {
  if (value.is_null()) {
    out = nullptr;
    return true;
  }
  World* world = World::current();
  if (!world) return ctx.Fail("no device to load the skin on");
  std::string error;
  if (value.is_string()) {
    out = LoadGUISkin(*world, value.get<std::string>(), error);
    return out ? true : ctx.Fail(error);
  }
  if (!value.is_object()) return ctx.Fail("expected a skin name or a skin, found " + detail::JsonKind(value));
  auto skin = std::make_shared<GUISkin>();
  if (!ParseGUISkin(value, *world, *skin, error)) return ctx.Fail(error);
  out = std::move(skin);
  return true;
}

}  // namespace engine
