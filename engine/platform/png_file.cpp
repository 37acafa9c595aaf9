#include "engine/platform/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
// Screenshots are written often (every scripted check takes some): the
// picture is deflated by zlib at its fastest level in a few pieces at once,
// each piece a run of whole deflate blocks ended on a byte boundary, so the
// pieces laid end to end are one stream any reader inflates.
static unsigned char* IronshiftPngDeflate(unsigned char* data, int length, int* outLength, int level) {
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = n < (std::size_t{1} << 19) ? 1 : std::min<std::size_t>(4, cores);
  std::vector<std::vector<unsigned char>> pieces(parts);
  std::vector<uLong> sums(parts);
  std::vector<char> ok(parts, 0);
  auto piece = [&](std::size_t k) {
    const std::size_t begin = n * k / parts, end = n * (k + 1) / parts;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    pieces[k].resize(compressBound(static_cast<uLong>(end - begin)) + 64);
    z.next_in = data + begin;
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = pieces[k].data();
    z.avail_out = static_cast<uInt>(pieces[k].size());
    const bool last = k + 1 == parts;
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok[k] = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    pieces[k].resize(z.total_out);
    deflateEnd(&z);
    sums[k] = adler32(adler32(0, nullptr, 0), data + begin, static_cast<uInt>(end - begin));
  };
  std::vector<std::thread> helpers;
  for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(piece, k);
  piece(0);
  for (std::thread& t : helpers) t.join();
  uLong sum = sums[0];
  std::size_t size = 2 + 4;
  for (std::size_t k = 0; k < parts; ++k) {
    if (!ok[k]) return nullptr;
    if (k > 0) sum = adler32_combine(sum, sums[k], static_cast<z_off_t>(n * (k + 1) / parts - n * k / parts));
    size += pieces[k].size();
  }
  if (size > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  auto* out = static_cast<unsigned char*>(malloc(size));
  if (!out) return nullptr;
  // The zlib header (deflate, 32 KiB window, fastest), the pieces, the checksum.
  out[0] = 0x78;
  out[1] = 0x01;
  std::size_t at = 2;
  for (const auto& p : pieces) {
    if (!p.empty()) std::memcpy(out + at, p.data(), p.size());
    at += p.size();
  }
  for (int shift = 24; shift >= 0; shift -= 8) out[at++] = static_cast<unsigned char>(sum >> shift);
  *outLength = static_cast<int>(size);
  return out;
}
#define STBIW_ZLIB_COMPRESS IronshiftPngDeflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace ironshift {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return error = "cannot write " + path + ": the picture's size and its pixels disagree", false;
  // Each row predicted from the one above and deflated at zlib's fastest
  // level: a rendered picture packs nearly as small as at the best level, in
  // a fraction of the time.
  stbi_write_png_compression_level = 1;
  stbi_write_force_png_filter = 2;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
    return error = "cannot write " + path, false;
  return true;
}

}  // namespace ironshift
