#include "app/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "image/image.h"
#include "platform/worker.h"
#include "render/frame.h"

namespace {

// What the worker is handed and hands back. The main thread touches it only
// before the start and after the join.
struct screenshot_save {
  char name[64];  // "@screenshotNNN.png"
  unsigned char *rgb;
  int width, height;
  int error;  // 0 when saved
};

int32_t screenshot_counter;  // 0 until the first screenshot of the run
bool screenshot_pending;
screenshot_save save;
worker *saver;  // the save in flight, if any
bool save_started;  // `save` holds a job whose outcome is not yet posted

const int32_t SCREENSHOT_NUMBER_MAX = 2147483646;

// The worker's job: the picture's bytes through the safe writer (a temporary
// file renamed over the target), so a failure leaves nothing half written.
void save_job(void *context) {
  screenshot_save *s = (screenshot_save *)context;
  if (write_png_rgb(s->name, s->rgb, s->width, s->height))
    s->error = 0;
  else
    s->error = data_save_error() ? data_save_error() : EIO;  // the save error is the thread's own
}

void post_outcome() {
  if (!save_started) return;
  worker_join(saver);
  saver = nullptr;
  save_started = false;
  free(save.rgb);
  save.rgb = nullptr;
  if (save.error == 0) {
    post_messagef("Saved \"%s\"", save.name + 1);
  } else {
    // The file itself failed: say why (a full disk, a read-only folder ...).
    char kind[128];
    snprintf(kind, sizeof kind, "screenshot \"%s\"", save.name + 1);
    data_save_report(kind, save.error);
  }
}

}  // namespace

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

bool screenshot_saving() { return save_started; }

void screenshot_finish() { post_outcome(); }

void screenshot_frame(int width, int height) {
  if (save_started && worker_done(saver)) post_outcome();
  // One picture at a time: a request while one is saving waits for the first
  // frame after it (presses meanwhile make one request).
  if (!screenshot_pending || save_started) return;
  screenshot_pending = false;
  if (screenshot_counter == 0) screenshot_counter = screenshot_next_number(data_list());
  const int32_t number = screenshot_counter;
  if (screenshot_counter < INT32_MAX) screenshot_counter++;  // never wraps
  snprintf(save.name, sizeof save.name, "@screenshot%03d.png", (int)number);
  unsigned char *rgb = nullptr;
  if (render_ready() && width > 0 && height > 0) {
    rgb = (unsigned char *)malloc((size_t)width * (size_t)height * 3);
    if (rgb && !frame_read_rgb(rgb, width, height)) {
      free(rgb);
      rgb = nullptr;
    }
  }
  if (!rgb) {
    post_messagef("Can't save \"%s\"", save.name + 1);
    return;
  }
  save.rgb = rgb;
  save.width = width;
  save.height = height;
  save.error = 0;
  save_started = true;
  data_roots(0);  // the roots settled here, never first worked out on the worker
  saver = worker_start(save_job, &save);
  if (!saver) {
    save_job(&save);  // no thread to be had: save on the frame, as a last resort
    post_outcome();
  }
}
