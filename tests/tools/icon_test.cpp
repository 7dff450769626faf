// The desktop icon at its three sizes: transparent corners, an opaque body,
// dark silhouette pixels above the dirt, and the same picture at each size.
#include <gtest/gtest.h>

#include "icon_gen.h"

namespace {

int dark_share_percent(const kit_picture &p, float y0, float y1) {
  int dark = 0, all = 0;
  for (int y = (int)(y0 * p.h); y < (int)(y1 * p.h); y++)
    for (int x = 0; x < p.w; x++) {
      const unsigned char *px = &p.px[(size_t)(y * p.w + x) * 4];
      all++;
      if (px[3] == 255 && px[0] < 60 && px[1] < 60 && px[2] < 60) dark++;
    }
  return all ? dark * 100 / all : 0;
}

TEST(icon, three_sizes_of_one_picture) {
  int shares[3];
  int i = 0;
  for (int size : {48, 128, 256}) {
    kit_picture p = icon_draw(size);
    ASSERT_EQ(p.w, size);
    ASSERT_EQ(p.h, size);
    ASSERT_EQ(p.channels, 4);
    EXPECT_EQ(p.px[3], 0) << "corner";
    EXPECT_EQ(p.px[(size_t)(size * size - 1) * 4 + 3], 0) << "corner";
    EXPECT_EQ(p.px[(size_t)(size / 2 * size + size / 2) * 4 + 3], 255) << "centre";
    // The berm's dirt fills the bottom edge's middle.
    const unsigned char *dirt = &p.px[(size_t)((size - 2) * size + size / 2) * 4];
    EXPECT_GT(dirt[0], dirt[2] + 40);
    shares[i++] = dark_share_percent(p, 0.05f, 0.8f);
  }
  EXPECT_GT(shares[2], 8);
  EXPECT_NEAR(shares[0], shares[2], 4);
  EXPECT_NEAR(shares[1], shares[2], 2);
}

}  // namespace
