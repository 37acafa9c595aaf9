#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/assets/asset_library.h"
#include "content/build_list.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/describe.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/audio/sound_manager.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {
namespace {

float Peak(const AudioClip& c) {
  float p = 0.0f;
  for (float s : c.data()) p = std::max(p, std::fabs(s));
  return p;
}

// Channel 0 of a clip.
std::vector<float> Mono(const AudioClip& c) {
  std::vector<float> out(static_cast<std::size_t>(c.samples()));
  for (int i = 0; i < c.samples(); ++i) out[static_cast<std::size_t>(i)] = c.Sample(i, 0);
  return out;
}

// The strength of one frequency over a stretch of samples (Goertzel).
float Strength(const std::vector<float>& s, std::size_t from, std::size_t count, float hz, int rate) {
  const float k = 2.0f * std::cos(6.2831853f * hz / static_cast<float>(rate));
  float a = 0.0f, b = 0.0f;
  for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
    const float c = s[i] + k * a - b;
    b = a;
    a = c;
  }
  return std::sqrt(std::max(0.0f, a * a + b * b - k * a * b));
}

// The strongest semitone from lo to hi over a stretch.
int StrongestNote(const std::vector<float>& s, std::size_t from, std::size_t count, int lo, int hi, int rate) {
  int best = lo;
  float most = -1.0f;
  for (int n = lo; n <= hi; ++n) {
    const float v = Strength(s, from, count, 440.0f * std::exp2(static_cast<float>(n - 69) / 12.0f), rate);
    if (v > most) most = v, best = n;
  }
  return best;
}

// Every sound an event of the game calls for, as the library names it.
struct Wanted {
  const char* name;
  bool loop;
  float shortest, longest;  // seconds
};
const Wanted kWanted[] = {
    {"footstep_asphalt", false, 0.1f, 0.6f}, {"footstep_concrete", false, 0.1f, 0.6f},
    {"footstep_grass", false, 0.1f, 0.6f},   {"footstep_metal", false, 0.1f, 0.6f},
    {"footstep_water", false, 0.1f, 0.6f},   {"engine_loop", true, 0.5f, 4.0f},
    {"wing_flap", false, 0.2f, 0.8f},        {"transform_whoosh", false, 0.4f, 1.5f},
    {"transform_clank", false, 0.4f, 1.5f},  {"gun_burst", true, 0.5f, 2.0f},
    {"shot_rifle", false, 0.1f, 0.8f},       {"shot_pistol", false, 0.1f, 0.8f},
    {"shot_enemy", false, 0.1f, 0.8f},       {"shot_turret", false, 0.1f, 0.8f},
    {"bow_release", false, 0.2f, 0.8f},      {"sword_swing", false, 0.15f, 0.6f},
    {"missile_launch", false, 0.5f, 2.0f},   {"laser_fire", false, 0.2f, 1.0f},
    {"laser_hum", true, 0.5f, 2.0f},         {"water_start", false, 0.2f, 1.0f},
    {"water_jet", true, 0.5f, 3.0f},         {"impact_metal", false, 0.1f, 0.8f},
    {"impact_concrete", false, 0.1f, 0.8f},  {"impact_body", false, 0.1f, 0.6f},
    {"splash", false, 0.3f, 1.5f},           {"explosion_small", false, 0.6f, 2.0f},
    {"explosion_large", false, 1.2f, 3.5f},  {"player_hurt", false, 0.2f, 1.0f},
    {"hit_confirm", false, 0.04f, 0.3f},     {"score_gain", false, 0.2f, 1.0f},
    {"coin", false, 0.2f, 1.0f},             {"countdown", true, 0.9f, 1.1f},
    {"level_complete", false, 1.0f, 4.0f},   {"level_failed", false, 1.0f, 4.0f},
    {"heli_rotor", true, 0.5f, 2.0f},        {"fire_crackle", true, 1.0f, 4.0f},
    {"music_menu", true, 12.0f, 40.0f},      {"music_gameplay", true, 12.0f, 40.0f},
};

