// The display mode list and the rule that picks a full-screen mode. Portable:
// a backend hands over what the system enumerates, this module filters, logs
// and keeps the list. Built once per run (tests may reset it). Main thread.
#pragma once
#include <cstdint>

enum { DISPLAY_MODE_LIMIT = 256 };

struct display_mode {
  int32_t width, height, depth;
};

// One mode as the system reports it; the refresh rate is only logged.
struct system_mode {
  int32_t width, height, depth, refresh;
};

// Builds the list from the desktop mode and the enumerated modes, unless it
// was built already: the desktop first, then every new {width, height, depth}
// with a depth of 8, 15, 16, 24 or 32 and a non-zero size. Logs each mode
// ("Registry mode ..." / "Found mode ...", "(ignored)" when left out).
// desktop may be nullptr (none could be read).
void display_modes_build(const system_mode *desktop, const system_mode *modes, int count);
// The list, ending with an all-zero entry; empty before it is built.
const display_mode *display_modes_list();
bool display_modes_built();
void display_modes_reset();

// The listed mode for a full-screen size W x H: among modes at least W wide and
// H high, the smallest (width + height - W - H), the first on a tie. False when
// W or H is 0 or no mode is that large (the desktop's size is then used).
bool display_mode_nearest(const display_mode *list, int width, int height, int *out_width, int *out_height);
