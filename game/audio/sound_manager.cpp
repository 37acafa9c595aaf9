/*
 * Plays the game's sounds and keeps volume choices in the settings store. SoundManager_Script
 * routes music, results and effects to audio sources on its child objects, one per channel.
 * Settings and Volume work as a pair through the "Music" and "Sound" keys: Settings writes the
 * slider values and then tells the Volume components to read them back. SoundManager_Script stores
 * its own sliders under separate keys, so the two sets of choices do not affect each other in the
 * store. AudioHandler stands apart and plays one-shot clips on the source beside it.
 */
#include "game/audio/sound_manager.h"

#include <string>

#include "engine/storage/settings_store.h"

namespace ironshift {

// The first manager to wake becomes the instance and is kept across scene loads. A later one, for
// example from a scene that is loaded again, destroys its own object.
void SoundManager_Script::Awake() {
  if (!_instance)
    _instance = this;
  else if (_instance.get() != this)
    Destroy(gameObject());
  DontDestroyOnLoad(gameObject());
}

// Channels are found by child order, so reordering the children in the scene changes which source
// plays what. A missing child and a child without an audio source both end in the same Require
// error: with three children, index 3 gives null.
AudioSource* SoundManager_Script::Channel(int index) const {
  Transform* child = index < transform()->childCount() ? transform()->GetChild(index) : nullptr;
  AudioSource* source = child ? child->gameObject()->GetComponent<AudioSource>() : nullptr;
  return Require(source, ("the sound manager has no audio source on child " + std::to_string(index)).c_str());
}

void SoundManager_Script::changeVolume() {
  const float v = volumeSilder->value();
  AudioListener::SetVolume(v);
  SettingsStore::SetFloat("savedVolume", v);
}

void SoundManager_Script::changeMusic_Vol() {
  const float v = musicSilder->value();
  Channel(kMusicChannel)->SetVolume(v);
  SettingsStore::SetFloat("savedMusicVolume", v);
}

// Applies the volume and moves the slider to match, but unlike changeVolume it does not write to
// the store itself.
void SoundManager_Script::set_AudioListinerVolume(float temp) {
  AudioListener::SetVolume(temp);
  volumeSilder->SetValue(temp);
}

void SoundManager_Script::set_AudioListinerMusic(float temp) {
  Channel(kMusicChannel)->SetVolume(temp);
  musicSilder->SetValue(temp);
}

void SoundManager_Script::playMusic_Sound(AudioClipPtr clip) {
  AudioSource* music = Channel(kMusicChannel);
  music->SetClip(std::move(clip));
  music->Play();
  // Each new clip sets the channel to kMusicVolume, whatever volume it had before.
  music->SetVolume(kMusicVolume);
}

void SoundManager_Script::gp_Sound_Stop() { Channel(kMusicChannel)->Stop(); }

// Plays whatever clip the channel still holds, normally the one from the last playMusic_Sound.
void SoundManager_Script::gp_Sound_Resume() { Channel(kMusicChannel)->Play(); }

void SoundManager_Script::levelFail_Or_CompleteSound(AudioClipPtr clip) {
  AudioSource* result = Channel(kResultChannel);
  result->SetClip(std::move(clip));
  result->Play();
}

void SoundManager_Script::Stop_levelFail_Or_CompleteSound() { Channel(kResultChannel)->Stop(); }

void SoundManager_Script::PlayEffect(const AudioClipPtr& clip) {
  // A new effect cuts off the one playing.
  AudioSource* effects = Channel(kEffectsChannel);
  effects->SetClip(clip);
  effects->Play();
}

void SoundManager_Script::buttonClickSound() { PlayEffect(buttonClick); }
void SoundManager_Script::dingSoundEffect() { PlayEffect(dingSound); }
void SoundManager_Script::BladtSoundEffect() { PlayEffect(blastsound); }
void SoundManager_Script::EngineSoundEffect() { PlayEffect(engineSound); }
void SoundManager_Script::PlaneDoorEffect() { PlayEffect(doorSound); }
void SoundManager_Script::DropBoxEffect() { PlayEffect(boxDrop); }
void SoundManager_Script::CountDownEffect() { PlayEffect(countdown); }
void SoundManager_Script::DeathSoundEffect() { PlayEffect(deathsound); }

void SoundManager_Script::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("volumeSilder", volumeSilder);
  d.Field("musicSilder", musicSilder);
  d.Field("mmSound", mmSound);
  d.Field("gpSound", gpSound);
  d.Field("buttonClick", buttonClick);
  d.Field("levelFail", levelFail);
  d.Field("levelComplete", levelComplete);
  d.Field("dingSound", dingSound);
  d.Field("blastsound", blastsound);
  d.Field("engineSound", engineSound);
  d.Field("doorSound", doorSound);
  d.Field("boxDrop", boxDrop);
  d.Field("countdown", countdown);
  d.Field("deathsound", deathsound);
  d.Field("_instance", _instance);
  // These strings are the names by which scene bindings find an operation. Renaming one here
  // without changing the scene data makes PersistentCall::Invoke report that there is no such
  // operation.
  d.Operation("changeVolume", &SoundManager_Script::changeVolume);
  d.Operation("changeMusic_Vol", &SoundManager_Script::changeMusic_Vol);
  d.Operation("set_AudioListinerVolume", &SoundManager_Script::set_AudioListinerVolume);
  d.Operation("set_AudioListinerMusic", &SoundManager_Script::set_AudioListinerMusic);
  d.Operation("playMusic_Sound", &SoundManager_Script::playMusic_Sound);
  d.Operation("gp_Sound_Stop", &SoundManager_Script::gp_Sound_Stop);
  d.Operation("gp_Sound_Resume", &SoundManager_Script::gp_Sound_Resume);
  d.Operation("levelFail_Or_CompleteSound", &SoundManager_Script::levelFail_Or_CompleteSound);
  d.Operation("Stop_levelFail_Or_CompleteSound", &SoundManager_Script::Stop_levelFail_Or_CompleteSound);
  d.Operation("buttonClickSound", &SoundManager_Script::buttonClickSound);
  d.Operation("dingSoundEffect", &SoundManager_Script::dingSoundEffect);
  d.Operation("BladtSoundEffect", &SoundManager_Script::BladtSoundEffect);
  d.Operation("EngineSoundEffect", &SoundManager_Script::EngineSoundEffect);
  d.Operation("PlaneDoorEffect", &SoundManager_Script::PlaneDoorEffect);
  d.Operation("DropBoxEffect", &SoundManager_Script::DropBoxEffect);
  d.Operation("CountDownEffect", &SoundManager_Script::CountDownEffect);
  d.Operation("DeathSoundEffect", &SoundManager_Script::DeathSoundEffect);
}

