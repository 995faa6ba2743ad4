/*
 * Checks a web link and hands it on. OpenWebAddress tests it with IsWebAddress, then gives it to
 * the opener set by SetBrowserOpener or, with none set, to Launch, which starts xdg-open without
 * waiting for it to finish. The opener and the list of started children are process-wide and have
 * no lock, so concurrent calls need ordering by the caller.
 */
#include "game/world/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Fail.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

extern char** environ;

namespace game {

namespace {

BrowserOpener& Opener() {
  static BrowserOpener opener;
  return opener;
}

void LogLine(const std::string& line) {
  if (engine::World* world = engine::World::current()) world->log().Write(line);
}

// A variable that is set but empty counts as no desktop.
bool HasDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Browsers handed an address earlier and not yet reaped.
std::vector<pid_t>& Launched() {
  static std::vector<pid_t> children;
  return children;
}

// waitpid with WNOHANG gives 0 while a child still runs, which keeps it listed; a reaped child or
// an error drops it. Running this at each launch keeps finished children from piling up.
void ReapFinished() {
  std::erase_if(Launched(), [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

bool Launch(const std::string& address) {
  ReapFinished();
  if (!HasDesktop()) {
    LogLine("Open link " + address);
    // Counts as handled, so the caller sees success although no browser opened.
    return true;
  }
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t child = 0;
  VANTOR_FAIL_IF(posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0, false,
                 "Open link " + address + " failed: xdg-open could not start");
  Launched().push_back(child);
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  std::string_view rest;
  if (address.starts_with("https://"))
    rest = address.substr(8);
  else if (address.starts_with("http://"))
    rest = address.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;  // no host
  // The bytes are read as unsigned because a signed char would make UTF-8 bytes negative, and they
  // would fail the 0x20 test.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool OpenWebAddress(const std::string& address) {
  VANTOR_FAIL_IF(!IsWebAddress(address), false, "Link refused: '" + address + "' is not a web address");
  if (Opener()) return Opener()(address);
  return Launch(address);
}

void SetBrowserOpener(BrowserOpener opener) { Opener() = std::move(opener); }

}  // namespace game
