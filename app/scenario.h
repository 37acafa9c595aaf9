#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace ironshift {

// What a script needs from the parts of the game outside the core: input,
// UI clicks and screenshots. Each answers false with a message when it
// cannot do what was asked.
struct ScenarioServices {
  std::function<bool(std::string_view name, bool down, std::string& error)> button;
  std::function<bool(std::string_view name, float value, std::string& error)> axis;
  std::function<bool(std::string_view key, bool down, std::string& error)> key;
  std::function<bool(Object* target, std::string& error)> click;
  // A finger of the touch screen: how is "down" or "move" (to the middle of
  // the UI object target) or "up" (where it is; target null).
  std::function<bool(int finger, std::string_view how, Object* target, std::string& error)> finger;
  std::function<bool(const std::string& file, std::string& error)> screenshot;
  // Turns the bot on, off, or on for level after level (autoplay on|off|endless).
  std::function<bool(std::string_view how, std::string& error)> autoplay;
  // Told of each line that changed the game outside its inputs (set, call,
  // click, load, prefs set or delete, clock, monkey), once it has taken
  // effect (a load: once asked for, before its frame).
  std::function<void(std::string_view command, std::string_view line)> changed;
  // Runs one frame of the game (input, engine, rendering).
  std::function<void()> frame;
  // The signal that asked the run to stop (SIGINT, SIGTERM), or 0; read
  // between frames and between lines.
  std::function<int()> stopSignal;
  // The run's seed: the monkey's when its line names none.
  uint64_t seed = 0;
};

// Runs a script, one command a line, against the running engine. Output of
// get, dump and prefs get goes to `out`; one line per failure to `err`.
class ScenarioRunner {
 public:
  ScenarioRunner(ScenarioServices services, std::ostream& out, std::ostream& err);

  // 0 when every line ran, 1 when an expectation failed (or the monkey found
  // a fault), 2 when a line could not be carried out (the run stops at the
  // first such line), 128 + the signal when a signal stopped it.
  int Run(std::istream& script, const std::string& scriptName);
  // One line; the same codes, plus -1 for `quit`.
  int RunLine(std::string_view line);

 private:
  struct Impl;
  ScenarioServices services_;
  std::ostream& out_;
  std::ostream& err_;
  int lineNumber_ = 0;
  std::string scriptName_ = "script";
};

// The object tree of the loaded scene (or of one object) as JSON.
std::string DumpJson(const Object* root);

}  // namespace ironshift
