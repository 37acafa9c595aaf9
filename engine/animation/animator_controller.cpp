/*
 * Builds animation controllers through chained edit calls and turns them into flat, indexed tables
 * for playback. Adding states, transitions, conditions or blend tree children, or changing layer
 * settings, notes an asset edit. Prepare compares the current revision with the one it last built
 * from and, when they differ, runs Compiler over the whole controller. Compiler stores parameters
 * first, then states, transitions, motions and clips, and last bones and key tables, since later
 * steps look up indices made by earlier ones. Names are hashed along the way and remembered so
 * that a hash can be turned back into text.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "engine/animation/compiled_controller.h"
#include "engine/core/component.h"
#include "engine/core/log.h"

namespace ironshift {

namespace {

// Maps hashes back to names for the whole process. The mutex guards the map, so code must hold it
// for as long as it uses an iterator or reference into names.
struct NameRegistry {
  std::mutex mutex;
  std::unordered_map<int32_t, std::string> names;
};

// The function-local static is built on first use, and the language makes that first use
// thread-safe. It can therefore be called while other globals are still being set up.
NameRegistry& Names() {
  static NameRegistry registry;
  return registry;
}

void RememberName(int32_t hash, const std::string& name) {
  NameRegistry& r = Names();
  std::lock_guard lock(r.mutex);
  // try_emplace leaves an existing entry alone, so when two names share a hash the first one
  // remembered stays.
  r.names.try_emplace(hash, name);
}

}  // namespace

// 32-bit FNV-1a over the bytes of the name, so case matters. Distinct names can still collide;
// Compiler::Run reports that for parameters.
int32_t AnimatorHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // give the same name different hashes on different platforms.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  // 0 is kept for "no state".
  if (h == 0) h = 1;
  // Large values come out negative, so the sign of a hash says nothing about whether it is valid.
  return static_cast<int32_t>(h);
}

// Finds names that went through Compiler; hashing a name does not register it. An unknown hash
// gives an empty string. The result is a copy, so it stays usable after the lock is released.
std::string AnimatorNameOfHash(int32_t hash) {
  NameRegistry& r = Names();
  std::lock_guard lock(r.mutex);
  auto it = r.names.find(hash);
  return it == r.names.end() ? std::string() : it->second;
}

// typeid on a polymorphic object gives its run-time class, so derived behaviours get their own
// name without overriding this.
std::string StateMachineBehaviour::className() const { return component_detail::ReadableTypeName(typeid(*this)); }

// ---------------------------------------------------------------------------
// Blend trees

BlendTree::BlendTree(BlendTreeType type, std::string parameter, std::string parameterY)
    : blendType_(type), parameter_(std::move(parameter)), parameterY_(std::move(parameterY)) {}

// The second parameter stays empty; FillMotion looks it up for 2D trees alone.
std::shared_ptr<BlendTree> BlendTree::Create1D(std::string parameter) {
  return std::make_shared<BlendTree>(BlendTreeType::Simple1D, std::move(parameter), std::string());
}

std::shared_ptr<BlendTree> BlendTree::Create2D(std::string parameterX, std::string parameterY) {
  return std::make_shared<BlendTree>(BlendTreeType::FreeformCartesian2D, std::move(parameterX), std::move(parameterY));
}

// Fills both the threshold and the position, whatever the tree's type: threshold 2 also gives
// position (2, 0).
BlendTree& BlendTree::AddChild(Motion motion, float threshold) {
  animation_detail::NoteAssetEdit();
  children_.push_back({std::move(motion), threshold, Vector2(threshold, 0.0f), 1.0f});
  return *this;
}

// The threshold is taken from x, so position (3, 4) gives threshold 3. In a 1D tree that x decides
// the child's place in the order.
BlendTree& BlendTree::AddChild(Motion motion, Vector2 position) {
  animation_detail::NoteAssetEdit();
  children_.push_back({std::move(motion), position.x, position, 1.0f});
  return *this;
}

// ---------------------------------------------------------------------------
// Transitions

AnimatorStateTransition& AnimatorStateTransition::AddCondition(AnimatorConditionMode mode, float threshold,
                                                               std::string parameter) {
  // Conditions are copied into the prepared form, so adding one must note an edit or animators
  // would go on using the old list.
  animation_detail::NoteAssetEdit();
  conditions_.push_back({mode, std::move(parameter), threshold});
  return *this;
}

AnimatorStateTransition& AnimatorStateTransition::When(std::string parameter) {
  return AddCondition(AnimatorConditionMode::If, 0.0f, std::move(parameter));
}
AnimatorStateTransition& AnimatorStateTransition::WhenNot(std::string parameter) {
  return AddCondition(AnimatorConditionMode::IfNot, 0.0f, std::move(parameter));
}
AnimatorStateTransition& AnimatorStateTransition::WhenGreater(std::string parameter, float threshold) {
  return AddCondition(AnimatorConditionMode::Greater, threshold, std::move(parameter));
}
AnimatorStateTransition& AnimatorStateTransition::WhenLess(std::string parameter, float threshold) {
  return AddCondition(AnimatorConditionMode::Less, threshold, std::move(parameter));
}
// The value is kept as a float, which holds whole numbers exactly up to 16777216 in size.
AnimatorStateTransition& AnimatorStateTransition::WhenEquals(std::string parameter, int value) {
  return AddCondition(AnimatorConditionMode::Equals, static_cast<float>(value), std::move(parameter));
}
AnimatorStateTransition& AnimatorStateTransition::WhenNotEqual(std::string parameter, int value) {
  return AddCondition(AnimatorConditionMode::NotEqual, static_cast<float>(value), std::move(parameter));
}
// Turns the exit time on as well as setting it. Like the setters below, it notes no edit: the
// prepared transition keeps a pointer to this object, so these numbers can be read from it
// directly.
AnimatorStateTransition& AnimatorStateTransition::ExitTime(float normalizedTime) {
  hasExitTime = true;
  exitTime = normalizedTime;
  return *this;
}
// Sets the unit together with the number. For a source state 2 seconds long, Duration(0.1f) means
// 0.1 seconds, while NormalizedDuration(0.1f) means 0.2 seconds.
AnimatorStateTransition& AnimatorStateTransition::Duration(float seconds) {
  duration = seconds;
  hasFixedDuration = true;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::NormalizedDuration(float fractionOfSource) {
  duration = fractionOfSource;
  hasFixedDuration = false;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::Offset(float normalizedTime) {
  offset = normalizedTime;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::Interruptible(TransitionInterruptionSource source) {
  interruptionSource = source;
  return *this;
}
AnimatorStateTransition& AnimatorStateTransition::ToSelf(bool allowed) {
  canTransitionToSelf = allowed;
  return *this;
}

// ---------------------------------------------------------------------------
// States and machines

AnimatorState::AnimatorState(std::string name, Motion motion, AnimatorStateMachine* machine)
    : name_(std::move(name)), motion_(std::move(motion)), machine_(machine) {}

AnimatorState& AnimatorState::SetTag(std::string tag) {
  animation_detail::NoteAssetEdit();
  tag_ = std::move(tag);
  return *this;
}

AnimatorState& AnimatorState::SetMotion(Motion motion) {
  animation_detail::NoteAssetEdit();
  motion_ = std::move(motion);
  return *this;
}

AnimatorState& AnimatorState::SetSpeedParameter(std::string parameter) {
  animation_detail::NoteAssetEdit();
  speedParameter_ = std::move(parameter);
  return *this;
}

// The transition is held through a unique_ptr, so the returned reference stays valid as more are
// added. The destination is a plain pointer and is not owned. Whether it lies in the same
// controller and layer is checked when the controller is prepared.
AnimatorStateTransition& AnimatorState::AddTransition(AnimatorState& destination) {
  animation_detail::NoteAssetEdit();
  auto& t = transitions_.emplace_back(std::make_unique<AnimatorStateTransition>());
  t->destinationState_ = &destination;
  return *t;
}

// Keeps the machine rather than its default state. EntryOf picks the state at preparation, so a
// default set after this call still counts.
AnimatorStateTransition& AnimatorState::AddTransition(AnimatorStateMachine& destination) {
  animation_detail::NoteAssetEdit();
  auto& t = transitions_.emplace_back(std::make_unique<AnimatorStateTransition>());
  t->destinationMachine_ = &destination;
  return *t;
}

// Stores no destination; AddTransition in Compiler works it out from the parent of this state's
// machine.
AnimatorStateTransition& AnimatorState::AddExitTransition() {
  animation_detail::NoteAssetEdit();
  auto& t = transitions_.emplace_back(std::make_unique<AnimatorStateTransition>());
  t->isExit_ = true;
  return *t;
}

// Takes ownership of the prototype. The clone function goes with it because it alone knows the
// concrete class to copy.
void AnimatorState::AddBehaviourPrototype(std::unique_ptr<StateMachineBehaviour> b, BehaviourCloner clone) {
  animation_detail::NoteAssetEdit();
  behaviours_.push_back({std::move(b), clone});
}

AnimatorStateMachine::AnimatorStateMachine(std::string name, AnimatorStateMachine* parent)
    : name_(std::move(name)), parent_(parent) {}

AnimatorState& AnimatorStateMachine::AddState(std::string name, Motion motion) {
  animation_detail::NoteAssetEdit();
  // Plain new is used because the constructor is private and open to this class as a friend, which
  // make_unique is not. Passing this lets the state find its machine for exit transitions and for
  // the check in SetDefaultState.
  auto& s = states_.emplace_back(new AnimatorState(std::move(name), std::move(motion), this));
  if (!defaultState_) defaultState_ = s.get();
  return *s;
}

AnimatorStateMachine& AnimatorStateMachine::AddStateMachine(std::string name) {
  animation_detail::NoteAssetEdit();
  // The parent link is what an exit transition follows outwards; a layer's top machine has a null
  // parent.
  auto& m = machines_.emplace_back(new AnimatorStateMachine(std::move(name), this));
  return *m;
}

AnimatorStateTransition& AnimatorStateMachine::AddAnyStateTransition(AnimatorState& destination) {
  animation_detail::NoteAssetEdit();
  auto& t = anyTransitions_.emplace_back(std::make_unique<AnimatorStateTransition>());
  t->destinationState_ = &destination;
  return *t;
}

AnimatorStateMachine& AnimatorStateMachine::SetDefaultState(AnimatorState& state) {
  animation_detail::NoteAssetEdit();
  // A state of a nested machine is refused too, as its machine is the nested one. The old default
  // then stays in place.
  if (&state.machine() != this) {
    Log::ErrorF("state machine '", name_, "': default state '", state.name(), "' belongs to another machine");
    return *this;
  }
  defaultState_ = &state;
  return *this;
}

// Resolves a path one machine at a time, cutting at the first dot. For "Combo.Punch1" it first
// looks for a state with that whole name, then searches machine "Combo" for "Punch1". Gives null
// when nothing matches.
AnimatorState* AnimatorStateMachine::FindState(std::string_view path) const {
  const auto dot = path.find('.');
  if (dot != std::string_view::npos) {
    // Names may themselves hold dots ("slash2.5"): try the state first.
    for (const auto& s : states_)
      if (s->name() == path) return s.get();
    if (AnimatorStateMachine* m = FindStateMachine(path.substr(0, dot)))
      if (AnimatorState* s = m->FindState(path.substr(dot + 1))) return s;
    return nullptr;
  }
  for (const auto& s : states_)
    if (s->name() == path) return s.get();
  return nullptr;
}

// Looks at direct children, not deeper ones. With equal names the one added first wins.
AnimatorStateMachine* AnimatorStateMachine::FindStateMachine(std::string_view name) const {
  for (const auto& m : machines_)
    if (m->name() == name) return m.get();
  return nullptr;
}

// The machine is built from name_ because the argument has already been moved from. This relies on
// name_ being declared before machine_ in the class, since members are initialised in declaration
// order.
AnimatorControllerLayer::AnimatorControllerLayer(std::string name)
    : name_(std::move(name)), machine_(new AnimatorStateMachine(name_, nullptr)) {}

AnimatorControllerLayer& AnimatorControllerLayer::SetBlendingMode(AnimatorLayerBlendingMode mode) {
  animation_detail::NoteAssetEdit();
  blending_ = mode;
  return *this;
}

AnimatorControllerLayer& AnimatorControllerLayer::SetIKPass(bool on) {
  animation_detail::NoteAssetEdit();
  ikPass_ = on;
  return *this;
}

AnimatorControllerLayer& AnimatorControllerLayer::SetMask(AvatarMask mask) {
  animation_detail::NoteAssetEdit();
  mask_ = std::move(mask);
  return *this;
}

// ---------------------------------------------------------------------------
// The controller

AnimatorController::AnimatorController(std::string name) : name(std::move(name)) {}
AnimatorController::~AnimatorController() = default;

std::shared_ptr<AnimatorController> AnimatorController::Create(std::string name) {
  return std::make_shared<AnimatorController>(std::move(name));
}

AnimatorController& AnimatorController::AddParameter(std::string paramName, AnimatorControllerParameterType type) {
  animation_detail::NoteAssetEdit();
  for (auto& p : parameters_)
    if (p.name == paramName) {
      // The whole entry is replaced in its old position, so its former type and default values are
      // dropped and the other parameters keep their indices.
      p = AnimatorControllerParameter{std::move(paramName), type};
      return *this;
    }
  parameters_.push_back(AnimatorControllerParameter{std::move(paramName), type});
  return *this;
}

AnimatorController& AnimatorController::AddFloat(std::string paramName, float defaultValue) {
  AddParameter(std::move(paramName), AnimatorControllerParameterType::Float);
  parameters_.back().defaultFloat = defaultValue;
  return *this;
}

AnimatorController& AnimatorController::AddInt(std::string paramName, int defaultValue) {
  AddParameter(std::move(paramName), AnimatorControllerParameterType::Int);
  parameters_.back().defaultInt = defaultValue;
  return *this;
}

AnimatorController& AnimatorController::AddBool(std::string paramName, bool defaultValue) {
  AddParameter(std::move(paramName), AnimatorControllerParameterType::Bool);
  parameters_.back().defaultBool = defaultValue;
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string paramName) {
  return AddParameter(std::move(paramName), AnimatorControllerParameterType::Trigger);
}

// Layers are numbered in the order they are added. Each is held through a unique_ptr, so the
// returned reference survives later additions.
AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName) {
  animation_detail::NoteAssetEdit();
  return *layers_.emplace_back(new AnimatorControllerLayer(std::move(layerName)));
}

std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  // May rebuild the prepared form. The pointer returned here can be a temporary that ends before
  // the loop body runs; compiled_ holds the same form and keeps it alive. ClipIndex has already
  // removed duplicates.
  for (const auto& clip : Prepare()->clips) out.push_back(clip.clip);
  return out;
}

namespace {

// Builds the prepared form; reports what does not fit to the log and leaves it out.
class Compiler {
 public:
  Compiler(const AnimatorController& controller, CompiledController& out) : controller_(controller), out_(out) {}

  // Fills an empty CompiledController in one pass and is meant to run once per object, as it
  // appends to the tables. The order matters: transitions need the sorted parameter lookup and the
  // state indices, and bones need the list of clips.
  void Run(const std::vector<AnimatorControllerParameter>& parameters, int layerCount) {
    for (const auto& p : parameters) {
      const int32_t hash = p.nameHash();
      RememberName(hash, p.name);
      out_.parameters.push_back({p.name, hash, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
    }
    for (int i = 0; i < static_cast<int>(out_.parameters.size()); ++i)
      out_.parameterLookup.emplace_back(out_.parameters[static_cast<std::size_t>(i)].hash, i);
    // Sorts by hash and then by index, which the binary search in FindParameter depends on and
    // which puts equal hashes side by side for the check below.
    std::sort(out_.parameterLookup.begin(), out_.parameterLookup.end());
    for (std::size_t i = 1; i < out_.parameterLookup.size(); ++i)
      if (out_.parameterLookup[i].first == out_.parameterLookup[i - 1].first)
        Problem("parameters '" + out_.parameters[static_cast<std::size_t>(out_.parameterLookup[i].second)].name +
                "' and '" + out_.parameters[static_cast<std::size_t>(out_.parameterLookup[i - 1].second)].name +
                "' have the same hash; rename one");

    // States first, so transitions can name them by index.
    for (int li = 0; li < layerCount; ++li) {
      const AnimatorControllerLayer& layer = controller_.layer(li);
      CompiledController::Layer l;
      l.source = &layer;
      l.name = layer.name();
      l.stateBegin = static_cast<int>(out_.states.size());
      // Appends the states of the layer and its nested machines in one block, so stateBegin to
      // stateEnd, end excluded, covers the layer.
      AddStates(layer.stateMachine(), "", li, layer.name());
      l.stateEnd = static_cast<int>(out_.states.size());
      l.entryState = EntryOf(&layer.stateMachine());
      // Falls back to the layer's first state when no entry is found. A layer without states keeps
      // -1.
      if (l.entryState < 0 && l.stateEnd > l.stateBegin) l.entryState = l.stateBegin;
      out_.layers.push_back(std::move(l));
    }
    for (int li = 0; li < layerCount; ++li) {
      auto& l = out_.layers[static_cast<std::size_t>(li)];
      // Any-state transitions of a layer form one block in the shared table. The blocks are
      // written layer by layer, before the transitions of single states, so the ranges do not mix.
      l.anyBegin = static_cast<int>(out_.transitions.size());
      AddAnyTransitions(controller_.layer(li).stateMachine(), li);
      l.anyEnd = static_cast<int>(out_.transitions.size());
    }
    for (std::size_t si = 0; si < out_.states.size(); ++si) {
      const AnimatorState* s = out_.states[si].source;
      // The range is measured around the calls because AddTransition may leave a transition out,
      // so the count can be lower than in the source.
      out_.states[si].transitionBegin = static_cast<int>(out_.transitions.size());
      for (const auto& t : s->transitions()) AddTransition(*t, s, false, out_.states[si].layer);
      out_.states[si].transitionEnd = static_cast<int>(out_.transitions.size());
      out_.states[si].behaviourBegin = static_cast<int>(out_.behaviours.size());
      for (const auto& b : s->behaviours()) out_.behaviours.push_back(&b);
      out_.states[si].behaviourEnd = static_cast<int>(out_.behaviours.size());
      if (!s->speedParameter().empty()) out_.states[si].speedParameter = FloatParameter(s->speedParameter(), s->name());
      if (s->motion()) {
        // The root node is reserved before FillMotion, which writes into that slot and appends
        // child nodes behind it. A state without a motion gets no node.
        out_.states[si].motion = static_cast<int>(out_.motions.size());
        out_.motions.emplace_back();
        FillMotion(out_.states[si].motion, s->motion(), s->name(), 0);
      }
    }
    // Must follow the loop above, which collects the clips. The next line in turn needs the
    // hasEvents flag that BuildBones sets on each clip.
    BuildBones();
    for (auto& st : out_.states) st.hasEvents = st.motion >= 0 && MotionHasEvents(st.motion);
  }

 private:
  // Logs and returns; the caller decides whether to skip the item or carry on.
  void Problem(const std::string& what) { Log::ErrorF("animator controller '", controller_.name, "': ", what); }

  // Adds a machine's own states, then goes into its nested machines with a longer prefix. State
  // "Punch1" in machine "Combo" of layer "Base" gets full path "Combo.Punch1", layer path
  // "Base.Combo.Punch1" and short name "Punch1", all hashed and remembered.
  void AddStates(const AnimatorStateMachine& m, const std::string& prefix, int layer, const std::string& layerName) {
    for (const auto& s : m.states()) {
      CompiledController::State st;
      st.source = s.get();
      st.layer = layer;
      st.fullPath = prefix + s->name();
      st.fullPathHash = AnimatorHash(st.fullPath);
      const std::string layerPath = layerName + "." + st.fullPath;
      st.layerPathHash = AnimatorHash(layerPath);
      st.shortNameHash = AnimatorHash(s->name());
      st.tagHash = AnimatorHash(s->tag());
      RememberName(st.fullPathHash, st.fullPath);
      RememberName(st.layerPathHash, layerPath);
      RememberName(st.shortNameHash, s->name());
      RememberName(st.tagHash, s->tag());
      // Taken before the push, so the current size is the index this state is about to get.
      stateIndex_[s.get()] = static_cast<int>(out_.states.size());
      out_.states.push_back(std::move(st));
    }
    for (const auto& sub : m.stateMachines()) AddStates(*sub, prefix + sub->name() + ".", layer, layerName);
  }

  // Flattens nested machines into the layer's block, with an outer machine's transitions ahead of
  // those of the machines inside it.
  void AddAnyTransitions(const AnimatorStateMachine& m, int layer) {
    for (const auto& t : m.anyStateTransitions()) AddTransition(*t, nullptr, true, layer);
    for (const auto& sub : m.stateMachines()) AddAnyTransitions(*sub, layer);
  }

  // Finds where a machine starts: its default state, or else the entry of the first nested machine
  // that has one. Gives -1 for a machine with no states at any level searched; the depth limit
  // bounds the recursion.
  int EntryOf(const AnimatorStateMachine* m, int depth = 0) {
    if (!m || depth > 32) return -1;
    if (m->defaultState()) return IndexOf(m->defaultState());
    for (const auto& sub : m->stateMachines())
      if (int e = EntryOf(sub.get(), depth + 1); e >= 0) return e;
    return -1;
  }

  // Gives -1 for a state not collected by AddStates, such as one from another controller.
  int IndexOf(const AnimatorState* s) const {
    auto it = stateIndex_.find(s);
    return it == stateIndex_.end() ? -1 : it->second;
  }

  void AddTransition(const AnimatorStateTransition& t, const AnimatorState* from, bool anyState, int layer) {
    const std::string fromName = from ? "'" + from->name() + "'" : "any state";
    int destination = -1;
    if (t.destinationState())
      destination = IndexOf(t.destinationState());
    else if (t.destinationStateMachine())
      destination = EntryOf(t.destinationStateMachine());
    else if (t.isExit() && from) {
      // Leaving a nested machine leads to the entry of the machine around it. A top machine has no
      // parent, so leaving it leads back to its own entry.
      const AnimatorStateMachine* around = from->machine().parent();
      destination = EntryOf(around ? around : &from->machine());
    }
    if (destination < 0) {
      Problem("a transition from " + fromName + " leads to no state of this controller; it is left out");
      return;
    }
    // Destinations are indices into one table shared by all layers, so without this check a
    // transition could move a layer onto another layer's state.
    if (out_.states[static_cast<std::size_t>(destination)].layer != layer) {
      Problem("a transition from " + fromName + " leads into another layer; it is left out");
      return;
    }
    CompiledController::Transition ct;
    // Keeps a pointer to the authored transition, which is how its plain numbers can change
    // without a rebuild.
    ct.source = &t;
    ct.destination = destination;
    ct.anyState = anyState;
    ct.conditionBegin = static_cast<int>(out_.conditions.size());
    for (const auto& c : t.conditions()) {
      const int p = out_.FindParameter(AnimatorHash(c.parameter));
      if (p < 0) Problem("a transition from " + fromName + " tests '" + c.parameter + "', which it lacks");
      // A condition whose parameter is missing is still stored, with index -1. Dropping it would
      // leave the transition with fewer demands than its author set.
      out_.conditions.push_back({p, c.mode, c.threshold});
    }
    ct.conditionEnd = static_cast<int>(out_.conditions.size());
    if (!t.hasExitTime && ct.conditionEnd == ct.conditionBegin)
      Problem("a transition from " + fromName + " has neither conditions nor an exit time; it never fires");
    out_.transitions.push_back(ct);
  }

  // Gives the parameter's index, or logs the gap and gives -1, so the state or tree is kept
  // without that input.
  int FloatParameter(const std::string& name, const std::string& user) {
    const int p = out_.FindParameter(AnimatorHash(name));
    if (p < 0) {
      Problem("'" + user + "' reads parameter '" + name + "', which it lacks");
      return -1;
    }
    return p;
  }

  // Gives one entry per clip object, however many states or trees use it. Two clip objects with
  // equal contents still get two entries.
  int ClipIndex(const std::shared_ptr<AnimationClip>& clip) {
    auto it = clipIndex_.find(clip.get());
    if (it != clipIndex_.end()) return it->second;
    const int index = static_cast<int>(out_.clips.size());
    clipIndex_[clip.get()] = index;
    CompiledController::Clip c;
    // The shared pointer keeps the clip alive, which the tracks rely on because they point at its
    // curves.
    c.clip = clip;
    c.length = clip->length();
    out_.clips.push_back(std::move(c));
    return index;
  }

  // Writes one motion into an existing slot, going down into blend trees. A clip wins when both a
  // clip and a tree are set. The depth limit ends the recursion for a tree that contains itself.
  void FillMotion(int slot, const Motion& m, const std::string& user, int depth) {
    // Looks the node up afresh at each use. The resize below and the recursive calls can move the
    // vector's storage, so a stored reference would dangle.
    auto node = [&]() -> CompiledController::MotionNode& { return out_.motions[static_cast<std::size_t>(slot)]; };
    if (m.clip) {
      node().kind = CompiledController::MotionKind::Clip;
      node().clip = ClipIndex(m.clip);
      return;
    }
    if (!m.tree) return;
    if (depth > 16) {
      Problem("the blend trees of '" + user + "' nest too deep (a tree holding itself?)");
      return;
    }
    const BlendTree& tree = *m.tree;
    const bool twoD = tree.blendType() == BlendTreeType::FreeformCartesian2D;
    const int x = FloatParameter(tree.blendParameter(), user);
    const int y = twoD ? FloatParameter(tree.blendParameterY(), user) : -1;
    const int begin = static_cast<int>(out_.motions.size());
    const int count = static_cast<int>(tree.children().size());
    if (count > 64) Problem("a blend tree of '" + user + "' has more than 64 children; the rest are left out");
    // Reserves all direct children side by side before going into them. If the root is slot 0 with
    // two children, they take slots 1 and 2; when the first is a tree of three, its children take
    // 3 to 5, and the root's range stays unbroken.
    out_.motions.resize(out_.motions.size() + static_cast<std::size_t>(count));
    node().kind = twoD ? CompiledController::MotionKind::Tree2D : CompiledController::MotionKind::Tree1D;
    node().parameterX = x;
    node().parameterY = y;
    node().childBegin = begin;
    node().childEnd = begin + count;
    std::vector<std::size_t> order(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A 1D tree's children are kept by rising threshold, so blending can walk them in order.
    if (!twoD)
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return tree.children()[a].threshold < tree.children()[b].threshold; });
    for (int i = 0; i < count; ++i) {
      const BlendTree::Child& child = tree.children()[order[static_cast<std::size_t>(i)]];
      const int childSlot = begin + i;
      FillMotion(childSlot, child.motion, user, depth + 1);
      // Fetched after the recursive call, which may have moved the vector. The placement values
      // belong to the parent's child entry, so they are set here and not by FillMotion.
      auto& c = out_.motions[static_cast<std::size_t>(childSlot)];
      c.threshold = child.threshold;
      c.position = child.position;
      c.timeScale = child.timeScale;
    }
    if (twoD) {
      // Stores a count by count table, with the entry for children i and j at pairBegin + i *
      // count + j. It needs the positions written by the loop above.
      node().pairBegin = static_cast<int>(out_.pairs.size());
      for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
          const Vector2 a = out_.motions[static_cast<std::size_t>(begin + i)].position;
          const Vector2 b = out_.motions[static_cast<std::size_t>(begin + j)].position;
          const float len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
          // Keeps the inverse squared distance, so children at (0, 0) and (0, 2) give 1 / 4 =
          // 0.25. A child paired with itself, or two at nearly the same spot, gives 0 in place of
          // a division by zero.
          out_.pairs.push_back(i != j && len2 > 1e-12f ? 1.0f / len2 : 0.0f);
        }
    }
  }

  // Gives bones one numbering across all clips, by name, and builds the tracks of each clip. A
  // bone's channels are the union of what the clips animate on it.
  void BuildBones() {
    std::unordered_map<std::string, int> boneIndex;
    for (auto& c : out_.clips) {
      const std::vector<float>* shared = nullptr;
      bool same = true;
      for (const BoneCurves& curves : c.clip->bones()) {
        uint8_t channels = 0;
        if (!curves.position.empty()) channels |= kChannelPosition;
        if (!curves.rotation.empty()) channels |= kChannelRotation;
        if (!curves.scale.empty()) channels |= kChannelScale;
        // A bone without keys gets no track, and no bone index on account of this clip.
        if (!channels) continue;
        auto [it, added] = boneIndex.try_emplace(curves.bone, static_cast<int>(out_.bones.size()));
        if (added) out_.bones.push_back({curves.bone, 0});
        out_.bones[static_cast<std::size_t>(it->second)].channels |= channels;
        CompiledController::Track track;
        track.bone = it->second;
        track.curves = &curves;
        // The value at time 0 is kept as the track's reference for each channel that has keys.
        if (!curves.position.empty()) track.referencePosition = curves.position.Evaluate(0.0f);
        if (!curves.rotation.empty()) track.referenceRotation = curves.rotation.Evaluate(0.0f).normalized();
        if (!curves.scale.empty()) track.referenceScale = curves.scale.Evaluate(0.0f);
        c.tracks.push_back(track);
        for (const auto* times : {&curves.position.times(), &curves.rotation.times(), &curves.scale.times()}) {
          if (times->empty()) continue;
          if (!shared)
            shared = times;
          else if (*times != *shared)
            same = false;
        }
      }
      // Set when all non-empty channels of the clip have exactly equal key times; null when they
      // differ or there are no keys. Bake reads it, so it must be set first.
      c.sharedTimes = same ? shared : nullptr;
      c.hasEvents = !c.clip->events().empty();
      c.hasRootMotion = c.clip->hasRootMotion();
      Bake(c);
    }
  }

  // True if a clip in this motion, at whatever depth of blend tree, has events. Reads flags set by
  // BuildBones.
  bool MotionHasEvents(int node) const {
    const auto& m = out_.motions[static_cast<std::size_t>(node)];
    if (m.kind == CompiledController::MotionKind::Clip)
      return m.clip >= 0 && out_.clips[static_cast<std::size_t>(m.clip)].hasEvents;
    for (int i = m.childBegin; i < m.childEnd; ++i)
      if (MotionHasEvents(i)) return true;
    return false;
  }

  // Copies the keys of a clip into dense tables, one per channel kind. This is done when all
  // channels share their key times and use linear interpolation; otherwise the clip keeps baked
  // unset and its tracks remain.
  static void Bake(CompiledController::Clip& c) {
    if (!c.sharedTimes) return;
    for (const auto& t : c.tracks) {
      const BoneCurves& b = *t.curves;
      for (Interpolation mode : {b.position.interpolation, b.rotation.interpolation, b.scale.interpolation})
        if (mode != Interpolation::Linear) return;
    }
    c.baked = true;
    c.times = *c.sharedTimes;
    const std::size_t keys = c.times.size();
    for (const auto& t : c.tracks) {
      if (!t.curves->rotation.empty()) c.rotationBones.push_back(t.bone), c.rotationReference.push_back(t.referenceRotation);
      if (!t.curves->position.empty()) c.positionBones.push_back(t.bone), c.positionReference.push_back(t.referencePosition);
      if (!t.curves->scale.empty()) c.scaleBones.push_back(t.bone), c.scaleReference.push_back(t.referenceScale);
    }
    // The bone lists must be complete by now, as their sizes set the row width. Values are stored
    // key by key: with 3 rotation bones, key 2 of the bone in place 1 is at 2 * 3 + 1 = 7.
    c.rotationKeys.resize(keys * c.rotationBones.size());
    c.positionKeys.resize(keys * c.positionBones.size());
    c.scaleKeys.resize(keys * c.scaleBones.size());
    // These count the place within each channel's bone list. They advance in the same track order
    // and under the same tests as the lists were built, so values and bones stay matched.
    std::size_t r = 0, p = 0, s = 0;
    for (const auto& t : c.tracks) {
      const BoneCurves& b = *t.curves;
      if (!b.rotation.empty()) {
        for (std::size_t k = 0; k < keys; ++k) {
          Quaternion q = b.rotation.values()[k].normalized();
          // Aligns with the value already stored for the previous key, so keys have to be filled
          // in rising order.
          if (k > 0) q = curve_detail::Align(q, c.rotationKeys[(k - 1) * c.rotationBones.size() + r]);
          c.rotationKeys[k * c.rotationBones.size() + r] = q;
        }
        ++r;
      }
      if (!b.position.empty()) {
        for (std::size_t k = 0; k < keys; ++k) c.positionKeys[k * c.positionBones.size() + p] = b.position.values()[k];
        ++p;
      }
      if (!b.scale.empty()) {
        for (std::size_t k = 0; k < keys; ++k) c.scaleKeys[k * c.scaleBones.size() + s] = b.scale.values()[k];
        ++s;
      }
    }
    const std::size_t nr = c.rotationBones.size();
    bool run = nr > 0;
    // Tests whether the bone indices are consecutive: 4, 5, 6 is a run starting at 4, while 4, 6,
    // 7 is not. Without a run the extra rows below are not made and rotationKeys alone holds the
    // data.
    for (std::size_t i = 1; i < nr && run; ++i) run = c.rotationBones[i] == c.rotationBones[0] + static_cast<int>(i);
    if (!run) return;
    c.rotationRun = c.rotationBones[0];
    // Rounds the width up to a multiple of 8, so 10 bones give 16.
    const std::size_t pitch = (nr + 7) & ~std::size_t{7};
    c.rotationPitch = pitch;
    c.rotationKeyRows.assign(keys * 4 * pitch, 0.0f);
    for (std::size_t k = 0; k < keys; ++k)
      for (std::size_t i = 0; i < nr; ++i) {
        const Quaternion& q = c.rotationKeys[k * nr + i];
        const float parts[4] = {q.x, q.y, q.z, q.w};
        // Each key takes four rows, for x, y, z and w, with one column per bone. With a pitch of
        // 16, z of bone 3 at key 1 is at (1 * 4 + 2) * 16 + 3 = 99. The padding columns stay 0.
        for (std::size_t part = 0; part < 4; ++part) c.rotationKeyRows[(k * 4 + part) * pitch + i] = parts[part];
      }
  }

  const AnimatorController& controller_;
  CompiledController& out_;
  std::unordered_map<const AnimatorState*, int> stateIndex_;
  std::unordered_map<const AnimationClip*, int> clipIndex_;
};

}  // namespace

// Returns the cached form while the revision is unchanged. A rebuild makes a new object and never
// alters the old one, so whoever still holds that can go on using it. The generation starts at 1
// and rises by one per rebuild.
std::shared_ptr<const CompiledController> AnimatorController::Prepare() const {
  const uint32_t revision = animation_detail::AssetRevision();
  if (compiled_ && compiledRevision_ == revision) return compiled_;
  auto out = std::make_shared<CompiledController>();
  out->generation = compiled_ ? compiled_->generation + 1 : 1;
  Compiler(*this, *out).Run(parameters_, layerCount());
  compiled_ = std::move(out);
  compiledRevision_ = revision;
  return compiled_;
}

int CompiledController::FindParameter(int32_t hash) const {
  // Searching with the smallest possible index lands on the first entry for the hash. When two
  // parameters share a hash, the one added earlier is found.
  auto it = std::lower_bound(parameterLookup.begin(), parameterLookup.end(), std::make_pair(hash, INT32_MIN));
  return it != parameterLookup.end() && it->first == hash ? it->second : -1;
}

// Accepts the hash of a path with or without the layer's name. A negative layer searches all
// layers, and the first match in table order wins, so the lowest layer is preferred. Gives -1 when
// nothing matches.
int CompiledController::FindState(int layer, int32_t pathHash) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    const State& s = states[i];
    if ((layer < 0 || s.layer == layer) && (s.fullPathHash == pathHash || s.layerPathHash == pathHash))
      return static_cast<int>(i);
  }
  return -1;
}

// An empty pointer gives a null value, which Set accepts back as a clear.
Value Reflect<std::shared_ptr<AnimatorController>>::Get(const void* f) {
  const auto& c = *static_cast<const std::shared_ptr<AnimatorController>*>(f);
  return c ? Value(c->name) : Value();
}

// A name is refused even if it is the current controller's own, so the text from Get cannot be
// written back. On failure the field is left as it was.
bool Reflect<std::shared_ptr<AnimatorController>>::Set(void* f, const Value& v, std::string& error) {
  if (v.IsNull()) return static_cast<std::shared_ptr<AnimatorController>*>(f)->reset(), true;
  error = "a controller can only be cleared (null); controllers are assets made in content code";
  return false;
}

}  // namespace ironshift
