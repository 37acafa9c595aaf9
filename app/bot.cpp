#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "app/controls.h"
#include "app/dice.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_mesh.h"
#include "engine/packages/car_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_system.h"
#include "game/creatures/deer_controllers.h"
#include "game/creatures/mech_controller.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/enemies/traffic_turrets.h"
#include "game/hero/hero_ctrl.h"
#include "game/layers.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/power_ups.h"

namespace ironshift {

std::string BotReport::Lines() const {
  char line[256];
  std::string out;
  auto add = [&] { out += line, out += '\n'; };
  const char* how = !started ? "never started" : !ended ? "still playing" : won ? "won" : "lost";
  if (mode == 2)
    std::snprintf(line, sizeof line, "bot: free world (mode 2): %s, score %d", how, score);
  else
    std::snprintf(line, sizeof line, "bot: level %d of mode %d: %s, score %d / %d", level, mode, how, score, target);
  add();
  if (levelSeconds < 0.0f)  // a level without a clock (the free world)
    std::snprintf(line, sizeof line, "bot: time used %.1f s (no clock)", static_cast<double>(secondsUsed));
  else
    std::snprintf(line, sizeof line, "bot: time used %.1f s of %.0f s", static_cast<double>(secondsUsed),
                  static_cast<double>(levelSeconds));
  add();
  std::snprintf(line, sizeof line, "bot: kills: %d soldiers, %d cars, %d turrets; fires put out: %d", soldiers, cars,
                turrets, fires);
  add();
  std::snprintf(line, sizeof line, "bot: health left %.0f / %.0f, deaths %d", static_cast<double>(health),
                static_cast<double>(startingHealth), deaths);
  add();
  if (ended && !won && !why.empty()) {
    std::snprintf(line, sizeof line, "bot: lost because %s", why.c_str());
    add();
  }
  for (const std::string& s : stuck) {
    std::snprintf(line, sizeof line, "bot: stuck %s", s.c_str());
    add();
  }
  return out;
}

namespace {

constexpr float kPi = 3.14159265f;
// Finger ids of the bot, clear of the ones a touch screen hands out.
constexpr int kStickFinger = 90;
constexpr int kLookFinger = 91;
constexpr int kFirstButtonFinger = 92;
// Longer than this without headway while the bot means to move is stuck.
constexpr double kStuckSeconds = 10.0;
// How often the bot learns the controls again, in frames.
constexpr int kLearnEvery = 6;
// About how far a swipe of one pixel on the look pad turns: the robot as it
// walks (per physics step), the view around a robot standing still (per
// frame), the dragon where it stands (per physics step).
constexpr float kRobotDegreesPerPixel = 0.09f;
constexpr float kViewDegreesPerPixel = 0.4f;
constexpr float kDragonDegreesPerPixel = 0.12f;

enum class Form { None, Robot, Dragon, Car, Mech };
enum class Kind { Soldier, Traffic, Turret, Fire, Health };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Soldier: return "a soldier";
    case Kind::Traffic: return "a car";
    case Kind::Turret: return "a turret";
    case Kind::Fire: return "a fire";
    case Kind::Health: return "a health pick-up";
  }
  return "something";
}

// What the bot remembers an object by from frame to frame: its handle, which
// no later object shares.
using Key = uint64_t;
Key KeyOf(const Object* o) {
  if (!o) return 0;
  const ObjectHandle h = o->handle();
  return (static_cast<uint64_t>(h.slot) << 32) | h.generation;
}
using Keys = std::set<Key>;

Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
float FlatDistance(Vector3 a, Vector3 b) { return Flat(a - b).magnitude(); }
// Degrees to turn from one flat heading to another, positive to the right.
float YawTo(Vector3 from, Vector3 to) {
  from = Flat(from);
  to = Flat(to);
  if (from.sqrMagnitude() < 1e-8f || to.sqrMagnitude() < 1e-8f) return 0.0f;
  return Vector3::SignedAngle(from, to, Vector3::up());
}
std::string Where(Vector3 p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.0f, %.0f)", static_cast<double>(p.x), static_cast<double>(p.z));
  return text;
}

// Something in the city a player can see: an enemy, a fire, a pick-up.
struct Thing {
  Kind kind = Kind::Soldier;
  Ref<GameObject> object;
  Vector3 position;
};

// The bot's fingers on the screen: one on the stick, one swiping the look
// pad, one on each button it holds. Every move goes through the same device
// events as a player's touches, so the controls answer (and show) as they do
// for a finger.
class Fingers {
 public:
  void Stick(const Control* stick, Vector2 value) {
    if (value.magnitude() < 0.05f || !stick) {
      Lift(kStickFinger);
      return;
    }
    value = Vector2::ClampMagnitude(value, 1.0f);
    // The knob travels about three quarters of the ring's half width.
    const Vector2 at = stick->centre + value * (stick->radius * 0.75f);
    auto& f = fingers_[kStickFinger];
    if (!f.down) {
      // Down in the middle, then out to the point: a stick reads where the finger is.
      Down(kStickFinger, stick->centre);
      f.pending = at;
      f.hasPending = true;
      return;
    }
    Move(kStickFinger, at);
  }

