// The texture manager's picture arithmetic: wrapping names, border colours,
// resampling and the detail drop. No GL here.
#include <cstdlib>
#include <cstring>

#include "image/image.h"
#include "render/texture.h"

// The tags are matched anywhere in the name, including directory parts; "-repeat." sets both axes.
void texture_wrap_from_name(const char *name, bool *repeat_s, bool *repeat_t) {
  bool both = strstr(name, "-repeat.") != nullptr;
  *repeat_s = both || strstr(name, "-hrepeat.") != nullptr;
  *repeat_t = both || strstr(name, "-vrepeat.") != nullptr;
}

void texture_border_colour(const unsigned char *rgb, int width, int height, float out[4]) {
  // Each channel is binned to 0..7 by c*7/255 and the three bins are packed as r*64+g*8+b.
  // Example: (255,128,0) gives 7*64+3*8+0 = 472, which comes back out as (1, 3/7, 0). Corner
  // pixels are counted twice. The bins are static, so calls must not overlap.
  static int bins[512];
  memset(bins, 0, sizeof bins);
  auto count = [&](int x, int y) {
    const unsigned char *p = rgb + ((size_t)y * (size_t)width + (size_t)x) * 3;
    bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
  };
  for (int x = 0; x < width; x++) {
    count(x, 0);
    count(x, height - 1);
  }
  for (int y = 0; y < height; y++) {
    count(0, y);
    count(width - 1, y);
  }
  // Equally full bins: the first (darkest red, then green, then blue) wins.
  int best = 0;
  for (int k = 1; k < 512; k++)
    if (bins[k] > bins[best]) best = k;
  out[0] = (float)(best / 64) / 7.0f;
  out[1] = (float)(best / 8 % 8) / 7.0f;
  out[2] = (float)(best % 8) / 7.0f;
  out[3] = 0.0f;
}

static int next_power_of_two(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

unsigned char *texture_resample(const unsigned char *chain, int width, int height, int channels, int *new_width,
                                int *new_height) {
  int w = next_power_of_two(width), h = next_power_of_two(height);
  uint64_t bytes = mip_chain_bytes(w, h, channels);
  if (bytes == 0 || bytes > TEXTURE_CHAIN_CAP) return nullptr;
  unsigned char *out = (unsigned char *)malloc((size_t)bytes);
  if (!out) return nullptr;
  for (int y = 0; y < h; y++) {
    // Nearest sample: source index = target index * source size / target size. Example: width 3
    // grows to 4 and reads columns 0, 0, 1 and 2.
    size_t sy = (size_t)((int64_t)y * height / h);
    for (int x = 0; x < w; x++) {
      size_t sx = (size_t)((int64_t)x * width / w);
      memcpy(out + ((size_t)y * (size_t)w + (size_t)x) * (size_t)channels,
             chain + (sy * (size_t)width + sx) * (size_t)channels, (size_t)channels);
    }
  }
  build_mip_chain(out, w, h, channels, false);
  *new_width = w;
  *new_height = h;
  return out;
}

// The detail drop stops once either side reaches TEXTURE_DETAIL_SIDE; the GL size limit then keeps
// dropping until both sides fit or the picture is 1x1.
int texture_levels_dropped(int width, int height, int reduction, int max_side) {
  int dropped = 0;
  while (reduction > 0 && width > TEXTURE_DETAIL_SIDE && height > TEXTURE_DETAIL_SIDE) {
    mip_next_size(&width, &height);
    reduction--;
    dropped++;
  }
  while ((width > max_side || height > max_side) && width * height > 1) {
    mip_next_size(&width, &height);
    dropped++;
  }
  return dropped;
}
