/*
 * Creates the two audio objects of the front end: the sound manager with its channels and clips,
 * and a separate looping source for the menu music. Both builders run the asset library's build
 * before looking clips up by name.
 */
#include "content/frontend/front_sounds.h"

#include "content/assets/asset_library.h"
#include "engine/audio/audio_source.h"
#include "game/audio/sound_manager.h"

namespace ironshift {

GameObject* BuildSoundManager() {
  AssetLibrary::Build();
  GameObject* go = GameObject::Create("SoundManager");
  auto* sounds = go->AddComponent<SoundManager_Script>();
  // The position in this list is the channel's number, which the loop compares with the sound
  // manager's constants. Taking out the unused entry would shift the channels after it.
  const char* channels[] = {"Music", "Unused", "Effects", "Result"};
  for (int i = 0; i < 4; ++i) {
    GameObject* channel = GameObject::Create(channels[i], go->transform());
    auto* source = channel->AddComponent<AudioSource>();
    source->playOnAwake = false;
    if (i == SoundManager_Script::kMusicChannel) source->SetLoop(true);
    // The music channel gets no Volume component here; only the effects and result channels do.
    if (i == SoundManager_Script::kEffectsChannel || i == SoundManager_Script::kResultChannel)
      channel->AddComponent<Volume>()->sound = true;
  }
  sounds->mmSound = AudioClip::Find("music_menu");
  sounds->gpSound = AudioClip::Find("music_gameplay");
  sounds->buttonClick = AudioClip::Find("click");
  sounds->levelFail = AudioClip::Find("level_failed");
  sounds->levelComplete = AudioClip::Find("level_complete");
  sounds->dingSound = AudioClip::Find("ding");
  sounds->blastsound = AudioClip::Find("blast");
  sounds->engineSound = AudioClip::Find("engine_loop");
  sounds->doorSound = AudioClip::Find("door");
  sounds->boxDrop = AudioClip::Find("box_drop");
  sounds->countdown = AudioClip::Find("countdown");
  sounds->deathsound = AudioClip::Find("soldier_down");
  return go;
}

GameObject* BuildMenuMusic() {
  AssetLibrary::Build();
  GameObject* go = GameObject::Create("MenuMusic");
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(AudioClip::Find("music_menu"));
  source->SetLoop(true);
  // This source starts by itself, unlike the manager's channels, which have playOnAwake turned
  // off.
  source->playOnAwake = true;
  go->AddComponent<Volume>()->music = true;
  return go;
}

}  // namespace ironshift
