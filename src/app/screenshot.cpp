#include "app/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "image/image.h"
#include "render/frame.h"

static int32_t screenshot_counter;  // 0 until the first screenshot of the run
static bool screenshot_pending;

static const int32_t SCREENSHOT_NUMBER_MAX = 2147483646;

int32_t screenshot_next_number(const char *const *names) {
  int64_t highest = 0;
  for (int i = 0; names && names[i] && names[i][0]; i++) {
    const char *s = names[i];
    if (strncmp(s, "screenshot", 10) != 0) continue;
    s += 10;
    if (*s < '0' || *s > '9') continue;  // no sign, no blank: a plain decimal
    int64_t n = 0;
    while (*s >= '0' && *s <= '9' && n <= SCREENSHOT_NUMBER_MAX) n = n * 10 + (*s++ - '0');
    if (n > SCREENSHOT_NUMBER_MAX) continue;
    if (n > highest) highest = n;
  }
  return (int32_t)(highest + 1);
}

void take_screenshot() { screenshot_pending = true; }

void screenshot_frame(int width, int height) {
  if (!screenshot_pending) return;
  screenshot_pending = false;
  if (screenshot_counter == 0) screenshot_counter = screenshot_next_number(data_list());
  const int32_t number = screenshot_counter;
  if (screenshot_counter < INT32_MAX) screenshot_counter++;  // never wraps
  char name[64];
  snprintf(name, sizeof name, "@screenshot%03d.png", (int)number);
  bool saved = false, written = false;
  if (render_ready() && width > 0 && height > 0) {
    unsigned char *rgb = (unsigned char *)malloc((size_t)width * (size_t)height * 3);
    if (rgb) {
      if (frame_read_rgb(rgb, width, height)) {
        written = true;
        saved = write_png_rgb(name, rgb, width, height);
      }
      free(rgb);
    }
  }
  if (saved) {
    post_messagef("Saved \"%s\"", name + 1);
  } else if (written) {
    // The file itself failed: say why (a full disk, a read-only folder ...).
    char kind[80];
    snprintf(kind, sizeof kind, "screenshot \"%s\"", name + 1);
    data_save_report(kind, data_save_error());
  } else {
    post_messagef("Can't save \"%s\"", name + 1);
  }
}
