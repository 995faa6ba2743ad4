// Key and gamepad names, the built-in bindings and the strict reader of bindings.json.
#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/input/InputBindings.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

// Turns bindings text into axis and button records, and key names into codes and back. Parse walks
// the axes and then the buttons, giving each entry an EntryReader that checks and converts one
// field at a time. The first failure travels up as false, with its message left in the caller's
// error string, and ends the parse. The name tables link text to enums by position: a name's index
// is its enum value (one less for touch axes), so a new key or pad button needs its name at the
// same place here as in InputBindings.h. Defaults builds its records directly in code, without the
// reader.
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Insert", "Home", "End", "PageUp", "PageDown",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Quote", "Comma", "Period", "Slash",
    "Backslash", "BackQuote",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8",
    "Keypad9", "KeypadEnter",
};

// SDL's own controller names, so a bindings file reads like SDL's mapping strings.
constexpr std::array<std::string_view, kPadButtonCount> kPadButtonNames = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "lefttrigger", "righttrigger",
};
// PadAxis::LeftX is 0 and None is -1, so an index here casts straight to PadAxis.
constexpr std::array<std::string_view, 6> kPadAxisNames = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                           "righttrigger"};
// TouchAxis::None takes 0, so an index here is one less than its TouchAxis value.
constexpr std::array<std::string_view, 4> kTouchAxisNames = {"stickx", "sticky", "lookx", "looky"};

// The match is exact and case-sensitive; -1 means the name is not in the table.
template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

