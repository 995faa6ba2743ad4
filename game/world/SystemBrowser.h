#pragma once
// The system browser: where the game's web links (a pickup's link, a screen button's) open.
// Only a plain web address opens: "http://" or "https://", a host, and no spaces or control
// characters. It opens on this device alone, handed to xdg-open as its one argument (no shell
// ever reads it); a device without a desktop only writes the address to its log.
#include <functional>
#include <string>
#include <string_view>

namespace game {

// Is it a web address the browser may be given?
bool IsWebAddress(std::string_view address);
// Opens it; false (with a log line) when it is not a web address or could not be handed over.
bool OpenWebAddress(const std::string& address);

// How an address is opened, for tests; an empty function restores the system's browser.
using BrowserOpener = std::function<bool(const std::string& address)>;
void SetBrowserOpener(BrowserOpener opener);

}  // namespace game
