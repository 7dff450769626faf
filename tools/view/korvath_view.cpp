// korvath-view: loads a track without bikes, draws the ground from the first
// start position's chase view (or --at x,z,heading) for N frames as the world
// pass does, prints the per-frame counts and saves the last frame as a PNG.
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/run_options.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "image/image.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/ground.h"
#include "render/render_stats.h"
#include "track/ground_height.h"
#include "track/heightfield.h"
#include "track/timing_gates.h"
#include "track/track_load.h"
#include "turntable.h"
#include "view_wiring.h"

// Prints the accepted options and returns 2, which main passes on as the exit code for any unknown
// option, a value-taking option given last with no value, or an out-of-range size or frame count.
static int usage() {
  fprintf(stderr,
          "usage: korvath-view [--track NAME] [--frames N] [--out FILE.png] [--at x,z,heading]\n"
          "                    [--size WxH] [--detail D] [--ground-detail 0..100] [--no-fbo]\n"
          "                    [--novertexarrays] [--debug]\n"
          "       korvath-view --turntable [--out FILE.png] [--size WxH of a cell]\n");
  return 2;
}

int main(int argc, char **argv) {
  wire_view_tool();
  const char *track = "dozavurozu", *out = "ground.png";
  int frames = 1, width = 1280, height = 720;
  bool has_at = false, no_fbo = false, novertex = false, has_detail = false, turntable = false, has_size = false;
  float at[3] = {0, 0, 0}, detail = 0, ground_detail = -1;
  // An option that takes a value consumes the next argument only when one exists. A malformed --at
  // or --size has already stepped past its value when sscanf fails, so the chain matches nothing
  // else and ends in usage.
  for (int k = 1; k < argc; k++) {
    const char *a = argv[k], *v = k + 1 < argc ? argv[k + 1] : nullptr;
    if (!strcmp(a, "--track") && v) track = argv[++k];
    else if (!strcmp(a, "--frames") && v) frames = atoi(argv[++k]);
    else if (!strcmp(a, "--out") && v) out = argv[++k];
    else if (!strcmp(a, "--at") && v && sscanf(argv[++k], "%f,%f,%f", &at[0], &at[1], &at[2]) == 3) has_at = true;
    else if (!strcmp(a, "--size") && v && sscanf(argv[++k], "%dx%d", &width, &height) == 2) has_size = true;
    else if (!strcmp(a, "--turntable")) turntable = true;
    else if (!strcmp(a, "--detail") && v) detail = (float)atof(argv[++k]), has_detail = true;
    else if (!strcmp(a, "--ground-detail") && v) ground_detail = (float)atof(argv[++k]);
    else if (!strcmp(a, "--no-fbo")) no_fbo = true;
    else if (!strcmp(a, "--novertexarrays")) novertex = true;
    else if (!strcmp(a, "--debug")) debug_level = 1;
    else return usage();
  }
  // The turntable's size is one cell's, so it gets a smaller default unless --size was given; its
  // output name changes only while it is still the default.
  if (turntable && !has_size) width = 240, height = 180;
  if (turntable && !strcmp(out, "ground.png")) out = "turntable.png";
  // 4096 a side at most: the turntable's mosaic multiplies the size.
  if (frames < 1 || width < 64 || height < 64 || width > 4096 || height > 4096) return usage();
  // The last argument 0 keeps any KV_HOME already in the environment.
  setenv("KV_HOME", KV_DEFAULT_GAME_DIR, 0);
  run_options_defaults(&run_opts);
  settings_defaults();
  if (ground_detail >= 0) settings.ground_detail.value = ground_detail;
  if (no_fbo) settings.use_fbo.selected = 0;
  // The ground-detail and FBO settings are set before derivation so it sees them; terrain detail
  // and vertex arrays are set after it, so they replace whatever derivation computed.
  run_options_derive(&run_opts);
  if (has_detail) run_opts.terrain_detail = detail;
  run_opts.no_vertex_arrays = novertex;

  if (!window_open("korvath-view", width, height, 24, false) || !render_startup(false)) {
    fprintf(stderr, "korvath-view: no GL window\n");
    return 1;
  }
  // The frames, the read-back and the PNG all use the drawable size reported here rather than the
  // requested width and height.
  int w = width, h = height;
  window_drawable_size(&w, &h);
  // The turntable needs the window and renderer but no track, so it branches off before track_load
  // and its result becomes the exit code.
  if (turntable) {
    int code = turntable_draw(out, w, h);
    render_shutdown();
    window_close();
    return code;
  }
  if (!track_load(track)) {
    fprintf(stderr, "korvath-view: can't load track '%s'\n", track);
    return 1;
  }
  float eye[3], forward[3];
  // --at is x, z, heading, so the start's position[2] (z) goes into at[1]. A track with no starts
  // is viewed from the terrain's centre with heading 0.
  if (!has_at) {
    if (race_course.start_count > 0) {
      const start_position &s = race_course.starts[0];
      at[0] = s.position[0], at[1] = s.position[2], at[2] = s.heading;
    } else {
      at[0] = at[1] = terrain.extent / 2;
    }
  }
  // Bikes face (-sin, -cos) of their heading; the chase camera sits 10 ft behind, 5 ft up.
  forward[0] = -std::sin(at[2]), forward[1] = 0, forward[2] = -std::cos(at[2]);
  // Example: heading 0 gives forward (0, 0, -1), so the eye sits 10 ft toward +z of the point, 5
  // ft above the ground there.
  eye[0] = at[0] - 10 * forward[0], eye[2] = at[1] - 10 * forward[2];
  eye[1] = height_at(eye[0], eye[2]) + 5;
  double worst = 0, total = 0;
  for (int f = 0; f < frames; f++) {
    render_stats_reset();
    auto t0 = std::chrono::steady_clock::now();
    terrain_frame_update();
    ground_view_frame(eye, forward, w, h, 110, false);
    // glFinish makes the timing include the GPU's work, not just the submission.
    glFinish();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    total += ms;
    worst = std::max(worst, ms);
    char line[256];
    snprintf(line, sizeof line, "frame %d: fans %d, fan vertices %d, triangles %lld, binds %d, compositions %d, %.2f ms\n",
             f + 1, ground.fans, ground.fan_vertices, (long long)render_stats.triangles, (int)render_stats.texture_binds,
             ground.compositions, ms);
    if (debug_level >= 1) log_printf("%s", line);
    fputs(line, stdout);
  }
  printf("mean %.2f ms, worst %.2f ms over %d frames\n", total / frames, worst, frames);
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  // Alignment 1 keeps each read-back row exactly w * 3 bytes to match the buffer. The rows arrive
  // bottom first and are handed to the writer in that order.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  if (!write_png_rgb(out, rgb.data(), w, h)) {
    fprintf(stderr, "korvath-view: can't write '%s'\n", out);
    return 1;
  }
  track_unload();
  render_shutdown();
  window_close();
  return 0;
}