  // Swipes the look pad by pixels this frame, lifting and starting again near
  // its anchor when the finger has travelled far.
  void Look(const Control* pad, std::optional<Vector2> anchor, Vector2 pixels) {
    auto& f = fingers_[kLookFinger];
    if (!pad || !anchor || pixels.magnitude() < 0.5f) {
      if (f.down && ++f.idleFrames > 20) Lift(kLookFinger);
      return;
    }
    f.idleFrames = 0;
    if (!f.down) {
      Down(kLookFinger, *anchor);
      f.anchor = *anchor;
      return;
    }
    const Vector2 next = f.position + pixels;
    if ((next - f.anchor).magnitude() > 240.0f) {
      Lift(kLookFinger);
      return;
    }
    Move(kLookFinger, next);
  }

  // A finger held on the control while on is true. A press that did not
  // take (the button lit no light: it took no touch just then) is lifted
  // and tried again, as a player presses again.
  void Hold(const Control* c, bool on) {
    if (!c) return;
    const Key key = KeyOf(c->target.get());
    auto it = held_.find(key);
    if (on && it == held_.end()) {
      if (!PressableNow(c->target.get())) return;
      const int id = FreeButtonFinger();
      held_[key] = {id, c->target, 0};
      Down(id, c->centre);
    } else if (!on && it != held_.end()) {
      Lift(it->second.finger);
      held_.erase(it);
    }
  }

  // Down and up before the next frame: a click, as a quick tap gives it.
  void Tap(const Control* c) {
    if (!c || !PressableNow(c->target.get())) return;
    const int id = FreeButtonFinger();
    Input::Devices().FingerDown(id, c->centre);
    Input::Devices().FingerUp(id, c->centre);
  }

  // Runs once per frame before the frame: a finger that went down last time
  // moves now to where it was headed.
  void Settle() {
    for (auto& [id, f] : fingers_)
      if (f.down && f.hasPending && f.pressedFrames++ > 0) {
        f.hasPending = false;
        Move(id, f.pending);
      }
    for (auto it = held_.begin(); it != held_.end();) {
      Held& h = it->second;
      const PointerTarget* target = h.target.get();
      if (++h.frames > 2 && (!target || target->pressCount == 0)) {
        Lift(h.finger);
        it = held_.erase(it);
        continue;
      }
      ++it;
    }
  }

  // Lets go of the buttons it no longer means to hold.
  void ReleaseUnless(const Keys& keep) {
    for (auto it = held_.begin(); it != held_.end();) {
      if (keep.count(it->first)) {
        ++it;
        continue;
      }
      Lift(it->second.finger);
      it = held_.erase(it);
    }
  }

  void LiftAll() {
    for (auto& [id, f] : fingers_)
      if (f.down) {
        Input::Devices().FingerUp(id, f.position);
        f.down = false;
      }
    held_.clear();
  }

 private:
  struct Finger {
    bool down = false;
    Vector2 position;
    Vector2 anchor;
    Vector2 pending;
    bool hasPending = false;
    int pressedFrames = 0;
    int idleFrames = 0;
  };
  struct Held {
    int finger = 0;
    Ref<PointerTarget> target;
    int frames = 0;
  };

  void Down(int id, Vector2 p) {
    Finger& f = fingers_[id];
    f = Finger{};
    f.down = true;
    f.position = p;
    Input::Devices().FingerDown(id, p);
  }
  void Move(int id, Vector2 p) {
    Finger& f = fingers_[id];
    if (!f.down || p == f.position) return;
    f.position = p;
    Input::Devices().FingerMove(id, p);
  }
  void Lift(int id) {
    auto it = fingers_.find(id);
    if (it == fingers_.end() || !it->second.down) return;
    Input::Devices().FingerUp(id, it->second.position);
    it->second.down = false;
  }
  int FreeButtonFinger() {
    int id = kFirstButtonFinger;
    for (bool used = true; used; ++id) {
      used = false;
      for (const auto& [key, held] : held_)
        if (held.finger == id) used = true;
      if (auto it = fingers_.find(id); it != fingers_.end() && it->second.down) used = true;
      if (!used) break;
    }
    return id;
  }

  std::map<int, Finger> fingers_;
  std::map<Key, Held> held_;
};

// Where it has been lately, to tell when it makes no headway.
class StuckWatch {
 public:
  // Called often; true for the first call after the bot has meant to move
  // for `seconds` without getting `distance` anywhere.
  bool Update(Vector3 p, bool moving, double now, double seconds, float distance) {
    if (!moving) {
      samples_.clear();
      return false;
    }
    if (samples_.empty() || now - samples_.back().time >= 0.25) samples_.push_back({now, p});
    while (!samples_.empty() && now - samples_.front().time > seconds + 0.5) samples_.erase(samples_.begin());
    if (samples_.empty() || now - samples_.front().time < seconds) return false;
    for (const Sample& s : samples_)
      if (FlatDistance(s.position, p) > distance) return false;
    samples_.clear();
    return true;
  }
  void Reset() { samples_.clear(); }

