// The kill feed across devices: a host and two clients, each with the feed on its canvas. A
// player's kill of another puts one line on every peer, names shown as typed; a death with no
// attacker (a zombie's bite, a fall) and a death by one's own hand put none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/Screen.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/gui/RichText.h"
#include "engine/gui/canvas/Canvas.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/core/Vantor.h"
#include "game/hud/GUIKillBadgeManager.h"
#include "game/net/NetworkSyncObject.h"
#include "tests/support/WeaponTestWorld.h"

namespace {

using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Vec3;

const Vec3 kEye{0, 1.6f, 0};

class FeedNet : public weapon_test::WeaponNet {
 public:
  FeedNet() : WeaponNet(3) {
    // The game's own line template, among the test's assets.
    std::filesystem::create_directories(net().assets() / "templates/ui");
    std::filesystem::copy_file(engine::DefaultAssetsFolder() / "templates/ui/KillBadge.json",
                               net().assets() / "templates/ui/KillBadge.json");
    for (int i = 0; i < 3; ++i) {
      engine::World::Scope scope((*this)[i]);
      engine::Screen::SetSize((*this)[i], 1280, 720);
      engine::GameObject* canvas = (*this)[i].CreateObject("Canvas");
      canvas->AddComponent<engine::ui::Canvas>();
      engine::GameObject* anchor = (*this)[i].CreateObject("KillFeed");
      anchor->SetParent(canvas, false);
      anchor->AddComponent<engine::ui::RectTransform>()->sizeDelta = {0, 0};
      feeds_.push_back(anchor->AddComponent<game::GUIKillBadgeManager>());
      feeds_.back()->killBadge = engine::LoadPrefab("templates/ui/KillBadge");
      feeds_.back()->LifeTime = 60;  // longer than the test: every line made is still there
    }
  }
  // Device i's lines as they read on screen.
  std::vector<std::string> Lines(int i) {
    std::vector<std::string> lines;
    for (const auto& badge : feeds_[i]->badgeList)
      if (badge && badge->KillText) lines.push_back(engine::StripRichText(badge->KillText->text));
    return lines;
  }
  // Two head shots from the killer's device; answers when every peer has seen the death.
  bool HeadShots(int device, uint32_t killer, uint32_t victim) {
    TwoHeadShots(device, killer, victim);
    return DeadEverywhere(victim);
  }
  void TwoHeadShots(int device, uint32_t killer, uint32_t victim) {
    for (int shot = 0; shot < 2; ++shot) {
      OnDevice(*this, device, killer, [&](TestFighter& f) {
        Vec3 from = f.transform().position();
        Vec3 head = On(device, victim)->transform().position() + Vec3(0, 1.65f, 0);
        f.DoDamage(from + kEye, {glm::normalize(head - (from + kEye)) * 10.f}, 20, 100, 1, f.ID.get(), "");
      });
      Step(8);
    }
  }
  // The host's player at the origin, the first client's 5 units off, the second client's at
  // `otherAt`; each named by its connection.
  struct Players {
    uint32_t host, guest, other;
  };
  Players ThreePlayers(Vec3 otherAt) {
    return {Shooter({0, 0, 0}, "0", "", 0), Shooter({0, 0, 5}, std::to_string(ConnectionOf(1)), "", ConnectionOf(1)),
            Shooter(otherAt, std::to_string(ConnectionOf(2)), "", ConnectionOf(2))};
  }
  bool DeadEverywhere(uint32_t victim) {
    return StepUntil(
        [&] {
          for (int i = 0; i < 3; ++i)
            if (On(i, victim)->deaths == 0) return false;
          return true;
        },
        60);
  }

