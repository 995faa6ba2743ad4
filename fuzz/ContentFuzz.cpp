// libFuzzer target for the content loader: scene and template files as engine/content's Assets
// reads and checks them, with every registered component's field codecs (the engine's and the
// game's). Mods bring such files, so they are outside input.
//
// One device lives for many inputs, on a copy of the game's assets in a temporary folder (so an
// input may name the real templates: "templates/PlayerA", "templates/items/Axe"). Each input is
// written twice: as scenes/fuzz.json, read with PrepareScene, and as a template of a name of its
// own, read with LoadTemplate. Besides not crashing, what the check passes must build: a scene
// that prepared is built (BuildScene, objects made but never woken) and thrown away, and so is
// a one-object scene that copies a template that loaded. A fresh device now and then drops the
// templates the inputs left in its cache.
//
// Run an input on its own with CONTENT_FUZZ_VERBOSE=1 to see what the loader said.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInputsPerDevice = 500;

class Harness {
 public:
  Harness() : folder_("vantor-content-fuzz") {
    assets_ = folder_.path() / "assets";
    std::error_code ec;
    fs::copy(engine::DefaultAssetsFolder(), assets_, fs::copy_options::recursive, ec);
    if (ec || !fs::exists(assets_ / "templates/PlayerA.json")) {
      std::fprintf(stderr, "content fuzz: cannot copy the assets from %s: %s\n",
                   engine::DefaultAssetsFolder().string().c_str(), ec.message().c_str());
      std::abort();
    }
    Rebuild();
  }

  void Run(std::string_view text) {
    if (inputs_++ >= kInputsPerDevice) Rebuild();
    engine::World::Scope scope(*world_);
    engine::content::Assets& assets = world_->assets();

    support::WriteFile(assets_ / "scenes/fuzz.json", text);
    std::string error;
    if (std::shared_ptr<void> prepared = assets.PrepareScene("fuzz", error)) {
      MustBuild(prepared, "the scene");
    } else {
      Say("scene: " + error);
    }

    // A name per input, since the device keeps the templates it read.
    const std::string name = "templates/fuzz/T" + std::to_string(templates_++);
    support::WriteFile(assets_ / (name + ".json"), text);
    error.clear();
    if (engine::Prefab prefab = assets.LoadTemplate(name, error)) {
      support::WriteFile(assets_ / "scenes/fuzzcopy.json", R"({"objects": [{"template": ")" + name + R"("}]})");
      error.clear();
      std::shared_ptr<void> copy = assets.PrepareScene("fuzzcopy", error);
      if (!copy) Broken("a scene copying the template that loaded is refused: " + error);
      MustBuild(copy, "a copy of the template");
    } else {
      Say("template: " + error);
    }
    std::error_code ec;
    fs::remove(assets_ / (name + ".json"), ec);
  }

 private:
  void MustBuild(const std::shared_ptr<void>& prepared, const char* what) {
    engine::Scene scene("fuzz", 1000);
    std::string error;
    const bool built = world_->assets().BuildScene(prepared, scene, error);
    for (engine::GameObject* root : scene.GetRootGameObjects()) world_->Discard(*root);
    if (!built) Broken(std::string(what) + " passed its check but does not build: " + error);
    Say(std::string(what) + " built");
  }

  void Rebuild() {
    world_.reset();
    engine::WorldOptions options = support::QuietWorldOptions(folder_);
    options.assetsFolder = assets_;
    world_ = std::make_unique<engine::World>(options);
    inputs_ = 1;
  }

  void Say(const std::string& line) const {
    if (verbose_) std::fprintf(stderr, "%s\n", line.c_str());
  }

  [[noreturn]] void Broken(const std::string& why) const {
    std::fprintf(stderr, "content fuzz: %s\n", why.c_str());
    std::abort();
  }

  support::TempFolder folder_;
  fs::path assets_;
  std::unique_ptr<engine::World> world_;
  int inputs_ = 0;
  uint64_t templates_ = 0;
  const bool verbose_ = std::getenv("CONTENT_FUZZ_VERBOSE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
