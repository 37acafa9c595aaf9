/*
 * Plays the game with seeded random input for a set number of frames and checks after each one
 * that its invariants still hold. Run alternates Act, which picks one random action, with a burst
 * of calls to Step; Step advances the game by one frame and then runs Check. Some actions step
 * frames themselves, so the loops share frame_ as their count. Errors the game logs are queued by
 * a listener and judged in the next Check. A broken invariant does not end the run: Break counts
 * it, and the exit code is 1 if there was at least one.
 */
#include "app/monkey.h"

#include "app/controls.h"
#include "app/dice.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/packages/application.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/screen.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

MemoryUse CurrentMemoryUse() {
  MemoryUse use;
  // Where this file does not exist, the loop never runs and use keeps its initial values.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    auto kib = [&](std::string_view key, uint64_t& out) {
      // strtoull skips the blanks after the key and stops at the unit, so "VmRSS:   2048 kB" gives
      // 2048 * 1024 = 2097152 bytes.
      if (line.rfind(key, 0) == 0) out = std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
    };
    kib("VmRSS:", use.resident);
    kib("VmHWM:", use.peak);
  }
  return use;
}

namespace {

// Below this height nothing of the city belongs: the streets are at 0, the
// canal's bed a few units down.
constexpr float kKillPlaneY = -50.0f;
// In game time. An object that is gone or back up within it is not reported.
constexpr float kSecondsBelowKillPlane = 1.0f;
// The form switch keeps PlayerMain inactive while its effect plays (2.5 s).
constexpr float kSwitchSeconds = 2.5f;
// Together with kSwitchSeconds this lets the player form be missing for 2.75 s.
constexpr float kSwitchSlack = 0.25f;
// A scene may grow to this many times the objects it had after settling, plus
// a margin for what play spawns (shots, effects, labels); beyond that clones leak.
constexpr double kObjectGrowth = 2.0;
// A scene that settled at 300 objects may hold 300 * 2 + 500 = 1100.
constexpr std::size_t kObjectMargin = 500;
// Frames after a scene load before its objects are counted as the baseline.
constexpr int kSettleFrames = 30;
constexpr double kSlowFrameSeconds = 10.0;

// Error lines a sound game still writes during random play, each with why it
// is not a fault. Matched as fragments.
struct ExpectedError {
  std::string_view fragment;
  std::string_view why;
};
constexpr ExpectedError kExpectedErrors[] = {
    {"cannot open a web address in this run",
     "the monkey presses the menu's links; it hands them to no opener, so nothing leaves the machine"},
    {"Activate Effect", "a power move's effect event writes this line at error level by design, on every move"},
    {"Activate character Effect", "the same, for a power move's character effect"},
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Describe(const Vector3& v) {
  return "(" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + ")";
}

// The operations a behaviour lists for names.
class OperationLister : public Describer {
 public:
  // Filled by OnOperation during Visit, in the order visited; plain members are passed over.
  std::vector<std::pair<std::string, OperationRef>> operations;

 protected:
  void OnMember(std::string_view, const MemberRef&) override {}
  void OnOperation(std::string_view name, const OperationRef& op) override {
    operations.emplace_back(std::string(name), op);
  }
};

// One run of the monkey. Its choices are drawn from dice_ alone, so the order of the draws is part
// of what a seed means: adding or moving one changes the rest of the run.
class Monkey {
 public:
  Monkey(const MonkeyOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err), dice_(options.seed) {}

  int Run() {
    // The game's own random numbers get the same seed as the dice, so both follow from the one
    // number printed in reports.
    Random::InitState(options_.seed);
    Log::SetListener([this](LogLevel level, std::string_view line) {
      // A direct call reaches operations in states no button allows (a
      // weapon with no form in play); the engine's guard logs the missing
      // reference and skips the step, as every missing reference does.
      if (level == LogLevel::Error && !(inDirectCall_ && line.starts_with("missing reference in call:")))
        errors_.emplace_back(line);
    });
    // The line logged here is listed in kExpectedErrors, so pressing a link does not count as a
    // break.
    Application::SetLauncher([](const std::vector<std::string>&) {
      Log::Error("cannot open a web address in this run");
      return false;
    });
    start_ = std::chrono::steady_clock::now();
    // Taken before the first frame, so CheckProgress has the saves as they stood at the start to
    // compare with.
    ReadProgress(progress_);
    while (frame_ < options_.frames && !Stopped()) {
      Act();
      // One time in ten a long stretch of 20 to 119 frames, otherwise 1 to 6, so that slower
      // things also get time to play out between actions.
      const int64_t run = dice_.Chance(0.1) ? 20 + static_cast<int64_t>(dice_.Below(100))
                                            : 1 + static_cast<int64_t>(dice_.Below(6));
      for (int64_t i = 0; i < run && frame_ < options_.frames && !Stopped(); ++i) Step();
    }
    Input::Script().Clear();
    Application::SetLauncher({});
    // The listener captures this, so it must be removed before the Monkey goes out of scope.
    Log::SetListener({});
    Summary();
    return broken_.empty() ? 0 : 1;
  }

 private:
  bool Stopped() const { return options_.stopRequested && options_.stopRequested(); }

  // ---- what a player does -------------------------------------------------

  void Act() {
    // Learns afresh for each action, because the frames since the last one may have destroyed
    // controls or loaded another scene.
    Learn();
    // The bounds are cumulative: 22% button, 14% axis, 8% key, 26% click, 8% touch, 4% operation,
    // 1% scene load and 0.03% drawing. What is left, about 17%, does nothing. A changed bound also
    // shifts the share of the branch after it.
    const double roll = dice_.Unit();
    if (roll < 0.22) {
      Button();
    } else if (roll < 0.36) {
      Axis();
    } else if (roll < 0.44) {
      Key();
    } else if (roll < 0.70) {
      Click();
    } else if (roll < 0.78) {
      Touch();
    } else if (roll < 0.82) {
      Operation();
    } else if (roll < 0.83) {
      Load(static_cast<int>(dice_.Below(static_cast<std::size_t>(SceneManager::sceneCountInBuildSettings()))));
    } else if (roll < 0.8303 && options_.draw) {
      // A drawn frame now and then, so what the renderer keeps is tested too.
      std::string error;
      if (!options_.draw(error)) Break("drawing", "a screenshot", error);
      ++draws_;
    }
    // Otherwise time just passes.
  }

  // What the loaded scene offers now: the input names of the bindings and of
  // its on-screen controls, and the buttons a player could press.
  void Learn() {
    buttonNames_.clear();
    axisNames_.clear();
    // Sets merge a name that is both bound and on a control, and sort the names, so the pick does
    // not hang on the order they were found in.
    std::set<std::string> buttons, axes;
    for (const ButtonBinding& b : Input::bindings().buttons) buttons.insert(b.name);
    for (const AxisBinding& a : Input::bindings().axes) axes.insert(a.name);
    clickable_.clear();
    for (const Control& c : LearnControls()) {
      if (c.kind == ControlKind::InputButton) buttons.insert(c.inputs.begin(), c.inputs.end());
      if (c.kind == ControlKind::Joystick || c.kind == ControlKind::LookPad) axes.insert(c.inputs.begin(), c.inputs.end());
      if ((c.kind == ControlKind::ClickButton || c.kind == ControlKind::Toggle) && UiEvents::CanClick(c.target.get()))
        clickable_.push_back(c.target.get());
    }
    // Names the input system does not know are dropped, so Button and Axis script known ones only.
    for (const std::string& b : buttons)
      if (Input::System().KnowsButton(b)) buttonNames_.push_back(b);
    for (const std::string& a : axes)
      if (Input::System().KnowsAxis(a)) axisNames_.push_back(a);
  }

  void Button() {
    if (buttonNames_.empty()) return;
    const std::string& name = dice_.Pick(buttonNames_);
    // Taps 40% of the time, presses 30% and releases 30%. The name is drawn anew each time, so a
    // press can last over many actions and a release can come without a press.
    const double roll = dice_.Unit();
    if (roll < 0.4)
      Input::Script().Tap(name);
    else if (roll < 0.7)
      Input::Script().Press(name);
    else
      Input::Script().Release(name);
  }

  void Axis() {
    if (axisNames_.empty()) return;
    const std::string& name = dice_.Pick(axisNames_);
    float value = 0.0f;
    // Centred 15% of the time, within -1 to 1 for 65%, up to 5 either way for 15%, and a million
    // either way for the last 5%.
    const double roll = dice_.Unit();
    if (roll < 0.15)
      value = 0.0f;
    else if (roll < 0.8)
      value = static_cast<float>(dice_.Range(-1.0, 1.0));
    else if (roll < 0.95)
      value = static_cast<float>(dice_.Range(-5.0, 5.0));  // a little out of range
    else
      value = static_cast<float>(dice_.Chance(0.5) ? 1e6 : -1e6);  // far out of range
    Input::Script().Axis(name, value);
  }

  void Key() {
    // Gives 1 to kKeyCodeCount - 1; code 0 is left out. The key goes down 60% of the time and up
    // otherwise.
    const auto key = static_cast<KeyCode>(1 + dice_.Below(kKeyCodeCount - 1));
    Input::Script().Key(key, dice_.Chance(0.6));
  }

  void Click() {
    if (clickable_.empty()) return;
    // No frame has run since Learn filled the list, so its pointers are still current.
    UiEvents::Click(clickable_[dice_.Below(clickable_.size())]);
  }

  // A finger down somewhere, dragged for a few frames and lifted: joysticks,
  // look pads and sliders get their input the way a player gives it.
  void Touch() {
    // One of four finger ids, 40 to 43.
    const int id = 40 + static_cast<int>(dice_.Below(4));
    auto point = [&] {
      return Vector2(static_cast<float>(dice_.Range(0, Screen::width)), static_cast<float>(dice_.Range(0, Screen::height)));
    };
    Vector2 p = point();
    UiEvents::PointerDown(id, p);
    // Up to 11 moves, one frame each, fewer when the frame limit comes first. The lift after the
    // loop is sent in either case, so the finger is not left down.
    const int moves = static_cast<int>(dice_.Below(12));
    for (int i = 0; i < moves && frame_ < options_.frames; ++i) {
      Step();
      p = p + Vector2(static_cast<float>(dice_.Range(-40, 40)), static_cast<float>(dice_.Range(-40, 40)));
      UiEvents::PointerMove(id, p);
    }
    UiEvents::PointerUp(id, p);
    // Lets the game see the lifted finger in a frame of its own before the next action.
    if (frame_ < options_.frames) Step();
  }

  // One of the level manager's public operations, with an argument of the
  // kind it takes.
  void Operation() {
    auto* level = FindObjectOfType<LevelManager>();
    if (!level) return;
    OperationLister lister;
    lister.Visit(*level);
    if (lister.operations.empty()) return;
    // These refer into lister.operations, so the lister has to outlive the call below.
    const auto& [name, op] = dice_.Pick(lister.operations);
    Value arg;
    switch (op.arg) {
      case ArgKind::Bool: arg = Value(dice_.Chance(0.5)); break;
      case ArgKind::Int: arg = Value(static_cast<int64_t>(dice_.Below(10))); break;
      case ArgKind::Float: arg = Value(dice_.Range(-2.0, 10.0)); break;
      case ArgKind::String: arg = Value(std::string("monkey")); break;
      case ArgKind::Object: {
        std::vector<ironshift::Button*> buttons = FindObjectsOfType<ironshift::Button>();
        // One time in five, or when the scene has no button, the argument stays empty, which tries
        // the operation without its object.
        if (!buttons.empty() && dice_.Chance(0.8)) arg = Value::ObjectRef(buttons[dice_.Below(buttons.size())]);
        break;
      }
      case ArgKind::None: break;
    }
    std::string error;
    // Set around the call alone: the same "missing reference" line logged during an ordinary frame
    // still counts as an error.
    inDirectCall_ = true;
    Engine::Guard(nullptr, "call", [&] { op.invoke(arg, error); });
    inDirectCall_ = false;
  }

  void Load(int index) {
    // A load that is refused costs no frame.
    if (SceneManager::LoadScene(index)) Step();
  }

  // ---- the frame and its checks -------------------------------------------

  void Step() {
    // Measured on the wall clock, since game time would not show a frame that hangs.
    const auto before = std::chrono::steady_clock::now();
    options_.frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ++frame_;
    if (seconds > kSlowFrameSeconds)
      Break("frame time", "a frame", "took " + FormatFloat(static_cast<float>(seconds)) + " s of wall time");
    if (Application::quitRequested()) {
      // The player quit; the next one starts the game again.
      Application::ClearQuitRequest();
      Load(0);
    }
    Check();
    if (options_.reportEvery > 0 && frame_ % options_.reportEvery == 0) ReportProgress();
  }

  void Check() {
    Scene& scene = Engine::Current().activeScene();
    const int index = scene.buildIndex();
    // Compares the load count and not the scene index, so loading the same scene again also starts
    // afresh. The object pointers in below_ mean nothing after a load, and a missing player is
    // timed from zero.
    if (const uint64_t loads = Engine::Current().sceneLoadCount(); loads != sceneLoads_) {
      sceneIndex_ = index;
      sceneLoads_ = loads;
      sceneFrame_ = 0;
      ++loads_;
      below_.clear();
      playerMissingSince_ = -1.0;
    }
    // Counted before CheckObjects, which takes the baseline when this reaches kSettleFrames.
    ++sceneFrame_;
    ++framesIn_[sceneIndex_];

    CheckObjects(scene);
    CheckLevel();
    CheckLog();
    CheckProgress();
  }

  void CheckObjects(Scene& scene) {
    // Built anew each frame from the objects that are below right now. One that has risen or been
    // destroyed drops out, and its time starts over if it falls again.
    std::unordered_map<const GameObject*, double> below;
    // The walk takes in inactive objects, so their transforms must be finite too; velocity and
    // height are checked on active ones only.
    ForEachObject(
        [&](GameObject* go) {
          Transform* t = go->transform();
          if (!Finite(t->localPosition()) || !Finite(t->localRotation()) || !Finite(t->localScale()))
            Break("finite transform", ObjectPath(go), "at " + Describe(t->localPosition()));
          if (auto* body = go->GetComponent<Rigidbody>(); body && go->activeInHierarchy())
            if (!Finite(body->velocity()) || !Finite(body->angularVelocity()))
              Break("finite velocity", ObjectPath(go), "moving at " + Describe(body->velocity()));
          // UI rectangles live in canvas units, not in the world.
          if (go->activeInHierarchy() && !dynamic_cast<RectTransform*>(t) && t->position().y < kKillPlaneY) {
            auto it = below_.find(go);
            // First seen below at 10.0 s, an object is reported once the clock passes 11.0 s, and
            // counted again each frame it stays there.
            const double since = it == below_.end() ? Time::timeAsDouble : it->second;
            below[go] = since;
            if (Time::timeAsDouble - since > kSecondsBelowKillPlane)
              Break("kill plane", ObjectPath(go), "at " + Describe(t->position()) + " for over a second");
          }
          return true;
        },
        true);
    below_ = std::move(below);

    // Objects in the kept scene count as well, so a leak there shows up too.
    const std::size_t count = scene.objectCount() + Engine::Current().keptScene().objectCount();
    // Taken once for each scene index, on the first visit that lasts long enough. Later visits are
    // held to the same number, so objects piling up over reloads are caught.
    if (sceneFrame_ == kSettleFrames && !settled_.contains(sceneIndex_)) settled_[sceneIndex_] = count;
    if (auto it = settled_.find(sceneIndex_); it != settled_.end()) {
      const auto bound = static_cast<std::size_t>(static_cast<double>(it->second) * kObjectGrowth) + kObjectMargin;
      if (count > bound)
        Break("object count", "scene " + std::to_string(sceneIndex_),
              "holds " + std::to_string(count) + " objects, more than " + std::to_string(bound) + " (it settled at " +
                                  std::to_string(it->second) + ")");
    }
  }

  void CheckLevel() {
    auto* level = FindObjectOfType<LevelManager>();
    // With no level, or one already completed, no player is required, and the timer is reset so
    // the wait does not carry over.
    if (!level || LevelManager::isCompleteGame) {
      playerMissingSince_ = -1.0;
      return;
    }
    // Exactly one player form in play, and it is PlayerMain.
    const std::vector<GameObject*> players = GameObject::FindGameObjectsWithTag("Player");
    const bool sound = players.size() == 1 && level->PlayerMain && players[0] == level->PlayerMain.get();
    if (sound) {
      playerMissingSince_ = -1.0;
    } else {
      // Starts timing at the first bad frame and keeps that moment until the player is back.
      // Missing from 40.0 s on, it is reported after 42.75 s.
      if (playerMissingSince_ < 0) playerMissingSince_ = Time::timeAsDouble;
      if (Time::timeAsDouble - playerMissingSince_ > kSwitchSeconds + kSwitchSlack) {
        std::string found;
        for (GameObject* p : players) found += (found.empty() ? "" : ", ") + ObjectPath(p);
        Break("one player", "PlayerMain",
              std::to_string(players.size()) + " active objects tagged Player (" + found + "), PlayerMain " + (level->PlayerMain ? ObjectPath(level->PlayerMain.get()) : "empty") +
                                ", for over " + FormatFloat(kSwitchSeconds) + " s");
      }
    }
    // The clock while the level runs: the instruction panel is closed.
    const Ref<GameObject>& panel = level->Game_Elements.Instruction_Panel;
    // A level without an instruction panel counts as not running, so its clock is not checked.
    const bool running = panel && !panel->activeSelf();
    // The free world has no clock: its time stands below nothing throughout.
    const bool clocked = GameManager::Instance().mode != 2;
    const float time = level->LevelTime;
    // A time that is not finite is a break in every mode, a negative one only where there is a
    // clock.
    if (running && (!std::isfinite(time) || (clocked && time < 0.0f)))
      Break("level clock", "LevelTime", "is " + FormatFloat(time));
    // Looks for a minus sign in the text itself, so a wrong display is caught even when LevelTime
    // is fine.
    if (const Ref<Text>& clock = level->Game_Elements.Timer_txt; running && clock &&
                                                                  clock->text.find('-') != std::string::npos)
      Break("level clock", "the clock", "shows \"" + clock->text + "\"");
  }

  void CheckLog() {
    std::vector<std::string> lines;
    // Takes the lines out of the queue so each is judged once; one logged later waits for the next
    // Check.
    lines.swap(errors_);
    for (const std::string& line : lines) {
      bool expected = false;
      for (const ExpectedError& e : kExpectedErrors)
        if (line.find(e.fragment) != std::string::npos) expected = true;
      // The masked line is the subject, which groups repeats, while the detail keeps the real
      // numbers.
      if (!expected) Break("log error", MaskNumbers(line), line);
    }
  }

  // The saved values at one moment. The defaults match what ReadProgress gets for keys not yet
  // saved.
  struct Progress {
    int32_t coins = 0;
    int32_t level = 1;
    int32_t level2 = 1;
    std::map<std::string, int32_t> robots;
  };

  static void ReadProgress(Progress& p) {
    p.coins = SettingsStore::GetInt("coins", 0);
    p.level = SettingsStore::GetInt("level", 1);
    p.level2 = SettingsStore::GetInt("level2", 1);
    p.robots.clear();
    for (const std::string& key : SettingsStore::Keys())
      if (key.rfind("Vehicle", 0) == 0) p.robots[key] = SettingsStore::GetInt(key, 0);
  }

  // Saved progress only grows; coins fall only when a robot is bought in the
  // same frame.
  void CheckProgress() {
    Progress now;
    ReadProgress(now);
    bool bought = false;
    // A robot counts as bought when it is owned now and was not a frame ago. Looking up a key
    // missing from the older map adds it as 0, so a newly saved robot qualifies.
    for (const auto& [key, owned] : now.robots)
      if (owned == 1 && progress_.robots[key] != 1) bought = true;
    // The lookup may add to now.robots, not to the map being walked. A key that was deleted reads
    // as 0 and so counts as lost.
    for (const auto& [key, owned] : progress_.robots)
      if (owned == 1 && now.robots[key] != 1) Break("saved progress", key, "was owned and is not any more");
    if (now.level < progress_.level)
      Break("saved progress", "level", "fell from " + std::to_string(progress_.level) + " to " + std::to_string(now.level));
    if (now.level2 < progress_.level2)
      Break("saved progress", "level2", "fell from " + std::to_string(progress_.level2) + " to " + std::to_string(now.level2));
    if (now.coins < progress_.coins && !bought)
      Break("saved progress", "coins", "fell from " + std::to_string(progress_.coins) + " to " +
                                  std::to_string(now.coins) + " with no robot bought");
    // Moves the baseline on even after a break, so a level that falls from 5 to 3 is reported once
    // and not on each frame after.
    progress_ = std::move(now);
  }

  // ---- reporting ----------------------------------------------------------

  // The first time each invariant breaks on a given subject is printed; the
  // rest are counted.
  void Break(const std::string& invariant, const std::string& subject, const std::string& detail) {
    // Subjects that differ only beyond 160 characters share one count.
    std::string key = invariant + ": " + subject.substr(0, 160);
    int& count = broken_[key];
    if (++count == 1)
      err_ << "monkey: seed " << options_.seed << " frame " << frame_ << " scene " << sceneIndex_ << ": "
           << invariant << ": " << subject.substr(0, 160) << ": " << detail.substr(0, 400) << '\n';
  }

  // Log lines that differ only in numbers (object names, counts) are one fault.
  static std::string MaskNumbers(std::string_view line) {
    std::string out;
    for (char c : line)
      if (!std::isdigit(static_cast<unsigned char>(c)))
        out += c;
      else if (out.empty() || out.back() != '#')
        out += '#';
    return out;
  }

  double WallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void ReportProgress() {
    const MemoryUse memory = CurrentMemoryUse();
    const double wall = WallSeconds();
    char line[256];
    std::snprintf(line, sizeof line,
                  "monkey: frame %lld scene %d objects %zu loads %lld drawn %lld fps %.0f resident %.1f MB peak %.1f MB",
                  static_cast<long long>(frame_), sceneIndex_,
                  Engine::Current().activeScene().objectCount() + Engine::Current().keptScene().objectCount(),
                  static_cast<long long>(loads_), static_cast<long long>(draws_), wall > 0 ? static_cast<double>(frame_) / wall : 0.0,
                  static_cast<double>(memory.resident) / 1048576.0, static_cast<double>(memory.peak) / 1048576.0);
    // Flushes each line, so progress can be followed while a long run goes on.
    out_ << line << std::endl;
  }

  void Summary() {
    int total = 0;
    // The total counts every repeat, while the size of broken_ gives the distinct ones.
    for (const auto& [key, count] : broken_) total += count;
    const double wall = WallSeconds();
    const MemoryUse memory = CurrentMemoryUse();
    char line[256];
    std::snprintf(line, sizeof line,
                  "monkey: seed %llu, %lld frames in %.1f s (%.0f frames per wall second), %lld scene loads, "
                  "%lld drawn, peak memory %.1f MB, %d invariant breaks (%zu distinct)",
                  static_cast<unsigned long long>(options_.seed), static_cast<long long>(frame_), wall,
                  wall > 0 ? static_cast<double>(frame_) / wall : 0.0, static_cast<long long>(loads_),
                  static_cast<long long>(draws_),
                  static_cast<double>(memory.peak) / 1048576.0, total, broken_.size());
    out_ << line << '\n';
    std::string scenes = "monkey: frames by scene:";
    for (const auto& [index, frames] : framesIn_) scenes += " " + std::to_string(index) + ": " + std::to_string(frames);
    out_ << scenes << '\n';
    // Sorted by key, so breaks of the same invariant stand together.
    for (const auto& [key, count] : broken_) err_ << "monkey:   " << count << " x " << key << '\n';
  }

  // A reference, as are the streams below: all three must outlive the run.
  const MonkeyOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  Dice dice_;
  std::chrono::steady_clock::time_point start_;
  int64_t frame_ = 0;
  int64_t loads_ = 0;
  int64_t draws_ = 0;

  std::vector<std::string> buttonNames_;
  std::vector<std::string> axisNames_;
  // Plain pointers, good only until the next frame runs.
  std::vector<PointerTarget*> clickable_;

  int sceneIndex_ = -2;
  uint64_t sceneLoads_ = 0;
  int sceneFrame_ = 0;
  // Object count of each scene at its baseline frame, by build index.
  std::map<int, std::size_t> settled_;
  std::map<int, int64_t> framesIn_;
  // Game time at which each object was first seen below the kill plane.
  std::unordered_map<const GameObject*, double> below_;
  // Game time since when the player form has been wrong; negative while nothing is amiss.
  double playerMissingSince_ = -1.0;
  // Filled by the log listener, emptied by CheckLog.
  std::vector<std::string> errors_;
  bool inDirectCall_ = false;
  Progress progress_;
  // How often each "invariant: subject" pair broke; Run takes its exit code from whether this is
  // empty.
  std::map<std::string, int> broken_;
};

}  // namespace

int RunMonkey(const MonkeyOptions& options, std::ostream& out, std::ostream& err) {
  Monkey monkey(options, out, err);
  return monkey.Run();
}

}  // namespace ironshift
