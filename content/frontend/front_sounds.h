#pragma once

namespace ironshift {

class GameObject;

// "SoundManager": the run's sound manager with its four channels (music,
// unused, effects, level result) and the game's clips. Every front-end scene
// places one; the first of the run stays and later copies remove themselves.
// The effect channels follow the player's sound volume.
GameObject* BuildSoundManager();

// "MenuMusic": a looping music source that follows the player's music volume.
GameObject* BuildMenuMusic();

}  // namespace ironshift
