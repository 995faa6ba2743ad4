// libFuzzer target for the engine's other asset readers, whose files come with mods as much as
// scenes do: the input bindings (assets/input/bindings.json), GUI skins, animator controllers
// and clips, WAV clips, mesh files and textures. (Scenes and templates have the content target.)
//
// Input: the first byte picks the reader, the rest is the file.
//   'b' bindings text          InputBindings::Parse
//   's' skins/fuzz/<n>.json    LoadGUISkin (its backgrounds may name the game's icons)
//   'a' animators/fuzz/<n>.json  AnimationLibrary::LoadController (its clips may name
//                              animations/Walk and animations/Wave, written at start)
//   'c' animations/fuzz/<n>.json  AnimationLibrary::LoadClip
//   'w' WAV bytes              AudioClip::FromWav
//   'm' meshes/fuzz.json       LoadMeshFile
//   't' textures/fuzz.png      Texture::FromFile (stb_image: PNG, and what else it reads)
//   any other byte picks one by its value.
// Files go to a copy of the game's assets in a temporary folder, read through the loaders the
// game uses; names are new per input where the device keeps what it read, and a fresh device
// now and then empties those caches.
//
// Besides not crashing, what a reader accepts must be usable: a clip samples to finite poses at
// any time, a controller's states name clips that sample, a WAV clip's samples fill whole
// frames, a mesh's indices are whole triangles inside its vertices, a texture has its pixels.
// ASSET_FUZZ_VERBOSE=1 prints what each reader said.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSkinAsset.h"
#include "engine/input/InputBindings.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "tests/support/Devices.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr int kInputsPerDevice = 500;
constexpr char kReaders[] = "bsacwmt";

