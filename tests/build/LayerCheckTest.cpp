// The build's check of the order of use, run on a small tree of its own: what it lets through and
// what it stops, with the file and line it names.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Devices.h"

namespace {

// Two engine layers (low below high), a device library, and a user "game" with three floors.
const char* kTable = R"(set(VANTOR_LAYER_LIBRARIES "low;high;device")
set(VANTOR_LAYER_DEVICE "device")
set(VANTOR_LAYER_USERS "game")
set(VANTOR_LAYER_FILES_low "engine/low/Low.h")
set(VANTOR_LAYER_USES_low "")
set(VANTOR_LAYER_FILES_high "engine/high/High.h")
set(VANTOR_LAYER_USES_high "low")
set(VANTOR_LAYER_FILES_device "engine/high/Window.h")
set(VANTOR_LAYER_USES_device "low;high")
set(VANTOR_LAYER_FILES_game "game/base/Base.h;game/ui/menus/Menu.h;game/top/Top.h")
set(VANTOR_LAYER_USES_game "low;high")
set(VANTOR_LAYER_FLOORS_game "base=1;ui/menus=2;top=3")
)";

// What one run of the check gave: its status, then stdout followed by stderr in one string, so a
// test can search for a message without knowing which stream carried it.
struct CheckRun {
  int status;
  std::string output;
};

// Writes the tree with `extra` added to the end of `file`, and checks it.
CheckRun Check(const std::string& file, const std::string& extra) {
  support::TempFolder tree("vantor-layer-check");
  // These files obey the table as they stand, so an added line is the only thing that can cause an
  // error. Window.h may include SDL because the table lists it under the device library, and Top.h
  // including itself shows that a folder may use its own files.
  const std::pair<const char*, const char*> files[] = {
      {"engine/low/Low.h", "#pragma once\n"},
      {"engine/high/High.h", "#pragma once\n#include \"engine/low/Low.h\"\n"},
      {"engine/high/Window.h", "#pragma once\n#include <SDL.h>\n#include \"engine/high/High.h\"\n"},
      {"game/base/Base.h", "#pragma once\n#include \"engine/high/High.h\"\n"},
      {"game/ui/menus/Menu.h", "#pragma once\n#include \"game/base/Base.h\"\n"},
      {"game/top/Top.h", "#pragma once\n#include \"game/ui/menus/Menu.h\"\n#include \"game/top/Top.h\"\n"},
  };
  // The extra text goes after the file's own, so it never shifts the lines above it. An empty
  // `file` matches no path and leaves the tree unchanged.
  for (const auto& [path, text] : files)
    support::WriteFile(tree.path() / path, std::string(text) + (path == file ? extra : ""));
  support::WriteFile(tree.path() / "table.cmake", kTable);
  // Runs the source tree's own script in CMake's script mode. The -D definitions must stand before
  // -P, or the script would not see them.
  support::ChildProcess check({VANTOR_CMAKE, "-DSOURCE_DIR=" + tree.path().string(),
                               "-DTABLE=" + (tree.path() / "table.cmake").string(), "-P",
                               std::string(VANTOR_SOURCE_DIR) + "/cmake/CheckLayers.cmake"});
  // A run that hangs past 30 seconds gives -1, which fails the row that expects 0. The output is
  // read after the wait, when a finished child has written all of it.
  int status = check.Wait(std::chrono::seconds(30));
  return {status, check.Stdout() + check.Stderr()};
}

// Checks one tree per row, each with at most one include added.
TEST(LayerCheck, LetsTheOrderOfUseThroughAndNamesEachIncludeThatBreaksIt) {
  struct Case {
    const char* name;
    // Must match a path in Check's list exactly; otherwise the extra line is silently left out and
    // the tree passes.
    const char* file;
    const char* extra;
    const char* error;  // nullptr: the tree passes
  };
  const Case cases[] = {
      {"the tree as it is", "", "", nullptr},
      {"an engine layer including one above it", "engine/low/Low.h", "#include \"engine/high/High.h\"\n",
       "engine/low/Low.h:2: error: low may not include \"engine/high/High.h\" (high)"},
      {"a device-free library including a window header", "engine/high/High.h", "#include <SDL.h>\n",
       "engine/high/High.h:3: error: high runs without a window or sound device"},
      {"the engine including the game", "engine/high/High.h", "#include \"game/base/Base.h\"\n",
       "the engine never includes the game"},
      {"the game including a device library", "game/base/Base.h", "#include \"engine/high/Window.h\"\n",
       "game/base/Base.h:3: error: game may not include \"engine/high/Window.h\" (device)"},
      {"the game including a test fixture", "game/top/Top.h", "#include \"tests/support/Devices.h\"\n",
       "for themselves only"},
      {"a lower game folder including a higher one", "game/base/Base.h", "#include \"game/top/Top.h\"\n",
       "game/base/Base.h:3: error: game/base (floor 1) may not include \"game/top/Top.h\" (game/top, floor 3)"},
      {"a nested folder including a higher one", "game/ui/menus/Menu.h", "#include \"game/top/Top.h\"\n",
       "game/ui/menus (floor 2) may not include"},
  };
  for (const Case& c : cases) {
    CheckRun run = Check(c.file, c.extra);
    if (!c.error) {
      EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    } else {
      // A nonzero status alone could also come from a timeout or a broken script, so the message
      // must match as well. Some rows give only part of a message, hence a search and not an
      // equality.
      EXPECT_NE(run.status, 0) << c.name;
      EXPECT_NE(run.output.find(c.error), std::string::npos) << c.name << "\n" << run.output;
    }
  }
}

}  // namespace
