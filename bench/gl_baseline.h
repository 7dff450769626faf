// The drawing baseline the GL benchmarks report against, measured in the
// same run: render/baseline_frame.h's 32,768 textured triangles covering the
// view, then glFinish, with or without the swap. Needs the renderer started.
#pragma once
#include <chrono>

#include "platform/video.h"
#include "render/baseline_frame.h"

namespace gl_baseline {

inline double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

inline void baseline_frame(bool swap) {
  int rect[4] = {0, 0, 0, 0};
  if (swap && !frame_begin(rect)) return;
  if (!swap) window_drawable_size(&rect[2], &rect[3]);
  baseline_frame_draw(rect[2], rect[3]);
  if (swap) frame_end();
}

// Seconds per baseline frame over a few frames, measured now.
inline double baseline_seconds(int frames, bool swap) {
  baseline_frame(swap);
  double t0 = now();
  for (int i = 0; i < frames; i++) baseline_frame(swap);
  return (now() - t0) / frames;
}

}  // namespace gl_baseline
