// Screenshots into the personal folder as "screenshot%03d.png", numbered on
// from the highest number already there. The key only records a request: the
// back buffer is undefined after a swap, so the next drawn frame reads its
// pixels before its own swap. Main thread only.
#pragma once
#include <cstdint>

// Asks for a screenshot of the next drawn frame.
void take_screenshot();
// Called by the frame after everything is drawn, before the swap: saves the
// requested screenshot, then posts "Saved …" or "Can't save …".
void screenshot_frame(int width, int height);

// The next number after the names in `names` (a list ending with an empty
// slot or nullptr) that read as "screenshot" + an unsigned decimal; numbers
// above 2^31 - 2 are ignored. 1 when there are none.
int32_t screenshot_next_number(const char *const *names);
