// Sources, listeners and clips on the headless backend, stepped frame by frame on the virtual
// clock; and the choice of backend when no sound device opens.
//
// Sections: fixture · clips · playing and finishing · volume and settings · one-shots and
// clips at a point · pause · enabling · authored sources · listener · backend choice · the
// OpenAL backend.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/audio/OpenAlAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"
#include "tests/support/WavTestFiles.h"

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::AudioSystem;
using engine::HeadlessAudio;
using engine::Vec3;

// At this step the 0.1 s shot lasts 6 frames and the 0.5 s groan 30, the numbers the frame counts
// below are built on.
constexpr float kFrame = 1.f / 60.f;

// Tests hear nothing: unless told otherwise, OpenAL Soft mixes to its silent "null" device, which
// opens everywhere, so the real backend runs here too. Set before OpenAL first reads it.
[[maybe_unused]] const int kSilentDevice = setenv("ALSOFT_DRIVERS", "null", 0);

// --- fixture ------------------------------------------------------------------------------------

// One device with headless audio and a few clips: a 0.1 s shot, a 0.5 s groan and a bad file.
class AudioTest : public ::testing::Test {
 protected:
  // The last two arguments of Make set the length: 800 frames at 8000 a second are 0.1 s, and 4000
  // are 0.5 s.
  AudioTest() {
    testwav::Write(assets_.path() / "sounds/Shot.wav", testwav::Make(1, 16, 8000, 800));
    testwav::Write(assets_.path() / "sounds/Groan.wav", testwav::Make(2, 8, 8000, 4000));
    testwav::Write(assets_.path() / "sounds/Broken.wav", testwav::Bytes{'R', 'I', 'F', 'F', 1, 2});
    std::filesystem::create_directories(assets_.path() / "scenes");
    devices_ = std::make_unique<support::Devices>(1, support::DevicesOptions{.frameTime = kFrame,
                                                                              .assetsFolder = assets_.path()});
    // Installed before any source exists, because the first Play would otherwise make the audio
    // with default options, and a later Install would keep that one.
    audio_ = &AudioSystem::Install(world(), AudioSystem::Options::Headless());
    // LoadAudioClip works on the current world, so this world is made current while the clips
    // load.
    engine::World::Scope scope(world());
    shot_ = engine::LoadAudioClip("sounds/Shot");
    groan_ = engine::LoadAudioClip("sounds/Groan");
  }

  engine::World& world() { return (*devices_)[0]; }
  // Valid only because the fixture installs a headless system; headless() is null on a real
  // device.
  HeadlessAudio& played() { return *audio_->headless(); }
  // The source has no clip when it is added, so nothing can sound before playOnAwake is turned
  // off. Tests then decide when it plays.
  AudioSource* NewSource(std::string name = "Source", Vec3 position = Vec3(0)) {
    engine::GameObject* object = world().CreateObject(std::move(name));
    object->transform().SetPosition(position);
    auto* source = object->AddComponent<AudioSource>();
    source->playOnAwake = false;
    return source;
  }
  // Frames stepped until the source stops playing (bounded), or -1.
  int FramesUntilSilent(AudioSource& source, int maxFrames = 600) {
    // The check comes after each step and counting starts at 1, so the result is the number of the
    // frame that ended the clip. A source paused by itself also counts as silent.
    for (int frame = 1; frame <= maxFrames; ++frame) {
      devices_->Step();
      if (!source.isPlaying()) return frame;
    }
    return -1;
  }

  support::TempFolder assets_{"vantor-audio"};
  std::unique_ptr<support::Devices> devices_;
  AudioSystem* audio_ = nullptr;
  std::shared_ptr<const AudioClip> shot_;
  std::shared_ptr<const AudioClip> groan_;
};

// --- clips --------------------------------------------------------------------------------------

