/*
 * Plays synthesized clips through the engine's audio system and checks what sources report and
 * what reaches the mix. Source makes a playable object, Run steps the engine by whole frames, and
 * the outcome is read from the source, from the mixer's list of voices, from the device's last
 * peak or from samples rendered directly. Most clips have a constant level, so an expected sample
 * is just that level times the gains. The clip tests need no engine: they cover synthesis, bad
 * input and the cache of sounds made in the background.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/cache_file.h"
#include "engine/core/describe.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"

namespace ironshift {
namespace {

// A clip of constant level: what a voice adds to the mix is easy to read.
AudioClipPtr Level(const char* name, float seconds, float level = 0.5f, int frequency = 8000) {
  return AudioClip::Synthesize(name, seconds, 1, frequency, [level](float, int) { return level; });
}

class AudioTest : public ::testing::Test {
 protected:
  // These settings are static and outlive a test, so they are put back before and after it. The
  // engine member is built before this body runs and destroyed after the destructor's, so both act
  // while the engine is alive.
  AudioTest() {
    Time::timeScale = 1.0f;
    AudioListener::SetVolume(1.0f);
    AudioListener::SetPause(false);
    Log::ClearRecent();
  }
  ~AudioTest() override {
    Time::timeScale = 1.0f;
    AudioListener::SetVolume(1.0f);
    AudioListener::SetPause(false);
  }

  // The object is inactive while it is set up, so that the source is enabled only once its clip
  // and playOnAwake are in place; on an active object it would be enabled before either was set.
  AudioSource* Source(const char* name, AudioClipPtr clip, bool playOnAwake = false) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->SetClip(std::move(clip));
    s->playOnAwake = playOnAwake;
    go->SetActive(true);
    return s;
  }
  // Rounds to whole frames at sixty a second, 0.25 s to 15 for example, since cutting off could
  // lose a frame when the product falls just short of a whole number.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds * 60.0f))); }
  AudioMixer& mixer() { return AudioSystem::Get().mixer(); }
  // The cast is unchecked, so it holds only while the default configuration gives the engine a
  // NullAudioDevice.
  NullAudioDevice& device() { return static_cast<NullAudioDevice&>(AudioSystem::Get().device()); }

  Engine engine{EngineConfig{}};
};

TEST(AudioClipTest, SynthesisAndBadInput) {
  auto clip = AudioClip::Synthesize("Beep", 0.25f, 2, 8000, [](float t, int c) { return c == 0 ? t : -t; });
  // 0.25 s at 8000 a second is 2000 samples per channel. Sample 1000 lies at 1000 / 8000 = 0.125
  // s, the value that channel 0 returns and channel 1 negates.
  EXPECT_EQ(clip->samples(), 2000);
  EXPECT_FLOAT_EQ(clip->length(), 0.25f);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_FLOAT_EQ(clip->Sample(1000, 0), 0.125f);
  EXPECT_FLOAT_EQ(clip->Sample(1000, 1), -0.125f);
  EXPECT_EQ(AudioClip::Find("Beep"), clip);

  EXPECT_THROW(AudioClip::Create("Odd", 2, 8000, {0.1f, 0.2f, 0.3f}), std::invalid_argument);
  EXPECT_THROW(AudioClip::Create("NoChannels", 0, 8000, {}), std::invalid_argument);
  EXPECT_THROW(AudioClip::Create("Slow", 1, 0, {}), std::invalid_argument);
  EXPECT_THROW(AudioClip::Synthesize("Negative", -1.0f, 1, 8000, [](float, int) { return 0.0f; }),
               std::invalid_argument);
  auto cleaned = AudioClip::Create("Nan", 1, 8000, {NAN, INFINITY, 0.5f});
  EXPECT_EQ(cleaned->data(), (std::vector<float>{0.0f, 0.0f, 0.5f}));
}

// Sounds made in the background are kept in the cache directory and read
// back by the next run instead of made again, for their own key only; a
// damaged file is made over.
TEST(AudioClipTest, MadeSoundsAreKeptAndReadBackForTheirOwnKey) {
  namespace fs = std::filesystem;
  if (ProgramBuildId().empty()) GTEST_SKIP() << "this program carries no build id";
  const fs::path dir = fs::path(::testing::TempDir()) / "ironshift-soundcache";
  fs::remove_all(dir);
  AudioClip::SetCacheDirectory(dir.string());
  // Cleans up from its destructor, so this also happens when an ASSERT returns from the test
  // early.
  struct Reset {
    fs::path dir;
    ~Reset() {
      AudioClip::SetCacheDirectory("");
      fs::remove_all(dir);
    }
  } reset{dir};
  // Counts how often a maker runs, which tells a sound made from one read back. It is atomic
  // because a maker may run on another thread.
  std::atomic<int> made{0};
  auto tone = [&made](float level) {
    return [&made, level] {
      ++made;
      return std::vector<float>(400, level);
    };
  };
  auto kept = [&] {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) found.push_back(e.path());
    return found;
  };

  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.25f), "tone/1")->data(), std::vector<float>(400, 0.25f));
  EXPECT_EQ(made, 1);
  ASSERT_EQ(kept().size(), 1u);
  // The next run's clip of the same key is read, whatever its maker would make now.
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.5f), "tone/1")->data(), std::vector<float>(400, 0.25f));
  EXPECT_EQ(made, 1);
  // Another key, or the same key in another layout, is made.
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.5f), "tone/2")->data(), std::vector<float>(400, 0.5f));
  // With two channels the 400 values are 200 samples long, another layout, so the file kept for
  // one channel under this key does not serve.
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 2, 8000, tone(0.75f), "tone/1")->data(), std::vector<float>(400, 0.75f));
  EXPECT_EQ(made, 3);

  EXPECT_EQ(kept().size(), 3u);

  // A byte of every file changed: each is made again and kept anew.
  for (const fs::path& file : kept()) {
    // Changes the middle byte: XOR with a value other than zero always gives a different one. The
    // size stays the same, so only a check of the contents can notice.
    const auto size = fs::file_size(file);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(size / 2));
    const char was = static_cast<char>(f.get());
    // A stream used both ways needs a seek between reading and writing, and the read has moved
    // past the byte.
    f.seekp(static_cast<std::streamoff>(size / 2));
    f.put(static_cast<char>(was ^ 0x55));
  }
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.25f), "tone/1")->data(), std::vector<float>(400, 0.25f));
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.5f), "tone/2")->data(), std::vector<float>(400, 0.5f));
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 2, 8000, tone(0.75f), "tone/1")->data(), std::vector<float>(400, 0.75f));
  EXPECT_EQ(made, 6);
  for (const fs::path& file : kept()) {
    std::vector<char> body;
    if (fs::file_size(file) == 0 || ReadCacheFile(file.string(), body) != CacheRead::Ok) ADD_FAILURE() << file;
  }
  // What was made over is read again.
  EXPECT_EQ(AudioClip::CreateInBackground("Tone", 1, 8000, tone(0.5f), "tone/1")->data(), std::vector<float>(400, 0.25f));
  // The maker offered 0.5 but 0.25 came back, and the count is still 3 + 3 = 6, so the rewritten
  // file was read.
  EXPECT_EQ(made, 6);
}

TEST_F(AudioTest, ClipEndTurnsIsPlayingFalseInUnscaledTime) {
  AudioSource* s = Source("Jingle", Level("Jingle", 0.5f));
  s->Play();
  Time::timeScale = 0.0f;  // playback follows the real clock, not the game's
  Run(0.25f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.25f, 0.02f);
  auto voices = mixer().Voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clipName, "Jingle");
  EXPECT_NEAR(voices[0].position, 2000.0, 200.0);
  EXPECT_GT(device().lastPeak, 0.4f);
  // In all 0.55 s have now passed for a 0.5 s clip, so the voice ends by itself and leaves the
  // mixer.
  Run(0.3f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(mixer().voiceCount(), 0);

  s->SetLoop(true);
  s->Play();
  Run(1.2f);
  EXPECT_TRUE(s->isPlaying());  // a looping clip goes round
  // 1.2 s is two rounds of 0.5 s and 0.2 s into the third.
  EXPECT_NEAR(s->time(), 0.2f, 0.05f);
}

TEST_F(AudioTest, OneShotsOverlapAndSurviveTheClipRestarting) {
  AudioSource* s = Source("Turret", Level("Hum", 2.0f), false);
  auto shot = Level("Shot", 0.5f);
  s->Play();
  Run(0.5f);
  s->PlayOneShot(shot);
  Run(0.1f);
  s->PlayOneShot(shot, 0.5f);
  EXPECT_EQ(s->activeVoiceCount(), 3);
  s->Play();  // the clip restarts; the shots ring on
  EXPECT_NEAR(s->time(), 0.0f, 1e-3f);
  EXPECT_EQ(s->activeVoiceCount(), 3);
  s->SetClip(Level("Other", 1.0f));  // a new clip stops the old one, not the shots
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->activeVoiceCount(), 2);
  std::vector<float> gains;
  for (const auto& v : mixer().Voices()) {
    EXPECT_TRUE(v.oneShot);
    gains.push_back(v.gain);
  }
  EXPECT_EQ(gains, (std::vector<float>{1.0f, 0.5f}));
  // The first shot has now had 0.1 + 0.45 = 0.55 s, more than its 0.5 s, the second only 0.45 s.
  Run(0.45f);
  EXPECT_EQ(s->activeVoiceCount(), 1);  // the first shot has ended
  s->Stop();
  EXPECT_EQ(s->activeVoiceCount(), 0);
}

TEST_F(AudioTest, WhatWasHeardCountsEverySoundStartedAudiblyByName) {
  AudioSource* s = Source("Gun", Level("Hum", 1.0f), false);
  auto shot = Level("Shot", 0.2f);
  s->Play();
  s->PlayOneShot(shot);
  s->PlayOneShot(shot);
  s->PlayOneShot(shot, 0.0f);  // at no volume: not heard
  s->SetMute(true);
  s->PlayOneShot(shot);  // muted: not heard
  EXPECT_EQ(mixer().Started("Hum"), 1);
  EXPECT_EQ(mixer().Started("Shot"), 2);
  EXPECT_EQ(mixer().Started("Nothing"), 0);
  // As scripts read it: AudioMixer.heard and AudioMixer.heard.NAME.
  const GlobalDescribe* global = FindGlobal("AudioMixer");
  ASSERT_NE(global, nullptr);
  MemberFinder heard("heard");
  (*global)(heard);
  ASSERT_NE(heard.member(), nullptr);
  EXPECT_EQ(heard.member()->Get().ToJson(), "[\"Hum\", \"Shot\"]");
  MemberRef shots;
  std::string error;
  ASSERT_TRUE(heard.member()->Step("Shot", shots, error)) << error;
  EXPECT_EQ(shots.Get().AsNumber(), 2.0);
  EXPECT_FALSE(heard.member()->Set(Value(1), error));
  MemberFinder forget("ForgetHeard");
  (*global)(forget);
  ASSERT_NE(forget.operation(), nullptr);
  ASSERT_TRUE(forget.operation()->invoke(Value(), error)) << error;
  EXPECT_EQ(mixer().Started("Shot"), 0);
}

TEST_F(AudioTest, ListenerPauseHoldsEverythingButWhatIgnoresIt) {
  AudioSource* game = Source("Game", Level("Music", 2.0f), true);
  AudioSource* menu = Source("Menu", Level("Click", 2.0f));
  menu->SetIgnoreListenerPause(true);
  menu->Play();
  ASSERT_TRUE(game->isPlaying());  // played on enable
  Run(0.5f);
  AudioListener::SetPause(true);
  const float held = game->time();
  Run(0.5f);
  EXPECT_FLOAT_EQ(game->time(), held);
  EXPECT_TRUE(game->isPlaying());  // held, not stopped
  // The menu sound ran through both halves, 0.5 + 0.5 = 1 s, while the game's stood still in the
  // second.
  EXPECT_NEAR(menu->time(), 1.0f, 0.05f);
  AudioListener::SetPause(false);
  Run(0.5f);
  EXPECT_NEAR(game->time(), held + 0.5f, 0.05f);
}

TEST_F(AudioTest, VolumesMultiplyIntoTheMix) {
  AudioSource* s = Source("Level", Level("Dc", 5.0f, 0.8f));
  s->Play();
  Run(0.1f);
  EXPECT_NEAR(device().lastPeak, 0.8f, 1e-4f);
  s->SetVolume(0.5f);
  AudioListener::SetVolume(0.5f);
  Run(0.1f);
  // 0.8 of the clip * 0.5 of the source * 0.5 of the listener = 0.2.
  EXPECT_NEAR(device().lastPeak, 0.2f, 1e-4f);
  s->SetMute(true);
  Run(0.1f);
  EXPECT_EQ(device().lastPeak, 0.0f);
  // Volumes are held between 0 and 1: 7 becomes 1, and -1 below becomes 0.
  AudioListener::SetVolume(7.0f);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  s->SetVolume(-1.0f);
  EXPECT_EQ(s->volume(), 0.0f);
}

TEST_F(AudioTest, PauseSeekAndPitch) {
  AudioSource* s = Source("Engine", Level("Motor", 1.0f));
  s->SetTime(0.5f);  // set while stopped: the next play starts there
  s->Play();
  EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
  s->Pause();
  Run(0.3f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
  s->UnPause();
  s->SetPitch(2.0f);  // twice as fast: the last half second lasts a quarter
  Run(0.2f);
  EXPECT_TRUE(s->isPlaying());
  Run(0.1f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, DisabledSourcesDoNotPlayAndDisablingStops) {
  AudioSource* s = Source("Radio", Level("Song", 3.0f));
  s->Play();
  s->PlayOneShot(Level("Ping", 1.0f));
  s->SetEnabled(false);
  EXPECT_EQ(s->activeVoiceCount(), 0);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(Log::RecentContains("disabled"));
  GameObject* go = s->gameObject();
  s->SetEnabled(true);
  s->Play();
  // Destroyed while it plays: the mixer must not be left with a voice whose source is gone.
  Destroy(go);
  engine.Frame();
  EXPECT_EQ(mixer().voiceCount(), 0);
}

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceAndPan) {
  GameObject* ears = GameObject::Create("Camera");
  ears->AddComponent<AudioListener>();
  AudioSource* s = Source("Fire", Level("Crackle", 5.0f, 0.5f));
  s->spatialBlend = 1.0f;
  s->minDistance = 2.0f;
  s->transform()->SetPosition({8, 0, 0});  // to the right, four times the min distance
  s->Play();
  Run(0.1f);
  auto voices = mixer().Voices();
  ASSERT_EQ(voices.size(), 1u);
  // The gain is the min distance over the distance, 2 / 8 = 0.25.
  EXPECT_NEAR(voices[0].gain, 0.25f, 1e-3f);
  std::vector<float> out(2 * 16);
  mixer().Render(out.data(), 16);
  // The output is interleaved, left then right. The right ear gets 0.5 * 0.25 = 0.125 in full, the
  // left 0.3 of that, 0.0375.
  EXPECT_NEAR(out[0], 0.3f * 0.5f * 0.25f, 1e-4f);  // left: the far side, shaded
  EXPECT_NEAR(out[1], 0.5f * 0.25f, 1e-4f);         // right
}

TEST_F(AudioTest, WorldSoundsAreHeardFromWhereTheyAreFromTheirFirstSample) {
  GameObject* ears = GameObject::Create("Camera");
  ears->AddComponent<AudioListener>();
  // The listener looks back along -z, so +x lies to its left.
  ears->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
  // One place around the listener and what should be heard from there; left and right are shares
  // of a level that already has the gain in it.
  struct Case {
    AudioRolloffMode rolloff;
    Vector3 at;
    float gain;
    float left, right;  // of the voice's level
  };
  const Case cases[] = {
      {AudioRolloffMode::Logarithmic, {0, 0, -1}, 1.0f, 1.0f, 1.0f},     // within minDistance, in front
      {AudioRolloffMode::Logarithmic, {20, 0, 0}, 0.1f, 1.0f, 0.3f},     // far to the left
      {AudioRolloffMode::Logarithmic, {0, 0, 900}, 0.004f, 1.0f, 1.0f},  // behind, held at maxDistance
      {AudioRolloffMode::Linear, {-52, 0, 0}, 0.5f, 0.3f, 1.0f},         // halfway to silence, to the right
      {AudioRolloffMode::Linear, {0, 110, 0}, 0.0f, 1.0f, 1.0f},         // past maxDistance
  };
  for (const Case& c : cases) {
    AudioSource* s = Source("Bang", Level("Bang", 1.0f, 0.5f));
    s->spatialBlend = 1.0f;
    s->minDistance = 2.0f;
    // Linear falls from 1 at minDistance to 0 at maxDistance: at 52 it is (102 - 52) / (102 - 2) =
    // 0.5. Logarithmic is 2 / distance, so 20 gives 0.1, and 900 counts as 500, which gives 0.004.
    s->maxDistance = c.rolloff == AudioRolloffMode::Linear ? 102.0f : 500.0f;
    s->rolloffMode = c.rolloff;
    s->transform()->SetPosition(c.at);
    // No frame between the start and the first samples the device takes.
    s->PlayOneShot(s->clip());
    auto voices = mixer().Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NEAR(voices[0].gain, c.gain, 1e-3f) << c.at.x << " " << c.at.y << " " << c.at.z;
    std::vector<float> out(2 * 4);
    mixer().Render(out.data(), 4);
    EXPECT_NEAR(out[0], 0.5f * c.gain * c.left, 1e-4f) << c.at.x << " " << c.at.z;
    EXPECT_NEAR(out[1], 0.5f * c.gain * c.right, 1e-4f) << c.at.x << " " << c.at.z;
    // Ends the shot so that the next row finds a single voice in the mixer.
    s->Stop();
  }
}

TEST_F(AudioTest, AClipPlayedAtAPointOutlivesWhatMadeItAndCleansUp) {
  GameObject* ears = GameObject::Create("Camera");
  ears->AddComponent<AudioListener>();
  AudioSource::PlayClipAtPoint(Level("Boom", 0.5f), {30, 0, 0}, 0.8f, 10.0f);
  engine.Frame();
  auto voices = mixer().Voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clipName, "Boom");
  // The last argument of the call above is the min distance: 0.8 * 10 / 30 is about 0.267.
  EXPECT_NEAR(voices[0].gain, 0.8f * 10.0f / 30.0f, 1e-3f);
  auto* source = dynamic_cast<AudioSource*>(voices[0].owner.Resolve());
  ASSERT_NE(source, nullptr);
  // A Ref turns false once its object is destroyed, which a plain pointer would not show.
  Ref<GameObject> holder(source->gameObject());
  // About 0.3 s in, the 0.5 s clip is still playing and its object must exist; after about 0.7 s
  // both must be gone.
  Run(0.3f);
  EXPECT_TRUE(holder);
  Run(0.4f);
  EXPECT_FALSE(holder) << "the source outlived its clip";
  EXPECT_EQ(mixer().voiceCount(), 0);
}

TEST_F(AudioTest, DescribedStateReadsAndSetsByName) {
  auto song = Level("Anthem", 1.0f);
  AudioSource* s = Source("Music", nullptr);
  auto find = [&](const char* name) {
    MemberFinder f(name);
    f.Visit(*s);
    return f;
  };
  std::string error;
  ASSERT_TRUE(find("clip").member());
  EXPECT_TRUE(find("clip").member()->Set(Value("Anthem"), error)) << error;
  EXPECT_EQ(s->clip(), song);
  // A name that no clip has is refused with a message and must leave the clip as it was, which the
  // last read of clip confirms.
  EXPECT_FALSE(find("clip").member()->Set(Value("Nothing"), error));
  EXPECT_NE(error.find("no audio clip"), std::string::npos);
  EXPECT_TRUE(find("volume").member()->Set(Value(0.25), error));
  EXPECT_EQ(s->volume(), 0.25f);
  ASSERT_TRUE(find("Play").operation());
  find("Play").operation()->invoke(Value(), error);
  EXPECT_EQ(find("isPlaying").member()->Get(), Value(true));
  EXPECT_EQ(find("clip").member()->Get(), Value("Anthem"));

  // The listener's settings are static, so they are reached through a global description found by
  // name and not through an object.
  const GlobalDescribe* listener = FindGlobal("AudioListener");
  ASSERT_NE(listener, nullptr);
  MemberFinder pause("pause");
  (*listener)(pause);
  ASSERT_TRUE(pause.member());
  EXPECT_TRUE(pause.member()->Set(Value(true), error));
  EXPECT_TRUE(AudioListener::pause());
}

}  // namespace
}  // namespace ironshift