 private:
  std::vector<game::GUIKillBadgeManager*> feeds_;
};

TEST(KillFeedOnHostAndClients, APlayersKillIsOneLineOnEveryPeerAndADeathWithoutAttackerNone) {
  FeedNet net;
  const std::string first = std::to_string(net.ConnectionOf(1));
  const FeedNet::Players players = net.ThreePlayers({5, 0, 0});
  const uint32_t host = players.host, guest = players.guest, other = players.other;
  ASSERT_TRUE(host && guest && other) << net.Logs();
  // The names travel as the characters' synchronised fields; one of them is written as markup.
  OnDevice(net, 0, host, [](TestFighter& f) { f.UserName = "Ana"; });
  OnDevice(net, 0, guest, [](TestFighter& f) { f.UserName = "<color=red>Bo</color>"; });
  net.Step(10);

  // The first client kills the host's player.
  ASSERT_TRUE(net.HeadShots(1, guest, host)) << net.Logs();
  net.Step(10);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(net.Lines(i), std::vector<std::string>{"<color=red>Bo</color> Kill Ana"}) << "device " << i;
  for (int i = 0; i < 3; ++i) {
    engine::GuiRecorder screen(net[i]);
    screen.Step();
    EXPECT_TRUE(screen.HasText("<color=red>Bo</color> Kill Ana")) << "device " << i << "\n" << screen.Dump();
  }

  // A zombie's bite: damage with an empty attacker kills the second client's player, unnamed.
  OnDevice(net, 0, other, [](TestFighter& f) { f.ApplyDamage(500, {0, 0, 1}, "", ""); });
  ASSERT_TRUE(net.DeadEverywhere(other)) << net.Logs();
  net.Step(10);
  // And the first client's player dies by its own hand.
  OnDevice(net, 0, guest, [&](TestFighter& f) { f.ApplyDamage(500, {0, 0, 1}, first, ""); });
  ASSERT_TRUE(net.DeadEverywhere(guest)) << net.Logs();
  net.Step(10);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(net.Lines(i), std::vector<std::string>{"<color=red>Bo</color> Kill Ana"})
        << "device " << i << ": no line for a death without another player behind it";
}

TEST(KillFeedOnHostAndClients, AKillerWithoutANameReadsNA) {
  FeedNet net;
  std::string first = std::to_string(net.ConnectionOf(1));
  uint32_t host = net.Shooter({0, 0, 0}, "0", "", 0);
  uint32_t guest = net.Shooter({0, 0, 5}, first, "", net.ConnectionOf(1));
  ASSERT_TRUE(host && guest) << net.Logs();
  OnDevice(net, 0, guest, [](TestFighter& f) { f.UserName = "Bo"; });
  net.Step(10);
  ASSERT_TRUE(net.HeadShots(0, host, guest)) << net.Logs();
  net.Step(10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(net.Lines(i), std::vector<std::string>{"N/A Kill Bo"}) << "device " << i;
}

}  // namespace

namespace {

// In a level that shows each device only what is near its player, a device far from both the
// killer and the victim still gets the line, once, from the server.
TEST(KillFeedOnHostAndClients, ADeviceFarFromTheKillStillGetsItsLineOnce) {
  FeedNet net;
  const FeedNet::Players players = net.ThreePlayers({0, 0, 300});
  const uint32_t host = players.host, guest = players.guest, far = players.other;
  ASSERT_TRUE(host && guest && far) << net.Logs();
  OnDevice(net, 0, host, [](TestFighter& f) { f.UserName = "Ana"; });
  OnDevice(net, 0, guest, [](TestFighter& f) { f.UserName = "Bo"; });
  // The game's shared state, whose score keeping tells the far device.
  support::WriteFile(net.net().assets() / "templates/test/Shared.json", R"({"name": "Shared", "components": [
      {"type": "NetworkIdentity", "AlwaysVisible": true}, {"type": "NetworkSyncObject"}, {"type": "ScoreManager"}]})");
  net.Register("templates/test/Shared");
  {
    engine::World::Scope scope(net[0]);
    engine::GameObject* shared = engine::Instantiate(engine::LoadPrefab("templates/test/Shared"));
    ASSERT_TRUE(net.system(0).Spawn(*shared));
    net.system(0).SetInterestRadius(40);
  }
  ASSERT_TRUE(net.StepUntil(
      [&] {
        for (int i = 0; i < 3; ++i) {
          engine::World::Scope scope(net[i]);
          if (!game::Vantor::NetworkObject()) return false;
        }
        return true;
      },
      120));
  ASSERT_TRUE(net.StepUntil([&] { return !net.On(2, host) && !net.On(2, guest); }, 120))
      << "the far device no longer has the two at the origin";
  ASSERT_NE(net.On(2, far), nullptr) << "its own player stays";

  net.TwoHeadShots(1, guest, host);
  ASSERT_TRUE(net.StepUntil([&] { return net.On(0, host)->deaths > 0 && net.On(1, host)->deaths > 0; }, 60))
      << net.Logs();
  net.Step(20);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(net.Lines(i), std::vector<std::string>{"Bo Kill Ana"}) << "device " << i;
}

}  // namespace
