#pragma once

#include <string>
#include <vector>

namespace ironshift {

// The front end's words and addresses, kept in this one place.
struct FrontEndSettings {
  // Opened in the system browser from the main menu.
  static const std::string kStorePage;
  static const std::string kDeveloperPage;
  // The privacy notice, shipped with the game and read inside it.
  static const std::string kPrivacyText;
  // The consent question at start-up.
  static const std::string kConsentTitle;
  static const std::string kConsentQuestion;
  // The loading screen's texts, two seconds each.
  static const std::vector<std::string> kLoadingTexts;
  // The levels of each numbered track: the grid's buttons, and the level
  // whose win completes the track.
  static constexpr int kLevelsPerTrack = 30;
};

}  // namespace ironshift
