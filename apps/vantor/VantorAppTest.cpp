// The game program from the outside: boot to the main menu headless, and stop with a clear
// error when a scene cannot be loaded.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/Devices.h"

namespace {

struct GameRun {
  // Stays -1 when the game could not be started or did not exit by itself; a real exit status is 0
  // to 255.
  int status = -1;
  std::string err;
};

// Runs vantor with the arguments, stderr captured; the data folder is a fresh one.
GameRun RunGame(const std::string& args, const std::filesystem::path& data) {
  // The order of the redirections matters: stderr takes over the pipe first, then stdout alone
  // goes to /dev/null. The other way round both would be lost.
  std::string command = std::string(VANTOR_BINARY) + " --headless --data '" + data.string() + "' " + args + " 2>&1 1>/dev/null";
  GameRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  // The pipe is drained to its end before pclose waits, or a child with much to say could block on
  // a full pipe.
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.err.append(buffer.data(), n);
  int status = pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be unpacked; a run ended
  // by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A file that cannot be opened reads as empty, so the searches in it fail as ordinary
// expectations.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VantorHeadless, BootsToTheMainMenuAndExitsCleanly) {
  support::TempFolder data("vantor-app");
  GameRun run = RunGame("--frames 120", data.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::string log = ReadFile(data.path() / "vantor.log");
  EXPECT_NE(log.find("Loaded scene boot"), std::string::npos) << log;
  EXPECT_NE(log.find("Loaded scene mainmenu"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(data.path() / "settings.db"));
}

TEST(VantorHeadless, ASceneThatFailsToLoadStopsTheGameWithItsError) {
  support::TempFolder data("vantor-app");
  support::TempFolder assets("vantor-app-assets");
  std::filesystem::create_directories(assets.path() / "scenes");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // game starts.
  std::ofstream(assets.path() / "scenes/boot.json")
      << R"({"objects": [{"name": "Boot", "components": [{"type": "NextScene", "SceneName": "mainmenu"}]}]})";
  // The number 7 stands where the boot scene has a string, and the error must name both the file
  // and the field.
  std::ofstream(assets.path() / "scenes/mainmenu.json")
      << R"({"objects": [{"name": "Menu", "components": [{"type": "NextScene", "SceneName": 7}]}]})";
  GameRun run = RunGame("--frames 30 --assets '" + assets.path().string() + "'", data.path());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("mainmenu.json"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("SceneName"), std::string::npos) << run.err;

  // Second case, with the same assets: now the first scene itself is missing.
  std::filesystem::remove(assets.path() / "scenes/boot.json");
  run = RunGame("--frames 30 --assets '" + assets.path().string() + "'", data.path());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("boot.json"), std::string::npos) << run.err;
}

}  // namespace
