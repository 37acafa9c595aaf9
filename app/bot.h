#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ironshift {

// What the bot saw of the level it played, for its closing lines.
struct BotReport {
  int mode = 0;
  int level = 0;
  bool started = false;  // it closed the instruction panel
  bool ended = false;    // the level's end dialog shows
  bool won = false;
  // Why a lost level was lost, in a player's words.
  std::string why;
  float secondsUsed = 0.0f;  // of level clock
  float levelSeconds = 0.0f;
  int score = 0;
  int target = 0;
  int soldiers = 0;
  int cars = 0;
  int turrets = 0;
  int fires = 0;
  float health = 0.0f;
  float startingHealth = 0.0f;
  int deaths = 0;
  // Places where it made no headway for longer than the stuck limit.
  std::vector<std::string> stuck;

  // A few lines: won or lost, score against target, time, kills by kind,
  // fires, health, deaths, and where it got stuck.
  std::string Lines() const;
};

// What the bot does at a level's end dialog.
enum class BotAfterEnd {
  Stay,   // leaves the dialog up, so the run can read what happened
  Retry,  // plays the same level again
  Next,   // Next Level after a win, Retry after a loss, as a player goes on
};

struct BotOptions {
  uint64_t seed = 0;
  // A line for each thing worth telling as it happens (stuck, switching form).
  std::function<void(const std::string&)> note;
};

// The autopilot: plays the loaded gameplay scene as a player does, through
// fingers on the HUD's controls only (the stick, the look pad, the buttons),
// reading what a player can see: the forms, the soldiers, traffic, turrets,
// fires and pick-ups in the city, the HUD's dialogs, its own health.
class Bot {
 public:
  explicit Bot(BotOptions options = {});
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // Off lifts every finger it holds.
  void SetOn(bool on);
  void SetAfterEnd(BotAfterEnd afterEnd);
  bool on() const;
  // Before each frame while on: looks, decides and moves its fingers.
  void Act();

  // The level being played (or the last one); starts afresh with each level.
  const BotReport& report() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ironshift
