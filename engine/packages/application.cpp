/*
 * Opens web addresses through a child process and holds the quit flag. OpenURL checks the address
 * with IsOpenableUrl, then hands an argument vector to the launcher set by SetLauncher or, if that
 * is empty, to SpawnDetached. Quit only raises an atomic flag, which stays up until
 * ClearQuitRequest. Both the flag and Quit are also registered under the global name Application
 * during static initialisation.
 */
#include "engine/packages/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>

#include "engine/core/describe.h"
#include "engine/core/log.h"

extern char** environ;

namespace ironshift {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;

std::atomic<bool> gQuitRequested{false};

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes char* but does not write to the strings; the pointers hold because argv
  // outlives the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Searches PATH, and returns the error number itself instead of setting errno.
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    Log::ErrorF("cannot start ", argv[0], ": ", std::strerror(rc));
    return false;
  }
  // Reaped in the background so the opener never lingers as a zombie.
  std::thread([pid] {
    // The exit status is dropped: true from SpawnDetached means started, not that the page opened.
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

Application::Launcher& CurrentLauncher() {
  static Application::Launcher launcher;
  return launcher;
}

// For the log: control characters would let an address forge log lines.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (text.size() > 200) out += "...";
  return out;
}

// The bool exists only so that its initialiser runs the registration.
const bool kApplicationGlobal = [] {
  RegisterGlobal("Application", [](Describer& d) {
    d.Property<bool>("quitRequested", [] { return Application::quitRequested(); });
    d.Operation("Quit", &Application::Quit);
  });
  return true;
}();

}  // namespace

bool Application::IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  std::string_view rest;
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    // Only the address is lowered, so the scheme passed in must be lower case; an address
    // beginning with HTTPS passes.
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    rest = url.substr(scheme.size());
    return true;
  };
  if (!startsWith("https://") && !startsWith("http://")) return false;
  // A host must follow, and nothing that a URL may not hold unencoded.
  if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
  for (char c : rest) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the <= 0x20 test; as
    // unsigned they pass.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  }
  return true;
}

bool Application::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::ErrorF("refused to open '", Printable(url), "': only http and https web addresses are opened");
    return false;
  }
  const std::vector<std::string> argv{"xdg-open", std::string(url)};
  const Launcher& launcher = CurrentLauncher();
  const bool started = launcher ? launcher(argv) : SpawnDetached(argv);
  if (started) Log::InfoF("opened ", Printable(url));
  return started;
}

void Application::SetLauncher(Launcher launcher) { CurrentLauncher() = std::move(launcher); }

void Application::Quit() { gQuitRequested.store(true); }

bool Application::quitRequested() { return gQuitRequested.load(); }

void Application::ClearQuitRequest() { gQuitRequested.store(false); }

std::string_view Application::platform() { return "Linux"; }

}  // namespace ironshift