TEST_F(AudioTest, ClipIsReadOnceAndSharedUnderEitherName) {
  ASSERT_TRUE(shot_);
  std::string error;
  // The pointers are compared, not the contents: both names must lead to the one cached clip the
  // fixture loaded.
  EXPECT_EQ(audio_->LoadClip("sounds/Shot", error), shot_);
  EXPECT_EQ(audio_->LoadClip("sounds/Shot.wav", error), shot_);
  EXPECT_FLOAT_EQ(shot_->duration(), 0.1f);
  EXPECT_FLOAT_EQ(groan_->duration(), 0.5f);
}

TEST_F(AudioTest, ClipLoadRefusesBadNamesAndFiles) {
  // The first four names are refused before a path is built. The last two pass the name check and
  // fail later, one at the file size and one in the decoder, so each message tells which step
  // refused the clip.
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"../secrets", "not a valid clip name"},
      {"/etc/passwd", "not a valid clip name"},
      {"sounds\\Shot", "not a valid clip name"},
      {"", "not a valid clip name"},
      {"sounds/Missing", "no such clip"},
      {"sounds/Broken", "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(audio_->LoadClip(c.name, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The free function reports failure only through the log, so the same missing clip is asked for
  // again to check the line it writes.
  engine::World::Scope scope(world());
  EXPECT_FALSE(engine::LoadAudioClip("sounds/Missing"));
  EXPECT_TRUE(world().log().Contains("audio: sounds/Missing: no such clip"));
}

// --- playing and finishing ------------------------------------------------------------------

TEST_F(AudioTest, ClipStopsPlayingOnceItsDurationHasPassed) {
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // The play records outlive the voices: this list still holds the entry after the clip has ended,
  // while voiceCount drops to 0.
  ASSERT_EQ(played().played().size(), 1u);
  EXPECT_EQ(played().played()[0].clip, "sounds/Shot");
  // 0.1 s at 60 frames a second: the sixth frame reaches the end.
  EXPECT_EQ(FramesUntilSilent(*source), 6);
  EXPECT_EQ(played().voiceCount(), 0u);
}

TEST_F(AudioTest, PitchChangesHowLongAClipPlays) {
  AudioSource* source = NewSource();
  source->SetClip(groan_);
  source->SetPitch(2);
  source->Play();
  // Pitch divides the playing time: 0.5 s at pitch 2 is 0.25 s, or 15 frames of 1/60 s.
  EXPECT_EQ(FramesUntilSilent(*source), 15);  // 0.25 s
}

TEST_F(AudioTest, LoopKeepsPlayingUntilStopped) {
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  source->SetLoop(true);
  source->Play();
  devices_->Step(60);  // ten times the clip
  EXPECT_TRUE(source->isPlaying());
  // A looping voice is not reaped by reaching the end of its clip, so Stop is what removes it
  // here.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(played().voiceCount(), 0u);
}

TEST_F(AudioTest, PlayRestartsTheClipFromItsBeginning) {
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  source->Play();
  // Four of the shot's six frames pass before the second Play. A voice that carried on would end
  // after 2 more; a restarted one needs all 6.
  devices_->Step(4);
  source->Play();
  // One voice but two records: Play stops the old voice before starting the new one, and each
  // start is recorded.
  EXPECT_EQ(played().voiceCount(), 1u);
  EXPECT_EQ(FramesUntilSilent(*source), 6);
  EXPECT_EQ(played().played().size(), 2u);
}

TEST_F(AudioTest, PlayWithoutAClipDoesNothing) {
  AudioSource* source = NewSource();
  source->Play();
  // The null turns into an empty shared pointer, which PlayOneShot refuses before it reaches the
  // audio system.
  source->PlayOneShot(nullptr);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(played().played().empty());
}

// --- volume and settings --------------------------------------------------------------------

