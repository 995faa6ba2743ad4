#pragma once
// GUI skins as assets: skins/<name>.json, read once per device and shared (a game that changes a
// skin's style changes it for every user of that skin, as with the default skin).
//
//   { "fontSize": 14,
//     "label":  { "fontSize": 17, "alignment": "LowerLeft", "wordWrap": false,
//                 "normal": { "textColor": [1, 1, 1, 1] } },
//     "button": { "padding": [6, 6, 3, 3],
//                 "normal": { "background": "textures/ui/button", "textColor": "#FFFFFF" },
//                 "hover":  { "backgroundColor": [0.3, 0.3, 0.4, 0.9] } } }
//
// Styles: box, button, label, textField, textArea, scrollView, verticalScrollbar,
// verticalScrollbarThumb; each starts from the built-in look, so a file states what differs.
// Style fields: fontSize (0 or more), alignment (a TextAnchor name), wordWrap, richText,
// padding [left, right, top, bottom], and the states normal, hover, active, focused with
// textColor, backgroundColor ([r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB[AA]") and
// background (a texture asset). Reading is strict: an unknown field or a bad value is an error
// naming the field, and nothing of the skin is used.
//
// A component field of type std::shared_ptr<GUISkin> is authored as a skin's asset name, an
// inline skin object, or null.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/FieldCodec.h"
#include "engine/gui/Gui.h"

namespace engine {

class World;

// The device's skin by name ("skins/Menu", or "Menu" for the same); null with `error` set (and a
// log line) when it cannot be read.
std::shared_ptr<GUISkin> LoadGUISkin(World& world, const std::string& name, std::string& error);
// A skin from its JSON form; textures are loaded on `world`. False with `error` set.
bool ParseGUISkin(const nlohmann::json& value, World& world, GUISkin& out, std::string& error);

template <>
struct FieldCodec<std::shared_ptr<GUISkin>> {
  static const char* Name() { return "GUI skin"; }
  static bool Read(const nlohmann::json& value, std::shared_ptr<GUISkin>& out, FieldContext& ctx);
};

}  // namespace engine
