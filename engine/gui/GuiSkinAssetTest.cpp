/*
 * Checks that skin JSON is read strictly and that skins are shared per device. The first test
 * hands JSON literals straight to ParseGUISkin, while the second writes files to a temporary
 * assets folder and goes through LoadGUISkin on two devices. Both keep their failures in a table
 * that pairs an input with a fragment of the expected error, so the rest of the wording is free to
 * change.
 */
#include "engine/gui/GuiSkinAsset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Devices.h"

namespace engine {
namespace {

TEST(GuiSkinAsset, ReadsStylesOverTheBuiltInLookAndRefusesBadFields) {
  support::Devices devices(1);
  World& world = devices[0];
  struct Case {
    const char* name;
    const char* json;
    const char* error;  // "" when it reads
  } cases[] = {
      {"styles", R"({"fontSize": 16, "label": {"fontSize": 17, "alignment": "LowerLeft", "padding": [1, 2, 3, 4],
                     "normal": {"textColor": "#FFFF00"}}, "button": {"hover": {"backgroundColor": [0, 0, 1]}}})", ""},
      {"unknown style", R"({"lable": {}})", "lable: not a style of a skin"},
      {"unknown field", R"({"label": {"size": 3}})", "label.size: not a field of a style"},
      {"bad alignment", R"({"box": {"alignment": "Middle"}})", "box.alignment: expected an alignment"},
      {"colour out of range", R"({"box": {"normal": {"textColor": [2, 0, 0]}}})", "box.normal.textColor: components"},
      {"colour by name", R"({"box": {"normal": {"textColor": "red"}}})", "box.normal.textColor: expected"},
      {"negative size", R"({"label": {"fontSize": -1}})", "label.fontSize: expected a whole number"},
      {"missing picture", R"({"button": {"normal": {"background": "textures/nothing-here"}}})", "button.normal.background"},
      {"not an object", R"([1, 2])", "skin: expected an object"},
  };
  for (const Case& c : cases) {
    GUISkin skin;
    std::string error;
    World::Scope scope(world);
    bool ok = ParseGUISkin(nlohmann::json::parse(c.json), world, skin, error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.name << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // Only the "styles" case gets past this point, so the numbers below are its own; another
    // readable case would have to match them too.
    if (!ok) continue;
    EXPECT_EQ(skin.fontSize, 16);
    EXPECT_EQ(skin.label.fontSize, 17);
    EXPECT_EQ(skin.label.alignment, TextAnchor::LowerLeft);
    // Padding is written left, right, top, bottom, so [1, 2, 3, 4] puts 3 in top; a left, top,
    // right, bottom reading would give 2.
    EXPECT_FLOAT_EQ(skin.label.padding.top, 3);
    EXPECT_EQ(skin.label.normal.textColor, (Color{1, 1, 0, 1}));
    EXPECT_EQ(skin.button.hover.backgroundColor, (Color{0, 0, 1, 1}));
    EXPECT_EQ(skin.button.alignment, TextAnchor::MiddleCenter) << "what the file leaves out stays built in";
  }
}

TEST(GuiSkinAsset, LoadsOncePerDeviceByNameAndRefusesUnsafeNames) {
  support::TempFolder assets("gui-skins");
  support::WriteFile(assets.path() / "skins" / "Menu.json", R"({"label": {"fontSize": 50}})");
  // Cut off after the colon: the file is found but does not parse, which keeps "not JSON" apart
  // from "no skin file".
  support::WriteFile(assets.path() / "skins" / "Broken.json", R"({"label": )");
  support::DevicesOptions options;
  options.assetsFolder = assets.path();
  support::Devices devices(2, options);
  std::string error;
  auto a = LoadGUISkin(devices[0], "skins/Menu", error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->label.fontSize, 50);
  // Compares pointers, so a second skin parsed with equal values would fail here.
  EXPECT_EQ(LoadGUISkin(devices[0], "skins/Menu", error), a) << "one skin per device, shared";
  auto b = LoadGUISkin(devices[1], "Menu", error);
  ASSERT_TRUE(b) << error;
  EXPECT_NE(b, a) << "each device has its own";
  struct Bad {
    const char* name;
    const char* error;
  } bad[] = {{"skins/Broken", "not JSON"}, {"skins/../../etc/passwd", "is not a skin name"}, {"skins/None", "no skin file"}};
  for (const Bad& c : bad) {
    EXPECT_FALSE(LoadGUISkin(devices[0], c.name, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace engine