template <size_t N>
std::string Choices(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// Each phrase carries its article because it is put straight after "found " in the messages.
std::string Kind(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a bool";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a text";
  if (v.is_array()) return "a list";
  return "an object";
}

// Reads one entry (an axis or a button), failing with the entry and field named.
class EntryReader {
 public:
  // Keeps a view of `source` and a reference to `error`, so both must outlive the reader; `where`
  // is its own copy, since Named extends it.
  EntryReader(std::string_view source, std::string where, std::string& error)
      : source_(source), where_(std::move(where)), error_(error) {}

  // Returns false in every case, so a check can report and give up in one statement. An empty
  // field leaves that part out. A full message reads: bindings.json: axes[0] "Horizontal": field
  // "snap": expected true or false, found a number.
  bool Fail(std::string_view field, std::string_view message) {
    error_ = std::string(source_) + ": " + where_;
    if (!field.empty()) error_ += ": field \"" + std::string(field) + "\"";
    error_ += ": " + std::string(message);
    return false;
  }
  // Call this once per entry, as it appends: messages before it say only axes[0], later ones also
  // give the entry's name.
  void Named(const std::string& name) { where_ += " \"" + name + "\""; }

  bool Keys(const nlohmann::json& v, std::string_view field, std::vector<KeyCode>& out) {
    if (!v.is_array()) return Fail(field, "expected a list of key names, found " + Kind(v));
    for (const auto& item : v) {
      if (!item.is_string()) return Fail(field, "expected a key name, found " + Kind(item));
      KeyCode key = KeyFromName(item.get<std::string>());
      // KeyFromName answers None both for a wrong name and for "None" itself, so a binding list
      // cannot contain "None".
      if (key == KeyCode::None) return Fail(field, "unknown key \"" + item.get<std::string>() + "\"");
      out.push_back(key);
    }
    return true;
  }
  // The range is checked on the double, before narrowing to float. `maxOpen` also refuses `max`
  // itself, as for a dead zone, where 1 is refused and the message reads "must be in [0, 1)".
  bool Number(const nlohmann::json& v, std::string_view field, float min, float max, bool maxOpen, float& out) {
    if (!v.is_number()) return Fail(field, "expected a number, found " + Kind(v));
    double d = v.get<double>();
    if (!std::isfinite(d) || d < min || d > max || (maxOpen && d >= max)) {
      std::string range = "at least " + Trim(min);
      // A limit of 1e30 or more counts as no upper limit worth showing, so the callers that pass
      // 1e31 get "at least 0" in the message.
      if (max < 1e30f) range = "in [" + Trim(min) + ", " + Trim(max) + (maxOpen ? ")" : "]");
      return Fail(field, "must be " + range + ", found " + v.dump());
    }
    out = static_cast<float>(d);
    return true;
  }
  bool Bool(const nlohmann::json& v, std::string_view field, bool& out) {
    if (!v.is_boolean()) return Fail(field, "expected true or false, found " + Kind(v));
    out = v.get<bool>();
    return true;
  }
  template <size_t N>
  bool Choice(const nlohmann::json& v, std::string_view field, const std::array<std::string_view, N>& names,
              int& out) {
    if (!v.is_string()) return Fail(field, "expected one of " + Choices(names) + ", found " + Kind(v));
    // On an unknown name `out` becomes -1, so callers must not use it after a false return.
    out = IndexOf(names, v.get<std::string>());
    if (out < 0) return Fail(field, "unknown name \"" + v.get<std::string>() + "\" (one of " + Choices(names) + ")");
    return true;
  }

 private:
  static std::string Trim(float f) {
    // std::to_string writes six decimals, so 1 arrives as "1.000000"; dropping the zeros leaves
    // "1." and the next step drops the point.
    std::string s = std::to_string(f);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  std::string_view source_;
  std::string where_;
  std::string& error_;
};

// Runs before the field loop so that every later message can name the entry. The loop could not do
// this itself: nlohmann::json iterates an object's fields in sorted order, which puts "deadZone"
// ahead of "name".
bool ReadName(const nlohmann::json& entry, EntryReader& r, std::string& name) {
  auto it = entry.find("name");
  if (it == entry.end()) return r.Fail("name", "missing");
  if (!it->is_string() || it->get<std::string>().empty()) return r.Fail("name", "expected a non-empty text");
  name = it->get<std::string>();
  r.Named(name);
  return true;
}

// Fields left out keep the AxisBinding defaults, not those of LookAxis: a mouse axis in a file
// without "sensitivity" gets 3, where the built-in look axes use 0.1.
bool ReadAxis(const nlohmann::json& entry, EntryReader& r, AxisBinding& axis) {
  if (!entry.is_object()) return r.Fail("", "expected an object, found " + Kind(entry));
  if (!ReadName(entry, r, axis.name)) return false;
  for (const auto& [field, v] : entry.items()) {
    int choice = 0;
    // Already read by ReadName; without this skip it would end up as an unknown field.
    if (field == "name") continue;
    if (field == "positive") {
      if (!r.Keys(v, field, axis.positive)) return false;
    } else if (field == "negative") {
      if (!r.Keys(v, field, axis.negative)) return false;
    } else if (field == "mouse") {
      static constexpr std::array<std::string_view, 2> kMouse = {"x", "y"};
      if (!r.Choice(v, field, kMouse, choice)) return false;
      axis.mouse = choice == 0 ? PointerAxis::X : PointerAxis::Y;
    } else if (field == "gamepadAxis") {
      if (!r.Choice(v, field, kPadAxisNames, choice)) return false;
      axis.gamepadAxis = static_cast<PadAxis>(choice);
    } else if (field == "touch") {
      if (!r.Choice(v, field, kTouchAxisNames, choice)) return false;
      // Skips over TouchAxis::None: "lookx" has index 2 and becomes 3, TouchAxis::LookX.
      axis.touch = static_cast<TouchAxis>(choice + 1);
    } else if (field == "sensitivity") {
      if (!r.Number(v, field, 0, 1e31f, false, axis.sensitivity)) return false;
    } else if (field == "gravity") {
      if (!r.Number(v, field, 0, 1e31f, false, axis.gravity)) return false;
    } else if (field == "deadZone") {
      if (!r.Number(v, field, 0, 1, true, axis.deadZone)) return false;
    } else if (field == "stickSpeed") {
      if (!r.Number(v, field, 0, 1e31f, false, axis.stickSpeed)) return false;
    } else if (field == "touchSensitivity") {
      if (!r.Number(v, field, 0, 1e31f, false, axis.touchSensitivity)) return false;
    } else if (field == "snap") {
      if (!r.Bool(v, field, axis.snap)) return false;
    } else if (field == "invert") {
      if (!r.Bool(v, field, axis.invert)) return false;
    } else {
      return r.Fail(field, "unknown field");
    }
  }
  return true;
}

bool ReadButton(const nlohmann::json& entry, EntryReader& r, ButtonBinding& button) {
  if (!entry.is_object()) return r.Fail("", "expected an object, found " + Kind(entry));
  if (!ReadName(entry, r, button.name)) return false;
  for (const auto& [field, v] : entry.items()) {
    if (field == "name") continue;
    if (field == "keys") {
      if (!r.Keys(v, field, button.keys)) return false;
    } else if (field == "mouseButtons") {
      if (!v.is_array()) return r.Fail(field, "expected a list of mouse buttons, found " + Kind(v));
      for (const auto& item : v) {
        // The integer test must come first, because get throws on a text. It also refuses 2.0,
        // which JSON reads as a float. Comparing as int64_t keeps a huge number from wrapping into
        // the range 0 to 4 before it is checked.
        if (!item.is_number_integer() || item.get<int64_t>() < 0 || item.get<int64_t>() >= InputSystem::kMouseButtons)
          return r.Fail(field, "mouse buttons are 0 to " + std::to_string(InputSystem::kMouseButtons - 1) +
                                   ", found " + item.dump());
        button.mouseButtons.push_back(item.get<int>());
      }
    } else if (field == "gamepadButtons") {
      if (!v.is_array()) return r.Fail(field, "expected a list of gamepad buttons, found " + Kind(v));
      for (const auto& item : v) {
        int choice = 0;
        if (!r.Choice(item, field, kPadButtonNames, choice)) return false;
        button.gamepadButtons.push_back(static_cast<PadButton>(choice));
      }
    } else {
      return r.Fail(field, "unknown field");
    }
  }
  return true;
}

// Leaves speed, snap and dead zone at the AxisBinding defaults, so the keys ramp at 3 units per
// second: a third of a second from 0 to 1.
AxisBinding KeyAxis(std::string name, std::vector<KeyCode> positive, std::vector<KeyCode> negative, PadAxis pad,
                    TouchAxis touch) {
  AxisBinding a;
  a.name = std::move(name);
  a.positive = std::move(positive);
  a.negative = std::move(negative);
  a.gamepadAxis = pad;
  a.touch = touch;
  return a;
}

AxisBinding LookAxis(std::string name, PointerAxis mouse, PadAxis pad, TouchAxis touch) {
  AxisBinding a;
  a.name = std::move(name);
  a.mouse = mouse;
  a.gamepadAxis = pad;
  a.touch = touch;
  // For a pointer axis this scales pixels, not a speed per second: 20 pixels of movement give 2.
  a.sensitivity = 0.1f;
  a.deadZone = 0.15f;
  return a;
}

}  // namespace

// A code outside the table reads as "None" instead of indexing past the end. The view points at
// static text, so it stays valid.
std::string_view KeyName(KeyCode key) {
  int i = static_cast<int>(key);
  return i >= 0 && i < kKeyCodeCount ? kKeyNames[i] : kKeyNames[0];
}

KeyCode KeyFromName(std::string_view name) {
  int i = IndexOf(kKeyNames, name);
  // Index 0 is "None" and -1 is no match; both answer KeyCode::None, so a caller that must tell
  // them apart has to compare the text.
  return i > 0 ? static_cast<KeyCode>(i) : KeyCode::None;
}

bool FieldCodec<KeyCode>::Read(const nlohmann::json& value, KeyCode& out, FieldContext& ctx) {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    KeyCode key = KeyFromName(name);
    // Unlike a bindings list, an authored field may say "None" to mean no key, so only other names
    // that give None are errors.
    if (key == KeyCode::None && name != "None") return ctx.Fail("unknown key \"" + name + "\"");
    out = key;
    return true;
  }
  int number = 0;
  if (!FieldCodec<int>::Read(value, number, ctx)) return false;
  // Checked before the cast, since key codes index arrays of kKeyCodeCount entries. `out` is
  // written only once the value has passed.
  if (number < 0 || number >= kKeyCodeCount) return ctx.Fail("no key has the number " + std::to_string(number));
  out = static_cast<KeyCode>(number);
  return true;
}