// The values are set without notifying because SetSound stores both sliders at once. If it ran
// after the music slider alone was restored, it would write the sound slider's scene default over
// the saved choice.
void Settings::Awake() {
  // The sliders show what the player chose last; without that the panel's
  // first SetSound would store the scene's defaults over the choice.
  if (Slider* s = music.get(); s && SettingsStore::HasKey("Music"))
    s->SetValueWithoutNotify(SettingsStore::GetFloat("Music", 0.5f));
  if (Slider* s = sound.get(); s && SettingsStore::HasKey("Sound"))
    s->SetValueWithoutNotify(SettingsStore::GetFloat("Sound", 0.5f));
}

// Relies on Awake having restored the sliders, since SetSound writes whatever they show.
void Settings::Start() { SetSound(); }

// The store is written first because each Volume reads its level from there, not from the sliders.
void Settings::SetSound() {
  SettingsStore::SetFloat("Music", music->value());
  SettingsStore::SetFloat("Sound", sound->value());
  // Collected first and called afterwards, so no component code runs while the objects are being
  // walked.
  std::vector<Volume*> volumes;
  ForEachObject(
      [&](GameObject* go) {
        for (Volume* v : go->GetComponents<Volume>()) volumes.push_back(v);
        return true;
      },
      false);
  for (Volume* v : volumes) v->SetVolumeMusic();
}

void Settings::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("music", music);
  d.Field("sound", sound);
  d.Operation("SetSound", &Settings::SetSound);
}

// If this runs before Settings::Start, the level set here is brought up to date later, as SetSound
// calls SetVolumeMusic again after storing the slider values.
void Volume::Start() {
  // 0.5 for a new player only: a stored choice is kept.
  if (!SettingsStore::HasKey("Music")) SettingsStore::SetFloat("Music", 0.5f);
  if (!SettingsStore::HasKey("Sound")) SettingsStore::SetFloat("Sound", 0.5f);
  SetVolumeMusic();
}

void Volume::SetVolumeMusic() {
  // Music wins when both are set. With only sound set the key is "Sound"; with neither, the method
  // leaves the source alone and does not even require one.
  const char* key = music ? "Music" : sound ? "Sound" : nullptr;
  if (!key) return;
  // A missing key reads as 0, which is silence; Start prevents that by storing 0.5 under both keys
  // before its first call.
  Require(GetComponent<AudioSource>(), "Volume needs an audio source beside it")
      ->SetVolume(SettingsStore::GetFloat(key, 0.0f));
}

void Volume::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("music", music);
  d.Field("sound", sound);
  d.Operation("SetVolumeMusic", &Volume::SetVolumeMusic);
}

// Replaces any source assigned through the described field with the one on this object. The Play_
// methods use it directly, so they depend on Start having run.
void AudioHandler::Start() { audioSource = GetComponent<AudioSource>(); }

void AudioHandler::Play_Fire() { audioSource->PlayOneShot(fire); }
void AudioHandler::Play_GetHit() { audioSource->PlayOneShot(getHit); }
void AudioHandler::Play_Reload() { audioSource->PlayOneShot(reload); }
void AudioHandler::Play_OutOfAmmo() { audioSource->PlayOneShot(outOfAmmo); }

void AudioHandler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("fire", fire);
  d.Field("getHit", getHit);
  d.Field("reload", reload);
  d.Field("outOfAmmo", outOfAmmo);
  d.Field("audioSource", audioSource);
  d.Operation("Play_Fire", &AudioHandler::Play_Fire);
  d.Operation("Play_GetHit", &AudioHandler::Play_GetHit);
  d.Operation("Play_Reload", &AudioHandler::Play_Reload);
  d.Operation("Play_OutOfAmmo", &AudioHandler::Play_OutOfAmmo);
}

}  // namespace ironshift
