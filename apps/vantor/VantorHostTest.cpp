// The game itself hosting and joining by address: a headless vantor hosts zombieland, a bot
// and a second vantor join it, and the bot sees the host's player and the other joiner there.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/AppProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Devices.h"
#include "tests/support/NetFixture.h"

namespace {

// The bot's report is the evidence; the host and the second game only have to be present while it
// plays.
TEST(VantorHost, ABotAndASecondGameJoinTheGameByAddressAndSeeTheHostsPlayer) {
  support::TempFolder data("vantor-host");
  const std::string port = std::to_string(support::FreeUdpPort());
  // When hosting or joining, headless frames are paced to the wall clock, so 3000 frames at 60 Hz
  // last about 50 seconds and outlive the bot's ten.
  support::ChildProcess host({VANTOR_BINARY, "--headless", "--host", port, "--frames", "3000", "--data",
                              (data.path() / "host").string()});
  ASSERT_TRUE(host.started());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  support::ChildProcess joiner({VANTOR_BINARY, "--headless", "--join", "127.0.0.1:" + port, "--frames", "3000",
                                "--data", (data.path() / "joiner").string()});
  support::ChildProcess bot({support::kBotProgram, "--connect", "127.0.0.1:" + port, "--seconds", "10", "--data",
                             (data.path() / "bot").string()});
  ASSERT_EQ(bot.Wait(std::chrono::seconds(60)), 0) << bot.Stderr() << "\n--- host:\n" << host.Stderr();
  nlohmann::json seen = support::LastJsonLine(bot.Stdout());
  ASSERT_TRUE(seen.is_object()) << bot.Stdout();
  EXPECT_EQ(seen.value("scene", ""), "zombieland");
  ASSERT_TRUE(seen["character"].is_object()) << seen.dump();
  // The bot's own character is reported apart from the others, so one host and one joiner make
  // two.
  EXPECT_EQ(seen["others"].size(), 2u) << "the host's player and the other game's: " << seen.dump()
                                       << "\n--- host:\n" << host.Stderr() << "\n--- joiner:\n" << joiner.Stderr();
  // The signal ends the frame loop early, and that still counts as a normal exit with status 0.
  EXPECT_EQ(host.Stop(), 0) << host.Stderr();
  joiner.Stop();
}

}  // namespace
