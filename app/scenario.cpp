/*
 * Carries out a line-based script against the running engine and writes scenes out as JSON. Run
 * hands each line to RunLine, which drops comments, takes the first word as the command and eats
 * its arguments off one shrinking view of the line. Objects are named by path or @Class and fields
 * by dotted chains; the Resolve functions turn these into a Target that get, set, expect and call
 * work on. A fault in a line is thrown as LineError from any depth and ends as code 2 in RunLine;
 * a stop signal travels the same way as StopRun.
 */
#include "app/scenario.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/monkey.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/local_clock.h"
#include "engine/storage/settings_store.h"

namespace ironshift {
namespace {

// A line that cannot be carried out.
struct LineError {
  // Holds the reason alone: RunLine puts the script name and line number in front and passes the
  // text through Printable.
  std::string message;
};

// A signal asked the run to stop; thrown between frames.
struct StopRun {
  int signal;
};

// What of a script's text goes into an error line: bytes that are not
// printable UTF-8 as \xNN, and no more than a screen line or two of it.
std::string Printable(std::string_view text) {
  // The limit is on the output, tested before each character is added. An escape takes four bytes,
  // so the result can run slightly over: 199 bytes plus one \xNN makes 203.
  constexpr std::size_t kMaxShown = 200;
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && out.size() < kMaxShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x80 matches no pattern, gets 0 and is escaped.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    // Continuation bytes must look like 10xxxxxx. The size test above comes first, so text[i + k]
    // stays inside the view even when a sequence is cut off at the end.
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
    // Control characters are valid UTF-8 but would act on a terminal; an escape character (0x1B)
    // is shown as \x1b instead.
    if (valid && length == 1 && (c < 0x20 || c == 0x7F)) valid = false;
    if (!valid) {
      // Only this one byte is used up, so decoding picks up again at the next byte and a good
      // character after a bad one is still shown.
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      continue;
    }
    out.append(text.substr(i, length));
    // The loop's own ++i steps over the last byte of the character.
    i += length - 1;
  }
  // Bytes are left over only when the limit ended the loop.
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes in all)";
  return out;
}

// Returns a view into the caller's text, so it lasts no longer than that text. The casts matter:
// std::isspace is undefined for a negative char, which UTF-8 bytes can be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Drops a comment: '#' outside a quoted string.
std::string_view StripComment(std::string_view s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash escapes only inside quotes. In "a\"#b" the escaped quote is skipped, the string
    // stays open and the '#' is kept.
    if (s[i] == '\\' && quoted) {
      ++i;
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (s[i] == '#' && !quoted) {
      return s.substr(0, i);
    }
  }
  return s;
}

