// Pictures from strangers' tracks: sizes a file declares but does not hold
// must not turn into allocations.
#include <sys/resource.h>
#include <zlib.h>

#include <string>

#include "image_test_util.h"
#include "image/image.h"

namespace {

std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string chunk(const char *type, const std::string &data, uint32_t declared) {
  std::string body = std::string(type, 4) + data;
  uint32_t crc = (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size());
  return be32(declared) + body + be32(crc);
}

// A valid 4 x 4 grey header, then a text chunk that declares `declared`
// bytes and holds a few.
std::string promising_png(uint32_t declared) {
  std::string ihdr = be32(4) + be32(4) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr, 13) + chunk("tEXt", "Comment", declared);
}

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

TEST_F(image_files, a_chunk_promising_gigabytes_fails_without_allocating_them) {
  for (uint32_t declared : {0x7ffffff0u, 0x10000000u, (uint32_t)IMAGE_MAX_CHUNK_BYTES + 1}) {
    SCOPED_TRACE(declared);
    std::string path = put("terrain.png", promising_png(declared));
    long before = peak_kib();
    owned<unsigned char> px;
    owned<uint16_t> s;
    int w, h, ch;
    EXPECT_FALSE(read_png_gray16(path.c_str(), s.out(), &w, &h));
    EXPECT_FALSE(read_png_color(path.c_str(), px.out(), &w, &h, &ch));
    EXPECT_FALSE(read_rgba_image(path.c_str(), px.out(), &w, &h));
    EXPECT_LT(peak_kib() - before, 64 * 1024) << "peak memory grew";
  }
}

// Headers of a few dozen bytes that promise the largest picture allowed: the
// reader refuses the buffer (or fails on the missing rows) without it.
TEST_F(image_files, a_header_promising_a_huge_picture_is_refused) {
  const int side = IMAGE_MAX_SIDE;
  std::string ihdr = be32(side) + be32(side) + std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr, 13) + chunk("IDAT", "", 0);
  const std::string cases[][2] = {
      {"huge.png", png},
      {"huge.ppm", "P6 " + std::to_string(side) + " " + std::to_string(side) + " 255\n"},
      {"huge.pgm", "P5 " + std::to_string(side) + " " + std::to_string(side) + " 255\n"},
      {"huge.j7", "J7 " + std::to_string(side) + " " + std::to_string(side) + "\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    std::string path = put(c[0], c[1]);
    long before = peak_kib();
    owned<unsigned char> px;
    int w, h, ch;
    if (c[0].ends_with(".png")) {
      EXPECT_FALSE(read_png_color(path.c_str(), px.out(), &w, &h, &ch));
    } else if (c[0].ends_with(".pgm")) {
      open_stream in(path);
      EXPECT_FALSE(read_pgm(in.s, px.out(), &w, &h));
    } else {
      EXPECT_FALSE(read_rgba_image(path.c_str(), px.out(), &w, &h));
      open_stream in(path);
      EXPECT_FALSE(read_rgb_image(in.s, px.out(), &w, &h));
    }
    EXPECT_EQ(px.p, nullptr);
    EXPECT_LT(peak_kib() - before, 200 * 1024) << "peak memory grew";
  }
}
