#pragma once

// Files the game keeps in its cache directory between runs (a baked mesh, the
// sounds it made): a body with a checksum after it, written beside a
// temporary name and moved into place, so a reader never takes half a file or
// a damaged one for good.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ironshift {

// Two independent 64-bit lanes over the bytes given.
struct Hash128 {
  uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;

  void Add(const void* data, std::size_t size);
  template <class T>
  void AddVector(const std::vector<T>& v) {
    const uint64_t count = v.size();
    Add(&count, sizeof count);
    Add(v.data(), v.size() * sizeof(T));
  }
  // 32 hexadecimal digits, for file names.
  std::string Hex() const;
  bool operator==(const Hash128& o) const { return a == o.a && b == o.b; }
};

enum class CacheRead { Missing, Damaged, Ok };

// The body of a file WriteCacheFile wrote, its checksum taken off; Damaged
// when the checksum does not match what is there.
CacheRead ReadCacheFile(const std::string& file, std::vector<char>& body);

// Writes the body and its checksum to file (making its directory); false
// with the reason when it cannot.
bool WriteCacheFile(const std::string& file, std::vector<char> body, std::string& error);

// Removes all but the `keep` most recent entries of directory whose names
// start with prefix and end with suffix; `current` is not counted or removed.
void PruneCache(const std::string& directory, std::string_view prefix, std::string_view suffix,
                const std::string& current, int keep);

// The identity of the running program as its linker stamped it (the build
// id), empty when it carries none: what a cache of the program's own making
// is keyed by.
const std::string& ProgramBuildId();

}  // namespace ironshift
