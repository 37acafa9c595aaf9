/*
 * Stores byte blobs on disk with a 16-byte checksum trailer and hands them back only when the
 * trailer still matches. WriteCacheFile hashes the body, appends the hash and renames a finished
 * temporary file into place; ReadCacheFile splits the trailer off and hashes again. Both go
 * through Checksum and Hash128::Add, so a change to either makes files already on disk read as
 * Damaged. Pruning by age and a key taken from the program's own ELF notes complete the cache.
 */
#include "engine/core/cache_file.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace ironshift {
namespace {

// Each step can be undone (a shift-xor by 33, a multiplication by an odd constant), so two
// different inputs never give the same result. Zero maps to zero, which the constants in Add then
// move away from.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

// The checksum after a file's body: four independent lanes over 32 bytes at a
// time (the body is read at the speed of memory), folded into two words.
Hash128 Checksum(const char* data, std::size_t size) {
  constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;
  // The seeds differ so that equal words in neighbouring lanes do not leave equal lane values.
  uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32)
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, data + at + 8 * static_cast<std::size_t>(k), 8);
      lane[k] += w * kP2;
      lane[k] = ((lane[k] << 31) | (lane[k] >> 33)) * kP1;
    }
  Hash128 h;
  h.Add(lane, sizeof lane);
  // The 0 to 31 bytes left over: of a 70-byte body the loop takes 64 and this adds 6.
  h.Add(data + at, size - at);
  return h;
}

}  // namespace

// The state carries over between calls, and each call closes with its own tail and size. The split
// therefore matters: one call with 16 bytes gives another hash than two calls with 8.
void Hash128::Add(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t n = size;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    a = Mix(a ^ w) + 0x632BE59BD9B4E019ull;
    b = Mix(b + w) ^ 0x8CB92BA72F3D8DD7ull;
  }
  // With 13 bytes the loop takes 8 and the other 5 land in a zero-filled word. Mixing in the size
  // keeps real trailing zeros apart from this padding. The test on n also skips the copy for an
  // empty vector, whose pointer may be null.
  uint64_t tail = 0;
  if (n) std::memcpy(&tail, p, n);
  a = Mix(a ^ tail ^ (static_cast<uint64_t>(size) << 3));
  b = Mix(b + tail + static_cast<uint64_t>(size));
}

std::string Hash128::Hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// Any failure to open counts as Missing. The body is left empty unless the result is Ok.
CacheRead ReadCacheFile(const std::string& file, std::vector<char>& body) {
  body.clear();
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return CacheRead::Missing;
  // The whole file in one read.
  bool whole = std::fseek(in, 0, SEEK_END) == 0;
  const long length = whole ? std::ftell(in) : -1;
  whole = length >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (whole) {
    body.resize(static_cast<std::size_t>(length));
    whole = std::fread(body.data(), 1, body.size(), in) == body.size();
  }
  std::fclose(in);
  Hash128 stored;
  // A file of exactly 16 bytes is valid and holds an empty body; anything shorter cannot hold the
  // trailer.
  if (!whole || body.size() < sizeof stored.a + sizeof stored.b) return body.clear(), CacheRead::Damaged;
  const std::size_t size = body.size() - sizeof stored.a - sizeof stored.b;
  std::memcpy(&stored.a, body.data() + size, sizeof stored.a);
  std::memcpy(&stored.b, body.data() + size + sizeof stored.a, sizeof stored.b);
  const Hash128 sum = Checksum(body.data(), size);
  body.resize(size);
  if (!(sum == stored)) return body.clear(), CacheRead::Damaged;
  return CacheRead::Ok;
}

bool WriteCacheFile(const std::string& file, std::vector<char> body, std::string& error) {
  namespace fs = std::filesystem;
  // Must come before put, which grows the body by the checksum itself.
  const Hash128 sum = Checksum(body.data(), body.size());
  const auto put = [&body](const void* p, std::size_t n) {
    body.insert(body.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
  };
  put(&sum.a, sizeof sum.a);
  put(&sum.b, sizeof sum.b);
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  const std::string temporary = file + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Flushing brings out write errors while the temporary can still be dropped. A failed open
    // ends here too, because the stream stays in its failed state.
    if (!out.flush()) {
      fs::remove(temporary, ec);
      return error = "cannot write " + temporary, false;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    // The message is built first because the remove after it overwrites ec.
    error = "cannot write " + file + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

void PruneCache(const std::string& directory, std::string_view prefix, std::string_view suffix,
                const std::string& current, int keep) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  const fs::path mine = fs::path(current).lexically_normal();
  for (const fs::directory_entry& e : fs::directory_iterator(directory, ec)) {
    const std::string name = e.path().filename().string();
    // The length test comes first: it stops the subtraction below from wrapping and keeps prefix
    // and suffix from matching the same characters.
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 || e.path().lexically_normal() == mine)
      continue;
    found.emplace_back(e.last_write_time(ec), e.path());
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  // The list is newest first, so with keep 2 and five entries found, indices 2 to 4 go. A negative
  // keep counts as 0, and a matching directory goes with its contents.
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < found.size(); ++i) fs::remove_all(found[i].second, ec);
}

const std::string& ProgramBuildId() {
  static const std::string id = [] {
    std::string out;
    // The first object listed is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          auto& text = *static_cast<std::string*>(data);
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_NOTE) continue;
            // Header addresses are relative to where the object was loaded, hence the added base.
            const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
            const unsigned char* end = p + ph.p_memsz;
            while (p + sizeof(ElfW(Nhdr)) <= end) {
              const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
              const unsigned char* name = p + sizeof(ElfW(Nhdr));
              // Name and descriptor are each padded to 4 bytes. A 12-byte header, a 4-byte name
              // and a 20-byte descriptor put the next note 36 bytes on.
              const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
              if (desc + note->n_descsz > end) break;
              if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static const char* digits = "0123456789abcdef";
                for (uint32_t k = 0; k < note->n_descsz; ++k) {
                  text += digits[desc[k] >> 4];
                  text += digits[desc[k] & 15];
                }
                return 1;
              }
              p = desc + ((note->n_descsz + 3) & ~3u);
            }
          }
          return 1;
        },
        &out);
    return out;
  }();
  return id;
}

}  // namespace ironshift