TEST(SoundLibrary, EverySoundAnEventCallsForIsMadeWholeAndLoopsWhereItLoops) {
  for (const Wanted& w : kWanted) {
    SCOPED_TRACE(w.name);
    // Asked for through the engine's own lookup, as a scene's data would.
    AudioClipPtr clip = AudioClip::Find(w.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip, AssetLibrary::FindSound(w.name)) << "made twice";
    EXPECT_GE(clip->length(), w.shortest);
    EXPECT_LE(clip->length(), w.longest);
    const float peak = Peak(*clip);
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
    const std::vector<float> s = Mono(*clip);
    double step = 0.0;
    for (std::size_t i = 1; i < s.size(); ++i) step += std::fabs(s[i] - s[i - 1]);
    step /= static_cast<double>(s.size() - 1);
    if (w.loop) {
      // The end runs into the start as any sample runs into the next.
      EXPECT_LE(std::fabs(s.back() - s.front()), 6.0 * step + 1e-3) << "a click where the loop wraps";
    } else {
      // Heard from the first moments (a swell rises within a tenth of a
      // second), and no click where it stops.
      float opening = 0.0f;
      for (std::size_t i = 0; i < std::min<std::size_t>(s.size(), 4410); ++i) opening = std::max(opening, std::fabs(s[i]));
      EXPECT_GT(opening, peak * 0.1f) << "starts late";
      float closing = 0.0f;
      for (std::size_t i = s.size() - std::min<std::size_t>(s.size(), 220); i < s.size(); ++i)
        closing = std::max(closing, std::fabs(s[i]));
      EXPECT_LT(closing, peak * 0.05f) << "cut off";
    }
  }
  EXPECT_EQ(AssetLibrary::FindSound("no such sound"), nullptr);
}

TEST(SoundLibrary, TheMusicHasATuneABassLineAndABeat) {
  for (const char* name : {"music_menu", "music_gameplay"}) {
    SCOPED_TRACE(name);
    AudioClipPtr clip = AssetLibrary::FindSound(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 2);
    const std::vector<float> s = Mono(*clip);
    const int rate = clip->frequency();
    // Eight bars: the strongest note high up and low down, an eighth of a bar at a time.
    const std::size_t slice = s.size() / 64;
    std::set<int> tune, bass;
    for (std::size_t i = 0; i < 64; ++i) {
      tune.insert(StrongestNote(s, i * slice, slice, 64, 86, rate) % 12);
      // Past the kick at the bar's start, below the chords.
      if (i % 8 == 0) bass.insert(StrongestNote(s, i * slice + slice / 2, slice * 2, 38, 52, rate) % 12);
    }
    EXPECT_GE(tune.size(), 5u) << "no melody";
    EXPECT_GE(bass.size(), 3u) << "no chord changes";
    // Loudness rises and falls with the drums many times a bar, not a drone.
    const std::size_t frame = static_cast<std::size_t>(rate) / 100;
    std::vector<float> level;
    for (std::size_t i = 0; i + frame <= s.size(); i += frame) {
      float sum = 0.0f;
      for (std::size_t k = i; k < i + frame; ++k) sum += s[k] * s[k];
      level.push_back(std::sqrt(sum / static_cast<float>(frame)));
    }
    int rises = 0;
    for (std::size_t i = 1; i < level.size(); ++i)
      if (level[i] > level[i - 1] * 1.25f && level[i] > 0.05f) ++rises;
    EXPECT_GE(rises, 8 * 4) << "no beat";
  }
}

// Every clip in reach of the built gameplay scene: on its objects, on the
// templates its fields point at, and on the objects those point at.
class ClipCollector : public Describer {
 public:
  std::vector<AudioClipPtr> clips;
  std::vector<std::string> where;
  // Clip fields left empty, as "object.field".
  std::vector<std::string> empty;

  void Walk(GameObject* go) {
    if (!go || !seen_.insert(go).second) return;
    for (const auto& c : go->components()) {
      current_ = go->name;
      if (auto* source = dynamic_cast<AudioSource*>(c.get()); source && source->clip()) Add(source->clip());
      Visit(*c);
    }
    for (int i = 0; i < go->transform()->childCount(); ++i) Walk(go->transform()->GetChild(i)->gameObject());
    std::vector<ObjectHandle> next;
    next.swap(pending_);
    for (const ObjectHandle& h : next) {
      Object* o = h.Resolve();
      if (auto* obj = dynamic_cast<GameObject*>(o)) Walk(obj);
      else if (auto* comp = dynamic_cast<Component*>(o)) Walk(comp->gameObject());
    }
  }

 protected:
  void OnMember(std::string_view name, const MemberRef& m) override {
    member_ = std::string(name);
    Look(m);
  }

 private:
  void Look(const MemberRef& m) {
    if (!m.ops) return;
    if (m.ops == &OpsOf<AudioClipPtr>()) {
      if (const auto& clip = *static_cast<AudioClipPtr*>(m.field))
        Add(clip);
      else
        empty.push_back(current_ + "." + member_);
      return;
    }
    m.VisitRefs([this](ObjectHandle& h) { pending_.push_back(h); });
    // Into records and lists, by the names and places their values show.
    const Value v = m.Get();
    std::vector<std::string> parts;
    if (const auto* record = v.AsRecord())
      for (const auto& [key, value] : *record) parts.push_back(key);
    if (const auto* list = v.AsArray())
      for (std::size_t i = 0; i < list->size(); ++i) parts.push_back(std::to_string(i));
    for (const std::string& part : parts) {
      MemberRef inner;
      std::string error;
      if (m.Step(part, inner, error) && inner.field != m.field) Look(inner);
    }
  }

