/*
 * Plays sounds and moves volumes through scene loads, sliders and the settings store, then reads
 * the audio sources back. The sound manager instance, the saved settings, the scene list and the
 * listener volume are global, so the fixture resets them and each test starts as a new player.
 * Objects are created first and a frame is run before their volumes are read, since components do
 * their start-up work in that time.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/selectable.h"
#include "game/audio/sound_manager.h"

namespace ironshift {
namespace {

// The samples are a constant, because the tests look at names, voices and volumes and not at the
// sound itself.
AudioClipPtr Beep(const char* name) {
  return AudioClip::Synthesize(name, 1.0f, 1, 8000, [](float, int) { return 0.1f; });
}

// A sound manager with its four channel children.
SoundManager_Script* MakeSoundManager(const char* name) {
  GameObject* go = GameObject::Create(name);
  auto* sm = go->AddComponent<SoundManager_Script>();
  // The order is what counts: channels are found by child index, so "Unused" must stay in place to
  // keep the effects at 2 and the result at 3. Nothing plays on awake, so a playing channel was
  // started by the test.
  for (const char* child : {"Music", "Unused", "Effects", "Result"}) {
    auto* source = GameObject::Create(child, go->transform())->AddComponent<AudioSource>();
    source->playOnAwake = false;
  }
  return sm;
}

// The engine member is built before the constructor body and destroyed after the destructor body,
// so the global state is cleared while an engine exists.
class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    SettingsStore::DeleteAll();
    SoundManager_Script::_instance.Reset();
    SceneManager::ClearBuildList();
  }
  ~SoundTest() override {
    SceneManager::ClearBuildList();
    SettingsStore::DeleteAll();
    AudioListener::SetVolume(1.0f);
  }
  Engine engine{EngineConfig{}};
};

TEST_F(SoundTest, OneSoundManagerSurvivesLoadsAndLaterCopiesGo) {
  // The builder runs again at each load, so the three loads below create three managers in total.
  SceneManager::Register(0, "First", [](Scene&) { MakeSoundManager("FirstManager"); });
  SceneManager::Register(1, "Second", [](Scene&) { MakeSoundManager("SecondManager"); });
  SceneManager::LoadScene(0);
  engine.Frame();
  SceneManager::LoadScene(1);
  engine.Frame();
  engine.Frame();
  // Loading the same scene again adds another duplicate, which has to give way just like the one
  // before it.
  SceneManager::LoadScene(1);
  engine.Frame();
  engine.Frame();
  std::vector<SoundManager_Script*> all = FindObjectsOfType<SoundManager_Script>(true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->gameObject()->name, "FirstManager");
  // The shared instance must still point to the survivor and not to a later copy that was removed.
  EXPECT_EQ(SoundManager_Script::_instance.get(), all[0]);
}

TEST_F(SoundTest, ChannelsAreAddressedByChildPosition) {
  SoundManager_Script* sm = MakeSoundManager("Sounds");
  sm->musicSilder = GameObject::Create("MusicSlider")->AddComponent<Slider>();
  sm->musicSilder->SetValue(0.7f);
  sm->dingSound = Beep("ding");
  sm->blastsound = Beep("blast");
  engine.Frame();
  sm->playMusic_Sound(Beep("gameplay"));
  AudioSource* music = sm->Channel(SoundManager_Script::kMusicChannel);
  // Starting music sets a fixed 0.08 and ignores the slider at 0.7. The slider's value is applied,
  // and saved, when changeMusic_Vol is called.
  EXPECT_FLOAT_EQ(music->volume(), 0.08f);
  EXPECT_TRUE(music->isPlaying());
  sm->changeMusic_Vol();
  EXPECT_FLOAT_EQ(music->volume(), 0.7f);
  EXPECT_FLOAT_EQ(SettingsStore::GetFloat("savedMusicVolume"), 0.7f);

  sm->dingSoundEffect();
  sm->BladtSoundEffect();
  AudioSource* effects = sm->Channel(SoundManager_Script::kEffectsChannel);
  EXPECT_EQ(effects->clip()->name(), "blast");
  // Both effects share one channel and the second replaces the first, so one voice is left,
  // playing "blast".
  EXPECT_EQ(effects->activeVoiceCount(), 1);
  EXPECT_EQ(sm->Channel(1)->clip(), nullptr);

  sm->levelFail_Or_CompleteSound(Beep("fail"));
  EXPECT_TRUE(sm->Channel(SoundManager_Script::kResultChannel)->isPlaying());
  sm->Stop_levelFail_Or_CompleteSound();
  EXPECT_FALSE(sm->Channel(SoundManager_Script::kResultChannel)->isPlaying());
}

TEST_F(SoundTest, TheSettingsPanelPushesItsSlidersToEveryVolume) {
  // Makes a source at 0.9 with the two flags given. That differs from the default of 0.5, so a
  // source that was left alone can be told from one that was set.
  auto source = [](const char* name, bool music, bool sound) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<AudioSource>()->SetVolume(0.9f);
    Volume* v = go->AddComponent<Volume>();
    v->music = music;
    v->sound = sound;
    return go->GetComponent<AudioSource>();
  };
  AudioSource* music = source("Music", true, true);
  AudioSource* effect = source("Effect", false, true);
  AudioSource* plain = source("Plain", false, false);
  engine.Frame();
  // With nothing saved, a source with either flag goes to 0.5, while the one with neither keeps
  // its 0.9.
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_FLOAT_EQ(effect->volume(), 0.5f);
  EXPECT_FLOAT_EQ(plain->volume(), 0.9f);

  Settings* panel = GameObject::Create("Settings")->AddComponent<Settings>();
  panel->music = GameObject::Create("MusicSlider")->AddComponent<Slider>();
  panel->sound = GameObject::Create("SoundSlider")->AddComponent<Slider>();
  panel->music->SetValue(0.3f);
  panel->sound->SetValue(0.6f);
  engine.Frame();
  EXPECT_FLOAT_EQ(SettingsStore::GetFloat("Music"), 0.3f);
  // This source has both flags set and takes the music value, 0.3, not the sound value, 0.6: music
  // wins.
  EXPECT_FLOAT_EQ(music->volume(), 0.3f);
  EXPECT_FLOAT_EQ(effect->volume(), 0.6f);
  EXPECT_FLOAT_EQ(plain->volume(), 0.9f);
}

// A player's volumes were once put back to 0.5 by every Volume at every scene load.
TEST_F(SoundTest, ChosenVolumesSurviveTheNextScenesVolumesAndPanel) {
  // Saved before the scene exists. The builder's own values, 1.0 on the source and 0.5 on the
  // sliders, must all lose to these.
  SettingsStore::SetFloat("Music", 0.2f);
  SettingsStore::SetFloat("Sound", 0.8f);
  SceneManager::Register(0, "Menu", [](Scene&) {
    GameObject* go = GameObject::Create("Music");
    go->AddComponent<AudioSource>()->SetVolume(1.0f);
    go->AddComponent<Volume>()->music = true;
    GameObject* panel = GameObject::Create("Settings");
    GameObject* musicSlider = GameObject::Create("MusicSlider", panel->transform());
    GameObject* soundSlider = GameObject::Create("SoundSlider", panel->transform());
    musicSlider->AddComponent<Slider>()->SetValue(0.5f);
    soundSlider->AddComponent<Slider>()->SetValue(0.5f);
    Settings* settings = panel->AddComponent<Settings>();
    settings->music = musicSlider->GetComponent<Slider>();
    settings->sound = soundSlider->GetComponent<Slider>();
  });
  // The second visit would show a first one that had written the scene's own values over the saved
  // ones.
  for (int visit = 0; visit < 2; ++visit) {
    SceneManager::LoadScene(0);
    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(SettingsStore::GetFloat("Music"), 0.2f);
    EXPECT_FLOAT_EQ(SettingsStore::GetFloat("Sound"), 0.8f);
    EXPECT_FLOAT_EQ(GameObject::Find("Music")->GetComponent<AudioSource>()->volume(), 0.2f);
    EXPECT_FLOAT_EQ(GameObject::Find("Settings/MusicSlider")->GetComponent<Slider>()->value(), 0.2f);
  }
  // A new player starts at half volume.
  SettingsStore::DeleteAll();
  SceneManager::LoadScene(0);
  engine.RunFrames(2);
  EXPECT_FLOAT_EQ(SettingsStore::GetFloat("Music"), 0.5f);
}

TEST_F(SoundTest, TheTurretsSoundsOverlap) {
  GameObject* turret = GameObject::Create("Turret");
  turret->AddComponent<AudioSource>()->playOnAwake = false;
  AudioHandler* sounds = turret->AddComponent<AudioHandler>();
  sounds->fire = Beep("fire");
  sounds->reload = Beep("reload");
  engine.Frame();
  sounds->Play_Fire();
  sounds->Play_Reload();
  // Unlike the effects channel above, a reload does not cut off the shot: both voices sound on one
  // source.
  EXPECT_EQ(sounds->audioSource->activeVoiceCount(), 2);
}

}  // namespace
}  // namespace ironshift
