/*
 * Holds the definitions of the front end's texts and page addresses. They are plain constants, but
 * strings and vectors are constructed as the program starts, and C++ sets no order for that
 * between source files. Code that runs while another file's globals are being initialised must
 * therefore not read them.
 */
#include "content/frontend/front_settings.h"

namespace ironshift {

const std::string FrontEndSettings::kStorePage = "https://ironshift.example/store";
const std::string FrontEndSettings::kDeveloperPage = "https://ironshift.example/games";

// The neighbouring literals are joined into one string with nothing put between them, so a piece
// that ends mid-sentence needs its trailing space and a paragraph break needs its own newlines.
// The text makes statements about files, folders and stored values; a change to what the game
// saves has to be carried over here by hand.
const std::string FrontEndSettings::kPrivacyText =
    "Ironshift keeps everything it knows about you on this device. Nothing is sent anywhere: the game "
    "makes no network connections and shows no advertising.\n"
    "\n"
    "What the game stores, in its data folder (~/.local/share/ironshift, or the folder given with "
    "--data-dir):\n"
    "\n"
    "settings.db - your progress and settings: coins, the levels unlocked on each track, the robots you "
    "own and the one you chose, the music and sound volumes, the graphics quality, the daily bonus row "
    "(which day you are on and when you last claimed), whether the welcome bonus was claimed, and your "
    "answer to the question about play events.\n"
    "\n"
    "analytics.jsonl - only if you said yes at start-up: one line for each play event (the main menu "
    "opened, a level started, won or lost, a robot chosen), with the time and frame it happened. It "
    "holds no name, address or device number. Say no and nothing is written to it.\n"
    "\n"
    "ironshift.log - what the game did and any trouble it met, for finding faults. It holds no "
    "personal data.\n"
    "\n"
    "To see what is kept, open those files; to forget it all, delete the folder. The question about "
    "play events is asked again at every launch until you say yes.";

const std::string FrontEndSettings::kConsentTitle = "Before you play";
const std::string FrontEndSettings::kConsentQuestion =
    "May Ironshift keep an anonymous record of how you play (which levels you start, win and lose) in "
    "a file on this device? It helps us tune the game. Nothing ever leaves your device.";

// At two seconds a text, one pass through these four takes eight seconds. The points for a fire
// are written out as words, so they do not follow the game's scoring if that changes.
const std::vector<std::string> FrontEndSettings::kLoadingTexts = {
    "Everything in Ironshift is made up: any likeness to real places, makers or people is chance.",
    "Move with the stick on the left; swipe the right half of the screen to look around.",
    "Tap a switch button to turn your robot into a dragon or a car, and tap again to turn back.",
    "Fires are worth 150 points: douse them with the dragon's water cannon before the clock runs out.",
};

}  // namespace ironshift