 private:
  struct Sample {
    double time;
    Vector3 position;
  };
  std::vector<Sample> samples_;
};

}  // namespace

struct Bot::Impl {
  explicit Impl(BotOptions o) : options(std::move(o)), dice(options.seed ^ 0xB07B07ull) {}

  BotOptions options;
  Dice dice;
  const bool trace = std::getenv("IRONSHIFT_BOT_TRACE") != nullptr;
  bool on = false;
  BotAfterEnd afterEnd = BotAfterEnd::Stay;
  BotReport report;
  Fingers fingers;

  // The scene it learned.
  uint64_t sceneLoads = ~0ull;
  Ref<LevelManager> level;
  int framesSinceLearn = kLearnEvery;
  std::vector<Control> controls;
  std::optional<Vector2> lookAnchor;
  Ref<PointerTarget> lookAnchorPad;

  // What it saw.
  std::vector<Thing> things;
  Keys aliveSoldiers, aliveCars, aliveTurrets, burningFires;
  float lastHealth = -1.0f;
  double lastHurt = -100.0;
  double playStarted = -1.0;
  double endBegan = -1.0;  // when the level's end sequence began
  double panelSeen = -1.0;
  double nextEndClick = 0.0;

  // What it is doing.
  Form form = Form::None;
  Ref<GameObject> formObject;
  Ref<GameObject> goal;
  Kind goalKind = Kind::Soldier;
  std::vector<Vector3> route;
  std::size_t routeIndex = 0;
  Vector3 routeGoal;
  double routePlanned = -100.0;
  bool stickWasOn = false;
  double lastMissile = -100.0;
  double lastSwitch = -100.0;
  Ref<GameObject> switchedFrom;
  double dodgeUntil = -100.0;
  float dodgeSide = 1.0f;
  double unstickUntil = -100.0;
  Vector2 unstickStick;
  StuckWatch shortStuck, longStuck;
  std::map<Key, double> avoidUntil;
  std::set<std::string> stuckReported;
  // Extinguishing: the fire it is after, and whether the dragon is its own choice.
  Ref<GameObject> fire;
  double sprayStarted = -1.0;
  bool dragonForFire = false;

  // ---- looking ------------------------------------------------------------

  void Note(const std::string& line) {
    if (options.note) options.note(line);
  }

  void LearnScene() {
    const uint64_t loads = Engine::Current().sceneLoadCount();
    if (loads == sceneLoads) return;
    sceneLoads = loads;
    fingers.LiftAll();
    level = FindObjectOfType<LevelManager>();
    framesSinceLearn = kLearnEvery;
    lookAnchor.reset();
    lookAnchorPad = nullptr;
    things.clear();
    aliveSoldiers.clear();
    aliveCars.clear();
    aliveTurrets.clear();
    burningFires.clear();
    goal = nullptr;
    fire = nullptr;
    dragonForFire = false;
    route.clear();
    lastHealth = -1.0f;
    playStarted = panelSeen = endBegan = -1.0;
    avoidUntil.clear();
    shortStuck.Reset();
    longStuck.Reset();
    if (level) {
      report = BotReport{};
      report.mode = GameManager::Instance().mode;
      report.level = level->Current;
      report.target = level->ScoreToWin;
      report.levelSeconds = level->LevelTime;
    }
  }

  void LearnControls() {
    if (++framesSinceLearn < kLearnEvery) return;
    framesSinceLearn = 0;
    controls = ironshift::LearnControls();
  }

  const Control* FindControl(const std::function<bool(const Control&)>& wants) const {
    for (const Control& c : controls)
      if (c.pressable && wants(c)) return &c;
    return nullptr;
  }
  const Control* Reaching(std::string_view operation) const {
    return FindControl([&](const Control& c) { return c.Reaches(operation); });
  }
  const Control* Feeding(std::string_view input) const {
    return FindControl([&](const Control& c) {
      return (c.kind == ControlKind::InputButton || c.kind == ControlKind::HoldButton) && c.Feeds(input);
    });
  }
  const Control* OfKind(ControlKind kind) const {
    return FindControl([&](const Control& c) { return c.kind == kind; });
  }

