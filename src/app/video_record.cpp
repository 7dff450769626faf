#include "app/video_record.h"

#include <cstdio>
#include <cstdlib>

#include "base/message_log.h"
#include "base/run_options.h"
#include "render/frame.h"

static bool write_all(const unsigned char *bytes, size_t n) { return fwrite(bytes, 1, n, stdout) == n; }

bool video_record_frame(int width, int height) {
  if (!run_opts.record_video) return false;
  if (width <= 0 || height <= 0) return true;
  size_t row = (size_t)width * 3;
  // One buffer for the whole recording, grown when the window does.
  static unsigned char *rgb = nullptr;
  static size_t rgb_size = 0;
  if (row * (size_t)height > rgb_size) {
    unsigned char *bigger = (unsigned char *)realloc(rgb, row * (size_t)height);
    if (!bigger) return true;  // skip this frame's recording
    rgb = bigger;
    rgb_size = row * (size_t)height;
  }
  bool ok = true;
  if (frame_read_rgb(rgb, width, height)) {
    ok = printf("P6\n%d %d\n255\n", width, height) > 0;
    for (int y = height - 1; ok && y >= 0; y--) ok = write_all(rgb + row * (size_t)y, row);
    ok = fflush(stdout) == 0 && ok;
  }
  if (!ok) {
    // Nobody reads any more (or the disk is full): stop, say so once.
    run_opts.record_video = false;
    clearerr(stdout);
    post_message("Can't write the video, recording stopped");
  }
  return ok;
}
