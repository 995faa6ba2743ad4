#pragma once
// The multi-device harness: N worlds (a host and clients) in one process on a virtual clock,
// each with its own data folder, stepped in turn until a condition holds, bounded in frames.
//
//   support::Devices devices(2);
//   devices[0].LoadSceneNow("zombieland");
//   ASSERT_TRUE(devices.StepUntil([&] { return ...; }, 300));
//
// Between the frames of one round the harness runs its pumps (the in-process network carries
// messages there), so a message sent by device 0 in round k is seen by device 1 no later than
// round k + 1.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& hint = "vantor");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a text file, making its folders first (test assets, scenes, templates).
void WriteFile(const std::filesystem::path& file, std::string_view text);

// Options for a lone quiet device in `folder`: no log on stderr or on disk (benchmarks).
engine::WorldOptions QuietWorldOptions(const TempFolder& folder);

struct DevicesOptions {
  float frameTime = 1.f / 60.f;
  uint64_t seed = 1;
  bool echoLogs = false;  // device logs on stderr; they are always readable through log()
  std::filesystem::path assetsFolder;  // empty: the game's assets
};

class Devices {
 public:
  explicit Devices(int count, DevicesOptions options = {});
  ~Devices();

  int size() const { return int(worlds_.size()); }
  engine::World& operator[](int i) { return *worlds_.at(size_t(i)); }
  engine::World& host() { return *worlds_.front(); }
  const std::filesystem::path& dataFolder(int i) const { return folders_.at(size_t(i)); }

  // Device i is "host" for 0 and "client<i>" otherwise, as its log lines show.
  static std::string DeviceName(int i);

  // Adds a device after the start (a late joiner).
  engine::World& AddDevice();
  // Runs after each device's frame with that device's index (network pumps plug in here).
  void AddPump(std::function<void(int)> pump) { pumps_.push_back(std::move(pump)); }

  // One round: every device steps one frame, in order.
  void Step();
  void Step(int rounds);
  // Steps rounds until `condition` holds (checked before each round too); false if it still
  // does not after maxRounds.
  bool StepUntil(const std::function<bool()>& condition, int maxRounds);
  int rounds() const { return rounds_; }

  // Every device's log, for a failed test's message.
  std::string Logs() const;

 private:
  DevicesOptions options_;
  std::unique_ptr<TempFolder> root_;
  std::vector<std::filesystem::path> folders_;
  std::vector<std::unique_ptr<engine::World>> worlds_;
  std::vector<std::function<void(int)>> pumps_;
  int rounds_ = 0;
};

}  // namespace support
