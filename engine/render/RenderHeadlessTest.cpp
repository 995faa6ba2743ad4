// A device without a window: the render components keep their state, textures and meshes load
// as plain data, and asset names from content files cannot leave the assets folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GlResources.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "tests/support/Devices.h"

namespace {

// Gives each test a quiet world over two temporary folders, with no window and so no GL context.
// Member order matters: world_ reads both folder paths while it is built, and scope_ needs a
// finished world. Destruction runs backwards, so the scope ends first, then the world, and the
// folders go last.
class RenderHeadless : public ::testing::Test {
 protected:
  RenderHeadless() : scope_(world_) {}

  // A 2 x 1 picture (red, blue) as assets/textures/<name>.
  void WritePicture(const std::string& name) {
    std::filesystem::create_directories(assets_.path() / "textures");
    engine::Image image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    // ASSERT needs a void function and returns only from this helper, so a failed write is
    // reported but the calling test carries on.
    ASSERT_TRUE(image.WritePng(assets_.path() / "textures" / name));
  }

  support::TempFolder data_{"vantor-render-data"};
  support::TempFolder assets_{"vantor-render-assets"};
  // A lambda called on the spot edits the options before the world is constructed from them;
  // assets_ must already exist here.
  engine::World world_{[this] {
    engine::WorldOptions options = support::QuietWorldOptions(data_);
    options.assetsFolder = assets_.path();
    return options;
  }()};
  engine::World::Scope scope_;
};

// Init finds context generation 0 and gives up before creating its GPU state, so ready() is false
// and Render returns freshly zeroed stats before any GL call.
TEST_F(RenderHeadless, RendererRefusesToStartWithoutAContext) {
  engine::Renderer renderer;
  std::string error;
  EXPECT_FALSE(renderer.Init(error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(renderer.ready());
  EXPECT_EQ(renderer.Render(world_, 640, 480).drawCalls, 0) << "drawing without a context does nothing";
}

TEST_F(RenderHeadless, TexturesLoadAsPixelsAndStayOffTheGpu) {
  WritePicture("flag.png");
  std::string error;
  auto texture = engine::Texture::Load(world_, "flag", error);
  ASSERT_TRUE(texture) << error;
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->GetPixel(0, 0), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(texture->GetPixel(1, 0), (engine::Color{0, 0, 1, 1}));
  EXPECT_EQ(engine::gl::TextureName(*texture), 0u) << "no context: nothing uploaded";
  // Comparing the pointers, not the pixels, proves that both spellings lead to one cached object.
  EXPECT_EQ(engine::Texture::Load(world_, "textures/flag.png", error), texture) << "read once, under either name";

  engine::GameObject* o = world_.CreateObject("crate");
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  renderer->texture = "flag.png";
  EXPECT_EQ(renderer->resolvedTexture(), texture);
  // mesh was not assigned yet, so this also pins the component's default, the Box primitive.
  ASSERT_TRUE(renderer->resolvedMesh());
  EXPECT_EQ(renderer->resolvedMesh().get(), engine::PrimitiveMesh("Box"));
  renderer->mesh = "Sphere";
  EXPECT_EQ(renderer->resolvedMesh().get(), engine::PrimitiveMesh("Sphere")) << "follows a renamed mesh";
  renderer->SetEnabled(false);
  EXPECT_FALSE(renderer->enabled());
}

// A texture may come from a mod: a file that claims a vast image, or is of a format the game does
// not ship, is refused with a reason instead of allocated and decoded.
TEST_F(RenderHeadless, TexturesOfAVastSizeOrAnotherFormatAreRefused) {
  std::filesystem::create_directories(assets_.path() / "textures");
  auto png = [&](const char* name, int width, int height) {
    // Casting to size_t before multiplying keeps the byte count out of int arithmetic; 4096 x 2
    // pixels take 32768 bytes at four each.
    engine::Image image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 128)};
    ASSERT_TRUE(image.WritePng(assets_.path() / "textures" / name));
  };
  // A 2 x 1 Windows bitmap, 24 bits a pixel: another format's header and pixels.
  auto bmp = [&](const char* name) {
    const uint8_t header[54] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end at the first one, here before any byte at all.
    bytes += std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8);
    support::WriteFile(assets_.path() / "textures" / name, bytes);
  };
  // A 32 x 32 PNG's header, then a data chunk that claims a gigabyte and holds eight bytes.
  auto bomb = [&](const char* name) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += std::string("\0\0\0\x0dIHDR\0\0\0\x20\0\0\0\x20\x08\x06\0\0\0", 21) + "CRC!";
    bytes += std::string("\x40\0\0\0IDAT", 8) + "xxxxxxxx";
    support::WriteFile(assets_.path() / "textures" / name, bytes);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* refusal;  // nullptr: it loads
  };
  // Widths 4096 and 4097 sit on either side of the limit; the 1 x 4097 image shows that height is
  // checked too, though its pixel count is tiny.
  const std::vector<Case> cases = {
      {"widest.png", [&] { png("widest.png", 4096, 2); }, nullptr},
      {"too-wide.png", [&] { png("too-wide.png", 4097, 1); }, "too large"},
      {"too-tall.png", [&] { png("too-tall.png", 1, 4097); }, "too large"},
      {"bitmap.bmp", [&] { bmp("bitmap.bmp"); }, "unknown image type"},
      {"bomb.png", [&] { bomb("bomb.png"); }, "a PNG chunk claims more bytes than the file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    std::string error;
    // FromFile is called directly, so neither the name rules nor the cache of known failures plays
    // a part.
    auto texture = engine::Texture::FromFile(assets_.path() / "textures" / c.name, error);
    EXPECT_EQ(bool(texture), !c.refusal) << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

TEST_F(RenderHeadless, UnsafeOrMissingAssetNamesAreRefusedAndLoggedOnce) {
  WritePicture("flag.png");
  std::filesystem::create_directories(assets_.path() / "meshes");
  // nothing-here.png is well formed and simply absent; the others climb with "..", start at the
  // root or use a backslash.
  const char* names[] = {"../textures/flag.png", "/etc/passwd", "textures/../../secret.png", "a\\b.png", "nothing-here.png"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(engine::Texture::Load(world_, name, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(engine::RenderAssets::Of(world_).LoadMesh(name, error));
  }
  // Counted after the loop, when nothing-here.png already has its remembered failure; a second
  // load answers from the cache and must add no line.
  size_t lines = world_.log().Lines().size();
  std::string error;
  EXPECT_FALSE(engine::Texture::Load(world_, "nothing-here.png", error));
  EXPECT_EQ(world_.log().Lines().size(), lines) << "a known failure is not logged again";
}

}  // namespace
