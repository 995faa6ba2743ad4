// The bindings file: the game's own file, and what a broken one is told.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "tests/support/Devices.h"
#include "tests/support/FieldReading.h"

namespace engine {
namespace {

// Bindings reach the game by two routes, and these tests take both: InputBindings::Parse turns
// text straight into bindings or an error, and InputSystem::LoadBindings reads a file and puts the
// result to use. A refused text yields no bindings and one message, built from the file name, the
// place in the file, the field and the reason. At the system level a refusal also goes to the
// world's log and leaves the bindings in use as they were. The last test reads single keys through
// FieldCodec, where a refused value must leave its target untouched.
TEST(InputBindingsFile, TheGamesFileLoadsAndMatchesTheBuiltInBindings) {
  support::TempFolder folder("vantor-bindings");
  World world(support::QuietWorldOptions(folder));
  InputSystem& input = InputSystem::Of(world);
  ASSERT_TRUE(input.LoadBindings(DefaultAssetsFolder() / "input" / "bindings.json")) << input.bindingsError();
  EXPECT_EQ(input.bindingsError(), "");
  // The file and the fallback must not drift apart: a phone without the file plays the same.
  EXPECT_TRUE(input.bindings() == InputBindings::Defaults());
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
    EXPECT_NE(input.bindings().FindAxis(axis), nullptr) << axis;
  for (const char* button : {"Jump", "Fire1", "Fire2", "Fire3", "Sprint", "Interact", "Reload", "Submit", "Cancel"})
    EXPECT_NE(input.bindings().FindButton(button), nullptr) << button;
  // The vectors are compared element by element, so the order of the keys counts too: D before
  // RightArrow.
  EXPECT_EQ(input.bindings().FindAxis("Horizontal")->positive, (std::vector<KeyCode>{KeyCode::D, KeyCode::RightArrow}));
  EXPECT_EQ(input.bindings().FindButton("Sprint")->keys, std::vector<KeyCode>{KeyCode::LeftShift});
}

TEST(InputBindingsFile, MalformedFilesAreRefusedNamingTheEntryAndField) {
  struct Case {
    const char* text;
    const char* error;  // the whole message after "test.json: "
  };
  // Places count from zero, so the second of two axes named Vertical is reported as axes[1]. The
  // entry's name joins the place once it has been read: axes[0] "Horizontal" for a bad field, but
  // plain axes[0] when the name is missing or empty or the entry is not an object.
  const std::vector<Case> cases = {
      {"{\"axes\": [", "not valid JSON"},
      // Found by the asset fuzzer: a number past a double's range threw past the refusal.
      {"88e80888", "not valid JSON"},
      {"[]", "top level: expected an object with \"axes\" and \"buttons\", found a list"},
      {R"({"axes": [], "buttons": [], "extra": 1})", "top level: field \"extra\": unknown field"},
      {R"({"buttons": []})", "top level: field \"axes\": missing"},
      {R"({"axes": {}, "buttons": []})", "top level: field \"axes\": expected a list, found an object"},
      {R"({"axes": []})", "top level: field \"buttons\": missing"},
      {R"({"axes": [{"positive": ["D"]}], "buttons": []})", "axes[0]: field \"name\": missing"},
      {R"({"axes": [{"name": ""}], "buttons": []})", "axes[0]: field \"name\": expected a non-empty text"},
      {R"({"axes": [3], "buttons": []})", "axes[0]: expected an object, found a number"},
      {R"({"axes": [{"name": "Horizontal", "positive": ["Q2"]}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"positive\": unknown key \"Q2\""},
      {R"({"axes": [{"name": "Horizontal", "negative": "A"}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"negative\": expected a list of key names, found a text"},
      {R"({"axes": [{"name": "Horizontal", "deadZone": 1}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"deadZone\": must be in [0, 1), found 1"},
      {R"({"axes": [{"name": "Horizontal", "deadZone": "0.2"}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"deadZone\": expected a number, found a text"},
      {R"({"axes": [{"name": "Horizontal", "sensitivity": -1}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"sensitivity\": must be at least 0, found -1"},
      {R"({"axes": [{"name": "Horizontal", "gamepadAxis": "leftz"}], "buttons": []})",
       "axes[0] \"Horizontal\": field \"gamepadAxis\": unknown name \"leftz\" (one of leftx, lefty, rightx, righty, "
       "lefttrigger, righttrigger)"},
      {R"({"axes": [{"name": "Mouse X", "mouse": "z"}], "buttons": []})",
       "axes[0] \"Mouse X\": field \"mouse\": unknown name \"z\" (one of x, y)"},
      {R"({"axes": [{"name": "Vertical", "invert": "yes"}], "buttons": []})",
       "axes[0] \"Vertical\": field \"invert\": expected true or false, found a text"},
      {R"({"axes": [{"name": "Vertical", "gravty": 3}], "buttons": []})",
       "axes[0] \"Vertical\": field \"gravty\": unknown field"},
      {R"({"axes": [{"name": "Vertical"}, {"name": "Vertical"}], "buttons": []})",
       "axes[1] \"Vertical\": field \"name\": a second axis with this name"},
      {R"({"axes": [], "buttons": [{"name": "Jump", "key": ["Space"]}]})",
       "buttons[0] \"Jump\": field \"key\": unknown field"},
      {R"({"axes": [], "buttons": [{"name": "Fire1", "mouseButtons": [5]}]})",
       "buttons[0] \"Fire1\": field \"mouseButtons\": mouse buttons are 0 to 4, found 5"},
      {R"({"axes": [], "buttons": [{"name": "Fire1", "mouseButtons": [0.5]}]})",
       "buttons[0] \"Fire1\": field \"mouseButtons\": mouse buttons are 0 to 4, found 0.5"},
      {R"({"axes": [], "buttons": [{"name": "Jump", "gamepadButtons": ["z"]}]})",
       "buttons[0] \"Jump\": field \"gamepadButtons\": unknown name \"z\" (one of a, b, x, y, back, guide, start, "
       "leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright, lefttrigger, "
       "righttrigger)"},
      {R"({"axes": [], "buttons": [{"name": "Jump"}, {"name": "Jump"}]})",
       "buttons[1] \"Jump\": field \"name\": a second button with this name"},
      {R"({"axes": [], "buttons": ["Jump"]})", "buttons[0]: expected an object, found a text"},
  };
  for (const Case& c : cases) {
    // All rows share the same checks, so the text is attached to a failure to tell which row it
    // was.
    SCOPED_TRACE(c.text);
    // A fresh string for each row, so a message left by the row before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(InputBindings::Parse(c.text, "test.json", error).has_value());
    // For broken JSON only the start of the message is fixed, and any detail may follow it. rfind
    // with position 0 gives 0 only when the message begins with that text. The string_view makes
    // this a comparison of characters rather than of pointers.
    if (std::string_view(c.error) == "not valid JSON")
      EXPECT_EQ(error.rfind("test.json: not valid JSON", 0), 0u) << error;
    else
      EXPECT_EQ(error, std::string("test.json: ") + c.error);
  }
}

TEST(InputBindingsFile, CommentsAndEmptyListsAreFine) {
  std::string error;
  // Standard JSON has no comments, so this text reads only if the parser is told to skip them.
  auto parsed = InputBindings::Parse("// nothing bound\n{\"axes\": [], \"buttons\": []}", "x.json", error);
  // This has to stop the test on failure, because the next line looks inside the optional.
  ASSERT_TRUE(parsed.has_value()) << error;
  EXPECT_TRUE(parsed->axes.empty());
}

TEST(InputBindingsFile, ABrokenFileKeepsTheCurrentBindingsAndAMissingOneGivesTheBuiltIns) {
  // The folder comes first because the world's options are built from it. Locals are destroyed in
  // reverse, so the world is also gone before the folder.
  support::TempFolder folder("vantor-bindings");
  World world(support::QuietWorldOptions(folder));
  InputSystem& input = InputSystem::Of(world);

  // Jump moves to J, away from its built-in key, so the checks below can tell kept bindings from
  // the defaults.
  support::WriteFile(folder.path() / "custom.json",
                     R"({"axes": [{"name": "Horizontal", "positive": ["L"]}], "buttons": [{"name": "Jump", "keys": ["J"]}]})");
  ASSERT_TRUE(input.LoadBindings(folder.path() / "custom.json")) << input.bindingsError();
  EXPECT_EQ(input.bindings().FindButton("Jump")->keys, std::vector<KeyCode>{KeyCode::J});

  // One misspelled key name is enough to refuse the whole file, though the rest of it is well
  // formed.
  support::WriteFile(folder.path() / "broken.json", R"({"axes": [], "buttons": [{"name": "Jump", "keys": ["Spcae"]}]})");
  EXPECT_FALSE(input.LoadBindings(folder.path() / "broken.json"));
  // The message is searched rather than compared whole, which leaves open what stands before the
  // file name.
  EXPECT_NE(input.bindingsError().find("broken.json: buttons[0] \"Jump\": field \"keys\": unknown key \"Spcae\""),
            std::string::npos)
      << input.bindingsError();
  EXPECT_TRUE(world.log().Contains("unknown key \"Spcae\""));
  EXPECT_EQ(input.bindings().FindButton("Jump")->keys, std::vector<KeyCode>{KeyCode::J});  // kept

  // The kept bindings must still work, not merely be stored: a J press taken up by the next Step
  // has to arrive as Jump.
  input.scripted().PressKey(KeyCode::J);
  world.Step(1.f / 60);
  EXPECT_TRUE(input.GetButtonDown("Jump"));

  // A file that is not there counts as success. It replaces the custom bindings with the built-in
  // ones and clears the error left by the broken file.
  EXPECT_TRUE(input.LoadBindings(folder.path() / "missing.json"));
  EXPECT_TRUE(input.bindings() == InputBindings::Defaults());
  EXPECT_EQ(input.bindingsError(), "");
}

TEST(KeyCodeField, AuthoredKeysReadByNameOrNumber) {
  struct Case {
    const char* json;
    KeyCode key;      // when it reads
    const char* error;  // "" when it reads
  };
  // Names must match exactly, so "Alpha 1" with a space is refused, while the number 5 is simply
  // E's value in the enum. A number outside the enum is refused by value, and true is refused by
  // type rather than being taken as 1.
  const std::vector<Case> cases = {
      {R"("Alpha1")", KeyCode::Alpha1, ""},
      {R"("E")", KeyCode::E, ""},
      {R"("None")", KeyCode::None, ""},
      {"5", KeyCode::E, ""},
      {R"("Alpha 1")", KeyCode::None, "unknown key \"Alpha 1\""},
      {"-1", KeyCode::None, "no key has the number -1"},
      {"100000", KeyCode::None, "no key has the number 100000"},
      {"true", KeyCode::None, "expected an integer, found a bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    support::NoReferences ctx;
    // No row expects Space from a successful read, so a missed write and a write made despite a
    // refusal both show up below.
    KeyCode key = KeyCode::Space;
    bool read = FieldCodec<KeyCode>::Read(nlohmann::json::parse(c.json), key, ctx);
    // An empty expected error has its terminator as first character, so the read must succeed in
    // exactly those rows.
    EXPECT_EQ(read, *c.error == 0);
    EXPECT_EQ(ctx.error(), c.error);
    EXPECT_EQ(key, *c.error == 0 ? c.key : KeyCode::Space);  // a refused value leaves the field alone
  }
}

}  // namespace
}  // namespace engine