  // A point of the look pad that a finger reaches (no button over it).
  std::optional<Vector2> LookAnchor(const Control* pad) {
    if (!pad) return std::nullopt;
    if (lookAnchor && lookAnchorPad.get() == pad->target.get()) return lookAnchor;
    UiSystem* ui = UiSystem::Find();
    if (!ui) return std::nullopt;
    lookAnchorPad = pad->target.get();
    lookAnchor.reset();
    // Out from the middle, first toward the screen's middle, where buttons are fewest.
    for (float r = 0.0f; r <= 1.0f && !lookAnchor; r += 0.1f)
      for (int k = 0; k < 16 && !lookAnchor; ++k) {
        const float a = static_cast<float>(k) * kPi / 8.0f;
        const Vector2 p = pad->centre + Vector2(std::cos(a), std::sin(a)) * (pad->radius * r);
        if (p.x < 0 || p.y < 0 || p.x > static_cast<float>(Screen::width) || p.y > static_cast<float>(Screen::height))
          continue;
        if (UiSystem::HandlerOf(ui->Raycast(p)) == pad->target.get()) lookAnchor = p;
      }
    return lookAnchor;
  }

  static Form FormOf(const GameObject* go) {
    if (!go) return Form::None;
    if (go->GetComponent<HeroCtrl>()) return Form::Robot;
    if (go->GetComponent<DeerControllers>()) return Form::Dragon;
    if (go->GetComponent<MechController>()) return Form::Mech;
    if (go->GetComponent<CarController>()) return Form::Car;
    return Form::None;
  }