// Splits off the next whitespace-separated word.
std::string_view NextWord(std::string_view& rest) {
  // Both the word and what is left come out trimmed, so after the last argument rest.empty() is
  // true; the commands use that to refuse extra words. At the end of the line the word itself is
  // empty.
  rest = Trim(rest);
  std::size_t end = 0;
  while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
  std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// An input name: one word, or a JSON string for a name with spaces
// ("Melee Attack", "Mouse X").
std::string NextName(std::string_view& rest) {
  rest = Trim(rest);
  if (rest.empty() || rest.front() != '"') return std::string(NextWord(rest));
  // Looks for the closing quote, passing over escaped pairs. A line ending in a backslash can
  // carry end past the size, which is why the test below is >= and not ==.
  std::size_t end = 1;
  while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2 : 1;
  if (end >= rest.size()) throw LineError{"unterminated quoted name"};
  // The quotes go to the parser too, which decodes the escapes. From "Mouse X" 0.5 the name is
  // Mouse X and 0.5 stays in rest.
  auto parsed = Value::ParseJson(rest.substr(0, end + 1));
  if (!parsed || !parsed->AsString()) throw LineError{"bad quoted name " + std::string(rest.substr(0, end + 1))};
  rest = Trim(rest.substr(end + 1));
  return *parsed->AsString();
}

// Door.target.Open gives three parts. Even an empty chain gives one empty part, so callers may
// read steps[0] without a size check. The parts are views into the chain.
std::vector<std::string_view> SplitDots(std::string_view chain) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running to i == size() treats the end as one more dot, which is what adds the last part.
  for (std::size_t i = 0; i <= chain.size(); ++i)
    if (i == chain.size() || chain[i] == '.') {
      parts.push_back(chain.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Looks in the active scene before the kept one and returns the first match, or null. When several
// roots share a name, one that lacks the rest of the path is passed over and the next is tried.
GameObject* FindByPath(std::string_view path) {
  Engine& engine = Engine::Current();
  std::size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (Scene* scene : {&engine.activeScene(), &engine.keptScene()})
    for (Transform* root : scene->roots()) {
      if (root->gameObject()->name != rootName) continue;
      if (slash == std::string_view::npos) return root->gameObject();
      if (Transform* t = root->Find(path.substr(slash + 1))) return t->gameObject();
    }
  return nullptr;
}

// The callback answers true to go on and false once it has a match, so the first object visited
// with the class is the result; null when there is none.
GameObject* FindFirstWithClass(std::string_view className) {
  GameObject* found = nullptr;
  ForEachObject(
      [&](GameObject* go) {
        if (!go->GetComponentByTypeName(className)) return true;
        found = go;
        return false;
      },
      true);
  return found;
}

// Does not return null: a path that leads nowhere is thrown as LineError, so callers use the
// result unchecked. @Canvas means the first object that has a Canvas; other text is a path of
// names separated by '/'.
GameObject* ResolvePath(std::string_view path) {
  if (path.empty()) throw LineError{"missing path"};
  if (path.front() == '@') {
    GameObject* go = FindFirstWithClass(path.substr(1));
    if (!go) throw LineError{"no object with a " + std::string(path.substr(1)) + " in the loaded scene"};
    return go;
  }
  GameObject* go = FindByPath(path);
  if (!go) throw LineError{"no object at path " + std::string(path)};
  return go;
}

// Follows the steps after the first through members, references and records.
MemberRef FollowSteps(MemberRef current, const std::vector<std::string_view>& steps, std::size_t from,
                      std::size_t to, const std::string& what) {
  // Takes the steps in [from, to), so a caller can hold back the last one when it names an
  // operation. With from == to the starting reference comes back unchanged.
  for (std::size_t i = from; i < to; ++i) {
    MemberRef next;
    std::string error;
    if (!current.Step(steps[i], next, error)) throw LineError{what + ": " + error};
    current = std::move(next);
  }
  return current;
}

// Picks one name out of a global class's description. OnMember and OnOperation ignore the name
// they are given and keep the first thing reported, so the match rests on Wants. The name is a
// view into the token, which must outlive the finder.
class GlobalFinder : public Describer {
 public:
  explicit GlobalFinder(std::string_view name) : name_(name) {}
  bool Wants(std::string_view name) const override { return name == name_; }
  std::optional<MemberRef> member;
  std::optional<OperationRef> operation;

 protected:
  void OnMember(std::string_view, const MemberRef& m) override {
    if (!member) member = m;
  }
  void OnOperation(std::string_view, const OperationRef& op) override {
    if (!operation) operation = op;
  }

 private:
  std::string_view name_;
};

// Tells Class.field from an object path. A dot alone is not enough, since a root object's name may
// hold one: the part before the first dot must also be a registered global class.
bool IsGlobalToken(std::string_view token) {
  if (token.empty() || token.front() == '@' || token.find('/') != std::string_view::npos) return false;
  std::size_t dot = token.find('.');
  return dot != std::string_view::npos && FindGlobal(token.substr(0, dot)) != nullptr;
}

// Where a chain ends: a member to read or write, or an operation to call.
struct Target {
  // Meaningful when a field was asked for; operation is set instead when a call was. The resolvers
  // throw rather than return a Target that lacks what was asked for.
  MemberRef member;
  std::optional<OperationRef> operation;
  std::string label;
};

// Resolves Class.field.more, or Class.Operation when wantOperation is set. The class's description
// is walked once with a finder for the second step, and the remaining steps are followed from the
// member found.
Target ResolveGlobal(std::string_view token, bool wantOperation) {
  std::vector<std::string_view> steps = SplitDots(token);
  std::string label(token);
  if (steps.size() < 2) throw LineError{"expected Class.field, got " + label};
  const GlobalDescribe* describe = FindGlobal(steps[0]);
  if (!describe) throw LineError{"no global class " + std::string(steps[0])};
  GlobalFinder finder(steps[1]);
  (*describe)(finder);
  Target t;
  t.label = label;
  if (wantOperation && steps.size() == 2 && finder.operation) {
    t.operation = finder.operation;
    return t;
  }
  if (!finder.member) throw LineError{"no field " + std::string(steps[1]) + " in " + std::string(steps[0])};
  // With wantOperation, everything from here on ends in a throw. Following all steps but the last
  // first means a wrong step in the middle is named in the error before the general message is
  // given.
  std::size_t end = wantOperation ? steps.size() - 1 : steps.size();
  t.member = FollowSteps(*finder.member, steps, 2, end, label);
  if (wantOperation) throw LineError{"operations are reached on objects: " + label};
  return t;
}

// The path serves only the error text; the component is looked up on go.
Component* ComponentOf(GameObject* go, std::string_view className, std::string_view path) {
  Component* c = go->GetComponentByTypeName(className);
  if (!c) throw LineError{"no component " + std::string(className) + " on " + std::string(path)};
  return c;
}

// PATH Class.field.more or PATH Class.operation
Target ResolveOnObject(std::string_view path, std::string_view chain, bool wantOperation) {
  GameObject* go = ResolvePath(path);
  std::vector<std::string_view> steps = SplitDots(chain);
  Target t;
  t.label = std::string(path) + " " + std::string(chain);
  Component* c = ComponentOf(go, steps[0], path);
  // A class with no field stands for the component itself, so a click or a value can name a
  // component and not just its object.
  if (steps.size() == 1) {
    if (wantOperation) throw LineError{"expected Class.Operation, got " + std::string(chain)};
    t.member = MemberRef::ReadOnlyValue(Value::ObjectRef(c));
    return t;
  }
  // For an operation the last step is left off: Door.target.Open follows target only, then looks
  // for Open on the object that target refers to.
  std::size_t last = steps.size() - 1;
  MemberRef current = MemberRef::ReadOnlyValue(Value::ObjectRef(c));
  current = FollowSteps(current, steps, 1, wantOperation ? last : steps.size(), t.label);
  if (!wantOperation) {
    t.member = current;
    return t;
  }
  // The steps must have led to an object; a number or text on the way to an operation ends here.
  Object* o = current.Get().ResolveObject();
  if (!o) throw LineError{t.label + ": " + std::string(steps[last]) + " is not reached on an object"};
  // A Behaviour is searched alone. A game object, or a component that is no Behaviour, offers the
  // behaviours on its game object instead, and the first in component order that has the operation
  // is called.
  std::vector<Behaviour*> candidates;
  if (auto* b = dynamic_cast<Behaviour*>(o)) candidates.push_back(b);
  GameObject* owner = dynamic_cast<GameObject*>(o);
  if (!owner)
    if (auto* comp = dynamic_cast<Component*>(o)) owner = comp->gameObject();
  if (owner && candidates.empty())
    for (const auto& comp : owner->components())
      if (auto* b = dynamic_cast<Behaviour*>(comp.get())) candidates.push_back(b);
  for (Behaviour* b : candidates) {
    MemberFinder finder(steps[last]);
    finder.Visit(*b);
    if (finder.operation()) {
      t.operation = *finder.operation();
      return t;
    }
  }
  throw LineError{"no operation " + std::string(steps[last]) + " on " + ObjectPath(o)};
}

// A VALUE as the dump writes it; an unquoted path names an object.
Value ParseValue(std::string_view text) {
  text = Trim(text);
  if (text.empty()) throw LineError{"missing value"};
  std::string error;
  // JSON comes first, so 12, true and "text" are plain values. Only text that fails to parse is
  // tried as an object.
  if (auto v = Value::ParseJson(text, &error)) return *v;
  // An object argument: PATH, @Class, optionally followed by a field chain.
  std::string_view path = text;
  std::string_view chain;
  if (std::size_t space = text.find(' '); space != std::string_view::npos) {
    path = text.substr(0, space);
    chain = Trim(text.substr(space + 1));
  }
  GameObject* go = nullptr;
  // When the text is no object either, the JSON error is the one reported. Only the path lookup is
  // inside the try: once the object is found, a mistake in the field chain is reported as itself.
  try {
    go = ResolvePath(path);
  } catch (const LineError&) {
    throw LineError{"cannot read value " + std::string(text) + ": " + error};
  }
  if (chain.empty()) return Value::ObjectRef(go);
  return ResolveOnObject(path, chain, false).member.Get();
}

// == and != compare values of any kind exactly, ~= allows a tolerance of 1e-4, and the ordering
// operators take numbers only.
bool Compare(const Value& found, std::string_view op, const Value& expected) {
  if (op == "~=") return Value::ApproximatelyEqual(found, expected, 1e-4);
  if (op == "==") return found == expected;
  if (op == "!=") return !(found == expected);
  auto a = found.AsNumber(), b = expected.AsNumber();
  if (!a || !b) throw LineError{"operator " + std::string(op) + " compares numbers only"};
  if (op == "<") return *a < *b;
  if (op == "<=") return *a <= *b;
  if (op == ">") return *a > *b;
  if (op == ">=") return *a >= *b;
  throw LineError{"unknown operator " + std::string(op) + " (== != < <= > >= ~=)"};
}

// Appends one object and, by recursion, its children to a shared string. Members are separated by
// hand, with first reset for each list so that an empty list comes out as [].
void DumpObject(const GameObject* go, std::string& out) {
  out += "{\"name\": ";
  AppendJsonString(out, go->name);
  out += ", \"tag\": ";
  AppendJsonString(out, go->tag());
  out += ", \"layer\": " + std::to_string(go->layer);
  out += std::string(", \"activeSelf\": ") + (go->activeSelf() ? "true" : "false");
  out += ", \"components\": [";
  bool first = true;
  for (const auto& c : go->components()) {
    if (!first) out += ", ";
    first = false;
    RecordWriter w;
    w.Visit(*c);
    Value::Record rec;
    // Put in ahead of the fields so each record opens with its type name.
    rec.emplace_back("component", Value(c->type().name));
    for (auto& field : w.record) rec.push_back(std::move(field));
    out += Value(std::move(rec)).ToJson();
  }
  out += "], \"children\": [";
  first = true;
  for (const Transform* child : go->transform()->children()) {
    if (!first) out += ", ";
    first = false;
    DumpObject(child->gameObject(), out);
  }
  out += "]}";
}

// Runs before a command is looked at, so a missing engine gives an ordinary error line instead of
// a use of Engine::Current.
void CheckEngine() {
  if (!Engine::Exists()) throw LineError{"no engine is running"};
}

}  // namespace

// A game object gives just its own tree. Null, or an object of another type, fails the cast and
// gives the whole state: the active scene's roots, then the kept ones under their own key.
std::string DumpJson(const Object* root) {
  std::string out;
  if (auto* go = dynamic_cast<const GameObject*>(root)) {
    DumpObject(go, out);
    return out;
  }
  Engine& engine = Engine::Current();
  out += "{\"scene\": {\"buildIndex\": " + std::to_string(engine.activeScene().buildIndex()) + ", \"name\": ";
  AppendJsonString(out, engine.activeScene().name());
  out += "}, \"roots\": [";
  bool first = true;
  for (Transform* t : engine.activeScene().roots()) {
    if (!first) out += ", ";
    first = false;
    DumpObject(t->gameObject(), out);
  }
  out += "], \"kept\": [";
  first = true;
  for (Transform* t : engine.keptScene().roots()) {
    if (!first) out += ", ";
    first = false;
    DumpObject(t->gameObject(), out);
  }
  out += "]}";
  return out;
}

// The services are taken over, but the two streams are held by reference and must outlive the
// runner.
ScenarioRunner::ScenarioRunner(ScenarioServices services, std::ostream& out, std::ostream& err)
    : services_(std::move(services)), out_(out), err_(err) {}

// Returns the process exit code: 0 at the end or on quit, 1 for a failed expectation or a monkey
// run that broke invariants, 2 for a line that cannot be carried out, 128 plus the signal when
// stopped (130 for SIGINT). The first non-zero code ends the script.
int ScenarioRunner::Run(std::istream& script, const std::string& scriptName) {
  scriptName_ = scriptName;
  lineNumber_ = 0;
  std::string line;
  while (std::getline(script, line)) {
    // Asked before every line, so a script that runs no frames can be stopped too. RunLine has not
    // counted the coming line yet, hence the + 1.
    if (int signal = services_.stopSignal ? services_.stopSignal() : 0) {
      err_ << scriptName_ << ": stopped by signal " << signal << " before line " << lineNumber_ + 1 << '\n';
      return 128 + signal;
    }
    int code = RunLine(line);
    // Quit's own result, turned into success here; code that calls RunLine directly sees the -1.
    if (code == -1) return 0;
    if (code != 0) return code;
  }
  return 0;
}

int ScenarioRunner::RunLine(std::string_view rawLine) {
  // Blank and comment lines count too, so the numbers in errors match the script file.
  ++lineNumber_;
  std::string_view rest = Trim(StripComment(rawLine));
  if (rest.empty()) return 0;
  // Kept before NextWord takes the command off, because changed hands on the complete line for it
  // to be run again in a replay.
  const std::string_view whole = rest;
  std::string where = scriptName_ + ":" + std::to_string(lineNumber_) + ": ";
  try {
    CheckEngine();
    std::string_view command = NextWord(rest);
    // A frame with no look at the stop signal, for the monkey, which asks about the signal itself.
    auto plainFrame = [&] {
      if (services_.frame)
        services_.frame();
      else
        Engine::Current().Frame();
    };
    auto frame = [&] {
      // Asked before the frame, so none starts once a stop is wanted. The throw also leaves the
      // loops of frames and wait.
      if (int signal = services_.stopSignal ? services_.stopSignal() : 0) throw StopRun{signal};
      plainFrame();
    };
    auto needService = [&](const auto& service, const char* what) {
      if (!service) throw LineError{std::string("no ") + what + " in this build"};
    };
    // Tells the session recorder of a change it cannot see as input. Commands call it once the
    // change has been accepted; press, axis, key and finger leave it out, since the recorder
    // listens to input directly.
    auto changed = [&] {
      if (services_.changed) services_.changed(command, whole);
    };

    if (command == "frames") {
      std::string_view n = NextWord(rest);
      int count = 0;
      auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), count);
      // The pointer test demands that the whole word was a number: 12x stops at the x and is
      // refused. An empty or overflowing word sets ec. Zero is allowed and runs nothing.
      if (ec != std::errc() || p != n.data() + n.size() || count < 0 || !rest.empty())
        throw LineError{"frames takes a count of frames, got '" + std::string(n) + "'"};
      for (int i = 0; i < count; ++i) frame();
    } else if (command == "wait") {
      std::string_view n = NextWord(rest);
      double seconds = 0;
      auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), seconds);
      if (ec != std::errc() || p != n.data() + n.size() || seconds < 0 || !rest.empty())
        throw LineError{"wait takes seconds, got '" + std::string(n) + "'"};
      // Game time is a sum of frame steps and may land a hair under the target. Without the
      // margin, five steps of 0.02 adding up to 0.0999999999 would make wait 0.1 run a sixth
      // frame.
      const double end = Time::timeAsDouble + seconds - 1e-7;
      constexpr int kMaxFrames = 1000000;
      int frames = 0;
      while (Time::timeAsDouble < end) {
        // With a time scale of 0 game time stands still and the loop would not end by itself.
        if (++frames > kMaxFrames)
          throw LineError{"wait " + std::string(n) + " did not finish in a million frames (time scale " +
                          FormatFloat(Time::timeScale) + ")"};
        frame();
      }
    } else if (command == "load") {
      std::string_view which = NextWord(rest);
      int index = -1;
      auto [p, ec] = std::from_chars(which.data(), which.data() + which.size(), index);
      // A word that is not wholly a number is taken as a scene name, replacing whatever digits
      // were read: 2b is looked up as a name, 2 is an index.
      if (ec != std::errc() || p != which.data() + which.size()) index = SceneManager::BuildIndexOf(which);
      if (which.empty() || !rest.empty()) throw LineError{"load takes a build index or a scene name"};
      if (index < 0 || !SceneManager::LoadScene(index))
        throw LineError{"no scene " + std::string(which) + " in the build list"};
      // Reported before the frame, because the scene is loaded at the end of that frame; a
      // recording must hold the line ahead of it.
      changed();
      frame();
    } else if (command == "press" || command == "release" || command == "tap") {
      std::string name = NextName(rest);
      if (name.empty() || !rest.empty()) throw LineError{std::string(command) + " takes one button name"};
      needService(services_.button, "input module");
      std::string error;
      // Both press and tap push the button down here.
      if (!services_.button(name, command != "release", error)) throw LineError{error};
      if (command == "tap") {
        // The frame in between is what lets the game see the button held. The release is left for
        // whichever frame comes next.
        frame();
        if (!services_.button(name, false, error)) throw LineError{error};
      }
    } else if (command == "axis") {
      std::string name = NextName(rest);
      std::string_view v = NextWord(rest);
      float value = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
      // std::from_chars also reads inf and nan, so a finite value has to be asked for.
      if (name.empty() || ec != std::errc() || p != v.data() + v.size() || !std::isfinite(value) || !rest.empty())
        throw LineError{"axis takes a name and a number"};
      needService(services_.axis, "input module");
      std::string error;
      if (!services_.axis(name, value, error)) throw LineError{error};
    } else if (command == "key") {
      std::string name = NextName(rest);
      std::string_view state = NextWord(rest);
      if (name.empty() || (state != "down" && state != "up") || !rest.empty()) throw LineError{"key takes a key name and down or up"};
      needService(services_.key, "input module");
      std::string error;
      if (!services_.key(name, state == "down", error)) throw LineError{error};
    } else if (command == "click") {
      std::string_view path = NextWord(rest);
      Object* target = ResolvePath(path);
      // A second word moves the click from the object at the path to one of its components, or to
      // the object a field refers to.
      if (!rest.empty()) {
        target = ResolveOnObject(path, NextWord(rest), false).member.Get().ResolveObject();
        if (!target) throw LineError{"the field names no object"};
      }
      needService(services_.click, "UI module");
      std::string error;
      if (!services_.click(target, error)) throw LineError{error};
      changed();
    } else if (command == "finger") {
      // finger N down|move PATH, finger N up: a touch, as a screen gives it.
      std::string_view n = NextWord(rest);
      std::string_view how = NextWord(rest);
      int id = -1;
      auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), id);
      const bool lift = how == "up";
      // The last test covers both forms: up must have nothing after it, down and move must have a
      // path. For "finger 0 down", lift is false and rest is empty, so they differ and the line is
      // refused.
      if (ec != std::errc() || p != n.data() + n.size() || id < 0 || id > 63 ||
          (!lift && how != "down" && how != "move") || lift != rest.empty())
        throw LineError{"finger takes a finger 0 to 63 and down PATH, move PATH or up"};
      // Stays null for up, where the finger is lifted from where it already is.
      Object* target = nullptr;
      if (!lift) {
        target = ResolvePath(NextWord(rest));
        if (!rest.empty()) throw LineError{"finger takes one path"};
      }
      needService(services_.finger, "UI module");
      std::string error;
      if (!services_.finger(id, how, target, error)) throw LineError{error};
    } else if (command == "get") {
      std::string_view first = NextWord(rest);
      // A global is read only when it stands alone; with a second word, the first is an object's
      // path.
      Target t = rest.empty() && IsGlobalToken(first) ? ResolveGlobal(first, false)
                                                       : ResolveOnObject(first, NextWord(rest), false);
      out_ << t.member.Get().ToJson() << '\n';
    } else if (command == "set") {
      std::string_view first = NextWord(rest);
      Target t = IsGlobalToken(first) ? ResolveGlobal(first, false) : ResolveOnObject(first, NextWord(rest), false);
      // Takes all that is left, so a value may hold spaces or be a path followed by a field chain.
      Value v = ParseValue(rest);
      std::string error;
      if (!t.member.Set(v, error)) {
        // A quoted path for a reference field.
        std::string retryError;
        bool done = false;
        // Text is offered as text first, so a string field keeps it, and only a refusal makes it a
        // path. Quoting also lets a path hold spaces, which the unquoted form splits at. If this
        // fails too, the first error is the one shown.
        if (auto s = v.AsString(); s && v.kind() == Value::Kind::String) {
          try {
            done = t.member.Set(Value::ObjectRef(ResolvePath(*s)), retryError);
          } catch (const LineError&) {
          }
        }
        if (!done) throw LineError{"cannot set " + t.label + ": " + error};
      }
      changed();
    } else if (command == "call") {
      std::string_view first = NextWord(rest);
      Target t = IsGlobalToken(first) ? ResolveGlobal(first, true) : ResolveOnObject(first, NextWord(rest), true);
      // Without an argument the operation gets an empty Value.
      Value arg = rest.empty() ? Value() : ParseValue(rest);
      std::string error;
      bool ok = true;
      // Two failures are kept apart: ok turns false when the operation refuses its argument, threw
      // is set when it raised an exception, in which case ok is still true.
      bool threw = !Engine::Guard(nullptr, "call", [&] { ok = t.operation->invoke(arg, error); });
      if (!ok) throw LineError{"cannot call " + t.label + ": " + error};
      // Comes before the throw below: an operation that failed halfway may already have changed
      // the game, so it is reported all the same.
      changed();
      if (threw) throw LineError{"call " + t.label + " failed (see the log)"};
    } else if (command == "expect") {
      std::string_view first = NextWord(rest);
      Target t;
      std::string_view op;
      if (IsGlobalToken(first)) {
        t = ResolveGlobal(first, false);
      } else {
        std::string_view chain = NextWord(rest);
        t = ResolveOnObject(first, chain, false);
      }
      op = NextWord(rest);
      Value expected = ParseValue(rest);
      Value found = t.member.Get();
      if (!Compare(found, op, expected)) {
        err_ << where << "expect " << t.label << " " << op << " " << expected.ToJson() << ": found "
             << found.ToJson() << '\n';
        // 1 marks a line that ran and found the wrong value, as against 2 for one that could not
        // be run.
        return 1;
      }
    } else if (command == "dump") {
      if (rest.empty()) {
        out_ << DumpJson(nullptr) << '\n';
      } else {
        out_ << DumpJson(ResolvePath(NextWord(rest))) << '\n';
      }
    } else if (command == "prefs") {
      std::string_view sub = NextWord(rest);
      std::string key(NextWord(rest));
      if (key.size() >= 2 && key.front() == '"') {
        auto parsed = Value::ParseJson(key);
        if (!parsed || !parsed->AsString()) throw LineError{"bad key " + key};
        key = *parsed->AsString();
      }
      if (key.empty()) throw LineError{"prefs " + std::string(sub) + " takes a key"};
      if (sub == "get") {
        auto v = SettingsStore::Peek(key);
        if (!v)
          out_ << "null\n";
        else if (auto* i = std::get_if<int32_t>(&*v))
          out_ << *i << '\n';
        else if (auto* f = std::get_if<float>(&*v))
          out_ << FormatFloat(*f) << '\n';
        else
          out_ << Value(std::get<std::string>(*v)).ToJson() << '\n';
      } else if (sub == "set") {
        Value v = ParseValue(rest);
        if (v.kind() == Value::Kind::Int) {
          auto i = *v.AsInt();
          // Checked before the cast: 2147483648 is refused instead of being stored as another
          // number.
          if (i < INT32_MIN || i > INT32_MAX) throw LineError{"integer out of the 32-bit range"};
          SettingsStore::SetInt(key, static_cast<int32_t>(i));
        } else if (v.IsNumber()) {
          SettingsStore::SetFloat(key, static_cast<float>(*v.AsNumber()));
        } else if (v.kind() == Value::Kind::String) {
          SettingsStore::SetString(key, *v.AsString());
        } else {
          throw LineError{"prefs set takes an integer, a number or a string"};
        }
        // Written at once and not left to the save at the end of a frame, since a script may run
        // no further frame.
        SettingsStore::Save();
        changed();
      } else if (sub == "delete") {
        SettingsStore::DeleteKey(key);
        SettingsStore::Save();
        changed();
      } else {
        throw LineError{"prefs takes get, set or delete"};
      }
    } else if (command == "clock") {
      std::string_view arg = NextWord(rest);
      if (!arg.empty() && (arg.front() == '+' || arg.front() == '-')) {
        double hours = 0;
        // std::from_chars accepts a leading minus but no plus, so only the plus is cut off. +1.5
        // becomes 5400 seconds and -0.5 becomes -1800.
        std::string_view num = arg.front() == '+' ? arg.substr(1) : arg;
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), hours);
        if (ec != std::errc() || p != num.data() + num.size() || !std::isfinite(hours))
          throw LineError{"clock +HOURS takes a number"};
        // The clock counts nanoseconds in 64 bits: the years 1678 to 2262.
        // The first test keeps the rounding to whole seconds in range.
        if (std::abs(hours) > 1e9 || !LocalClock::Advance(std::chrono::seconds(std::llround(hours * 3600.0))))
          throw LineError{"clock " + std::string(arg) +
                          " moves the clock out of the years it can count (1678 to 2262)"};
      } else {
        // An absolute time sets the instant and the offset from UTC together, where +HOURS moves
        // only the instant.
        LocalClock::TimePoint utc;
        std::chrono::minutes offset;
        if (!LocalClock::ParseIso8601(arg, utc, offset))
          throw LineError{"clock takes +HOURS or an ISO-8601 time, got '" + std::string(arg) + "'"};
        LocalClock::Set(utc, offset);
      }
      changed();
    } else if (command == "screenshot") {
      std::string file(NextWord(rest));
      if (file.empty()) throw LineError{"screenshot takes a file name"};
      needService(services_.screenshot, "renderer");
      std::string error;
      // In a headless run the picture is drawn by running one more engine frame, so this line can
      // move the game on.
      if (!services_.screenshot(file, error)) throw LineError{error};
    } else if (command == "monkey") {
      // monkey FRAMES [seed N] [report N]
      MonkeyOptions monkey;
      // The run's seed unless the line gives its own.
      monkey.seed = services_.seed;
      // Takes integers of different types. A minus sign is refused by the range test for a signed
      // one and by std::from_chars itself for an unsigned one.
      auto number = [&](std::string_view word, auto& out, const char* what) {
        auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
        if (ec != std::errc() || p != word.data() + word.size() || out < 0)
          throw LineError{std::string("monkey takes ") + what + ", got '" + std::string(word) + "'"};
      };
      number(NextWord(rest), monkey.frames, "a count of frames");
      // Options come in pairs in either order, and a repeated one takes the later value. An option
      // with no value reads an empty word, which number refuses.
      while (!rest.empty()) {
        std::string_view option = NextWord(rest);
        std::string_view value = NextWord(rest);
        if (option == "seed")
          number(value, monkey.seed, "seed N, a non-negative integer");
        else if (option == "report")
          number(value, monkey.reportEvery, "report N, a count of frames");
        else
          throw LineError{"monkey takes FRAMES [seed N] [report N], got '" + std::string(option) + "'"};
      }
      // Reported before the monkey starts, ahead of the frames it plays.
      changed();
      // The signal-checking frame would throw StopRun out through RunMonkey and past the removal
      // of the picture. With plainFrame the monkey learns of a stop from stopRequested and returns
      // normally.
      monkey.frame = plainFrame;
      // Its screenshots go to one scratch file, removed afterwards.
      const std::string picture =
          (std::filesystem::temp_directory_path() / ("ironshift-monkey-" + std::to_string(getpid()) + ".png")).string();
      if (services_.screenshot)
        monkey.draw = [this, &picture](std::string& error) { return services_.screenshot(picture, error); };
      monkey.stopRequested = [this] { return services_.stopSignal && services_.stopSignal() != 0; };
      int code = RunMonkey(monkey, out_, err_);
      // With an error code, a failed removal raises no exception to replace the monkey's result.
      std::error_code removeError;
      std::filesystem::remove(picture, removeError);
      // Asked after the clean-up and before the result, so a stopped run ends with the signal's
      // code whatever the monkey returned.
      if (int signal = services_.stopSignal ? services_.stopSignal() : 0) throw StopRun{signal};
      if (code != 0) {
        // The seed is printed so the same run can be asked for again with seed N.
        err_ << where << "the monkey broke invariants (seed " << monkey.seed << ")\n";
        return 1;
      }
    } else if (command == "autoplay") {
      std::string_view state = NextWord(rest);
      if ((state != "on" && state != "off" && state != "endless") || !rest.empty())
        throw LineError{"autoplay takes on, off or endless"};
      needService(services_.autoplay, "bot");
      std::string error;
      if (!services_.autoplay(state, error)) throw LineError{error};
    } else if (command == "quit") {
      // Lies outside the exit codes, so Run can tell a wanted end from a line that simply
      // succeeded.
      return -1;
    } else {
      throw LineError{"unknown command '" + std::string(command) + "'"};
    }
    return 0;
  } catch (const LineError& e) {
    // LineError and StopRun are not derived from std::exception, so each needs its own handler.
    // The message may quote script text, hence Printable.
    err_ << where << Printable(e.message) << '\n';
    return 2;
  } catch (const StopRun& stop) {
    err_ << where << "stopped by signal " << stop.signal << '\n';
    return 128 + stop.signal;
  } catch (const std::exception& e) {
    // Exceptions from the engine or the library end the line with the same code as a bad line and
    // do not leave RunLine.
    err_ << where << Printable(e.what()) << '\n';
    return 2;
  }
}

}  // namespace ironshift
