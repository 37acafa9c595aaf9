/*
 * Writes a play session to a text file and plays it back, checking after each frame that the game
 * reached the same state. SessionRecorder hooks the engine's input, async loads and end of frame;
 * what happens before a frame ends is written ahead of that frame's f line, which holds its time
 * step, clock and checksum. SessionReplay reads the lines into items and feeds them to the engine
 * in file order. Recording runs Open, Attach, frames, Close; replay runs Open, then Play. Both
 * sides share the line formats and StateChecksum, so they must change together.
 */
#include "app/recording.h"

#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/value.h"
#include "engine/input/input.h"
#include "engine/packages/application.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

// Replay compares the whole first line with this, so changing the number at its end makes it
// refuse recordings written before.
constexpr const char* kMagic = "ironshift recording 1";
// The clock counts nanoseconds in 64 bits: no further than this from 1970.
constexpr int64_t kClockLimitMs = 9'000'000'000'000;

// Without a precision, to_chars writes the shortest text that parses back to exactly the same
// float. Replay depends on this: a time step off by one bit could change the state and fail the
// checksum.
std::string Number(float v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string Quoted(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

// The words of a line: bare words, or JSON strings with spaces in them.
class Words {
 public:
  // Keeps a view, not a copy, so the line must outlive this object.
  explicit Words(std::string_view line) : rest_(line) {}
  bool Next(std::string& out) {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    if (rest_.empty()) return false;
    if (rest_.front() == '"') {
      // Starts after the opening quote and steps over a backslash together with the character it
      // escapes, so an escaped quote does not end the word. In "a\"b" the index goes 1, 2, 4, 5
      // and stops at the closing quote. A backslash at the very end carries it past the text,
      // which the next check catches.
      std::size_t end = 1;
      while (end < rest_.size() && rest_[end] != '"') end += rest_[end] == '\\' ? 2 : 1;
      if (end >= rest_.size()) return false;
      auto parsed = Value::ParseJson(rest_.substr(0, end + 1));
      if (!parsed || !parsed->AsString()) return false;
      out = *parsed->AsString();
      rest_.remove_prefix(end + 1);
      return true;
    }
    std::size_t end = rest_.find(' ');
    out = std::string(rest_.substr(0, end));
    // The last word has no space after it, and removing npos characters would be undefined, so the
    // rest is removed by its real size.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
    return true;
  }
  // Reads a word and requires all of it to be a number, so 12x fails. The word is used up even
  // then, and out may already hold the 12.
  template <class T>
  bool Next(T& out) {
    std::string word;
    if (!Next(word)) return false;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && p == word.data() + word.size();
  }

 private:
  std::string_view rest_;
};

int64_t MillisecondsOf(LocalClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
// Milliseconds times a million must fit in 64 bits: the limit of 9.0e12 gives 9.0e18, just under
// the maximum of about 9.22e18. Play checks a recorded clock against that limit before it
// converts.
LocalClock::TimePoint TimeOfMilliseconds(int64_t ms) {
  return LocalClock::TimePoint(std::chrono::duration_cast<LocalClock::TimePoint::duration>(std::chrono::milliseconds(ms)));
}

// Folds the bytes into h one at a time, xor first and then a multiply that wraps, so their order
// counts. It sees raw bits: 0.0 and -0.0 give different results although they compare equal.
void Mix(uint64_t& h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
}

// The kind is written by name, not by number, so a recording does not depend on the order of the
// enum. The name at the end is left out when empty, and ParseInput treats it as optional.
std::string InputLine(const InputEvent& e) {
  const auto& names = EnumNamesOf(e.kind);
  std::string line = "i " + names[static_cast<std::size_t>(e.kind)] + " " + std::to_string(e.code) + " " +
                     Number(e.value.x) + " " + Number(e.value.y);
  if (!e.name.empty()) line += " " + Quoted(e.name);
  return line;
}

bool ParseInput(std::string_view text, InputEvent& e) {
  Words w(text.substr(2));
  std::string kind;
  if (!w.Next(kind) || !w.Next(e.code) || !w.Next(e.value.x) || !w.Next(e.value.y)) return false;
  const auto& names = EnumNamesOf(e.kind);
  bool known = false;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == kind) {
      e.kind = static_cast<InputEventKind>(i);
      known = true;
    }
  std::string name;
  if (w.Next(name)) e.name = name;
  // from_chars accepts inf and nan, so a damaged line could otherwise bring such a value into the
  // input state.
  return known && std::isfinite(e.value.x) && std::isfinite(e.value.y);
}

// The script lines a recorder writes; a recording holds no others.
bool RecordedCommand(std::string_view line) {
  Words w(line);
  std::string command;
  w.Next(command);
  return command == "set" || command == "call" || command == "click" || command == "prefs" || command == "clock";
}

}  // namespace

// Hashes the local position and rotation of the objects visited, then their count and the game
// time. The result depends on the visiting order, so objects created in another order count as a
// different state even when the poses match.
uint64_t StateChecksum() {
  uint64_t h = 0xCBF29CE484222325ull;
  uint64_t count = 0;
  ForEachObject(
      [&](GameObject* go) {
        const Transform* t = go->transform();
        const Vector3 p = t->localPosition();
        const Quaternion q = t->localRotation();
        // Seven floats in one array have no padding between them, so the hash covers only real
        // values.
        const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        Mix(h, values, sizeof values);
        ++count;
        return true;
      },
      false);
  Mix(h, &count, sizeof count);
  Mix(h, &Time::timeAsDouble, sizeof Time::timeAsDouble);
  return h;
}

// ---------------------------------------------------------------------------
// Recording

bool SessionRecorder::Open(const std::string& path, const SessionStart& start, std::string& error) {
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return error = "cannot write the recording '" + path + "'", false;
  Write(kMagic);
  Write("version " + start.version);
  Write("seed " + std::to_string(start.seed));
  Write("scene " + std::to_string(start.scene));
  Write("size " + std::to_string(start.width) + " " + std::to_string(start.height));
  Write("offset " + std::to_string(start.offsetMinutes));
  offset_ = std::chrono::minutes(start.offsetMinutes);
  // The kind is written beside the value because the text alone cannot tell it: 1 may be an int or
  // a float. Replay uses it to restore the same type.
  for (const auto& [key, value] : start.settings) {
    if (const auto* i = std::get_if<int32_t>(&value))
      Write("setting int " + Quoted(key) + " " + std::to_string(*i));
    else if (const auto* f = std::get_if<float>(&value))
      Write("setting float " + Quoted(key) + " " + Number(*f));
    else
      Write("setting string " + Quoted(key) + " " + Quoted(std::get<std::string>(value)));
  }
  Write("start");
  // The header already holds this size, so BeforeFrame writes an s line only once the screen
  // differs from it.
  lastWidth_ = start.width;
  lastHeight_ = start.height;
  if (!out_) return error = "cannot write the recording '" + path + "'", false;
  return true;
}

// A failure is only remembered here, so the game plays on and Close reports it.
void SessionRecorder::Write(const std::string& line) {
  out_ << line << '\n';
  if (!out_) failed_ = true;
}

// The hooks capture this, so the recorder must stay alive while the engine can call them. Close
// removes the listener and the pacer but not the end-of-frame callback, which is why EndOfFrame
// tests attached_.
void SessionRecorder::Attach(Engine& engine) {
  attached_ = true;
  Input::System().SetEventListener([this](const InputEvent& e) { Write(InputLine(e)); });
  // Only notes what the load reported and leaves done and finished as they are. The replay's pacer
  // writes the noted values back through the same two references.
  engine.SetAsyncLoadPacer([this](int& done, bool& finished) {
    paced_ = true;
    pacedDone_ = done;
    pacedFinished_ = finished;
  });
  engine.AddEndOfFrameCallback([this] { EndOfFrame(); });
  // The session reads the clock frame by frame, so its replay reads the same.
  clockMs_ = MillisecondsOf(LocalClock::UtcNow());
  LocalClock::Set(TimeOfMilliseconds(clockMs_), offset_);
}

// Has to run before the frame that uses the new size, so that the s line lands ahead of that
// frame's f line.
void SessionRecorder::BeforeFrame() {
  if (!attached_ || (Screen::width == lastWidth_ && Screen::height == lastHeight_)) return;
  lastWidth_ = Screen::width;
  lastHeight_ = Screen::height;
  Write("s " + std::to_string(lastWidth_) + " " + std::to_string(lastHeight_));
}

void SessionRecorder::ScriptLine(std::string_view command, std::string_view line) {
  if (!attached_) return;
  if (command == "monkey") {
    if (!warned_)
      Log::Error("--record: the monkey plays partly outside the inputs; its session will not replay the same");
    warned_ = true;
    return;
  }
  if (command == "load") {
    Words w(line);
    std::string word, which;
    w.Next(word);
    w.Next(which);
    int index = -1;
    auto [p, ec] = std::from_chars(which.data(), which.data() + which.size(), index);
    // A word that is a number as a whole is taken as the build index, anything else is looked up
    // as a scene name. Replay then needs only the index.
    if (ec != std::errc() || p != which.data() + which.size()) index = SceneManager::BuildIndexOf(which);
    Write("L " + std::to_string(index));
    return;
  }
  Write("l " + Quoted(line));
  if (command == "clock") {
    // The script moved the clock: the frames read it moved from now on.
    const int64_t moved = MillisecondsOf(LocalClock::UtcNow());
    // The command must have run already, since its effect is read from the clock. Moving it an
    // hour ahead adds about 3,600,000 to the shift, which EndOfFrame then adds to the wall clock
    // for each later frame.
    clockShiftMs_ += moved - clockMs_;
    clockMs_ = moved;
  }
}

// The f line must be written before the clock moves on, because it records the time this frame ran
// under. The clock is then set once for the next frame and stands still until that frame ends.
void SessionRecorder::EndOfFrame() {
  if (!attached_) return;
  ++frame_;
  char checksum[24];
  // Sixteen digits with leading zeros, because Play compares the checksum as text and formats its
  // own the same way.
  std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(StateChecksum()));
  std::string line = "f " + std::to_string(frame_) + " " + Number(Time::unscaledDeltaTime) + " " +
                     std::to_string(clockMs_) + " " + checksum;
  if (paced_) line += " a " + std::to_string(pacedDone_) + " " + (pacedFinished_ ? "1" : "0");
  paced_ = false;
  Write(line);
  clockMs_ = MillisecondsOf(std::chrono::system_clock::now()) + clockShiftMs_;
  LocalClock::Set(TimeOfMilliseconds(clockMs_), offset_);
}