  void Add(const AudioClipPtr& clip) {
    clips.push_back(clip);
    where.push_back(current_);
  }
  std::set<GameObject*> seen_;
  std::vector<ObjectHandle> pending_;
  std::string current_;
  std::string member_;
};

// The sounds clip events name (a weapon's swing or shot), in every clip the
// animators of a scene can play, blend trees and nested machines included.
void EventSounds(const Motion& m, std::set<std::string>& out) {
  if (m.clip)
    for (const AnimationEvent& e : m.clip->events())
      if (e.functionName == "WeaponSound") out.insert(e.parameter.AsString().value_or(""));
  if (m.tree)
    for (const BlendTree::Child& c : m.tree->children()) EventSounds(c.motion, out);
}
void EventSounds(const AnimatorStateMachine& machine, std::set<std::string>& out) {
  for (const auto& state : machine.states()) EventSounds(state->motion(), out);
  for (const auto& inner : machine.stateMachines()) EventSounds(*inner, out);
}

TEST(SoundLibrary, EveryClipTheScenesHoldIsTheLibrarysOwn) {
  SettingsStore::DeleteAll();
  Engine engine{EngineConfig{}};
  Input::Install(engine);
  UiSystem::Install(engine);
  SceneManager::ClearBuildList();
  RegisterBuildList();
  const auto& names = SoundLibraryNames();
  std::set<std::string> used;
  for (const char* scene : {"MainMenu", "GamePlay"}) {
    SCOPED_TRACE(scene);
    SceneManager::LoadScene(scene);
    engine.RunFrames(2);
    ASSERT_EQ(SceneManager::GetActiveScene().name(), scene);
    ClipCollector collector;
    for (GameObject* root : SceneManager::GetActiveScene().rootGameObjects()) collector.Walk(root);
    // The sound manager lives on across loads, outside the scene; every clip it holds is set.
    ASSERT_TRUE(SoundManager_Script::_instance);
    ClipCollector manager;
    manager.Walk(SoundManager_Script::_instance->gameObject());
    EXPECT_TRUE(manager.empty.empty()) << manager.empty.front() << " asks for a sound the library does not have";
    collector.clips.insert(collector.clips.end(), manager.clips.begin(), manager.clips.end());
    collector.where.insert(collector.where.end(), manager.where.begin(), manager.where.end());
    ASSERT_GT(collector.clips.size(), 10u);
    for (std::size_t i = 0; i < collector.clips.size(); ++i) {
      const AudioClipPtr& clip = collector.clips[i];
      SCOPED_TRACE(collector.where[i] + ": " + clip->name());
      EXPECT_NE(std::find(names.begin(), names.end(), clip->name()), names.end()) << "not a library sound";
      EXPECT_EQ(clip, AssetLibrary::FindSound(clip->name())) << "a stand-in under a library name";
      used.insert(clip->name());
    }
  }
  // The sounds the robot's clips ask for by name at their events.
  std::set<std::string> named;
  for (Animator* a : FindObjectsOfType<Animator>())
    if (const auto controller = a->runtimeAnimatorController())
      for (int i = 0; i < controller->layerCount(); ++i) EventSounds(controller->layer(i).stateMachine(), named);
  if (HeroCtrl* hero = FindObjectOfType<HeroCtrl>())
    for (const auto& controller : {hero->animCtrl.baseC, hero->animCtrl.swim, hero->animCtrl.fly})
      for (int i = 0; controller && i < controller->layerCount(); ++i)
        EventSounds(controller->layer(i).stateMachine(), named);
  for (const char* name : {"sword_swing", "swing", "shot_rifle", "shot_pistol", "bow_release"})
    EXPECT_TRUE(named.count(name)) << name << " is not asked for by any clip";
  for (const std::string& name : named) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not a library sound";
    used.insert(name);
  }
  // What the scenes' own events play: a few that must be there.
  for (const char* name : {"music_menu", "music_gameplay", "level_complete", "level_failed", "countdown", "click",
                           "gun_burst", "shot_turret", "fire_crackle", "water_jet", "explosion_small", "coin",
                           "soldier_down", "door", "box_drop", "engine_loop", "laser_hum", "water_start"})
    EXPECT_TRUE(used.count(name)) << name;
  SceneManager::ClearBuildList();
  SettingsStore::DeleteAll();
}

}  // namespace
}  // namespace ironshift
