#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// The one sound manager of the run, kept across scene loads. Its channels are
// the audio sources of its children by position: 0 music, 2 effects, 3 level
// result (1 is not used).
class SoundManager_Script : public Behaviour {
 public:
  static inline Ref<SoundManager_Script> _instance;

  Ref<Slider> volumeSilder;
  Ref<Slider> musicSilder;
  AudioClipPtr mmSound;
  AudioClipPtr gpSound;
  AudioClipPtr buttonClick;
  AudioClipPtr levelFail;
  AudioClipPtr levelComplete;
  AudioClipPtr dingSound;
  AudioClipPtr blastsound;
  AudioClipPtr engineSound;
  AudioClipPtr doorSound;
  AudioClipPtr boxDrop;
  AudioClipPtr countdown;
  AudioClipPtr deathsound;

  static constexpr int kMusicChannel = 0;
  static constexpr int kEffectsChannel = 2;
  static constexpr int kResultChannel = 3;
  static constexpr float kMusicVolume = 0.08f;

  void Awake() override;

  void changeVolume();
  void changeMusic_Vol();
  void set_AudioListinerVolume(float temp);
  void set_AudioListinerMusic(float temp);
  void playMusic_Sound(AudioClipPtr clip);
  void gp_Sound_Stop();
  void gp_Sound_Resume();
  void levelFail_Or_CompleteSound(AudioClipPtr clip);
  void Stop_levelFail_Or_CompleteSound();
  void buttonClickSound();
  void dingSoundEffect();
  void BladtSoundEffect();
  void EngineSoundEffect();
  void PlaneDoorEffect();
  void DropBoxEffect();
  void CountDownEffect();
  void DeathSoundEffect();

  // The audio source of child `index`.
  AudioSource* Channel(int index) const;

  void Describe(Describer& d) override;

 private:
  void PlayEffect(const AudioClipPtr& clip);
};

// The settings panel: stores its two sliders and pushes them to every Volume.
class Settings : public Behaviour {
 public:
  Ref<Slider> music;
  Ref<Slider> sound;

  void Awake() override;
  void Start() override;
  void SetSound();
  void Describe(Describer& d) override;
};

// Gives the audio source beside it the stored music or sound volume.
class Volume : public Behaviour {
 public:
  bool music = false;
  bool sound = false;

  void Start() override;
  void SetVolumeMusic();
  void Describe(Describer& d) override;
};

// The turret's sounds, one-shots over whatever its source plays.
class AudioHandler : public Behaviour {
 public:
  AudioClipPtr fire;
  AudioClipPtr getHit;
  AudioClipPtr reload;
  AudioClipPtr outOfAmmo;
  Ref<AudioSource> audioSource;

  void Start() override;
  void Play_Fire();
  void Play_GetHit();
  void Play_Reload();
  void Play_OutOfAmmo();
  void Describe(Describer& d) override;
};

}  // namespace ironshift
