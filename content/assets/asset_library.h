#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace ironshift {

// The game's procedural textures, materials and sounds, made once per process
// from a fixed seed (the same bytes on every run) and found by name.
//
// Textures: "asphalt", "pavement", "concrete", "grass", "water", "roof",
// "facade_office", "facade_brick", "facade_concrete", "ui_round" (a soft disc
// for round buttons), "ui_panel" (a rounded rectangle).
// Materials: "Asphalt", "Pavement", "Concrete", "Grass", "Water" (transparent),
// "Roof", "FacadeOffice", "FacadeBrick", "FacadeConcrete", "Painted" (white,
// for vertex-coloured props), "Marking" (unlit white road paint).
// Sounds: every name of SoundNames(), each made on its first request, from
// FindSound or AudioClip::Find alike, and kept for the rest of the run.
class AssetLibrary {
 public:
  static constexpr uint64_t kSeed = 0x1A0C5u;

  // Makes the textures and materials on first call; later calls return at once.
  static void Build();
  // The library's clip of that name, made now if it was not yet; null (and a
  // line in the log) for a name the library does not have.
  static std::shared_ptr<AudioClip> FindSound(std::string_view name);
  static std::shared_ptr<Texture2D> FindTexture(std::string_view name);
  static std::shared_ptr<Material> FindMaterial(std::string_view name);
  static std::vector<std::string> TextureNames();
  static std::vector<std::string> MaterialNames();
  static std::vector<std::string> SoundNames();
};

// The procedural pieces, exposed so tests can check determinism.
std::shared_ptr<Texture2D> MakeTexture(std::string_view name, uint64_t seed);
std::shared_ptr<AudioClip> MakeSound(std::string_view name, uint64_t seed);
// The sounds MakeSound knows, in the library's order.
const std::vector<std::string>& SoundLibraryNames();

}  // namespace ironshift