bool SessionRecorder::Close(std::string& error) {
  if (!out_.is_open()) return true;
  if (attached_ && Engine::Exists()) {
    Input::System().SetEventListener({});
    Engine::Current().SetAsyncLoadPacer({});
  }
  attached_ = false;
  Write("end " + std::to_string(frame_));
  // The stream buffers its output, so a full disk may show up only when closing flushes it. The
  // result is therefore tested after this.
  out_.close();
  if (failed_ || !out_) return error = "the recording '" + path_ + "' could not be written in full", false;
  return true;
}

// ---------------------------------------------------------------------------
// Replay

bool SessionReplay::Open(const std::string& path, std::string& error) {
  path_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read the recording '" + path + "'", false;
  std::string line;
  int number = 0;
  auto bad = [&](const std::string& why) {
    error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  if (!std::getline(in, line) || line != kMagic) return bad("not an ironshift recording");
  ++number;
  bool started = false, ended = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    Words w(line);
    std::string head;
    w.Next(head);
    if (!started) {
      if (head == "version") {
        w.Next(start_.version);
      } else if (head == "seed") {
        if (!w.Next(start_.seed)) return bad("a seed is a whole number");
      } else if (head == "scene") {
        if (!w.Next(start_.scene)) return bad("a scene is a build index");
      } else if (head == "size") {
        if (!w.Next(start_.width) || !w.Next(start_.height) || start_.width < 16 || start_.height < 16 ||
            start_.width > 8192 || start_.height > 8192)
          return bad("a size is a width and a height in pixels");
      } else if (head == "offset") {
        if (!w.Next(start_.offsetMinutes) || start_.offsetMinutes < -24 * 60 || start_.offsetMinutes > 24 * 60)
          return bad("an offset is minutes from UTC");
      } else if (head == "setting") {
        std::string kind, key;
        if (!w.Next(kind) || !w.Next(key)) return bad("a setting has a kind, a key and a value");
        if (kind == "int") {
          int32_t v = 0;
          // The type of v picks the alternative stored in the setting, so an int must be read into
          // an int32_t and not into a wider type.
          if (!w.Next(v)) return bad("an int setting takes a whole number");
          start_.settings.emplace_back(key, v);
        } else if (kind == "float") {
          float v = 0;
          if (!w.Next(v)) return bad("a float setting takes a number");
          start_.settings.emplace_back(key, v);
        } else if (kind == "string") {
          std::string v;
          if (!w.Next(v)) return bad("a string setting takes a quoted string");
          start_.settings.emplace_back(key, v);
        } else {
          return bad("a setting is an int, a float or a string");
        }
      } else if (head == "start") {
        started = true;
      } else {
        return bad("unknown line '" + head + "' before the start");
      }
      continue;
    }
    // Reading stops here; lines after the end line are ignored.
    if (head == "end") {
      ended = true;
      break;
    }
    if (head.size() != 1 || std::string_view("ilLsf").find(head[0]) == std::string_view::npos)
      return bad("unknown line '" + head + "'");
    // Only the letter has been checked so far. The whole line is kept and its fields are parsed in
    // Play, so a damaged line comes to light when its turn comes, after the frames before it have
    // run.
    items_.push_back({head[0], line});
  }
  if (!started) return bad("the recording has no start");
  // A session cut short (a crash, a kill) still replays as far as it got.
  if (!ended) Log::Info("the recording '" + path + "' has no end line; it replays as far as it goes");
  return true;
}