InputBindings InputBindings::Defaults() {
  using K = KeyCode;
  using P = PadButton;
  InputBindings b;
  b.axes.push_back(KeyAxis("Horizontal", {K::D, K::RightArrow}, {K::A, K::LeftArrow}, PadAxis::LeftX, TouchAxis::StickX));
  b.axes.push_back(KeyAxis("Vertical", {K::W, K::UpArrow}, {K::S, K::DownArrow}, PadAxis::LeftY, TouchAxis::StickY));
  b.axes.push_back(LookAxis("Mouse X", PointerAxis::X, PadAxis::RightX, TouchAxis::LookX));
  b.axes.push_back(LookAxis("Mouse Y", PointerAxis::Y, PadAxis::RightY, TouchAxis::LookY));
  // Each row gives name, keys, mouse buttons, gamepad buttons, so the first {} of "Fire3" means no
  // key. Rows may share a source: Escape drives both "Cancel" and "Menu", and pad A both "Jump"
  // and "Submit". Only the names have to differ.
  b.buttons = {
      {"Jump", {K::Space}, {}, {P::A}},
      {"Fire1", {K::LeftControl}, {0}, {P::RightTrigger}},
      {"Fire2", {K::LeftAlt}, {1}, {P::LeftTrigger}},
      {"Fire3", {}, {2}, {P::RightShoulder}},
      {"Sprint", {K::LeftShift}, {}, {P::LeftStick}},
      {"Interact", {K::F}, {}, {P::X}},
      {"Reload", {K::R}, {}, {P::Y}},
      {"Submit", {K::Return, K::KeypadEnter}, {}, {P::A}},
      {"Cancel", {K::Escape}, {}, {P::B}},
      {"Inventory", {K::E}, {}, {P::Back}},
      {"Menu", {K::Escape}, {}, {P::Start}},
      {"Scoreboard", {K::Tab}, {}, {P::LeftShoulder}},
  };
  return b;
}