[[noreturn]] void Broken(const std::string& why) {
  std::fprintf(stderr, "asset files fuzz: %s\n", why.c_str());
  std::abort();
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

void MustSample(const AnimationClip& clip) {
  if (!(clip.length > 0) || !std::isfinite(clip.length)) Broken("clip '" + clip.name + "' has length " + std::to_string(clip.length));
  for (const auto& [path, track] : clip.tracks)
    for (float t : {0.f, clip.length * 0.37f, clip.length, clip.length * 2.f}) {
      Vec3 position{0};
      Quat rotation = math::Identity();
      if (AnimationClip::SamplePosition(track, t, position) && !Finite(position))
        Broken("clip '" + clip.name + "' track '" + path + "' samples a position that is not finite");
      if (AnimationClip::SampleRotation(track, t, rotation) && !Finite(rotation))
        Broken("clip '" + clip.name + "' track '" + path + "' samples a rotation that is not finite");
    }
}

class Harness {
 public:
  Harness() : folder_("vantor-asset-files-fuzz") {
    assets_ = folder_.path() / "assets";
    std::error_code ec;
    fs::copy(DefaultAssetsFolder(), assets_, fs::copy_options::recursive, ec);
    if (ec) Broken("cannot copy the assets: " + ec.message());
    support::WriteFile(assets_ / "animations/Walk.json",
                       R"({"length": 1, "tracks": {"Legs": {"position": [[0, [0, 0, 0]], [0.5, [0, 0.1, 0]]],
                           "rotation": [[0, [0, 0, 0]], [1, [30, 0, 0]]]}, "": {"position": [[0, [0, 0, 0]]]}}})");
    support::WriteFile(assets_ / "animations/Wave.json",
                       R"({"tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [0.25, [0, 0, 90]], [0.5, [0, 0, 0]]]}}})");
    Rebuild();
  }

  void Run(std::string_view input) {
    if (input.empty()) return;
    if (inputs_++ >= kInputsPerDevice) Rebuild();
    World::Scope scope(*world_);
    world_->log().Clear();
    char reader = input[0];
    if (std::string_view(kReaders).find(reader) == std::string_view::npos)
      reader = kReaders[uint8_t(reader) % (sizeof kReaders - 1)];
    const std::string_view file = input.substr(1);
    const std::string n = std::to_string(names_++);
    std::string error;
    switch (reader) {
      case 'b':
        (void)InputBindings::Parse(file, "fuzz/bindings.json", error);
        break;
      case 's': {
        support::WriteFile(assets_ / ("skins/fuzz/" + n + ".json"), file);
        (void)LoadGUISkin(*world_, "skins/fuzz/" + n, error);
        break;
      }
      case 'a': {
        support::WriteFile(assets_ / ("animators/fuzz/" + n + ".json"), file);
        if (auto controller = AnimationLibrary::Of(*world_).LoadController("animators/fuzz/" + n, error))
          for (const AnimatorLayer& layer : controller->layers) {
            if (layer.states.empty() || layer.defaultState < 0 || size_t(layer.defaultState) >= layer.states.size())
              Broken("layer '" + layer.name + "' has no default state among its states");
            for (const AnimatorState& state : layer.states) {
              if (!(state.length > 0) || !std::isfinite(state.length)) Broken("state '" + state.name + "' has no length");
              if (state.clip) MustSample(*state.clip);
            }
            for (const AnimatorTransition& t : layer.transitions)
              if (t.to < 0 || size_t(t.to) >= layer.states.size() || t.from < -1 || t.from >= int(layer.states.size()))
                Broken("a transition of layer '" + layer.name + "' names a state that is not there");
          }
        break;
      }
      case 'c': {
        support::WriteFile(assets_ / ("animations/fuzz/" + n + ".json"), file);
        if (auto clip = AnimationLibrary::Of(*world_).LoadClip("animations/fuzz/" + n, error)) MustSample(*clip);
        break;
      }
      case 'w': {
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
        if (auto clip = AudioClip::FromWav("fuzz.wav", bytes, error)) {
          const size_t frameBytes = size_t(clip->channels()) * size_t(clip->bitsPerSample() / 8);
          if (clip->frames() == 0 || clip->data().size() != clip->frames() * frameBytes || !std::isfinite(clip->duration()))
            Broken("a WAV clip whose samples are not whole frames");
        }
        break;
      }
      case 'm': {
        support::WriteFile(assets_ / "meshes/fuzz.json", file);
        if (auto mesh = LoadMeshFile(assets_ / "meshes/fuzz.json", error)) {
          if (mesh->indices.size() % 3 != 0) Broken("a mesh of part of a triangle");
          for (uint32_t i : mesh->indices)
            if (i >= mesh->vertices.size()) Broken("a mesh index past its vertices");
          for (const Vertex& v : mesh->vertices)
            if (!Finite(v.position) || !Finite(v.normal)) Broken("a mesh vertex that is not finite");
        }
        break;
      }
      case 't': {
        support::WriteFile(assets_ / "textures/fuzz.png", file);
        if (auto texture = Texture::FromFile(assets_ / "textures/fuzz.png", error))
          if (texture->width() <= 0 || texture->height() <= 0 ||
              texture->pixels().size() != size_t(texture->width()) * size_t(texture->height()) * 4)
            Broken("a texture without its pixels");
        break;
      }
    }
    if (verbose_) std::fprintf(stderr, "%c: %s\n", reader, error.empty() ? "read" : error.c_str());
    // The per-input files are read; only the caches keep what they held.
    std::error_code ec;
    for (const char* kind : {"skins/fuzz/", "animators/fuzz/", "animations/fuzz/"})
      fs::remove(assets_ / (kind + n + ".json"), ec);
  }

 private:
  void Rebuild() {
    world_.reset();
    WorldOptions options = support::QuietWorldOptions(folder_);
    options.assetsFolder = assets_;
    world_ = std::make_unique<World>(options);
    inputs_ = 1;
  }

  support::TempFolder folder_;
  fs::path assets_;
  std::unique_ptr<World> world_;
  int inputs_ = 0;
  uint64_t names_ = 0;
  const bool verbose_ = std::getenv("ASSET_FUZZ_VERBOSE") != nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  harness.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