TEST_F(AudioTest, SettingsAreClampedToTheirRanges) {
  // One input goes to all three settings, whose ranges differ: 2.5 is cut to 1 for volume and
  // blend but is a valid pitch, and 0 is a valid volume but is raised to 0.01 as a pitch.
  const struct {
    float set;
    float volume;
    float blend;
    float pitch;
  } cases[] = {
      {-1.f, 0.f, 0.f, 0.01f},
      {0.f, 0.f, 0.f, 0.01f},
      {0.4f, 0.4f, 0.4f, 0.4f},
      {1.f, 1.f, 1.f, 1.f},
      {2.5f, 1.f, 1.f, 2.5f},
      {7.f, 1.f, 1.f, 3.f},
  };
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    source->SetVolume(c.set);
    source->SetSpatialBlend(c.set);
    source->SetPitch(c.set);
    EXPECT_FLOAT_EQ(source->volume(), c.volume);
    EXPECT_FLOAT_EQ(source->spatialBlend(), c.blend);
    EXPECT_FLOAT_EQ(source->pitch(), c.pitch);
    // Played anew for each case, because a record holds the values its voice started with. This
    // checks that the clamped values reach the backend, not just the getters.
    source->Play();
    const HeadlessAudio::PlayRecord& record = played().played().back();
    EXPECT_FLOAT_EQ(record.volume, c.volume);
    EXPECT_FLOAT_EQ(record.spatialBlend, c.blend);
    EXPECT_FLOAT_EQ(record.pitch, c.pitch);
  }
}

TEST_F(AudioTest, MutedSourcePlaysAtZeroVolumeAndKeepsTime) {
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  source->SetVolume(0.7f);
  source->SetMute(true);
  source->Play();
  // The backend gets 0 while the source still reports 0.7, so unmuting can bring the old volume
  // back. The clip also ends on its usual sixth frame.
  EXPECT_FLOAT_EQ(played().played().back().volume, 0.f);
  EXPECT_FLOAT_EQ(source->volume(), 0.7f);
  EXPECT_EQ(FramesUntilSilent(*source), 6);
}

// --- one-shots and clips at a point ---------------------------------------------------------

TEST_F(AudioTest, OneShotIsRecordedWithItsVolumeScaleAtTheSource) {
  AudioSource* gun = NewSource("Gun", Vec3(3, 1, -2));
  gun->SetVolume(0.8f);
  gun->SetClip(groan_);
  gun->SetLoop(true);
  // The looping clip takes record 0, so the two one-shots are records 1 and 2.
  gun->Play();
  gun->PlayOneShot(shot_, 0.5f);
  gun->PlayOneShot(shot_, 4.f);  // the product is clamped too
  ASSERT_EQ(played().played().size(), 3u);
  const HeadlessAudio::PlayRecord& shot = played().played()[1];
  EXPECT_EQ(shot.clip, "sounds/Shot");
  // The source's volume times the scale: 0.8 × 0.5 = 0.4. The next one-shot gives 0.8 × 4 = 3.2,
  // which is cut to 1.
  EXPECT_FLOAT_EQ(shot.volume, 0.4f);
  // The source loops, but a one-shot is always started without a loop; otherwise it would never
  // end by itself.
  EXPECT_FALSE(shot.loop);
  EXPECT_EQ(shot.position, Vec3(3, 1, -2));
  EXPECT_FLOAT_EQ(played().played()[2].volume, 1.f);
  // The one-shots end on their own; the clip's loop plays on.
  devices_->Step(10);
  EXPECT_EQ(played().voiceCount(), 1u);
  EXPECT_TRUE(gun->isPlaying());
}

TEST_F(AudioTest, StopEndsOneShotsToo) {
  AudioSource* gun = NewSource();
  // No clip is set on this source, so its only voice is the one-shot. isPlaying looks at the
  // clip's voice alone and stays false although one voice is live.
  gun->PlayOneShot(groan_);
  EXPECT_FALSE(gun->isPlaying());  // a one-shot is not the source's clip
  EXPECT_EQ(played().voiceCount(), 1u);
  gun->Stop();
  EXPECT_EQ(played().voiceCount(), 0u);
}

