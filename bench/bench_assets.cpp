// Textures and models: a track load with GL at two texture details, a cache
// hit among 300 entries (against comparing 300 names), a 5k-triangle mesh in
// the three draw paths, skinning a rider-sized mesh (against copying its rest
// pose) and the per-frame update of 50 idle animations.
// Runs on SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/run_options.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/video.h"
#include "race/race_session.h"
#include "render/frame.h"
#include "image/image.h"
#include "render/model.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "track/track_load.h"

namespace {

// setenv with overwrite 0 sets SDL_VIDEODRIVER only when it is unset, and it runs during static
// initialisation, so the value is in place before any benchmark opens a window.
const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

// Temporary data roots, removed when the program ends.
struct temp_roots {
  std::vector<std::string> paths;
  // Runs at program exit and deletes every directory temp_root recorded, with its contents.
  ~temp_roots() {
    for (const std::string &p : paths) std::filesystem::remove_all(p);
  }
} roots;

std::string temp_root() {
  char pattern[] = "/tmp/kv_bench_assets_XXXXXX";
  // mkdtemp fills in the XXXXXX and creates the directory. On failure the function returns /tmp,
  // which is not recorded and so is never removed.
  const char *p = mkdtemp(pattern);
  if (!p) return "/tmp";
  roots.paths.push_back(p);
  return p;
}

void write_text(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  // If the file cannot be opened, nothing is written and no error is reported. The benchmark then
  // finds no asset; model_get returning null leads to SkipWithError.
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// One window and renderer for the whole run; the data root is switched per benchmark.
void start(const std::string &root) {
  // The window and video setup happen once per process. The environment and data_reset are redone
  // on every call so lookups follow the new root. The renderer is stopped and started on each
  // call, so every benchmark begins with a fresh renderer under its own root.
  static bool open = false;
  setenv("KV_HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  data_reset();
  if (!open) {
    video_install(&sdl_video);
    settings_defaults();
    run_options_defaults(&run_opts);
    window_open("Korvath", 256, 256, 32, false);
    open = true;
  }
  render_shutdown();
  render_startup(false);
  (void)offscreen;
}

void BM_track_load_default_course(benchmark::State &state) {
  start(KV_GAME_DIR);
  session_world_create();
  // The registration below passes texture detail 0 and 2.
  run_opts.texture_detail = (int)state.range(0);
  double megabytes = 0;
  for (auto _ : state) {
    // Each iteration releases all textures and models and starts new generations, so the timed
    // track_load loads again instead of reusing the previous iteration's assets.
    textures_release_all();
    models_release_all();
    models.gl = true;
    texture_new_generation();
    model_new_generation();
    bool ok = track_load("dozavurozu");
    benchmark::DoNotOptimize(ok);
    // Bytes divided by 2^20: 50,331,648 bytes gives 48 MB. Only the last iteration's value is
    // reported.
    megabytes = (double)textures.texture_memory / (1 << 20);
    // Unloading is kept out of the timed region.
    state.PauseTiming();
    track_unload();
    state.ResumeTiming();
  }
  state.counters["MB"] = megabytes;
  session_shutdown();
}
BENCHMARK(BM_track_load_default_course)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<std::string> three_hundred_names() {
  std::vector<std::string> names;
  // The leading @ is stripped by substr(1) when writing, so "@pictures/texture_7.ppm" becomes
  // root/pictures/texture_7.ppm. Each file is a binary PPM with a 2 x 2 header and 12 bytes, which
  // is 2 * 2 pixels * 3 channels.
  for (int k = 0; k < 300; k++) names.push_back("@pictures/texture_" + std::to_string(k) + ".ppm");
  return names;
}

void BM_cache_hit_among_300(benchmark::State &state) {
  std::string root = temp_root();
  std::filesystem::create_directories(root + "/pictures");
  for (const std::string &n : three_hundred_names())
    write_text(root + "/" + n.substr(1), "P6\n2 2\n255\n" + std::string(12, '\x40'));
  start(root);
  // All 300 are loaded first, so the timed call finds texture_299, the last one added, in a full
  // cache.
  for (const std::string &n : three_hundred_names()) load_texture(n.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(load_texture("@pictures/texture_299.ppm"));
  state.counters["entries"] = textures.count;
}
BENCHMARK(BM_cache_hit_among_300)->Unit(benchmark::kNanosecond);

// Baseline: the name comparisons a hit on the last entry needs at least.
void BM_compare_300_names(benchmark::State &state) {
  std::vector<std::string> names = three_hundred_names();
  for (auto _ : state) {
    int found = -1;
    // The loop stops at the first match. Because the target is the last name, each iteration makes
    // 300 comparisons.
    for (int k = 0; k < 300 && found < 0; k++)
      if (strcasecmp(names[k].c_str(), "@pictures/texture_299.ppm") == 0) found = k;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_compare_300_names)->Unit(benchmark::kNanosecond);

// A grid of 50 x 50 quads: 2601 vertices, 5000 triangles.
std::string grid_model(int bones) {
  const int n = 50;
  std::string text = bones ? "JM2 " + std::to_string(bones) + " rider\n" : "JM1\n";
  // With n = 50 this gives 51 * 51 = 2601 vertices and 2 * 50 * 50 = 5000 triangles.
  text += "10 0 1 1 1 " + std::to_string((n + 1) * (n + 1)) + " " + std::to_string(2 * n * n) + "\n";
  char line[256];
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      // Positions span -0.5 to 0.5 in x and y, the normal is 0 0 1, and the texture coordinates
      // run from 0 to 1.
      snprintf(line, sizeof line, "%f %f 0 0 0 1 %f %f", i / (float)n - 0.5f, j / (float)n - 0.5f, i / (float)n,
               j / (float)n);
      text += line;
      // One weight per bone, set to 1 for bones (i+j)%bones and (i+2j)%bones. With 16 bones, i=3
      // and j=5 select bones 8 and 13. When j is a multiple of bones the two coincide, so that row
      // gets a single bone.
      for (int b = 0; b < bones; b++) text += b == (i + j) % bones || b == (i + 2 * j) % bones ? " 1" : " 0";
      text += "\n";
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      int a = j * (n + 1) + i;
      // a is the quad's lower-left vertex, a+n+1 is the vertex above it and a+n+2 is above-right.
      // For i=j=0 the triangles are 0 1 52 and 0 52 51.
      snprintf(line, sizeof line, "%d %d %d %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1);
      text += line;
    }
  return text;
}

void BM_model_draw_lit(benchmark::State &state) {
  std::string root = temp_root();
  write_text(root + "/grid.jm", grid_model(0));
  start(root);
  model *m = model_get("@grid.jm");
  if (!m) {
    state.SkipWithError("no model");
    return;
  }
  uint32_t list = m->display_list;
  const int way = (int)state.range(0);  // 0 list, 1 arrays, 2 immediate
  // Way 0 keeps the display list. Way 1 clears it, and way 2 also turns vertex arrays off. Both
  // settings are restored after the loop because the cached model and run_opts outlive this
  // benchmark.
  m->display_list = way == 0 ? list : 0;
  run_opts.no_vertex_arrays = way == 2;
  float at[3] = {0, 0, 0};
  for (auto _ : state) {
    model_draw_lit(m, at, nullptr);
    // glFinish makes the timing include the GL work, not just its submission.
    glFinish();
  }
  m->display_list = list;
  run_opts.no_vertex_arrays = false;
  state.SetLabel(way == 0 ? "display list" : way == 1 ? "arrays" : "immediate");
}
BENCHMARK(BM_model_draw_lit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A rider-sized skinned mesh: 2601 vertices on 16 bones, two bones each.
void BM_skin_rider(benchmark::State &state) {
  std::string root = temp_root();
  write_text(root + "/rider.jm", grid_model(16));
  start(root);
  model *m = model_get("@rider.jm");
  if (!m) {
    state.SkipWithError("no model");
    return;
  }
  std::vector<float> bones(16 * BONE_FLOATS, 0);
  for (int b = 0; b < 16; b++) {
    float *bone = &bones[b * BONE_FLOATS];
    bone[3] = bone[7] = bone[11] = 1;
    // Entries 3, 7 and 11 are set to 1, and entry 13 holds the bone's index, so no two bones are
    // equal.
    bone[13] = (float)b;
  }
  model_bones data = {16, bones.data()};
  const bool baseline = state.range(0) == 1;
  for (auto _ : state) {
    if (baseline) {
      // Three floats per vertex: 2601 * 12 = 31,212 bytes for each of the three arrays.
      size_t n = sizeof(float) * 3 * (size_t)m->vertex_count;
      memcpy(m->positions, m->rest_positions, n);
      memcpy(m->normals, m->rest_normals, n);
      memcpy(m->tangents, m->rest_tangents, n);
    } else {
      model_skin(m, &data);
    }
    // Reading the first position keeps the skinning or copying from being optimised away.
    benchmark::DoNotOptimize(m->positions[0]);
  }
  state.SetLabel(baseline ? "copy rest pose" : "skin");
}
BENCHMARK(BM_skin_rider)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_update_50_idle_animations(benchmark::State &state) {
  std::string root = temp_root();
  // Two steps a million ticks long over one frame: nothing ever uploads.
  std::vector<unsigned char> rgba(4 * 4 * 4, 200);
  // 4 x 4 pixels of 4 bytes, all set to 200.
  write_png_rgba((root + "/f.png").c_str(), rgba.data(), 4, 4, nullptr);
  for (int k = 0; k < 50; k++)
    write_text(root + "/a" + std::to_string(k) + ".seq", "ANIM1 2 1 1000000 1 0 0 PNG @f.png\n");
  start(root);
  // Fifty distinct names, each registering an animation over the same f.png.
  for (int k = 0; k < 50; k++) load_texture(("@a" + std::to_string(k) + ".seq").c_str());
  int32_t tick = 0;
  // tick % 1000 keeps the argument between 0 and 999.
  for (auto _ : state) update_texture_animations(tick++ % 1000);
  state.counters["animations"] = textures.animation_count;
}
BENCHMARK(BM_update_50_idle_animations)->Unit(benchmark::kNanosecond);

}  // namespace
