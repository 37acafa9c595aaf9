#include "content/assets/asset_library.h"

#include <map>
#include <mutex>

namespace ironshift {
namespace {

const std::vector<std::string> kTextures = {"asphalt",       "pavement",     "concrete",        "grass",
                                            "water",         "roof",         "facade_office",   "facade_brick",
                                            "facade_concrete", "ui_round",   "ui_panel"};
const std::vector<std::string> kSounds = {"click",        "ding",          "coin",          "blast",
                                          "shot",         "engine_loop",   "footstep",      "splash",
                                          "whoosh",       "level_complete", "level_failed", "music_gameplay",
                                          "music_menu"};

struct Library {
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
  // Clips are found by name while alive; the library keeps them so.
  std::vector<std::shared_ptr<AudioClip>> clips;
};

Library& Lib() {
  static Library lib;
  return lib;
}

}  // namespace

void AssetLibrary::Build() {
  static std::once_flag once;
  std::call_once(once, [] {
    Library& lib = Lib();
    uint64_t k = 0;
    for (const std::string& name : kTextures) lib.textures[name] = MakeTexture(name, kSeed + ++k);
    for (const std::string& name : kSounds) lib.clips.push_back(MakeSound(name, kSeed + ++k));
    auto material = [&](const std::string& name, const std::string& texture, Color color, float tile) {
      auto m = Material::Create(name);
      m->color = color;
      if (!texture.empty()) m->mainTexture = lib.textures[texture];
      m->mainTextureScale = {tile, tile};
      lib.materials[name] = m;
      return m;
    };
    material("Asphalt", "asphalt", Color::white(), 0.5f);
    material("Pavement", "pavement", Color::white(), 1.0f);
    material("Concrete", "concrete", Color::white(), 0.5f);
    material("Grass", "grass", Color::white(), 0.5f);
    material("Roof", "roof", Color::white(), 1.0f);
    material("FacadeOffice", "facade_office", Color::white(), 1.0f);
    material("FacadeBrick", "facade_brick", Color::white(), 1.0f);
    material("FacadeConcrete", "facade_concrete", Color::white(), 1.0f);
    material("Painted", "", Color::white(), 1.0f);
    material("Marking", "", Color(0.92f, 0.92f, 0.86f, 1), 1.0f)->shader = "Unlit/Color";
    material("Water", "water", Color(1, 1, 1, 0.85f), 0.15f)->SetTransparent(true);
  });
}

std::shared_ptr<Texture2D> AssetLibrary::FindTexture(std::string_view name) {
  Build();
  auto it = Lib().textures.find(name);
  return it == Lib().textures.end() ? nullptr : it->second;
}

std::shared_ptr<Material> AssetLibrary::FindMaterial(std::string_view name) {
  Build();
  auto it = Lib().materials.find(name);
  return it == Lib().materials.end() ? nullptr : it->second;
}

std::vector<std::string> AssetLibrary::TextureNames() { return kTextures; }

std::vector<std::string> AssetLibrary::MaterialNames() {
  Build();
  std::vector<std::string> out;
  for (const auto& [name, m] : Lib().materials) out.push_back(name);
  return out;
}

std::vector<std::string> AssetLibrary::SoundNames() { return kSounds; }

}  // namespace ironshift
