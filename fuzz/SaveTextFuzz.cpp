// libFuzzer target for the player save's texts as they arrive from clients and the store: the
// save text (PlayerSave::GetSaveDataFromText), the position text (ParsePosition) and a record key
// a client asks for (ReadData). The item_text target reads the same input as inventory and
// sticker texts; this one holds what the save promises of its own texts:
//   - a save text that reads writes a text that reads back to the same record;
//   - that record, written to the device's store (one batch), reads back the same by its key;
//   - a position that reads is finite, and its text reads again.
//
// One device lives for the run, its settings store on /dev/shm where there is one (each record
// is a durable transaction); the store is emptied now and then so it stays small.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/settings/SettingsStore.h"
#include "game/save/PlayerSave.h"

namespace {

namespace fs = std::filesystem;
using game::PlayerSave;
using game::PlayerSaveData;

constexpr int kInputsPerEmptying = 1000;

[[noreturn]] void Broken(const std::string& why, std::string_view input) {
  std::fprintf(stderr, "save text fuzz: %s\n--- input (%zu bytes)\n%.*s\n", why.c_str(), input.size(),
               int(std::min<size_t>(input.size(), 512)), input.data());
  std::abort();
}

class Harness {
 public:
  Harness() {
    folder_ = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
              ("vantor-save-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    engine::WorldOptions options;
    options.dataFolder = folder_;
    options.echoLogToStderr = std::getenv("SAVE_FUZZ_VERBOSE") != nullptr;
    options.logToFile = false;
    world_ = std::make_unique<engine::World>(options);
    engine::World::Scope scope(*world_);
    save_ = world_->CreateObject("PlayerSave")->AddComponent<PlayerSave>();
    if (!world_->settings()) {
      std::fprintf(stderr, "save text fuzz: the device's store does not open\n");
      std::abort();
    }
  }
  ~Harness() {
    world_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void Run(std::string_view text) {
    engine::World::Scope scope(*world_);
    if (++inputs_ % kInputsPerEmptying == 0) world_->settings()->DeleteAll();
    world_->log().Clear();

    if (std::optional<PlayerSaveData> data = PlayerSave::GetSaveDataFromText(text)) {
      const std::string written = PlayerSave::PlayerSaveDataText(*data);
      std::optional<PlayerSaveData> again = PlayerSave::GetSaveDataFromText(written);
      if (!again || !(*again == *data)) Broken("the save text '" + written + "' does not read back as itself", text);
      if (!save_->WriteData(*data)) Broken("a record that read cannot be written", text);
      const std::string key = PlayerSave::RecordKey(data->UID, world_->activeSceneName(), data->CharacterKey,
                                                    data->PlayerName);
      if (!(save_->ReadData(key) == *data)) Broken("the stored record does not read back as written", text);
    }

    if (std::optional<engine::Vec3> position = PlayerSave::ParsePosition(text)) {
      for (int i = 0; i < 3; ++i)
        if (!std::isfinite((*position)[i])) Broken("a position read as not finite", text);
      const std::string written = PlayerSave::PositionText(*position);
      std::optional<engine::Vec3> again = PlayerSave::ParsePosition(written);
      if (!again) Broken("the position text '" + written + "' does not read", text);
    }

    // A record key as a client asks for it: absent keys read as "" and 0.
    (void)save_->ReadData(std::string(text));
  }

 private:
  fs::path folder_;
  std::unique_ptr<engine::World> world_;
  PlayerSave* save_ = nullptr;
  int inputs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
