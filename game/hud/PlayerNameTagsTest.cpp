// Names over the figures, on a host and a client: each sees the other player's name where its
// figure stands and never its own; a name comes out as typed.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Screen.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/render/Camera.h"
#include "game/hud/PlayerNameTags.h"
#include "tests/support/WeaponTestWorld.h"

namespace {

using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Vec3;

class NameTagsNet : public weapon_test::WeaponNet {
 public:
  NameTagsNet() : WeaponNet(2) {
    for (int i = 0; i < 2; ++i) {
      engine::World::Scope scope((*this)[i]);
      engine::Screen::SetSize((*this)[i], 1280, 720);
      engine::GameObject* view = (*this)[i].CreateObject("View");
      view->SetTag("MainCamera");
      cameras_[i] = view->AddComponent<engine::Camera>();
      (*this)[i].CreateObject("Canvas")->AddComponent<game::PlayerNameTags>();
    }
  }
  // Device i's camera stands at `at`, looking along +z.
  void Look(int i, Vec3 at) {
    engine::World::Scope scope((*this)[i]);
    cameras_[i]->transform().SetPosition(at);
  }
  engine::GuiRecorder Screen(int i) {
    engine::GuiRecorder screen((*this)[i]);
    screen.Step();
    return screen;
  }

 private:
  engine::Camera* cameras_[2] = {};
};

TEST(PlayerNameTagsOnHostAndClient, EachSeesTheOtherPlayersNameOverItsFigureAndNotItsOwn) {
  NameTagsNet net;
  uint32_t host = net.Shooter({0, 0, 0}, "0", "", 0);
  uint32_t guest = net.Shooter({0, 0, 10}, std::to_string(net.ConnectionOf(1)), "", net.ConnectionOf(1));
  ASSERT_TRUE(host && guest) << net.Logs();
  OnDevice(net, 0, host, [](TestFighter& f) { f.UserName = "Ana"; });
  OnDevice(net, 0, guest, [](TestFighter& f) { f.UserName = "<b>Bo</b>"; });
  net.Step(10);

  struct Case {
    const char* what;
    int device;
    Vec3 camera;
    bool anaShown, boShown;
  } cases[] = {
      {"the host, both in view", 0, {0, 1.6f, -5}, false, true},
      {"the client, both in view", 1, {0, 1.6f, -5}, true, false},
      {"the host, the client's figure behind the camera", 0, {0, 1.6f, 12}, false, false},
      {"the client, the host's figure too far", 1, {0, 1.6f, -80}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.Look(c.device, c.camera);
    engine::GuiRecorder screen = net.Screen(c.device);
    EXPECT_EQ(screen.HasText("Ana"), c.anaShown) << screen.Dump();
    EXPECT_EQ(screen.HasText("<b>Bo</b>"), c.boShown) << "as typed, not bold\n" << screen.Dump();
  }

  // The name stands over the head, where the figure is on the screen.
  net.Look(0, {0, 1.6f, -5});
  {
    engine::World::Scope scope(net[0]);
    TestFighter* far = net.On(0, guest);
    auto rect = net[0].FindObjectOfType<game::PlayerNameTags>()->TagRect(*far, *engine::Camera::main());
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->x + rect->width / 2, 640, 1) << "straight ahead: the screen's middle";
    EXPECT_LT(rect->y + rect->height, 360) << "above the middle of the screen: over the head";
  }

  // A dead player's name goes with its figure.
  OnDevice(net, 0, guest, [](TestFighter& f) { f.ApplyDamage(500, {0, 0, 1}, "", ""); });
  net.Step(10);
  net.Look(0, {0, 1.6f, -5});
  EXPECT_FALSE(net.Screen(0).HasText("<b>Bo</b>"));
}

}  // namespace
