/*
 * Turns the command line into an Options struct and holds the help text. ParseOptions walks the
 * arguments once from left to right, storing each value as soon as it passes its check, and
 * afterwards tests the combinations that --replay forbids. The first problem ends the parse with
 * one line in error, and fields stored before it keep their new values. An option given twice
 * keeps the later value.
 */
#include "app/options.h"

#include <charconv>
#include <string_view>

namespace ironshift {
namespace {
// The help text and the size checks of SessionReplay spell out 8192 themselves, so a new limit has
// to go there too.
constexpr int kMaxScreenSide = 8192;
}  // namespace

const char* UsageText() {
  return R"(Usage: ironshift [options]

Starts Ironshift in a window at the start-up scene.

Options:
  --headless           run without a window or sound (for tests and scripts)
  --scene INDEX|NAME   start at this scene instead of scene 0; none starts in an
                       empty scene (a script's load brings one)
  --script FILE|-      run a scenario script (one command a line; - reads stdin)
  --data-dir DIR       keep saves and logs in DIR instead of $XDG_DATA_HOME/ironshift
  --seed N             seed the game's random numbers
  --dt SECONDS         frame time of a headless run (default 0.016666)
  --size WxH           screen size (default 1280x720, at most 8192 a side)
  --screenshot FILE    write the last frame as a PNG
  --dump FILE          write the scene dump of the last frame as JSON
  --autoplay           the bot plays, through the on-screen controls; headless
                       and without a script it plays level 1 to its end and
                       prints what happened, with three screenshots
  --record FILE        write the session's inputs, frame by frame, to FILE
  --replay FILE        play a recorded session back headless, frame for frame
  --check-display      exit 0 when a window can be opened here, else say why (2)
  --write-icon FILE    write the game's icon as a 256x256 PNG and exit
  --help               show this text
  --version            show the version
)";
}

bool ParseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
  // dt, width and height have defaults, so their values cannot show whether the user gave them.
  // Giving --size 1280x720 changes nothing in Options but still sets this flag.
  bool timeOrSizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes the next argument as the value and moves i onto it, so the loop does not read it as an
    // option. It takes the argument whatever it looks like: in --dump --headless the file name is
    // --headless.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value (see --help)";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--scene") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--scene needs a build index or a scene name", false;
      o.scene = v;
    } else if (arg == "--script") {
      if (!value(v)) return false;
      o.script = v;
    } else if (arg == "--data-dir") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--data-dir needs a directory", false;
      o.dataDir = v;
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      uint64_t seed = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      // The parse must reach the end of the text, or 12abc would pass as 12. Reading into an
      // unsigned type accepts no minus sign, so -1 is refused as well.
      if (ec != std::errc() || p != v.data() + v.size())
        return error = "--seed takes a non-negative integer, got '" + std::string(v) + "'", false;
      o.seed = seed;
    } else if (arg == "--dt") {
      if (!value(v)) return false;
      float dt = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), dt);
      // from_chars also reads nan, for which every ordering comparison is false. Written as !(dt >
      // 0) the test refuses it, where dt <= 0 would let it through.
      if (ec != std::errc() || p != v.data() + v.size() || !(dt > 0.0f) || dt > 1.0f)
        return error = "--dt takes seconds above 0 and at most 1, got '" + std::string(v) + "'", false;
      o.dt = dt;
      timeOrSizeGiven = true;
    } else if (arg == "--size") {
      if (!value(v)) return false;
      std::size_t x = v.find('x');
      int w = 0, h = 0;
      bool ok = x != std::string_view::npos;
      if (ok) {
        auto [p1, e1] = std::from_chars(v.data(), v.data() + x, w);
        auto [p2, e2] = std::from_chars(v.data() + x + 1, v.data() + v.size(), h);
        // Both halves must be used up: 1280x720 splits at index 4 into 1280 and 720, while
        // 1280x720x2 stops at the second x and is refused. An empty half, as in 1280x, fails in
        // from_chars.
        ok = e1 == std::errc() && e2 == std::errc() && p1 == v.data() + x && p2 == v.data() + v.size();
      }
      // 8K a side at most: a frame of 16384 squared takes the software
      // renderer half a minute and over 6 GB for one screenshot.
      if (!ok || w < 16 || h < 16 || w > kMaxScreenSide || h > kMaxScreenSide)
        return error = "--size takes WIDTHxHEIGHT in pixels (16 to " + std::to_string(kMaxScreenSide) + "), got '" +
                       std::string(v) + "'",
               false;
      o.width = w;
      o.height = h;
      timeOrSizeGiven = true;
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--screenshot needs a file name", false;
      o.screenshot = v;
    } else if (arg == "--dump") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--dump needs a file name", false;
      o.dump = v;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--record" || arg == "--replay") {
      if (!value(v)) return false;
      if (v.empty()) return error = std::string(arg) + " needs a file name", false;
      (arg == "--record" ? o.record : o.replay) = v;
    } else if (arg == "--check-display") {
      o.checkDisplay = true;
    } else if (arg == "--write-icon") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--write-icon needs a file name", false;
      o.writeIcon = v;
    } else {
      error = "unknown option '" + std::string(arg) + "' (see --help)";
      return false;
    }
  }
  // Checked after the loop, so the order of the options makes no difference. Only the first clash
  // found is named. The seed is tested for presence, not value, so --seed 0 clashes too.
  if (!o.replay.empty()) {
    // A recording carries its own start: scene, seed, frame times and screen.
    const char* clash = !o.record.empty() ? "--record" : o.autoplay ? "--autoplay" : !o.scene.empty() ? "--scene"
                        : o.seed ? "--seed" : timeOrSizeGiven ? "--dt or --size" : nullptr;
    if (clash) return error = std::string("--replay plays what the recording holds; it takes no ") + clash, false;
    o.headless = true;
  }
  return true;
}

}  // namespace ironshift