TEST_F(AudioTest, ClipAtPointPlaysFully3DAndCleansUpAfterItself) {
  {
    // PlayClipAtPoint takes its world from World::current. The scope can close straight away,
    // since the temporary source reaches its own world from then on.
    engine::World::Scope scope(world());
    AudioSource::PlayClipAtPoint(shot_, Vec3(10, 0, 5), 0.6f);
  }
  ASSERT_EQ(played().played().size(), 1u);
  const HeadlessAudio::PlayRecord& record = played().played()[0];
  EXPECT_EQ(record.clip, "sounds/Shot");
  EXPECT_EQ(record.position, Vec3(10, 0, 5));
  EXPECT_FLOAT_EQ(record.volume, 0.6f);
  EXPECT_FLOAT_EQ(record.spatialBlend, 1.f);
  // The temporary source is an ordinary object in the world, so its removal can be watched by
  // searching for sources.
  EXPECT_EQ(world().FindObjectsOfType<AudioSource>().size(), 1u);
  ASSERT_TRUE(devices_->StepUntil([&] { return world().FindObjectsOfType<AudioSource>().empty(); }, 30));
  // The shot needs six frames, so fewer rounds would mean the object went before its clip was
  // through.
  EXPECT_GE(devices_->rounds(), 6);
  EXPECT_EQ(played().voiceCount(), 0u);
}

TEST_F(AudioTest, VoicesFollowTheirObject) {
  AudioSource* zombie = NewSource("Zombie", Vec3(0));
  zombie->SetClip(groan_);
  zombie->SetSpatialBlend(1);
  zombie->Play();
  zombie->transform().SetPosition(Vec3(4, 0, 4));
  // The step runs LateFrame, which copies the object's new position into the running voice.
  devices_->Step();
  // The record keeps where it started; the voice itself moved with the object.
  EXPECT_EQ(played().played()[0].position, Vec3(0));
  zombie->PlayOneShot(shot_);
  // A new voice takes its position from the object at the moment it starts, so this record shows
  // the moved place while the first keeps the origin.
  EXPECT_EQ(played().played()[1].position, Vec3(4, 0, 4));
}

// --- pause ----------------------------------------------------------------------------------

TEST_F(AudioTest, GlobalPauseHoldsEverySourceUntilUnpaused) {
  AudioSource* a = NewSource("A");
  AudioSource* b = NewSource("B");
  a->SetClip(shot_);
  b->SetClip(groan_);
  a->Play();
  devices_->Step(3);  // half of the shot
  {
    engine::World::Scope scope(world());
    // Goes through the listener's static call, which acts on the current world; the release below
    // is made on the system directly. Both reach the same flag.
    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
  }
  b->Play();  // starts held
  // At 120 frames this is far longer than either clip. Both must still be live, since time does
  // not advance under the global pause and isPlaying asks only whether the voice exists.
  devices_->Step(120);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  audio_->SetPaused(false);
  EXPECT_EQ(FramesUntilSilent(*a), 3);  // the other half
  // Both voices run together once released: the 3 frames that finished the shot also took 3 off
  // the groan's 30, leaving 27.
  EXPECT_EQ(FramesUntilSilent(*b), 30 - 3);
}

TEST_F(AudioTest, OwnPauseHoldsTheClipAndUnPauseResumesIt) {
  AudioSource* source = NewSource();
  source->SetClip(shot_);
  source->Play();
  devices_->Step(3);
  source->Pause();
  // Unlike the global pause, a source's own pause makes isPlaying false, although the voice is
  // kept, as the count below shows.
  EXPECT_FALSE(source->isPlaying());
  devices_->Step(60);
  EXPECT_EQ(played().voiceCount(), 1u);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  // The 60 paused frames do not count: 3 of the shot's 6 were played before the pause, so 3
  // remain.
  EXPECT_EQ(FramesUntilSilent(*source), 3);
}

// --- enabling -------------------------------------------------------------------------------

