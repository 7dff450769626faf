// The editor in the running game, windowed 640 x 360 offscreen, driven by
// scripts: raise and save, undo (also after leaving the editor and coming
// back), a failed save, and a frame of the editor view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/data.h"
#include "editor_program.h"
#include "support/race_runner.h"
#include "support/test_env.h"
#include "track/heightfield.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The four height and shading files compared byte-for-byte by the undo and failed-save tests.
const char *const TERRAIN_FILES[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm"};

struct editor_run : editor_program {
  std::vector<std::string> saved_terrain() {
    std::vector<std::string> out;
    // personal ends in a slash, so each name is appended directly.
    for (const char *name : TERRAIN_FILES) out.push_back(read_file(personal + name));
    return out;
  }
};

// korvath-race on the edited personal folder: its output, exit status 0
// expected. Every robot line must show gates passed.
std::string race_on_edited(const std::string &root, const std::string &home, int robots) {
  // KV_HOME is passed as a shell-style prefix, so the runner sees the same game root as the edited
  // run.
  runner_result race = run_runner(home, "--track practice --robots " + std::to_string(robots) + " --laps 1",
                                  "KV_HOME='" + root + "' ");
  EXPECT_EQ(race.status, 0) << race.out;
  int lines = 0;
  // Each ": gates " marks one robot's line. atoi reads the count just after those 8 characters,
  // and it must be above zero.
  for (size_t at = race.out.find(": gates "); at != std::string::npos; at = race.out.find(": gates ", at + 1)) {
    lines++;
    EXPECT_GT(atoi(race.out.c_str() + at + 8), 0) << race.out;
  }
  EXPECT_EQ(lines, robots) << race.out;
  return race.out;
}

// The left button is held from 4.5 s to 6.0 s, which is 45 frames at the stepped 30 frames a
// second.
const char *const RAISE = "4.5 press cursor-left\n6.0 release cursor-left\n";

// Heights of the practice track as the game would load them with this
// personal folder.
void load_practice(const std::string &root, const std::string &personal_home) {
  // The environment is only changed for this scope, but data_reset makes the data layer re-read
  // its roots now. The heights loaded here stay in memory after the variables are restored.
  scoped_env kv("KV_HOME", root.c_str()), xdg("XDG_DATA_HOME", personal_home.c_str());
  data_reset();
  ASSERT_TRUE(heightfield_load("@practice"));
}

// The last frame of a "--record-video" stream: width, height, top-down RGB.
bool last_frame(const std::string &stream, int *w, int *h, std::string *rgb) {
  // rfind picks the last header in the stream, so earlier frames are skipped.
  size_t at = stream.rfind("P6\n");
  if (at == std::string::npos) return false;
  int max = 0, used = 0;
  // %n records the header's length, so the pixels start right after it. Any header that does not
  // yield all three numbers is refused.
  if (sscanf(stream.c_str() + at, "P6\n%d %d\n%d\n%n", w, h, &max, &used) != 3 || used <= 0) return false;
  *rgb = stream.substr(at + used);
  // A truncated last frame fails, since the rest of the stream must be exactly w x h x 3 bytes.
  return rgb->size() == (size_t)*w * *h * 3;
}

TEST_F(editor_run, raise_and_save) {
  std::string log;
  run_result r = run(std::string(RAISE) + "6.5 type s\n7.5 quit\n", &log, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(log, "Editor: Saved!")) << log;
  for (const char *name : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "billboards",
                           "timing_gates", "statues", "edinfo"})
    EXPECT_TRUE(file_exists(personal + name)) << name;
  EXPECT_FALSE(file_exists(root.file("practice/terrain.hf"))) << "the game folder is unchanged";
  // A race with four robots must run on the edited folder, with every robot passing gates.
  race_on_edited(root.path, home.path, 4);

  // The cursor's ground point: camera at the centre, 360 px span S / 2 at Zoom 1.
  load_practice(root.path, fresh.path);
  // The cursor sits at pixel 400, 80 px right of the 320 centre, and 360 px spans s / 2. For
  // example, s = 720 gives x = 80 + 360 = 440 ft.
  float s = terrain.extent, x = 80.0f / 360 * s / 2 + s / 2, z = s / 2;
  float step = (terrain.max_height - terrain.min_height) / 65535;
  float shipped_at = height_at(x, z), shipped_far[2] = {height_at(x + 0.2f * s, z), height_at(x, z - 0.2f * s)};
  heightfield_release();
  // The same root with the edited personal folder loads the saved edit.
  load_practice(root.path, home.path);
  // Both loads are quantised over their own ranges, so their two steps are added together for the
  // tolerance.
  step += (terrain.max_height - terrain.min_height) / 65535;
  EXPECT_NEAR(height_at(x, z) - shipped_at, 8, step);
  // The brush reaches 64 px x S / 720 ft = 0.09 S.
  EXPECT_NEAR(height_at(x + 0.2f * s, z), shipped_far[0], step);
  EXPECT_NEAR(height_at(x, z - 0.2f * s), shipped_far[1], step);
  heightfield_release();

  int w = 0, h = 0;
  std::string rgb;
  ASSERT_TRUE(last_frame(r.out, &w, &h, &rgb));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 360);
  // Gives the mean channel value over the rectangle [x0, x1) x [y0, y1).
  auto brightness = [&](int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        for (int c = 0; c < 3; c++) sum += (unsigned char)rgb[((size_t)y * w + x) * 3 + c];
    return sum / ((x1 - x0) * (y1 - y0) * 3);
  };
  // The panel's lower part (below its rows) against the map beside it.
  EXPECT_LT(brightness(5, 300, 100, 350), 0.8 * brightness(130, 300, 225, 350));
  // True if any pixel in the 5 x 5 square around (cx, cy) has all three channels above 220.
  auto white_near = [&](int cx, int cy) {
    for (int y = cy - 2; y <= cy + 2; y++)
      for (int x = cx - 2; x <= cx + 2; x++) {
        const unsigned char *p = (const unsigned char *)&rgb[((size_t)y * w + x) * 3];
        if (p[0] > 220 && p[1] > 220 && p[2] > 220) return true;
      }
    return false;
  };
  // The brush outline, 64 px from the cursor at (400, 180), must show white in all four
  // directions.
  EXPECT_TRUE(white_near(400 + 64, 180));
  EXPECT_TRUE(white_near(400 - 64, 180));
  EXPECT_TRUE(white_near(400, 180 - 64));
  EXPECT_TRUE(white_near(400, 180 + 64));
}