  // The enemies, fires and pick-ups standing in the city now; counts what
  // fell since the last look.
  void LookAround() {
    things.clear();
    Keys soldiers, cars, turrets, fires;
    for (GameObject* go : GameObject::FindGameObjectsWithTag("PatrolAi"))
      if (Patrol* p = go->GetComponent<Patrol>(); p && !p->isDead) {
        things.push_back({Kind::Soldier, go, go->transform()->position()});
        soldiers.insert(KeyOf(go));
      }
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Traffic"))
      if (EnemyCarHealth* h = go->GetComponent<EnemyCarHealth>(); h && !h->isDead) {
        things.push_back({Kind::Traffic, go, go->transform()->position()});
        cars.insert(KeyOf(go));
      }
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Turret"))
      if (TurretHealth* h = go->GetComponent<TurretHealth>(); h && !h->isDestroyed) {
        things.push_back({Kind::Turret, go, go->transform()->position()});
        turrets.insert(KeyOf(go));
      }
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Fire")) {
      things.push_back({Kind::Fire, go, go->transform()->position()});
      fires.insert(KeyOf(go));
    }
    for (PowerUps* p : FindObjectsOfType<PowerUps>())
      if (p->collectablestype == Collectables::Health)
        things.push_back({Kind::Health, p->gameObject(), p->transform()->position()});
    // What was there and is not any more fell to someone: while the level
    // runs, that is the bot.
    if (!LevelManager::isCompleteGame && playStarted >= 0) {
      auto count = [](const Keys& before, const Keys& now, int& kills) {
        for (Key k : before)
          if (!now.count(k)) ++kills;
      };
      count(aliveSoldiers, soldiers, report.soldiers);
      count(aliveCars, cars, report.cars);
      count(aliveTurrets, turrets, report.turrets);
      count(burningFires, fires, report.fires);
    }
    aliveSoldiers = std::move(soldiers);
    aliveCars = std::move(cars);
    aliveTurrets = std::move(turrets);
    burningFires = std::move(fires);
  }

  bool SeesFrom(Vector3 eye, const Thing& t) const {
    const Vector3 aim = t.position + Vector3(0, t.kind == Kind::Fire ? 0.5f : 1.2f, 0);
    Vector3 toward = aim - eye;
    const float length = toward.magnitude();
    if (length < 1.5f) return true;
    toward = toward / length;
    RaycastHit hit;
    // The city's solids stand between; the thing itself or what it stands on does not count.
    if (!Physics::Linecast(eye + toward * 1.0f, aim, hit, GameLayers::Bit(GameLayers::kDefault),
                           QueryTriggerInteraction::Ignore))
      return true;
    const GameObject* hitObject = hit.collider ? hit.collider->gameObject() : nullptr;
    for (const Transform* p = hitObject ? hitObject->transform() : nullptr; p; p = p->parent())
      if (p->gameObject() == t.object.get()) return true;
    return hit.distance > length - 2.0f;
  }

  // ---- deciding -----------------------------------------------------------

  void Act() {
    if (!Engine::Exists()) return;
    LearnScene();
    fingers.Settle();
    LevelManager* lm = level.get();
    if (!lm) return;
    LearnControls();
    const double now = Time::timeAsDouble;

    if (LevelManager::isCompleteGame && playStarted >= 0 && endBegan < 0) endBegan = now;
    if (HandleDialogs(lm, now)) return;

    GameObject* player = lm->PlayerMain.get();
    if (!player || !player->activeInHierarchy()) {
      // A form switch plays: the old form is gone and the new one not here yet.
      fingers.Stick(nullptr, {});
      fingers.ReleaseUnless({});
      return;
    }
    if (player != formObject.get()) {
      formObject = player;
      form = FormOf(player);
      route.clear();
      stickWasOn = false;
    }
    LookAround();
    ReadHealth(player, now);
    Play(player, now);
  }

  // The instruction panel, the end dialogs. True while one is up.
  bool HandleDialogs(LevelManager* lm, double now) {
    const Game_Dialogues& d = lm->Game_Elements;
    const bool panel = d.Instruction_Panel && d.Instruction_Panel->activeInHierarchy();
    if (panel) {
      fingers.LiftAll();
      if (panelSeen < 0) panelSeen = now;
      // A player reads the panel for a moment before pressing Play.
      if (Time::unscaledTimeAsDouble - panelSeen > 0.8)
        if (const Control* play = Reaching("HideInstruction")) {
          fingers.Tap(play);
          panelSeen = Time::unscaledTimeAsDouble + 5.0;
        }
      return true;
    }
    if (panelSeen >= 0 && playStarted < 0) {
      playStarted = now;
      report.started = true;
    }
    const bool complete = (d.LevelComplete && d.LevelComplete->activeInHierarchy()) ||
                          (d.FinalComplete && d.FinalComplete->activeInHierarchy());
    const bool failed = d.LevelFailed && d.LevelFailed->activeInHierarchy();
    if (LevelManager::isCompleteGame || complete || failed) {
      fingers.LiftAll();
      if (!report.ended && (complete || failed)) Finish(lm, complete, now);
      if (afterEnd != BotAfterEnd::Stay && (complete || failed) && Time::unscaledTimeAsDouble >= nextEndClick) {
        const Control* next = complete && afterEnd == BotAfterEnd::Next ? Reaching("NextLevel") : nullptr;
        if (!next) next = Reaching("RetryLevel");
        if (next) {
          fingers.Tap(next);
          nextEndClick = Time::unscaledTimeAsDouble + 2.0;
        }
      }
      return true;
    }
    return false;
  }

  void Finish(LevelManager* lm, bool won, double now) {
    LookAround();
    report.ended = true;
    report.won = won;
    report.score = lm->Score;
    // Without a clock the time used is the time played, up to the end.
    report.secondsUsed = report.levelSeconds < 0.0f
                             ? static_cast<float>((endBegan >= 0 ? endBegan : now) - std::max(playStarted, 0.0))
                             : report.levelSeconds - std::max(lm->LevelTime, 0.0f);
    Summarise(lm, won, now);
    char line[160];
    std::snprintf(line, sizeof line, "bot: level %d of mode %d %s in %.0f s, score %d%s", report.level, report.mode,
                  won ? "won" : "lost", static_cast<double>(report.secondsUsed), report.score,
                  report.mode == 2 ? "" : (" / " + std::to_string(report.target)).c_str());
    Note(line + (won || report.why.empty() ? std::string() : ": " + report.why));
  }

  void Summarise(LevelManager* lm, bool won, double now) {
    if (won) return;
    if (report.health <= 0.0f) {
      report.deaths = 1;
      report.why = "its health ran out";
      if (now - lastHurt < 3.0) report.why += " under fire near " + Where(formObject ? formObject->transform()->position() : Vector3());
    } else if (lm->LevelTime <= 0.0f && report.mode == 2) {
      report.why = "the clock ran out with " + std::to_string(lm->Objectives) + " turrets standing";
    } else if (lm->LevelTime <= 0.0f) {
      report.why = "the clock ran out at " + std::to_string(lm->Score) + " of " + std::to_string(lm->ScoreToWin) + " points";
    } else {
      report.why = "the level ended with health and time left";
    }
  }

  void ReadHealth(GameObject* player, double now) {
    const std::optional<FormHealth> h = ReadFormHealth(player);
    if (!h) return;
    if (lastHealth >= 0.0f && h->current < lastHealth - 0.01f) lastHurt = now;
    lastHealth = h->current;
    report.health = h->current;
    report.startingHealth = h->starting;
    if (level) report.score = level->Score;
  }

  float HealthShare() const {
    return report.startingHealth > 0.0f ? report.health / report.startingHealth : 1.0f;
  }

  const Thing* Nearest(Vector3 from, const std::function<bool(const Thing&)>& wants, double now) const {
    const Thing* best = nullptr;
    float bestDistance = 1e9f;
    for (const Thing& t : things) {
      if (!wants(t)) continue;
      if (auto it = avoidUntil.find(KeyOf(t.object.get())); it != avoidUntil.end() && it->second > now) continue;
      const float d = FlatDistance(from, t.position);
      if (d < bestDistance) {
        bestDistance = d;
        best = &t;
      }
    }
    return best;
  }

  static bool IsThreat(const Thing& t) {
    return t.kind == Kind::Soldier || t.kind == Kind::Traffic || t.kind == Kind::Turret;
  }

  void Play(GameObject* player, double now) {
    const Vector3 p = player->transform()->position();
    const Vector3 eye = p + Vector3(0, 1.6f, 0);
    Keys holding;
    Vector2 stick;
    Vector2 look;

    // Landing first: the robot starts the level in the air.
    if (form == Form::Robot) {
      HeroCtrl* hero = player->GetComponent<HeroCtrl>();
      if (hero && hero->baseState == BaseState::Fly && !hero->Grounded())
        if (const Control* land = Reaching("flyend")) {
          if (Time::frameCount % 30 == 0) fingers.Tap(land);
        }
    }

    // The threat in sight and in reach of the guns comes first.
    const Thing* threat = Nearest(p, [&](const Thing& t) {
      return IsThreat(t) && FlatDistance(p, t.position) < (t.kind == Kind::Turret ? 26.0f : 30.0f) && SeesFrom(eye, t);
    }, now);
    const bool hurt = now - lastHurt < 2.0;
    const float healthShare = HealthShare();

    const Thing* target = nullptr;
    bool engage = false;
    if (form == Form::Dragon && fire && fire->activeInHierarchy() && !(threat && healthShare < 0.5f)) {
      target = Nearest(p, [&](const Thing& t) { return t.object == fire; }, now);
    } else if (healthShare < 0.45f) {
      target = Nearest(p, [](const Thing& t) { return t.kind == Kind::Health; }, now);
      if (!target && threat) {
        target = threat;
        engage = true;
      }
    } else if (threat && form != Form::Dragon) {
      target = threat;
      engage = true;
    }
    if (!target) target = ChooseGoal(p, now);

    if (form == Form::Dragon && (!fire || !fire->activeInHierarchy())) {
      // The fire is out (or gone): back to the robot, unless another burns close by.
      const Thing* next = Nearest(p, [](const Thing& t) { return t.kind == Kind::Fire; }, now);
      if (dragonForFire && next && FlatDistance(p, next->position) < 45.0f && healthShare > 0.5f) {
        fire = next->object;
        target = next;
      } else {
        SwitchForm("Transform", now, "back to the robot");
        fingers.Stick(OfKind(ControlKind::Joystick), {});
        fingers.ReleaseUnless({});
        return;
      }
    }
    if (!target) {
      fingers.Stick(OfKind(ControlKind::Joystick), {});
      fingers.ReleaseUnless({});
      return;
    }
    if (target->object != goal) {
      goal = target->object;
      goalKind = target->kind;
      route.clear();
      shortStuck.Reset();
      longStuck.Reset();
    }

    const float distance = FlatDistance(p, target->position);
    Vector3 heading = Heading(player);
    const Vector3 viewForward = ViewForward(player);

    if (engage) {
      // Face it, stand (or close in), fire; dodge sideways when hit and hurt.
      const float yaw = YawTo(stickWasOn ? heading : viewForward, target->position - p);
      look = LookFor(yaw);
      if (distance > 22.0f) stick.y = 0.6f;
      if (distance < 6.0f && target->kind == Kind::Soldier) stick.y = -0.6f;
      if (hurt && healthShare < 0.6f) {
        if (now > dodgeUntil) {
          dodgeSide = dice.Chance(0.5) ? 1.0f : -1.0f;
          dodgeUntil = now + 1.2 + dice.Unit();
        }
        stick.x = dodgeSide;
      }
      const bool aimed = std::fabs(yaw) < 12.0f || AutoAim::isAimset;
      if (aimed) holding.insert(HoldFire());
      if (std::fabs(yaw) < 8.0f && distance < 28.0f && now - lastMissile > 1.5)
        if (const Control* missile = Reaching("MissileFire")) {
          fingers.Tap(missile);
          lastMissile = now;
        }
      if (form == Form::Mech && distance < 6.0f && Time::frameCount % 90 == 0)
        if (const Control* stomp = Feeding("Melee Attack")) fingers.Tap(stomp);
      Steer(player, stick, look, holding, now, distance, stick.magnitude() > 0.3f);
      return;
    }

    // A fire: walk up as the robot, turn into the dragon, spray it out.
    if (target->kind == Kind::Fire) {
      fire = target->object;
      if (form == Form::Robot && distance < 16.0f) {
        if (SwitchForm("Transform", now, "into the dragon for the fire at " + Where(target->position))) {
          dragonForFire = true;
          sprayStarted = -1.0;
        }
        Steer(player, {}, {}, holding, now, distance, false);
        return;
      }
      if (form == Form::Dragon && distance < 9.5f) {
        // Stand a few steps off, turn to face it on the look pad (the dragon
        // turns where it stands), spray once it is in front.
        const float yaw = YawTo(heading, target->position - p);
        if (distance < 4.5f) stick = CameraRelative(Flat(p - target->position).normalized());
        else look = LookFor(yaw, kDragonDegreesPerPixel);
        if (std::fabs(yaw) < 15.0f && distance >= 4.5f) {
          if (const Control* water = Feeding("Fire")) holding.insert(KeyOf(water->target.get()));
          else if (const Control* shoot = Reaching("Shoot")) holding.insert(KeyOf(shoot->target.get()));
          if (sprayStarted < 0) sprayStarted = now;
        }
        if (sprayStarted >= 0 && now - sprayStarted > 8.0) {
          // It will not go out from here: try it from another side later.
          avoidUntil[KeyOf(fire.get())] = now + 20.0;
          fire = nullptr;
          sprayStarted = -1.0;
        }
        Steer(player, stick, look, holding, now, distance, false);
        return;
      }
    }

    // Walk (or drive) there around the buildings.
    const Vector3 waypoint = NextWaypoint(p, target->position, now);
    const Vector3 toward = Flat(waypoint - p);
    const float arrive = target->kind == Kind::Health ? 0.5f : 6.0f;
    if (distance > arrive) {
      if (form == Form::Dragon) {
        stick = CameraRelative(toward.normalized());
      } else {
        const float yaw = YawTo(stickWasOn ? heading : viewForward, toward);
        look = LookFor(yaw);
        stick.y = std::fabs(yaw) < 70.0f ? 1.0f : 0.25f;
        if (form == Form::Mech) {
          stick.x = Mathf::Clamp(yaw / 40.0f, -1.0f, 1.0f);
          look = {};
        }
      }
    }
    // Shots at what comes into view on the way.
    if (threat && form != Form::Dragon) holding.insert(HoldFire());
    Steer(player, stick, look, holding, now, distance, distance > arrive);
  }

  // What to go for when nothing is in the sights.
  const Thing* ChooseGoal(Vector3 p, double now) {
    auto nearest = [&](Kind kind) { return Nearest(p, [kind](const Thing& t) { return t.kind == kind; }, now); };
    const Thing* soldier = nearest(Kind::Soldier);
    const Thing* flame = form == Form::Mech ? nullptr : nearest(Kind::Fire);
    const Thing* turret = nearest(Kind::Turret);
    // The free world has no score to reach: its turrets are what closes it
    // (the soldiers that come are fought on the way).
    if (report.mode == 2 && turret) return turret;
    // On the numbered tracks points come first: soldiers pay most, a fire
    // close by is worth the detour; then cars and turrets.
    if (flame && (!soldier || FlatDistance(p, flame->position) + 25.0f < FlatDistance(p, soldier->position)))
      return flame;
    if (soldier) return soldier;
    if (flame) return flame;
    if (const Thing* car = nearest(Kind::Traffic)) return car;
    return turret;
  }

  Key HoldFire() {
    if (const Control* c = Feeding("Fire")) return KeyOf(c->target.get());
    if (const Control* c = Reaching("StartShooting")) return KeyOf(c->target.get());
    return 0;
  }

  // The way the form goes when pushed forward, and the way the view looks.
  Vector3 Heading(GameObject* player) const { return Flat(player->transform()->forward()); }
  Vector3 ViewForward(GameObject* player) const {
    if (Camera* c = Camera::main()) return Flat(c->transform()->forward());
    return Heading(player);
  }

  // A stick value that moves a camera-relative form (the dragon) along a world direction.
  Vector2 CameraRelative(Vector3 direction) const {
    Camera* c = Camera::main();
    if (!c) return {0, 1};
    const Vector3 f = Flat(c->transform()->forward()).normalized();
    const Vector3 r = Flat(c->transform()->right()).normalized();
    Vector2 v(Vector3::Dot(direction, r), Vector3::Dot(direction, f));
    // The dragon takes no sideways push below half the stick.
    if (std::fabs(v.x) < 0.5f && std::fabs(v.x) > 0.15f) v.x = v.x > 0 ? 0.5f : -0.5f;
    return v.magnitude() > 1e-4f ? v.normalized() : Vector2(0, 1);
  }

  // Pixels of swipe that turn the view (or the moving robot) by about half the
  // angle each frame.
  Vector2 LookFor(float yawDegrees, float degreesPerPixel = 0.0f) const {
    if (std::fabs(yawDegrees) < 1.5f) return {};
    const float perPixel = degreesPerPixel > 0.0f ? degreesPerPixel : stickWasOn ? kRobotDegreesPerPixel : kViewDegreesPerPixel;
    return {Mathf::Clamp(0.5f * yawDegrees / perPixel, -70.0f, 70.0f), 0.0f};
  }

  Vector3 NextWaypoint(Vector3 p, Vector3 goalPosition, double now) {
    if (route.empty() || now - routePlanned > 1.5 || FlatDistance(routeGoal, goalPosition) > 4.0f) {
      routePlanned = now;
      routeGoal = goalPosition;
      route.clear();
      routeIndex = 0;
      NavMeshHit from, to;
      if (NavMesh::hasData() && NavMesh::SamplePosition(p, from, 4.0f) && NavMesh::SamplePosition(goalPosition, to, 6.0f))
        NavMesh::CalculatePath(from.position, to.position, route);
      if (route.empty()) route = {goalPosition};
    }
    while (routeIndex + 1 < route.size() && FlatDistance(p, route[routeIndex]) < 1.8f) ++routeIndex;
    return route[routeIndex];
  }

  bool SwitchForm(const char* operation, double now, const std::string& why) {
    // A switch takes 2.5 s and blocks the next for 3 s; a press that changed
    // nothing (the first seconds of a level allow none) is tried again soon.
    const bool nothingHappened = formObject && formObject->activeInHierarchy() && formObject == switchedFrom;
    if (now - lastSwitch < (nothingHappened ? 1.0 : 3.2)) return false;
    const Control* c = Reaching(operation);
    if (!c) return false;
    fingers.Tap(c);
    lastSwitch = now;
    switchedFrom = formObject;
    Note("bot: turning " + why);
    return true;
  }

  // Hands the stick, the look and the buttons to the fingers, with the stuck
  // watch in between: no headway for a few seconds tries a way round, ten
  // seconds is reported with the place.
  void Steer(GameObject* player, Vector2 stick, Vector2 look, const Keys& holdingIn, double now,
             float distance, bool meansToMove) {
    Keys holding = holdingIn;
    holding.erase(0);
    const Vector3 p = player->transform()->position();
    if (now < unstickUntil) {
      stick = unstickStick;
      if (const Control* jump = Feeding("Jump")) holding.insert(KeyOf(jump->target.get()));
    } else if (shortStuck.Update(p, meansToMove, now, 2.5, 0.8f)) {
      // Back off at an angle and hop, as a player does against a wall.
      unstickStick = Vector2(dice.Chance(0.5) ? 0.9f : -0.9f, -0.5f);
      unstickUntil = now + 1.0;
      route.clear();
    }
    if (longStuck.Update(p, meansToMove, now, kStuckSeconds, 2.0f)) {
      const std::string where = "for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s at " + Where(p) +
                                " on the way to " + KindName(goalKind) + " " + std::to_string(static_cast<int>(distance)) +
                                " units off";
      const std::string cell = Where(Vector3(std::round(p.x / 10) * 10, 0, std::round(p.z / 10) * 10));
      if (stuckReported.insert(cell).second) {
        report.stuck.push_back(where);
        Note("bot: stuck " + where);
      }
      if (goal) avoidUntil[KeyOf(goal.get())] = now + 30.0;
      goal = nullptr;
      route.clear();
    }

    const Control* joystick = OfKind(ControlKind::Joystick);
    if (form == Form::Car) {
      DriveCar(stick, holding);
    } else {
      fingers.Stick(joystick, stick);
    }
    fingers.Look(OfKind(ControlKind::LookPad), LookAnchor(OfKind(ControlKind::LookPad)), look);
    for (const Control& c : controls)
      if (holding.count(KeyOf(c.target.get())) && c.pressable) fingers.Hold(&c, true);
    fingers.ReleaseUnless(holding);
    stickWasOn = stick.magnitude() > 0.05f;
    if (trace && Time::frameCount % 30 == 0) Trace(now, distance, stick, look, holding);
  }

  // One line of what it does, for who debugs it (IRONSHIFT_BOT_TRACE=1).
  void Trace(double now, float distance, Vector2 stick, Vector2 look, const Keys& holding) {
    static const char* forms[] = {"none", "robot", "dragon", "car", "mech"};
    char line[200];
    std::snprintf(line, sizeof line, "bot: at %.1f s as the %s, after %s %.1f units off, stick (%.2f, %.2f), swipe %.0f",
                  now, forms[static_cast<int>(form)], KindName(goalKind), static_cast<double>(distance),
                  static_cast<double>(stick.x), static_cast<double>(stick.y), static_cast<double>(look.x));
    std::string held;
    for (const Control& c : controls)
      if (holding.count(KeyOf(c.target.get()))) held += (held.empty() ? ", holding " : ", ") + c.label;
    Note(line + held);
  }

  // The car's pedals and wheel are buttons held; with none, the stick.
  void DriveCar(Vector2 stick, Keys& holding) {
    const Control* gas = Reaching("Accelerate");
    if (!gas) {
      fingers.Stick(OfKind(ControlKind::Joystick), stick);
      return;
    }
    if (stick.y > 0.3f) holding.insert(KeyOf(gas->target.get()));
    if (stick.y < -0.3f)
      if (const Control* back = Reaching("Reverse")) holding.insert(KeyOf(back->target.get()));
    if (stick.x < -0.3f)
      if (const Control* left = Reaching("SteerLeft")) holding.insert(KeyOf(left->target.get()));
    if (stick.x > 0.3f)
      if (const Control* right = Reaching("SteerRight")) holding.insert(KeyOf(right->target.get()));
  }
};

Bot::Bot(BotOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Bot::~Bot() = default;

void Bot::SetOn(bool on) {
  if (impl_->on == on) return;
  impl_->on = on;
  if (!on && Engine::Exists()) impl_->fingers.LiftAll();
}

bool Bot::on() const { return impl_->on; }

void Bot::SetAfterEnd(BotAfterEnd afterEnd) { impl_->afterEnd = afterEnd; }

void Bot::Act() {
  if (impl_->on) impl_->Act();
}

const BotReport& Bot::report() const { return impl_->report; }

}  // namespace ironshift
