/*
 * Collects the display modes of usable depth and non-zero size once into a fixed, zero-terminated
 * list, and picks the smallest listed mode that covers a requested size. display_modes_build adds
 * the desktop mode first, then the enumerated ones, skipping repeats. display_modes_reset empties
 * the list so it can be built again. display_mode_nearest walks any such list up to its zero
 * entry.
 */
#include "platform/display_modes.h"

#include <cstring>

#include "platform/log.h"

// One slot beyond the limit keeps room for the zero entry that ends the list.
static display_mode modes_list[DISPLAY_MODE_LIMIT + 1];
static int modes_count;
static bool modes_built;

static bool depth_usable(int32_t depth) {
  return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

static bool mode_listed(const system_mode &m) {
  for (int i = 0; i < modes_count; i++)
    if (modes_list[i].width == m.width && modes_list[i].height == m.height && modes_list[i].depth == m.depth)
      return true;
  return false;
}

// A zero width or height would end the zero-terminated list early, so such a
// mode is left out like one of an unusable depth.
static bool mode_add(const system_mode &m) {
  if (!depth_usable(m.depth) || m.width <= 0 || m.height <= 0) return false;
  if (mode_listed(m)) return true;
  // A full list drops the mode but still returns true, so the log shows no "(ignored)" for it; a
  // repeated mode also returns true.
  if (modes_count >= DISPLAY_MODE_LIMIT) return true;
  modes_list[modes_count++] = {m.width, m.height, m.depth};
  return true;
}

void display_modes_build(const system_mode *desktop, const system_mode *modes, int count) {
  if (modes_built) return;
  modes_built = true;
  modes_count = 0;
  if (desktop) {
    bool used = mode_add(*desktop);
    log_printf("Registry mode is %dx%dx%d@%dhz%s\n", (int)desktop->width, (int)desktop->height, (int)desktop->depth,
               (int)desktop->refresh, used ? "" : " (ignored)");
  }
  for (int i = 0; i < count; i++) {
    bool used = mode_add(modes[i]);
    log_printf("Found mode %dx%dx%d@%dhz%s\n", (int)modes[i].width, (int)modes[i].height, (int)modes[i].depth,
               (int)modes[i].refresh, used ? "" : " (ignored)");
  }
  // The zero entry is written after every add, so readers stop at modes_count.
  modes_list[modes_count] = {0, 0, 0};
}

const display_mode *display_modes_list() { return modes_list; }
bool display_modes_built() { return modes_built; }

void display_modes_reset() {
  modes_built = false;
  modes_count = 0;
  memset(modes_list, 0, sizeof modes_list);
}

// For 640x480, 800x600 and 1024x768 with a request of 700x500, the first is too narrow. 800x600
// exceeds by 200 and 1024x768 by 592, so 800x600 is chosen. The strict < keeps the first of equal
// excesses.
bool display_mode_nearest(const display_mode *list, int width, int height, int *out_width, int *out_height) {
  if (width <= 0 || height <= 0 || !list) return false;
  const display_mode *best = nullptr;
  long best_excess = 0;
  for (const display_mode *m = list; m->width != 0; m++) {
    if (m->width < width || m->height < height) continue;
    long excess = (long)m->width + m->height - width - height;
    if (!best || excess < best_excess) {
      best = m;
      best_excess = excess;
    }
  }
  if (!best) return false;
  *out_width = best->width;
  *out_height = best->height;
  return true;
}