int64_t SessionReplay::frameCount() const {
  int64_t n = 0;
  for (const Item& item : items_) n += item.kind == 'f';
  return n;
}

// Returns 0 when every frame matched, 1 at the first frame that differs, 2 for a line that cannot
// be read or run, and 128 plus the signal when stopped, such as 130 for signal 2. Errors leave the
// loop by break, not return, so that the cleanup below it runs.
int SessionReplay::Play(Engine& engine, const LineRunner& runLine, const std::function<int()>& stopSignal,
                        std::ostream& err) {
  bool pace = false;
  int paceDone = 0;
  bool paceFinished = false;
  // Captures locals of this call by reference, so it must be removed before Play returns.
  engine.SetAsyncLoadPacer([&](int& done, bool& finished) {
    // What the recorded frame saw of the load; a frame that saw nothing of it
    // saw it still under way.
    if (pace) {
      done = paceDone;
      finished = paceFinished;
    } else {
      finished = false;
    }
  });
  // What the session opened (a web page) it opened then; its replay only says so.
  Application::SetLauncher([](const std::vector<std::string>& argv) {
    Log::Info("replay: a web address the session opened is not opened again (" + argv.back() + ")");
    return true;
  });
  // The callback stays with the engine after Play, so it holds only a weak pointer. Once checksum_
  // is replaced at the end, lock fails and the old callback does nothing, while a further Play
  // registers its own.
  std::weak_ptr<uint64_t> checksum = checksum_;
  engine.AddEndOfFrameCallback([checksum] {
    if (auto c = checksum.lock()) *c = StateChecksum();
  });
  int code = 0;
  int64_t frames = 0;
  for (const Item& item : items_) {
    if (int signal = stopSignal ? stopSignal() : 0) {
      code = 128 + signal;
      break;
    }
    const std::string_view text = item.text;
    if (item.kind == 'i') {
      InputEvent e;
      if (!ParseInput(text, e)) {
        err << path_ << ": a damaged input line: " << item.text << '\n';
        code = 2;
        break;
      }
      Input::System().Apply(e);
    } else if (item.kind == 'l') {
      Words w(text.substr(1));
      std::string line, error;
      // The order matters: the quoted text is unpacked first, then its command is checked against
      // the list, and only then is it run.
      if (!w.Next(line) || !RecordedCommand(line) || !runLine(line, error)) {
        err << path_ << ": cannot run the recorded line " << item.text << (error.empty() ? "" : ": " + error) << '\n';
        code = 2;
        break;
      }
    } else if (item.kind == 'L') {
      Words w(text.substr(1));
      int index = -1;
      if (!w.Next(index) || !SceneManager::LoadScene(index)) {
        err << path_ << ": the recording loads a scene this build lacks: " << item.text << '\n';
        code = 2;
        break;
      }
    } else if (item.kind == 's') {
      Words w(text.substr(1));
      int width = 0, height = 0;
      if (w.Next(width) && w.Next(height) && width >= 16 && height >= 16 && width <= 8192 && height <= 8192)
        Screen::SetResolution(width, height, false);
    } else {
      Words w(text.substr(1));
      int64_t number = 0, clockMs = 0;
      float dt = 0;
      std::string expected, a;
      // Written as a negated range so that a nan time step is refused too.
      if (!w.Next(number) || !w.Next(dt) || !w.Next(clockMs) || !w.Next(expected) || !(dt >= 0.0f && dt <= 1.0f) ||
          std::llabs(clockMs) > kClockLimitMs) {
        err << path_ << ": a damaged frame line: " << item.text << '\n';
        code = 2;
        break;
      }
      // The load part is optional. A line ending in "a 2 0" gives paceDone 2 and not finished;
      // without the a, pace is false and the pacer reports the load as unfinished.
      pace = w.Next(a) && a == "a" && w.Next(paceDone);
      int finished = 0;
      if (pace) pace = w.Next(finished);
      paceFinished = finished != 0;
      LocalClock::Set(TimeOfMilliseconds(clockMs), std::chrono::minutes(start_.offsetMinutes));
      // The end-of-frame callback fills *checksum_ during this call, at the same stage where the
      // recorder took its own checksum, so the two can be compared right after.
      engine.Frame(dt);
      ++frames;
      char found[24];
      std::snprintf(found, sizeof found, "%016llx", static_cast<unsigned long long>(*checksum_));
      if (expected != found) {
        err << "replay: frame " << number << " is not the frame recorded (state " << found << ", recorded "
            << expected << "); it and every frame after it differ\n";
        code = 1;
        break;
      }
    }
  }
  engine.SetAsyncLoadPacer({});
  Application::SetLauncher({});
  checksum_ = std::make_shared<uint64_t>(0);
  if (code == 0) Log::Info("replay: " + std::to_string(frames) + " frames, each the frame recorded");
  return code;
}

}  // namespace ironshift
