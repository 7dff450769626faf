// Screenshots into the personal folder as "screenshot%03d.png", numbered on
// from the highest number already there. The key only records a request: the
// back buffer is undefined after a swap, so the next drawn frame reads its
// pixels before its own swap. Encoding and writing the picture run on a
// worker thread, so a frame never waits for them. One picture is saved at a
// time: a request while one is saving is queued (presses meanwhile make one
// request) and read by the first frame after the save ends. The outcome,
// "Saved …" or "Can't save …", is posted by the first frame after the save
// ends, or by screenshot_finish. Main thread only.
#pragma once
#include <cstdint>

// Asks for a screenshot of the next drawn frame.
void take_screenshot();
// Called by the frame after everything is drawn, before the swap: posts the
// outcome of a finished save, then reads the pixels of a requested screenshot
// (when no save is running) and hands them to the worker.
void screenshot_frame(int width, int height);
// Waits for a save in flight and posts its outcome (shutdown, tests); a
// queued request stays queued.
void screenshot_finish();
// True while a picture is being saved.
bool screenshot_saving();

// The next number after the names in `names` (a list ending with an empty
// slot or nullptr) that read as "screenshot" + an unsigned decimal; numbers
// above 2^31 - 2 are ignored. 1 when there are none.
int32_t screenshot_next_number(const char *const *names);
