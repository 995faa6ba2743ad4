/*
 * Gives tests temporary folders and a set of worlds that advance in lockstep. The constructor adds
 * each world through AddDevice, the same path a late joiner takes, so index, name, seed and data
 * folder follow one rule. Step() runs one frame per world in index order and calls the pumps after
 * each; the other stepping methods are built on it.
 */
#include "tests/support/Devices.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

namespace support {

TempFolder::TempFolder(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            (hint + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::error_code ec;
    // create_directories returns true only when it made a folder, so a name that already exists
    // sends the loop round with the next counter value.
    if (std::filesystem::create_directories(path_, ec)) break;
  }
}

TempFolder::~TempFolder() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

engine::WorldOptions QuietWorldOptions(const TempFolder& folder) {
  engine::WorldOptions options;
  options.dataFolder = folder.path();
  options.echoLogToStderr = false;
  options.logToFile = false;
  return options;
}

Devices::Devices(int count, DevicesOptions options)
    : options_(std::move(options)), root_(std::make_unique<TempFolder>("vantor-devices")) {
  for (int i = 0; i < count; ++i) AddDevice();
}

// Popping from the back fixes the order, with device 0 last, and root_ still holds the data
// folders while the worlds go.
Devices::~Devices() {
  // Clients go first, as they would when a host shuts a game down.
  while (!worlds_.empty()) worlds_.pop_back();
}

std::string Devices::DeviceName(int i) { return i == 0 ? "host" : "client" + std::to_string(i); }

engine::World& Devices::AddDevice() {
  int i = int(worlds_.size());
  engine::WorldOptions o;
  o.name = DeviceName(i);
  o.dataFolder = root_->path() / o.name;
  o.assetsFolder = options_.assetsFolder;
  // Each device gets its own repeatable seed: with the default 1, three devices use 1, 2 and 3.
  o.seed = options_.seed + uint64_t(i);
  o.echoLogToStderr = options_.echoLogs;
  folders_.push_back(o.dataFolder);
  worlds_.push_back(std::make_unique<engine::World>(o));
  return *worlds_.back();
}

void Devices::Step() {
  for (size_t i = 0; i < worlds_.size(); ++i) {
    worlds_[i]->Step(options_.frameTime);
    engine::World::Scope scope(*worlds_[i]);  // a pump acts for the device that just stepped
    for (auto& pump : pumps_) pump(int(i));
  }
  ++rounds_;
}

void Devices::Step(int rounds) {
  for (int i = 0; i < rounds; ++i) Step();
}

bool Devices::StepUntil(const std::function<bool()>& condition, int maxRounds) {
  for (int i = 0; i < maxRounds; ++i) {
    if (condition()) return true;
    Step();
  }
  // The loop ends on a step, so the result of that last round still needs a check. With maxRounds
  // 300 the condition is asked up to 301 times, and with 0 once.
  return condition();
}

std::string Devices::Logs() const {
  std::string all;
  for (size_t i = 0; i < worlds_.size(); ++i)
    for (const auto& line : worlds_[i]->log().Lines())
      all += "[" + DeviceName(int(i)) + "] " + (line.kind == engine::Log::Kind::Error ? "error: " : "") + line.text + "\n";
  return all;
}

}  // namespace support
