#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ironshift {

// What the game asks of the platform around it: opening a web address and quitting.
class Application {
 public:
  // Starts a program from an argument vector; true when it was started.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  // Hands an http or https address to the system opener (xdg-open), as one
  // argument and never through a shell. Anything else is refused with a log
  // line. True when the opener was started.
  static bool OpenURL(std::string_view url);
  static bool IsOpenableUrl(std::string_view url);
  // Replaces how programs are started (tests); an empty launcher restores the system's.
  static void SetLauncher(Launcher launcher);

  // Asks the run loop to end after this frame.
  static void Quit();
  static bool quitRequested();
  static void ClearQuitRequest();

  static std::string_view platform();
  static bool isMobile() { return false; }
};

}  // namespace ironshift
