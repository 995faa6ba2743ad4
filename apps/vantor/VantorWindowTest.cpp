// The game in a real window, under a private X server and Mesa's software renderer: the main
// menu comes up with its name and "Play", pressing "Play" leads into zombieland, the level is
// drawn from the character's first-person camera, and walking forward for two seconds moves
// the character. vantor's own --tour does the pressing, walking and photographing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Texture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Devices.h"
#include "tests/support/Xvfb.h"

namespace {

struct Picture {
  std::shared_ptr<engine::Texture> pixels;
  engine::Color At(int x, int y) const {
    const auto& p = pixels->pixels();
    size_t i = (size_t(y) * pixels->width() + x) * 4;
    return {p[i] / 255.f, p[i + 1] / 255.f, p[i + 2] / 255.f, 1};
  }
  // Distinct colours over a coarse grid, quantised so that smooth gradients count a few times.
  size_t Colours() const {
    std::set<int> seen;
    for (int y = 0; y < pixels->height(); y += 8)
      for (int x = 0; x < pixels->width(); x += 8) {
        engine::Color c = At(x, y);
        seen.insert(int(c.r * 15) << 8 | int(c.g * 15) << 4 | int(c.b * 15));
      }
    return seen.size();
  }
  // The mean colour of a rectangle given in fractions of the picture.
  engine::Color Mean(float x0, float y0, float x1, float y1) const {
    engine::Color sum{0, 0, 0, 0};
    int n = 0;
    for (int y = int(y0 * pixels->height()); y < int(y1 * pixels->height()); y += 2)
      for (int x = int(x0 * pixels->width()); x < int(x1 * pixels->width()); x += 2) {
        engine::Color c = At(x, y);
        sum.r += c.r, sum.g += c.g, sum.b += c.b, ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n, 1};
  }
};

float Distance(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Sets an environment variable for the child processes started while it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

Picture Load(const std::filesystem::path& file) {
  std::string error;
  Picture picture{engine::Texture::FromFile(file, error)};
  EXPECT_TRUE(picture.pixels) << file << ": " << error;
  return picture;
}

TEST(VantorWindow, MenuPlayAndAWalkInZombieland) {
  ASSERT_FALSE(support::Xvfb::Find().empty()) << "Xvfb is missing: scripts/setup installs it";
  std::string error;
  auto xvfb = support::Xvfb::Start(1280, 720, error);
  ASSERT_TRUE(xvfb) << error;
  xvfb->ExportDisplay();
  // Under the sanitizers the game's own leaks are caught by the headless runs; a windowed
  // process also ends holding what D-Bus and Mesa keep for the life of a process.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnvironment leaks("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str());

  support::TempFolder data("vantor-window-data"), shots("vantor-window-shots");
  support::ChildProcess game({VANTOR_BINARY, "--data", data.path().string(), "--tour", shots.path().string()});
  ASSERT_TRUE(game.started());
  int status = game.Wait(std::chrono::seconds(150));
  ASSERT_EQ(status, 0) << game.Stderr();

  std::ifstream in(shots.path() / "tour.json");
  nlohmann::json tour = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(tour.is_discarded()) << game.Stdout();
  EXPECT_EQ(tour["scene"], "zombieland");
  EXPECT_EQ(tour["width"], 1280);
  EXPECT_EQ(tour["height"], 720);
  ASSERT_TRUE(tour["before"].is_array() && tour["after"].is_array()) << tour.dump() << "\n" << game.Stderr();
  float dx = tour["after"][0].get<float>() - tour["before"][0].get<float>();
  float dz = tour["after"][2].get<float>() - tour["before"][2].get<float>();
  EXPECT_GT(std::hypot(dx, dz), 3.f) << "two seconds of walking forward moved the character too little: " << tour.dump();
  EXPECT_GT(tour["drawCalls"].get<double>(), 0);

  // The menu: not blank, and the title and the button stand out from the background.
  Picture menu = Load(shots.path() / "menu.png");
  ASSERT_TRUE(menu.pixels);
  EXPECT_GE(menu.Colours(), 4u);
  engine::Color background = menu.Mean(0.02f, 0.02f, 0.12f, 0.12f);
  EXPECT_GT(Distance(menu.Mean(0.38f, 0.26f, 0.62f, 0.34f), background), 0.05f) << "no title drawn";
  EXPECT_GT(Distance(menu.Mean(0.42f, 0.58f, 0.58f, 0.66f), background), 0.3f) << "no Play button drawn";

  // The level from the first-person camera: sky above, ground below, and things between.
  for (const char* name : {"level.png", "walk.png"}) {
    Picture level = Load(shots.path() / name);
    ASSERT_TRUE(level.pixels);
    EXPECT_GE(level.Colours(), 12u) << name;
    EXPECT_GT(Distance(level.Mean(0, 0, 1, 0.15f), level.Mean(0, 0.85f, 1, 1)), 0.2f) << name << ": sky and ground alike";
  }
}

// Pixels of a rectangle (fractions of the picture) for which `pick` holds, on a 2-pixel grid.
template <typename Pick>
int Count(const Picture& picture, float x0, float y0, float x1, float y1, Pick pick) {
  int n = 0;
  for (int y = int(y0 * picture.pixels->height()); y < int(y1 * picture.pixels->height()); y += 2)
    for (int x = int(x0 * picture.pixels->width()); x < int(x1 * picture.pixels->width()); x += 2)
      n += pick(picture.At(x, y));
  return n;
}

bool Whitish(engine::Color c) { return c.r > 0.75f && c.g > 0.75f && c.b > 0.75f; }
// The pistol's dark steel, darker than the road, the shadows and the trees it is seen against.
bool Steel(engine::Color c) { return std::max({c.r, c.g, c.b}) < 0.22f && std::abs(c.b - c.g) < 0.1f; }
// The hands that hold it: warm, light skin.
bool Skin(engine::Color c) { return c.r > 0.8f && c.g > 0.65f && c.b > 0.45f && c.r > c.b + 0.1f; }

// vantor's own --tour with `flags`, under a private X server: its pictures and tour.json land in
// `shots`; `tour` is what tour.json says and `log` what the game wrote on stderr.
struct TourRun {
  support::TempFolder data{"vantor-tour-data"}, shots{"vantor-tour-shots"};
  nlohmann::json tour;
  std::string log;
};
void RunTour(TourRun& run, std::vector<std::string> flags) {
  ASSERT_FALSE(support::Xvfb::Find().empty()) << "Xvfb is missing: scripts/setup installs it";
  std::string error;
  auto xvfb = support::Xvfb::Start(1280, 720, error);
  ASSERT_TRUE(xvfb) << error;
  xvfb->ExportDisplay();
  const char* asan = std::getenv("ASAN_OPTIONS");  // what D-Bus and Mesa keep is not the game's
  ScopedEnvironment leaks("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str());
  std::vector<std::string> argv{VANTOR_BINARY, "--data", run.data.path().string(), "--tour", run.shots.path().string()};
  argv.insert(argv.end(), flags.begin(), flags.end());
  support::ChildProcess game(argv);
  ASSERT_TRUE(game.started());
  ASSERT_EQ(game.Wait(std::chrono::seconds(120)), 0) << game.Stderr();
  run.log = game.Stderr();
  std::ifstream in(run.shots.path() / "tour.json");
  run.tour = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(run.tour.is_discarded()) << game.Stdout();
  EXPECT_EQ(run.tour["scene"], "zombieland");
}

// A pistol laid at the hand is picked up, equipped from the inventory and fired at a practice
// target in front: the first-person arms and pistol come into the lower right and the crosshair
// into the centre (both absent from the bare hands photographed just before), and the target
// loses hit points. vantor's own --tour --armed does the laying, equipping, firing and photographing.
TEST(VantorWindow, PistolPickedUpHeldAndFiredHurtsTheTarget) {
  TourRun run;
  ASSERT_NO_FATAL_FAILURE(RunTour(run, {"--armed"}));
  const nlohmann::json& tour = run.tour;
  const support::TempFolder& shots = run.shots;
  EXPECT_EQ(tour["loaded"], 12) << "the pistol's magazine loads from the ammunition picked up: " << tour.dump();
  ASSERT_TRUE(tour["target"].is_object()) << tour.dump();
  EXPECT_EQ(tour["target"]["hpBefore"], 1000) << tour.dump();
  EXPECT_LT(tour["target"]["hpAfter"].get<int>(), 1000) << tour.dump();
  EXPECT_EQ(tour["hitMarker"], true) << "the hit marker lights for the player's own hit: " << tour.dump();
  EXPECT_NE(run.log.find("the target's hit points fell from 1000 to"), std::string::npos) << run.log;

  Picture hands = Load(shots.path() / "hands.png"), armed = Load(shots.path() / "armed.png");
  ASSERT_TRUE(hands.pixels && armed.pixels);
  // The crosshair: light lines at the centre, over the red target that fills it without one.
  const float cx0 = 0.49f, cy0 = 0.48f, cx1 = 0.51f, cy1 = 0.52f;
  EXPECT_EQ(Count(hands, cx0, cy0, cx1, cy1, Whitish), 0) << "the bare hands draw no crosshair";
  EXPECT_GE(Count(armed, cx0, cy0, cx1, cy1, Whitish), 6) << "no crosshair at the centre";
  // The pistol and the hands on it, in the lower right.
  const float x0 = 0.6f, y0 = 0.7f, x1 = 0.85f, y1 = 1.f;
  EXPECT_LT(Count(hands, x0, y0, x1, y1, Steel), 20) << "the bare hands hold no pistol";
  EXPECT_GE(Count(armed, x0, y0, x1, y1, Steel), 400) << "no pistol in the lower right";
  EXPECT_GE(Count(armed, x0, y0, x1, y1, Skin), 300) << "no hands on the pistol";
}

// A zombie's skin: a green with more blue in it than the grass and the trees have, even fogged
// at the horizon, and more green than the hills. Seen lit in zombieland as about (125, 169, 110).
bool ZombieSkin(engine::Color c) {
  return c.g > c.r + 0.1f && c.g > c.b + 0.1f && c.b > 0.62f * c.g && c.b < 0.75f * c.g && c.r > 0.68f * c.g &&
         c.r < 0.8f * c.g;
}

// Zombies set ahead of the player come at it: the picture taken as they come holds much more of
// their green skin than the level's picture, taken from the same place just before; and they came
// nearer. vantor's own --tour --zombies sets them and photographs them.
TEST(VantorWindow, ZombiesComeAtThePlayerInZombieland) {
  TourRun run;
  ASSERT_NO_FATAL_FAILURE(RunTour(run, {"--zombies"}));
  const nlohmann::json& tour = run.tour;
  const support::TempFolder& shots = run.shots;
  ASSERT_TRUE(tour["zombies"].is_object()) << tour.dump();
  const float start = tour["zombies"]["nearestAtStart"].get<float>(), shot = tour["zombies"]["nearestAtShot"].get<float>();
  EXPECT_GT(start, 8.f) << tour.dump();
  EXPECT_LT(shot, start - 1.f) << "the zombies came at the player: " << tour.dump();

  Picture level = Load(shots.path() / "level.png"), zombies = Load(shots.path() / "zombies.png");
  ASSERT_TRUE(level.pixels && zombies.pixels);
  const int before = Count(level, 0, 0, 1, 1, ZombieSkin), after = Count(zombies, 0, 0, 1, 1, ZombieSkin);
  // The level's own zombies may be in both pictures, far off: what counts is what the three add.
  EXPECT_GE(after, before + 250) << "the zombies' skin is in the picture (" << before << " such pixels before, "
                                  << after << " after)";
}

}  // namespace

namespace {

// A machine without a display: a clear line and a failing exit status, not a black nothing.
TEST(VantorWindow, WithoutADisplayItSaysSoAndFails) {
  ScopedEnvironment noX("DISPLAY", "");
  ScopedEnvironment noWayland("WAYLAND_DISPLAY", "");
  const char* asan = std::getenv("ASAN_OPTIONS");  // what SDL keeps from its try is not ours
  ScopedEnvironment leaks("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str());
  support::TempFolder data("vantor-window-data");
  support::ChildProcess game({VANTOR_BINARY, "--data", data.path().string(), "--frames", "5"});
  ASSERT_TRUE(game.started());
  EXPECT_EQ(game.Wait(std::chrono::seconds(30)), 1) << game.Stderr();
  EXPECT_NE(game.Stderr().find("vantor: no display"), std::string::npos) << game.Stderr();
}

}  // namespace
