#include "app/run.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/bot.h"
#include "app/icon.h"
#include "app/recording.h"
#include "app/scenario.h"
#include "content/build_list.h"
#include "engine/core/engine.h"
#include "engine/core/local_clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/packages/analytics.h"
#include "engine/packages/application.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/sdl_audio.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/settings_store.h"
#include "game/frontend/bus_selection.h"
#include "game/frontend/frontend_globals.h"
#include "game/level/level_globals.h"
#include "game/session/session_globals.h"

namespace ironshift {
namespace {

// The signal that asked the run to stop. The handler goes back to the
// default after the first one, so a second Ctrl-C ends a run that is stuck
// inside a frame.
volatile std::sig_atomic_t stopSignal = 0;
void OnSignal(int signal) { stopSignal = signal; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// A script is a readable file (not a directory) or "-".
bool CanReadScript(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream probe(path);
  return static_cast<bool>(probe);
}

// Opens the data directory, its log, the settings store and the analytics
// file. A --data-dir that cannot be a directory is bad input (false); the
// default one that cannot be had leaves progress in memory only.
bool OpenDataDirectory(const Options& o) {
  // A replay brings the saved settings it started from; without a directory
  // of its own it keeps them in memory and leaves the player's saves alone.
  if (!o.replay.empty() && o.dataDir.empty()) return true;
  std::string dir = ResolveDataDirectory(o.dataDir);
  if (dir.empty() || !EnsureDirectory(dir)) {
    if (!o.dataDir.empty()) {
      std::cerr << "ironshift: cannot use the data directory '" << o.dataDir
                << "': it is not a directory and cannot be made one\n";
      return false;
    }
    Log::ErrorF("cannot use the data directory '", dir, "'; progress is kept in memory only");
    SettingsStore::Open("");
    return true;
  }
  if (!Log::OpenFile(dir)) Log::ErrorF("cannot write the log in '", dir, "'; it goes to standard error only");
  SettingsStore::Open(dir);
  Analytics::SetDirectory(dir);
  NavMesh::SetCacheDirectory(dir + "/cache");
  AudioClip::SetCacheDirectory(dir + "/cache");
  return true;
}

ScenarioServices GameServices(std::function<void()> frame) {
  ScenarioServices s;
  s.frame = std::move(frame);
  s.button = [](std::string_view name, bool down, std::string& error) {
    return down ? Input::Script().Press(name, &error) : Input::Script().Release(name, &error);
  };
  s.axis = [](std::string_view name, float value, std::string& error) {
    return Input::Script().Axis(name, value, &error);
  };
  s.key = [](std::string_view name, bool down, std::string& error) {
    return Input::Script().Key(name, down, &error);
  };
  s.click = [](Object* target, std::string& error) {
    if (auto* t = dynamic_cast<PointerTarget*>(target)) return UiEvents::Click(t, &error);
    GameObject* go = dynamic_cast<GameObject*>(target);
    if (!go)
      if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
    if (!go) return error = "nothing to click", false;
    return UiEvents::Click(go, &error);
  };
  s.finger = [](int id, std::string_view how, Object* target, std::string& error) {
    if (how == "up") {
      // Lifted where it is.
      Vector2 at;
      for (const Touch& t : Input::touches())
        if (t.fingerId == id) at = t.position;
      Input::Devices().FingerUp(id, at);
      return true;
    }
    GameObject* go = dynamic_cast<GameObject*>(target);
    const auto* rt = go ? ComponentCast<RectTransform>(go->transform()) : nullptr;
    const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    if (!canvas) return error = "a finger goes on a UI object on a canvas", false;
    if (UiSystem* ui = UiSystem::Find()) ui->Layout();
    const Vector2 at = canvas->CanvasToScreen(rt->CanvasCenter());
    if (how == "down")
      Input::Devices().FingerDown(id, at);
    else
      Input::Devices().FingerMove(id, at);
    return true;
  };
  s.screenshot = [](const std::string& file, std::string& error) {
    RenderSystem* render = Engine::Current().GetSystem<RenderSystem>();
    if (!render) return error = "no renderer in this build", false;
    return render->Screenshot(file, error);
  };
  return s;
}

// A run that starts in the empty scene, as a script that brings its own
// scene (or needs none) wants; a recording writes it as this index.
constexpr int kNoScene = -1;

// The build index the run starts at (kNoScene for "none"), or nothing after
// saying why there is none.
std::optional<int> StartSceneIndex(const Options& o) {
  // The bot plays levels: it starts in one unless told otherwise.
  const std::string scene = o.scene.empty() && o.autoplay ? std::string("GamePlay") : o.scene;
  if (scene.empty()) return 0;
  if (scene == "none") return kNoScene;
  int index = SceneManager::BuildIndexOf(scene);
  if (index < 0) {
    try {
      std::size_t used = 0;
      index = std::stoi(scene, &used);
      if (used != scene.size()) index = -1;
    } catch (const std::exception&) {
      index = -1;
    }
  }
  if (index < 0 || SceneManager::NameOf(index).empty()) {
    std::cerr << "ironshift: no scene '" << scene << "' in the build list (0 to "
              << SceneManager::sceneCountInBuildSettings() - 1 << ", a scene name, or none)\n";
    return std::nullopt;
  }
  return index;
}

// Every saved setting, as a recorded session starts from it.
std::vector<std::pair<std::string, SettingValue>> SavedSettings() {
  std::vector<std::pair<std::string, SettingValue>> all;
  for (const std::string& key : SettingsStore::Keys())
    if (auto v = SettingsStore::Peek(key)) all.emplace_back(key, *v);
  return all;
}

// --size within what the GL implementation can draw.
bool FitsRenderer(const Options& o, const GlRenderBackend& gl, std::string& error) {
  const int most = gl.maxFrameSize();
  if (o.width <= most && o.height <= most) return true;
  error = "--size " + std::to_string(o.width) + "x" + std::to_string(o.height) + " is larger than this renderer draws (at most " +
          std::to_string(most) + "x" + std::to_string(most) + ")";
  return false;
}

// A headless run draws nothing until a screenshot is asked for; then it makes
// an offscreen GL context once, draws one frame into it and reads it back.
// Drawing every frame in software would make scripted runs crawl.
class HeadlessRenderer {
 public:
  HeadlessRenderer(const Options& o, Engine& engine) : options_(o), engine_(engine) {}

  bool Screenshot(const std::string& file, std::string& error) {
    RenderSystem* render = engine_.GetSystem<RenderSystem>();
    if (!render) return error = "no renderer in this build", false;
    if (!backend_ && !Open(error)) return false;
    std::unique_ptr<RenderBackend> previous = render->SetBackend(std::move(backend_));
    engine_.Frame();
    bool ok = render->Screenshot(file, error);
    backend_ = render->SetBackend(std::move(previous));
    return ok;
  }

 private:
  bool Open(std::string& error) {
    window_ = std::make_unique<Window>();
    if (!window_->OpenOffscreen(options_.width, options_.height, error)) {
      window_.reset();
      error = "no offscreen renderer: " + error;
      return false;
    }
    auto gl = GlRenderBackend::Create(error);
    if (gl && !FitsRenderer(options_, *gl, error)) gl.reset();
    if (!gl) window_.reset();
    backend_ = std::move(gl);
    return backend_ != nullptr;
  }

  const Options& options_;
  Engine& engine_;
  // The context's window outlives the backend that draws in it.
  std::unique_ptr<Window> window_;
  std::unique_ptr<RenderBackend> backend_;
};

int RunScript(const Options& o, ScenarioServices services) {
  ScenarioRunner runner(std::move(services), std::cout, std::cerr);
  if (o.script == "-") return runner.Run(std::cin, "stdin");
  std::ifstream file(o.script);
  if (!file || !CanReadScript(o.script)) {
    std::cerr << "ironshift: cannot read the script '" << o.script << "'\n";
    return 2;
  }
  return runner.Run(file, o.script);
}

// The bot's demo without a display: it plays the level to its end, takes a
// picture at the start, in the middle and at the end, and tells what happened.
int RunDemo(const Options& o, Bot& bot, const std::function<void()>& frame, const ScenarioServices& services) {
  const std::string dir = ResolveDataDirectory(o.dataDir) + "/demo";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string shotError;
  bool shots = services.screenshot != nullptr;
  auto shoot = [&](const std::string& name) {
    if (!shots) return false;
    if (services.screenshot(dir + "/" + name, shotError)) return true;
    shots = false;
    return false;
  };
  // Pictures every few seconds of play; the one nearest the middle is kept.
  std::vector<std::pair<double, std::string>> middles;
  bool start = false;
  double nextMiddle = 0.0, endSeen = -1.0;
  constexpr double kMaxSeconds = 600.0;
  while (!stopSignal && !Application::quitRequested() && Time::timeAsDouble < kMaxSeconds) {
    frame();
    const BotReport& r = bot.report();
    if (!r.started) {
      if (Time::timeAsDouble > 30.0) break;
      continue;
    }
    if (!start && Time::timeAsDouble > 1.5) {
      start = shoot("start.png");
      nextMiddle = Time::timeAsDouble + 5.0;
    } else if (start && !r.ended && Time::timeAsDouble >= nextMiddle) {
      const std::string name = "middle-" + std::to_string(middles.size()) + ".png";
      if (shoot(name)) middles.emplace_back(Time::timeAsDouble, name);
      nextMiddle = Time::timeAsDouble + 5.0;
    }
    if (r.ended) {
      if (endSeen < 0) endSeen = Time::timeAsDouble;
      if (Time::timeAsDouble - endSeen > 0.5) break;
    }
  }
  const BotReport& r = bot.report();
  bool end = shoot("end.png");
  std::string kept;
  if (!middles.empty()) {
    const double middle = 0.5 * (middles.front().first + Time::timeAsDouble);
    auto best = std::min_element(middles.begin(), middles.end(), [&](const auto& a, const auto& b) {
      return std::fabs(a.first - middle) < std::fabs(b.first - middle);
    });
    std::filesystem::rename(dir + "/" + best->second, dir + "/middle.png", ec);
    if (!ec) kept = dir + "/middle.png";
    for (const auto& [at, name] : middles) std::filesystem::remove(dir + "/" + name, ec);
  }
  std::cout << r.Lines();
  if (start && end && !kept.empty())
    std::cout << "bot: screenshots: " << dir << "/start.png, " << kept << ", " << dir << "/end.png\n";
  else
    std::cout << "bot: no screenshots" << (shotError.empty() ? "" : ": " + shotError) << "\n";
  if (stopSignal) return 128 + stopSignal;
  return r.ended && r.won ? 0 : 1;
}

}  // namespace

int RunGame(const Options& o) {
  if (!o.writeIcon.empty()) {
    std::string error;
    if (WriteIcon(o.writeIcon, 256, error)) return 0;
    std::cerr << "ironshift: " << error << "\n";
    return 2;
  }
  if (o.checkDisplay) {
    std::string reason;
    if (Window::DisplayAvailable(reason)) return 0;
    std::cerr << "ironshift: " << reason << "\n";
    return 2;
  }
  std::unique_ptr<Window> window;
  if (!o.headless) {
    std::string reason;
    if (!Window::DisplayAvailable(reason)) {
      std::cerr << "ironshift: " << reason << "; run with --headless to play without a window\n";
      return 2;
    }
  }
  if (!o.script.empty() && o.script != "-" && !CanReadScript(o.script)) {
    std::cerr << "ironshift: cannot read the script '" << o.script << "'\n";
    return 2;
  }

  SessionReplay replay;
  if (!o.replay.empty()) {
    std::string error;
    if (!replay.Open(o.replay, error)) {
      std::cerr << "ironshift: " << error << "\n";
      return 2;
    }
    if (replay.start().version != IRONSHIFT_VERSION)
      std::cerr << "ironshift: the recording was made by version " << replay.start().version << ", this is "
                << IRONSHIFT_VERSION << "; it may not replay the same\n";
  }

  CatchStopSignals();
  if (!OpenDataDirectory(o)) return 2;
  if (!o.replay.empty()) {
    SettingsStore::DeleteAll();
    for (const auto& [key, value] : replay.start().settings) {
      if (const auto* i = std::get_if<int32_t>(&value))
        SettingsStore::SetInt(key, *i);
      else if (const auto* f = std::get_if<float>(&value))
        SettingsStore::SetFloat(key, *f);
      else
        SettingsStore::SetString(key, std::get<std::string>(value));
    }
  }

  EngineConfig config;
  config.headless = o.headless;
  config.fixedFrameTime = o.dt;
  // Scripted play sees the same frames on any machine, loads included.
  config.waitForLoads = o.headless;
  config.seed = o.seed ? *o.seed
                       : (o.headless ? 0 : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  if (!o.replay.empty()) config.seed = replay.start().seed;
  int code = 0;
  {
    Engine engine(config);
    RegisterGameGlobals();
    UiSystem::Install(engine);
    if (!o.replay.empty())
      Screen::SetResolution(replay.start().width, replay.start().height, false);
    else
      Screen::SetResolution(o.width, o.height, false);
    SceneManager::ClearBuildList();
    RegisterBuildList();
    engine.AddEndOfFrameCallback([] {
      if (SettingsStore::HasPendingChanges()) SettingsStore::Save();
    });

    GlRenderBackend* gl = nullptr;
    SdlAudioDevice* sound = nullptr;
    if (!o.headless) {
      window = std::make_unique<Window>();
      std::string error;
      if (!window->Open("Ironshift", o.width, o.height, error)) {
        std::cerr << "ironshift: " << error << "; run with --headless to play without a window\n";
        SettingsStore::Close();
        return 2;
      }
      auto backend = GlRenderBackend::Create(error);
      if (backend && !FitsRenderer(o, *backend, error)) backend.reset();
      if (!backend) {
        std::cerr << "ironshift: " << error << "\n";
        SettingsStore::Close();
        return 2;
      }
      gl = backend.get();
      engine.GetSystem<RenderSystem>()->SetBackend(std::move(backend));
      AudioSystem& audio = AudioSystem::Get();
      if (InstallSdlAudio(audio)) sound = dynamic_cast<SdlAudioDevice*>(&audio.device());
      // In the background the game holds its clock and its sound, as a phone does.
      window->onFocusChanged = [&sound](bool focused) {
        if (sound) sound->SetPaused(!focused);
      };
    }

    BotOptions botOptions;
    botOptions.seed = config.seed;
    botOptions.note = [](const std::string& line) { Log::Info(line); };
    Bot bot(botOptions);
    bot.SetOn(o.autoplay);
    // In a window it goes on to the next level, as a player would; headless
    // it stays at the end so the run can read what happened.
    bot.SetAfterEnd(o.headless ? BotAfterEnd::Stay : BotAfterEnd::Next);

    const std::optional<int> start = o.replay.empty() ? StartSceneIndex(o) : replay.start().scene;
    const int startScene = start.value_or(kNoScene);
    code = start ? 0 : 2;
    if (start && startScene != kNoScene && !SceneManager::LoadScene(startScene)) {
      std::cerr << "ironshift: the recording starts at scene " << startScene << ", which this build lacks\n";
      code = 2;
    }
    SessionRecorder recorder;
    if (code == 0 && !o.record.empty()) {
      SessionStart start;
      start.version = IRONSHIFT_VERSION;
      start.seed = config.seed;
      start.scene = startScene;
      start.width = Screen::width;
      start.height = Screen::height;
      start.offsetMinutes = static_cast<int>(LocalClock::UtcOffset().count());
      start.settings = SavedSettings();
      std::string error;
      if (!recorder.Open(o.record, start, error)) {
        std::cerr << "ironshift: " << error << "\n";
        code = 2;
      } else {
        recorder.Attach(engine);
      }
    }
    if (code == 0) {
      bool open = true;
      auto last = std::chrono::steady_clock::now();
      auto frame = [&] {
        bot.Act();
        if (window) {
          open = window->PumpEvents() && open;
          recorder.BeforeFrame();
          auto now = std::chrono::steady_clock::now();
          float dt = std::chrono::duration<float>(now - last).count();
          last = now;
          if (gl) gl->SetPresentSize(window->drawableWidth(), window->drawableHeight());
          // A window in the background holds the game's clock, as a phone does.
          engine.Frame(window->hasFocus() ? dt : 0.0f);
          window->Present();
        } else {
          recorder.BeforeFrame();
          engine.Frame();
        }
      };
      ScenarioServices services = GameServices(frame);
      services.stopSignal = [] { return static_cast<int>(stopSignal); };
      services.seed = config.seed;
      services.autoplay = [&bot](std::string_view how, std::string&) {
        bot.SetOn(how != "off");
        bot.SetAfterEnd(how == "endless" ? BotAfterEnd::Retry : BotAfterEnd::Stay);
        return true;
      };
      services.changed = [&recorder](std::string_view command, std::string_view line) {
        recorder.ScriptLine(command, line);
      };
      Options shotOptions = o;
      shotOptions.width = Screen::width;
      shotOptions.height = Screen::height;
      HeadlessRenderer headless(shotOptions, engine);
      if (o.headless)
        services.screenshot = [&headless](const std::string& file, std::string& error) {
          return headless.Screenshot(file, error);
        };
      if (!o.replay.empty()) {
        // The recording holds every frame, the first one too; a script runs after it.
        ScenarioRunner lines(services, std::cout, std::cerr);
        code = replay.Play(
            engine, [&lines](const std::string& line, std::string&) { return lines.RunLine(line) == 0; },
            services.stopSignal, std::cerr);
        if (code == 0 && !o.script.empty()) code = RunScript(o, services);
      } else if (frame(); !o.script.empty()) {  // the start scene loads at the end of the first frame
        code = RunScript(o, services);
      } else if (window) {
        while (open && !stopSignal && !Application::quitRequested()) frame();
      } else if (o.autoplay) {
        code = RunDemo(o, bot, frame, services);
      } else {
        for (int i = 0; i < 60 && !stopSignal && !Application::quitRequested(); ++i) frame();
      }
      if (stopSignal && code == 0) code = 128 + stopSignal;
      bot.SetOn(false);
      // The session ends here: the last frame's picture and dump are drawn
      // after it, by the replay as by this run.
      if (std::string error; !recorder.Close(error)) {
        std::cerr << "ironshift: " << error << "\n";
        if (code == 0) code = 2;
      }
      if (code == 0 && !o.screenshot.empty()) {
        std::string error;
        if (!services.screenshot(o.screenshot, error)) {
          std::cerr << "ironshift: cannot write " << o.screenshot << ": " << error << "\n";
          code = 2;
        }
      }
      if ((code == 0 || code == 1) && !o.dump.empty()) {
        std::ofstream out(o.dump, std::ios::binary | std::ios::trunc);
        out << DumpJson(nullptr) << '\n';
        if (!out) {
          std::cerr << "ironshift: cannot write " << o.dump << "\n";
          code = 2;
        }
      }
    }
  }
  window.reset();
  SettingsStore::Close();
  Log::CloseFile();
  return code;
}

}  // namespace ironshift
