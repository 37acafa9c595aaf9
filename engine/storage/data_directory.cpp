/*
 * Works out the per-user data folder from the override, the environment or the password database,
 * and creates it on request; an empty path means none was found, which EnsureDirectory answers
 * with false.
 */
#include "engine/storage/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ironshift {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGameDirectory = "ironshift";

// Services and some launchers run without HOME; the password database still
// knows the user's home.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report, so 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry yields 0 with found null, so both are tested; pw_dir points into
  // buffer and is copied on return.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

std::string ResolveDataDirectory(const std::string& overrideDir) {
  if (!overrideDir.empty()) return overrideDir;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / kGameDirectory).string();
  std::string home = HomeDirectory();
  if (home.empty()) return {};
  return (fs::path(home) / ".local" / "share" / kGameDirectory).string();
}

bool EnsureDirectory(const std::string& directory) {
  if (directory.empty()) return false;
  std::error_code error;
  fs::create_directories(directory, error);
  // This check alone decides the result, so a regular file at the path gives false.
  return fs::is_directory(directory, error);
}

}  // namespace ironshift
