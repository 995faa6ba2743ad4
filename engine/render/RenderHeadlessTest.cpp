// A device without a window: the render components keep their state, textures and meshes load
// as plain data, and asset names from content files cannot leave the assets folder.
#include <gtest/gtest.h>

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

class RenderHeadless : public ::testing::Test {
 protected:
  RenderHeadless() : scope_(world_) {}

  // A 2 x 1 picture (red, blue) as assets/textures/<name>.
  void WritePicture(const std::string& name) {
    std::filesystem::create_directories(assets_.path() / "textures");
    engine::Image image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    ASSERT_TRUE(image.WritePng(assets_.path() / "textures" / name));
  }

  support::TempFolder data_{"vantor-render-data"};
  support::TempFolder assets_{"vantor-render-assets"};
  engine::World world_{[this] {
    engine::WorldOptions options = support::QuietWorldOptions(data_);
    options.assetsFolder = assets_.path();
    return options;
  }()};
  engine::World::Scope scope_;
};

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
  EXPECT_EQ(engine::Texture::Load(world_, "textures/flag.png", error), texture) << "read once, under either name";

  engine::GameObject* o = world_.CreateObject("crate");
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  renderer->texture = "flag.png";
  EXPECT_EQ(renderer->resolvedTexture(), texture);
  ASSERT_TRUE(renderer->resolvedMesh());
  EXPECT_EQ(renderer->resolvedMesh().get(), engine::PrimitiveMesh("Box"));
  renderer->mesh = "Sphere";
  EXPECT_EQ(renderer->resolvedMesh().get(), engine::PrimitiveMesh("Sphere")) << "follows a renamed mesh";
  renderer->SetEnabled(false);
  EXPECT_FALSE(renderer->enabled());
}

TEST_F(RenderHeadless, UnsafeOrMissingAssetNamesAreRefusedAndLoggedOnce) {
  WritePicture("flag.png");
  std::filesystem::create_directories(assets_.path() / "meshes");
  const char* names[] = {"../textures/flag.png", "/etc/passwd", "textures/../../secret.png", "a\\b.png", "nothing-here.png"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(engine::Texture::Load(world_, name, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(engine::RenderAssets::Of(world_).LoadMesh(name, error));
  }
  size_t lines = world_.log().Lines().size();
  std::string error;
  EXPECT_FALSE(engine::Texture::Load(world_, "nothing-here.png", error));
  EXPECT_EQ(world_.log().Lines().size(), lines) << "a known failure is not logged again";
}

}  // namespace