TEST_F(AudioTest, DisablingOrDeactivatingStopsTheSource) {
  // Each case pairs a way to switch the source off with the matching way back on. The lambdas
  // capture nothing, so they convert to plain function pointers.
  const struct {
    const char* what;
    void (*off)(AudioSource&);
    void (*on)(AudioSource&);
  } cases[] = {
      {"component disabled", [](AudioSource& s) { s.SetEnabled(false); }, [](AudioSource& s) { s.SetEnabled(true); }},
      {"object deactivated", [](AudioSource& s) { s.gameObject().SetActive(false); },
       [](AudioSource& s) { s.gameObject().SetActive(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Records are cleared for each case so that the counts below start from zero: the clip and the
    // one-shot make 2, and the replay on enabling makes 3.
    played().ClearPlayed();
    AudioSource* source = NewSource();
    source->SetClip(groan_);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(shot_);
    c.off(*source);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(played().voiceCount(), 0u);
    source->Play();  // refused while off
    EXPECT_EQ(played().played().size(), 2u);
    // Left off until now so that only the coming enable reads it; OnEnable looks at the flag each
    // time it runs.
    source->playOnAwake = true;
    c.on(*source);  // plays again on enable
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(played().played().size(), 3u);
    // The looping voice would otherwise live on into the next case and spoil its voiceCount of 0.
    source->Stop();
  }
}

TEST_F(AudioTest, DestroyedSourceStopsItsVoices) {
  AudioSource* source = NewSource();
  source->SetClip(groan_);
  // A loop cannot run out during the step, so a count of 0 must come from the destruction.
  source->SetLoop(true);
  source->Play();
  world().Destroy(&source->gameObject());
  devices_->Step();
  EXPECT_EQ(played().voiceCount(), 0u);
}

// --- authored sources -----------------------------------------------------------------------

TEST_F(AudioTest, AuthoredSourcePlaysOnAwakeWithClampedValues) {
  std::ofstream(assets_.path() / "scenes/crypt.json") << R"({"objects": [
    {"name": "Zombie", "position": [1, 2, 3], "components": [
      {"type": "AudioSource", "clip": "sounds/Groan", "loop": true, "volume": 3, "pitch": 0.5,
       "spatialBlend": 1}]}]})";
  // An empty string means the scene loaded. No frame is stepped afterwards: the source must
  // already be playing when the load returns.
  ASSERT_EQ(world().LoadSceneNow("crypt"), "");
  auto sources = world().FindObjectsOfType<AudioSource>();
  ASSERT_EQ(sources.size(), 1u);
  // The authored name leads to the same cached clip the fixture loaded, so the pointers are equal.
  EXPECT_EQ(sources[0]->clip(), groan_);
  EXPECT_TRUE(sources[0]->isPlaying());
  ASSERT_EQ(played().played().size(), 1u);
  // The authored 3 is clamped by OnCreate, and the voice must start with the clamped value. Pitch
  // 0.5 is within range and goes through unchanged.
  EXPECT_FLOAT_EQ(played().played()[0].volume, 1.f);
  EXPECT_FLOAT_EQ(played().played()[0].pitch, 0.5f);
  EXPECT_TRUE(played().played()[0].loop);
  EXPECT_EQ(played().played()[0].position, Vec3(1, 2, 3));
}

