/*
 * Parses the command line, answers help and version itself with exit code 0, returns 2 for bad
 * options, and otherwise exits with RunGame's result.
 */
#include <iostream>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  ironshift::Options options;
  std::string error;
  if (!ironshift::ParseOptions(argc, argv, options, error)) {
    std::cerr << "ironshift: " << error << '\n';
    return 2;
  }
  if (options.help) {
    std::cout << ironshift::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "ironshift " << IRONSHIFT_VERSION << '\n';
    return 0;
  }
  return ironshift::RunGame(options);
}
