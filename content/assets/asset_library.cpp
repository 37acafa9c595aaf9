/*
 * Makes the game's textures, materials and sounds from seeds and hands them out by name. Textures
 * and materials are built together, once, by the first lookup that needs them, and the maps are
 * not changed here afterwards, so those lookups take no lock. Sounds are made one at a time on
 * request, under the shelf's lock. A finder installed during static initialisation sends
 * AudioClip's own lookups by name to the same shelf.
 */
#include "content/assets/asset_library.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/log.h"

namespace ironshift {
namespace {

// A texture's place in this list sets its seed, so a new name belongs at the end: one put in the
// middle would change the look of every texture after it.
const std::vector<std::string> kTextures = {"asphalt",       "pavement",     "concrete",        "grass",
                                            "water",         "roof",         "facade_office",   "facade_brick",
                                            "facade_concrete", "ui_round",   "ui_panel"};

struct Library {
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
};

// Clips are found by name while alive; the library keeps them so. Sounds
// are made on a scene-building worker as well as on the main thread.
struct SoundShelf {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
};

SoundShelf& Shelf() {
  static SoundShelf shelf;
  return shelf;
}

void InstallSoundFinder() {
  AudioClip::SetLibraryFinder([](std::string_view name) -> std::shared_ptr<AudioClip> {
    const auto& names = SoundLibraryNames();
    // Checked first so that a name from elsewhere gives null quietly, without the error FindSound
    // would log.
    if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
    return AssetLibrary::FindSound(name);
  });
}

// Whoever links the library finds its sounds by name, built scene or not.
const bool kSoundFinderInstalled = (InstallSoundFinder(), true);

Library& Lib() {
  static Library lib;
  return lib;
}

}  // namespace

void AssetLibrary::Build() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)kSoundFinderInstalled;
    Library& lib = Lib();
    uint64_t k = 0;
    // The first texture gets kSeed + 1 and the eleventh kSeed + 11. All textures must exist before
    // the materials below point at them.
    for (const std::string& name : kTextures) lib.textures[name] = MakeTexture(name, kSeed + ++k);
    auto material = [&](const std::string& name, const std::string& texture, Color color, float tile) {
      auto m = Material::Create(name);
      m->color = color;
      // The texture name must be in kTextures, as operator[] would add a null entry for an unknown
      // one. FindTexture cannot be used here, since it would enter the same call_once again.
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
  // The map's order, so the names come out sorted.
  for (const auto& [name, m] : Lib().materials) out.push_back(name);
  return out;
}

std::vector<std::string> AssetLibrary::SoundNames() { return SoundLibraryNames(); }

std::shared_ptr<AudioClip> AssetLibrary::FindSound(std::string_view name) {
  SoundShelf& shelf = Shelf();
  // Held while the clip is made, so two threads asking for one name get the same clip. MakeSound
  // must not look up a library sound itself, because this mutex is not recursive.
  std::lock_guard guard(shelf.lock);
  auto it = shelf.clips.find(name);
  if (it != shelf.clips.end()) return it->second;
  const auto& names = SoundLibraryNames();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) {
    Log::ErrorF("assets: no sound named '", name, "' in the library");
    return nullptr;
  }
  // The seed follows the name's place in the list, not the order of requests: the third name
  // always gets kSeed + 1002.
  auto clip = MakeSound(name, kSeed + 1000u + static_cast<uint64_t>(at - names.begin()));
  shelf.clips.emplace(std::string(name), clip);
  return clip;
}

}  // namespace ironshift