// All or nothing: entries gather in a local `out`, and any failure drops them. `error` is written
// only on failure and is not cleared on success, so test the returned optional, not the text.
std::optional<InputBindings> InputBindings::Parse(std::string_view text, std::string_view source, std::string& error) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number too big for a double
    error = std::string(source) + ": not valid JSON (" + e.what() + ")";
    return std::nullopt;
  }
  EntryReader top(source, "top level", error);
  if (!root.is_object()) {
    top.Fail("", "expected an object with \"axes\" and \"buttons\", found " + Kind(root));
    return std::nullopt;
  }
  // Done before looking for the two lists, so a misspelt "axis" is reported as an unknown field
  // rather than as a missing "axes".
  for (const auto& [field, v] : root.items())
    if (field != "axes" && field != "buttons") {
      top.Fail(field, "unknown field");
      return std::nullopt;
    }
  InputBindings out;
  // Both lists must be present, but either may be empty.
  for (const char* list : {"axes", "buttons"}) {
    auto it = root.find(list);
    if (it == root.end()) {
      top.Fail(list, "missing");
      return std::nullopt;
    }
    if (!it->is_array()) {
      top.Fail(list, "expected a list, found " + Kind(*it));
      return std::nullopt;
    }
    bool axes = std::string_view(list) == "axes";
    for (size_t i = 0; i < it->size(); ++i) {
      // A fresh reader per entry, because Named changes its label. Indexes count from 0, so the
      // third button is buttons[2].
      EntryReader r(source, std::string(list) + "[" + std::to_string(i) + "]", error);
      if (axes) {
        AxisBinding axis;
        if (!ReadAxis((*it)[i], r, axis)) return std::nullopt;
        // Checked before the push, or the axis would find itself. Axes and buttons are searched
        // separately, so an axis and a button may share a name.
        if (out.FindAxis(axis.name)) {
          r.Fail("name", "a second axis with this name");
          return std::nullopt;
        }
        out.axes.push_back(std::move(axis));
      } else {
        ButtonBinding button;
        if (!ReadButton((*it)[i], r, button)) return std::nullopt;
        if (out.FindButton(button.name)) {
          r.Fail("name", "a second button with this name");
          return std::nullopt;
        }
        out.buttons.push_back(std::move(button));
      }
    }
  }
  return out;
}

// The pointer goes into the `axes` vector: adding axes or replacing the bindings can leave it
// dangling, so look the name up again afterwards. An unknown name gives null.
const AxisBinding* InputBindings::FindAxis(std::string_view name) const {
  for (const AxisBinding& a : axes)
    if (a.name == name) return &a;
  return nullptr;
}

// As with FindAxis, the result is null for an unknown name and lasts only while `buttons` is
// unchanged.
const ButtonBinding* InputBindings::FindButton(std::string_view name) const {
  for (const ButtonBinding& b : buttons)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace engine
