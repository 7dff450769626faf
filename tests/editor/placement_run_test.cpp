// The placement tools in the running game on the shipped practice track: a
// gate dragged, a statue copied, one tile click, saved; and a painted decal
// stroke seen in a read-back. At Zoom 1 the 360-pixel window height spans
// half the track's side and the view starts on its centre; the pixels the
// script clicks are worked out from the shipped files, so the tests follow the
// track's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "data/data.h"
#include "editor_program.h"
#include "support/test_env.h"
#include "support/race_runner.h"
#include "track/timing_gates.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

struct placement_run : editor_program {
  placement_run() { start = "3.5 char 9\n3.7 move 400 180\n"; }
  // A shipped file of the practice track, read through the data layer.
  std::string shipped(const char *name) {
    scoped_env kv("KV_HOME", root.path.c_str()), xdg("XDG_DATA_HOME", fresh.path.c_str());
    data_reset();
    std::string out;
    data_stream *s = data_open((std::string("@practice/") + name).c_str(), "rb");
    if (!s) return out;
    char buf[4096];
    int n;
    while ((n = data_read(s, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    data_close(s);
    return out;
  }
  // The track's side in ft: its tile map is square, one byte per 4 ft tile
  // (read once; every pixel conversion needs it).
  float side = 0;
  float extent() {
    if (side == 0) side = 4.0f * (float)std::lround(std::sqrt((double)shipped("tilemap").size()));
    return side;
  }
  float unit() { return extent() / 720; }  // ft per pixel at Zoom 1
  // Ground and window pixels with the view centred on (cx, cz).
  float ground_x(int px, float cx) { return (float)(px - 320) * unit() + cx; }
  float ground_z(int py, float cz) { return (float)(py - 180) * unit() + cz; }
  int pixel_x(float x, float cx) { return (int)std::lround((x - cx) / unit() + 320); }
  int pixel_y(float z, float cz) { return (int)std::lround((z - cz) / unit() + 180); }
  // On the ground part of the window, right of the tool panel.
  static bool on_view(int x, int y) { return x > 100 && x < 620 && y > 0 && y < 360; }
  // The ground x and z of a shipped file's first line: "[x y z]" (statues)
  // or "[x z]" (decals).
  bool first_place(const char *file, float *x, float *z) {
    float v[3] = {0, 0, 0};
    int n = sscanf(shipped(file).c_str(), "[%f %f %f", &v[0], &v[1], &v[2]);
    *x = v[0], *z = n == 3 ? v[2] : v[1];
    return n >= 2;
  }
};

// Panel tool buttons: row t spans y 5.625 (1.5 t + 0.5) .. + 5.625 pixels.
int tool_button_y(int t) { return (int)(5.625f * (1.5f * (float)t + 0.5f)) + 3; }

std::string click(double t, int x, int y) {
  std::ostringstream s;
  s << t << " move " << x << " " << y << "\n" << t + 0.2 << " press cursor-left\n" << t + 0.3 << " release cursor-left\n";
  return s.str();
}

int lines_of(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST_F(placement_run, gate_statue_and_tile_then_save) {
  const float mid = extent() / 2;
  std::string ship_gates = shipped("timing_gates");
  write_file(fresh.file("a/timing_gates"), ship_gates);
  timing_gates_load(fresh.file("a/timing_gates").c_str());
  timing_course before = race_course;
  ASSERT_TRUE(before.active);
  // Gate 0 dragged 14 pixels to the right.
  const int gx = pixel_x(before.gates[0].position[0], mid), gy = pixel_y(before.gates[0].position[2], mid);
  float bale_x, bale_z;
  ASSERT_TRUE(first_place("statues", &bale_x, &bale_z));
  ASSERT_TRUE(on_view(gx, gy)) << gx << " " << gy;
  ASSERT_TRUE(on_view(pixel_x(bale_x, mid), pixel_y(bale_z, mid))) << bale_x << " " << bale_z;
  std::ostringstream drag;
  drag << "4.0 type 9\n4.2 move " << gx << " " << gy << "\n4.5 press cursor-left\n4.7 move " << gx + 7 << " " << gy
       << "\n4.9 move " << gx + 14 << " " << gy << "\n5.2 release cursor-left\n";
  std::string script = drag.str();
  script += click(5.5, 50, tool_button_y(13));                               // Statues
  script += click(6.0, pixel_x(bale_x, mid), pixel_y(bale_z, mid));  // the first hay bale
  script += "6.5 move 320 100\n6.7 type d\n";
  script += click(7.0, 50, tool_button_y(14));  // Tilemap Edit
  script += click(7.5, 400, 180);
  script += "8.2 type s\n9.0 quit\n";
  std::string log;
  run_result r = run(script, &log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(contains(log, "Editor: Saved!")) << log;

  // Gate 0's centre is the ground point under the release, at height 0.
  timing_gates_load((personal + "timing_gates").c_str());
  ASSERT_EQ(race_course.gate_count, before.gate_count);
  EXPECT_NEAR(race_course.gates[0].position[0], ground_x(gx + 14, mid), 0.01);
  EXPECT_NEAR(race_course.gates[0].position[2], ground_z(gy, mid), 0.01);
  EXPECT_EQ(race_course.gates[0].position[1], 0);
  EXPECT_EQ(race_course.gates[0].radius, before.gates[0].radius);
  for (int k = 1; k < race_course.gate_count; k++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(race_course.gates[k].position[c], before.gates[k].position[c], 1e-4);
  EXPECT_EQ(race_course.start_count, before.start_count);
  EXPECT_EQ(race_course.first_count, before.first_count);
  EXPECT_EQ(race_course.normal_count, before.normal_count);
  EXPECT_TRUE(race_course.active);
  // The race on the edited folder times the same lap.
  runner_result race = run_runner(home.path, "--track practice --robots 2 --laps 1", "KV_HOME='" + root.path + "' ");
  EXPECT_EQ(race.status, 0) << race.out;
  EXPECT_TRUE(contains(race.out, "track practice, " + std::to_string(before.normal_count) + " gates per lap"))
      << race.out;

  // One statue more, no start gate.
  std::string statues = read_file(personal + "statues");
  EXPECT_EQ(lines_of(statues), lines_of(shipped("statues")) + 1);
  EXPECT_FALSE(contains(statues, "startgate"));

  // The tile map changed only within the brush radius plus one tile.
  std::string tiles = read_file(personal + "tilemap"), ship_tiles = shipped("tilemap");
  ASSERT_EQ(tiles.size(), ship_tiles.size());
  int side = (int)std::lround(std::sqrt((double)tiles.size())), changed = 0;
  float cx = ground_x(400, mid), cz = ground_z(180, mid), reach = 64 * unit() + 4 * 1.5f;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      if (tiles[(size_t)j * side + i] == ship_tiles[(size_t)j * side + i]) continue;
      changed++;
      EXPECT_LE(std::hypot((2 * i + 1) * 2.0f - cx, (2 * j + 1) * 2.0f - cz), reach) << i << " " << j;
    }
  EXPECT_GT(changed, 0);
}

// Every frame of a "--record-video" stream (top-down RGB).
std::vector<std::string> frames_of(const std::string &stream, int *w, int *h) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = stream.find("P6\n", at)) != std::string::npos) {
    int max = 0, used = 0;
    if (sscanf(stream.c_str() + at, "P6\n%d %d\n%d\n%n", w, h, &max, &used) != 3 || used <= 0) break;
    size_t bytes = (size_t)*w * *h * 3;
    if (at + used + bytes > stream.size()) break;
    out.push_back(stream.substr(at + used, bytes));
    at += used + bytes;
  }
  return out;
}

TEST_F(placement_run, painted_decals_show_and_save) {
  // View moved left and down by a quarter screen (an eighth of the side)
  // each; then a click on the first shipped decal.
  const float cx = extent() * 3 / 8, cz = extent() * 5 / 8;
  float decal_x, decal_z;
  ASSERT_TRUE(first_place("decals", &decal_x, &decal_z));
  const int dx = pixel_x(decal_x, cx), dy = pixel_y(decal_z, cz);
  ASSERT_TRUE(on_view(dx, dy)) << dx << " " << dy;
  std::string script = "4.0 tap left\n4.1 tap down\n" + click(4.3, 50, tool_button_y(15)) + click(4.8, dx, dy);
  script += "6.0 move 260 300\n6.2 press cursor-left\n";
  for (int k = 1; k <= 12; k++) script += std::to_string(6.2 + 0.1 * k) + " move " + std::to_string(260 + 12 * k) + " 300\n";
  script += "7.7 release cursor-left\n8.5 type s\n9.5 quit\n";
  std::string log;
  run_result r = run(script, &log, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(lines_of(read_file(personal + "decals")), lines_of(shipped("decals")) + 3) << log;

  int w = 0, h = 0;
  std::vector<std::string> frames = frames_of(r.out, &w, &h);
  ASSERT_GE(frames.size(), 2u);
  ASSERT_EQ(w, 640);
  auto px = [&](const std::string &f, int x, int y) { return (const unsigned char *)&f[((size_t)y * w + x) * 3]; };
  auto marker = [&](const unsigned char *p) {
    return (p[0] < 40 && p[1] < 40 && p[2] < 40) || (p[0] > 215 && p[1] > 215 && p[2] > 215);
  };
  // The frame before the stroke: the last one without a marker where it began.
  const std::string &last = frames.back();
  int before = -1;
  for (int k = (int)frames.size() - 1; k >= 0 && before < 0; k--) {
    bool ring = false;
    for (int y = 298; y <= 302; y++)
      for (int x = 258; x <= 262; x++) ring = ring || marker(px(frames[k], x, y));
    if (!ring) before = k;
  }
  ASSERT_GE(before, 0);
  ASSERT_LT(before, (int)frames.size() - 1) << "the stroke left markers";
  auto changed = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = 265; x < 400; x++) {
        const unsigned char *a = px(frames[before], x, y), *b = px(last, x, y);
        if (marker(b)) continue;
        n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 8;
      }
    return n;
  };
  int stroke = changed(294, 306), control = changed(200, 212);
  EXPECT_GT(stroke, 3 * control + 50) << stroke << " against " << control;
}

}  // namespace