TEST_F(editor_run, undo_gives_back_the_unedited_save) {
  std::string log;
  // A save with no edit gives the reference terrain files that undo must reproduce.
  run_result r = run("6.5 type s\n7.5 quit\n", &log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(contains(log, "Editor: Saved!")) << log;
  std::vector<std::string> unedited = saved_terrain();
  struct {
    const char *name, *lines;
  } cases[] = {
      {"undo", "6.5 char 8\n7.0 type s\n8.0 quit\n"},
      {"undo after leaving and coming back", "6.5 char 9\n6.6 char 9\n6.7 char 9\n6.8 char 9\n7.0 char 8\n7.5 type s\n8.5 quit\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    r = run(std::string(RAISE) + c.lines, &log);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(log, "Editor: Undo!")) << log;
    EXPECT_TRUE(contains(log, "Editor: Saved!")) << log;
    std::vector<std::string> saved = saved_terrain();
    // After undo, each saved terrain file must match the unedited save byte-for-byte.
    for (size_t k = 0; k < saved.size(); k++) EXPECT_TRUE(saved[k] == unedited[k]) << TERRAIN_FILES[k];
  }
}

TEST_F(editor_run, failed_save_leaves_the_personal_copy) {
  std::string log;
  run_result r = run("6.5 type s\n7.5 quit\n", &log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> before = saved_terrain();
  // The first save must have written terrain.hf, or the comparison below would prove nothing.
  ASSERT_FALSE(before[0].empty());
  // A file inside a folder named terrain.png in the staging folder blocks the staged terrain.png.
  write_file(personal + ".editor-save/terrain.png/x", "in the way");
  r = run(std::string(RAISE) + "6.5 type s\n7.5 quit\n", &log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(log, "Can't save track \"terrain.png\": is a directory")) << log;
  EXPECT_TRUE(contains(log, "Editor: Save failed!")) << log;
  EXPECT_FALSE(contains(log, "Editor: Saved!"));
  std::vector<std::string> after = saved_terrain();
  // The failed save must leave the earlier personal copy exactly as it was.
  for (size_t k = 0; k < after.size(); k++) EXPECT_TRUE(after[k] == before[k]) << TERRAIN_FILES[k];
}

}  // namespace