TEST_F(AudioTest, AuthoredClipThatCannotLoadIsASceneError) {
  // The clip texts are raw JSON, with their quotes included, so that the last case can put a
  // number where a name belongs.
  const struct {
    const char* clip;
    const char* error;
  } cases[] = {
      {R"("sounds/Missing")", "no such clip"},
      {R"("sounds/Broken")", "too short"},
      {R"("../up")", "not a valid clip name"},
      {"7", "expected a clip name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    std::ofstream(assets_.path() / "scenes/bad.json")
        << R"({"objects": [{"name": "Radio", "components": [{"type": "AudioSource", "clip": )" << c.clip
        << "}]}]}";
    std::string error = world().LoadSceneNow("bad");
    // The error has to name the field as well as the reason, so that a scene's author can find the
    // bad value.
    EXPECT_NE(error.find("field 'clip'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_TRUE(played().played().empty());
}

// --- listener -------------------------------------------------------------------------------

TEST_F(AudioTest, ListenerFollowsTheFirstEnabledAudioListener) {
  engine::GameObject* spare = world().CreateObject("Spare");
  // Created first and switched off, so a search that ignored the enabled flag would put the ears
  // at 9, 9, 9.
  spare->AddComponent<AudioListener>()->SetEnabled(false);
  spare->transform().SetPosition(Vec3(9, 9, 9));
  engine::GameObject* camera = world().CreateObject("Camera");
  camera->AddComponent<AudioListener>();
  camera->transform().SetPosition(Vec3(1, 1.7f, -4));
  // The listener is sent to the backend in LateFrame, so a new position shows only after a step.
  devices_->Step();
  EXPECT_EQ(played().listener().position, Vec3(1, 1.7f, -4));
  camera->transform().SetPosition(Vec3(2, 1.7f, -4));
  devices_->Step();
  EXPECT_EQ(played().listener().position, Vec3(2, 1.7f, -4));
}

// --- backend choice -------------------------------------------------------------------------

// OpenAL as the sound device while it lives, as the windowed game installs it.
struct WithOpenAl {
  WithOpenAl() { engine::OpenAlAudio::Install(); }
  // The opener is shared by the whole process. Clearing it keeps later tests, which count on
  // having no sound device, from opening one.
  ~WithOpenAl() { AudioSystem::SetDeviceOpener(nullptr); }
};

// With no opener set the constructor goes straight to headless. Nothing was tried, so nothing
// failed, and the unknown device name produces no log line.
TEST(AudioBackendChoice, APlayingProgramWithoutASoundDeviceIsHeadlessAndLogsNothing) {
  support::Devices devices(1);
  AudioSystem& audio = AudioSystem::Install(devices[0], AudioSystem::Options::Device("vantor-no-such-sound-device"));
  EXPECT_TRUE(audio.isHeadless());
  EXPECT_EQ(devices[0].log().Count("audio: "), 0u);
}

TEST(AudioBackendChoice, FallsBackToHeadlessWithOneLogLineWhenTheDeviceWillNotOpen) {
  WithOpenAl openAl;
  support::Devices devices(1);
  // Here an opener is set and is asked for a device that does not exist; its failure gives the one
  // log line, which carries the device name.
  AudioSystem& audio = AudioSystem::Install(devices[0], AudioSystem::Options::Device("vantor-no-such-sound-device"));
  EXPECT_TRUE(audio.isHeadless());
  EXPECT_EQ(devices[0].log().Count("audio: "), 1u);
  EXPECT_TRUE(devices[0].log().Contains("vantor-no-such-sound-device"));
  // The same system answers afterwards, whatever is asked.
  EXPECT_EQ(&AudioSystem::Of(devices[0]), &audio);
  // Asking for headless options changes nothing, because the world already has its audio. No
  // second attempt is made either, so the log count stays at 1.
  EXPECT_EQ(&AudioSystem::Install(devices[0], AudioSystem::Options::Headless()), &audio);
  EXPECT_EQ(devices[0].log().Count("audio: "), 1u);
}

TEST(AudioBackendChoice, HeadlessWhenAskedOpensNoDeviceAndLogsNothing) {
  const struct {
    const char* what;
    bool byOption;
    bool byEnvironment;
  } cases[] = {{"by option", true, false}, {"by VANTOR_AUDIO", false, true}};
  WithOpenAl openAl;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must be set before Install, since the variable is read while the system is being made, and
    // is cleared right after so that it cannot reach other tests.
    if (c.byEnvironment) setenv("VANTOR_AUDIO", "headless", 1);
    support::Devices devices(1);
    // The device name would fail and log if it were tried, so an empty log shows that the headless
    // choice came first.
    AudioSystem::Options options = AudioSystem::Options::Device("vantor-no-such-sound-device");
    options.headless = c.byOption;
    AudioSystem& audio = AudioSystem::Install(devices[0], options);
    unsetenv("VANTOR_AUDIO");
    EXPECT_TRUE(audio.isHeadless());
    EXPECT_EQ(devices[0].log().Count("audio: "), 0u);  // the device was never tried
  }
}

// --- the OpenAL backend ---------------------------------------------------------------------

// A device with the OpenAL backend on the silent output, or none where OpenAL opens nothing.
class OpenAlAudioTest : public ::testing::Test {
 protected:
  OpenAlAudioTest() {
    testwav::Write(assets_.path() / "sounds/Shot.wav", testwav::Make(1, 16, 8000, 800));
    // 8000 frames at 8000 a second make 1 s of music, looped by the test that uses it.
    testwav::Write(assets_.path() / "sounds/Music.wav", testwav::Make(2, 16, 8000, 8000));
    devices_ = std::make_unique<support::Devices>(2, support::DevicesOptions{.frameTime = kFrame,
                                                                              .assetsFolder = assets_.path()});
  }
  // Declared first, so the opener is in place before the constructor makes the devices and is
  // cleared only after they are gone.
  WithOpenAl openAl_;
  support::TempFolder assets_{"vantor-openal"};
  std::unique_ptr<support::Devices> devices_;
};

TEST_F(OpenAlAudioTest, SourcesPlayPauseAndStopOnARealDevice) {
  AudioSystem& audio = AudioSystem::Install((*devices_)[0], AudioSystem::Options{});
  // With default options a failed open falls back to headless, where the checks below would say
  // nothing about OpenAL, so the test is skipped.
  if (audio.isHeadless()) GTEST_SKIP() << "OpenAL opened no device here";
  engine::World& world = (*devices_)[0];
  // Needed for the whole test: both LoadAudioClip and PlayClipAtPoint work on the current world.
  engine::World::Scope scope(world);
  world.CreateObject("Camera")->AddComponent<AudioListener>();
  auto* radio = world.CreateObject("Radio")->AddComponent<AudioSource>();
  radio->SetClip(engine::LoadAudioClip("sounds/Music"));
  // The device plays in real time, so frames cannot tell when a clip ends. A loop keeps the
  // isPlaying checks independent of the machine's speed.
  radio->SetLoop(true);
  radio->SetSpatialBlend(0.5f);
  radio->Play();
  radio->PlayOneShot(engine::LoadAudioClip("sounds/Shot"), 0.5f);
  AudioSource::PlayClipAtPoint(engine::LoadAudioClip("sounds/Shot"), Vec3(5, 0, 5));
  devices_->Step(3);
  EXPECT_TRUE(radio->isPlaying());
  radio->Pause();
  EXPECT_FALSE(radio->isPlaying());
  radio->UnPause();
  audio.SetPaused(true);
  devices_->Step(3);
  // Still playing under the global pause, in contrast to the source's own pause a few lines up.
  EXPECT_TRUE(radio->isPlaying());
  audio.SetPaused(false);
  radio->transform().SetPosition(Vec3(2, 0, 0));
  devices_->Step();
  radio->Stop();
  EXPECT_FALSE(radio->isPlaying());
}

TEST_F(OpenAlAudioTest, ClipEndsOnTheDeviceAndTwoDevicesShareTheProcess) {
  AudioSystem& first = AudioSystem::Install((*devices_)[0], AudioSystem::Options{});
  AudioSystem& second = AudioSystem::Install((*devices_)[1], AudioSystem::Options{});
  if (first.isHeadless() || second.isHeadless()) GTEST_SKIP() << "OpenAL opened no device here";
  AudioSource* shots[2];
  for (int i = 0; i < 2; ++i) {
    // Each gun loads its clip with its own world current, so the clip comes from that device's
    // cache.
    engine::World::Scope scope((*devices_)[i]);
    shots[i] = (*devices_)[i].CreateObject("Gun")->AddComponent<AudioSource>();
    shots[i]->SetClip(engine::LoadAudioClip("sounds/Shot"));
    shots[i]->Play();
    EXPECT_TRUE(shots[i]->isPlaying());
  }
  // The device plays in real time: wait, bounded, for both 0.1 s clips to end.
  bool ended = devices_->StepUntil(
      [&] {
        // Gives real time a chance to pass between steps. 500 rounds of at least 10 ms allow 5 s
        // or more for clips of 0.1 s, so a slow machine still passes and a stuck voice still
        // fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !shots[0]->isPlaying() && !shots[1]->isPlaying();
      },
      500);
  EXPECT_TRUE(ended);
}

}  // namespace
