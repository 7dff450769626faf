// The editor's files: "edinfo" round trips and hostile input, POV
// identifiers, and the all-or-nothing save with a reload.
#include <cerrno>
#include <cmath>

#include "data/data.h"
#include "editor/editor_files.h"
#include "editor/editor_terrain.h"
#include "editor_fixture.h"
#include "support/save_faults.h"
#include "race/race_setup.h"

namespace {

using files = editor_fixture;

// Writes the text to "in.txt" in the test's temporary folder and opens that file for reading, so
// edinfo_read parses each case just as it would a file on disk. Each call rewrites the same path,
// and the caller closes the returned stream.
data_stream *text_stream(const temp_dir &dir, const std::string &text) {
  std::string path = dir.file("in.txt");
  write_file(path, text);
  return data_open(path.c_str(), "r");
}

TEST_F(files, edinfo_round_trip) {
  // The first gradient is filled in by hand below. The second gradient_new call adds a gradient
  // left as gradient_new makes it, so the file holds two gradients.
  gradient_new();
  gradient &g = editor.gradients.back();
  // Two points one float step apart stay two points.
  g.position = {0, 3.5f, 3.5000002f, 8};
  g.height = {1, 2.25f, 0.1f, -4};
  g.segment = {SEGMENT_CURVE, SEGMENT_LINE, SEGMENT_LINE, SEGMENT_CURVE};
  gradient_new();
  std::string path = dir.file("edinfo");
  // Written in binary mode and read back in text mode, so the format must survive both.
  data_stream *out = data_open(path.c_str(), "wb");
  ASSERT_TRUE(out);
  ASSERT_TRUE(edinfo_write(out));
  data_close(out);
  // The copy is taken before clearing, so every comparison below is against exactly what was
  // written.
  std::vector<gradient> before = editor.gradients;
  // Both the list and the current index are reset, so anything present after the read can only
  // have come from the file.
  editor.gradients.clear();
  editor.current_gradient = -1;
  data_stream *in = data_open(path.c_str(), "r");
  // edinfo_read returns how many lines it dropped, and its own output must drop none.
  EXPECT_EQ(edinfo_read(in), 0);
  data_close(in);
  ASSERT_EQ(editor.gradients.size(), 2u);
  // The last gradient read becomes the current one, as gradient_new left it before the write.
  EXPECT_EQ(editor.current_gradient, 1);
  for (size_t k = 0; k < 2; k++) {
    EXPECT_EQ(editor.gradients[k].position, before[k].position);
    EXPECT_EQ(editor.gradients[k].height, before[k].height);
    EXPECT_EQ(editor.gradients[k].segment, before[k].segment);
    EXPECT_EQ(editor.gradients[k].end[0], before[k].end[0]);
  }
}

TEST_F(files, hostile_edinfo_lines_are_dropped) {
  // dropped is edinfo_read's expected return, gradients the count left in the editor, and points
  // the size of the last gradient's position list.
  struct {
    const char *text;
    int dropped;
    size_t gradients, points;  // points of the last gradient
  } cases[] = {
      {"add_point 0 1 1\nadd_gradient 0 0 10 0\n", 1, 1, 2},       // a point before any gradient
      {"add_gradient 0 0 nan 0\n", 1, 0, 0},                       // non-finite
      {"add_gradient 0 0 10 0\nadd_point 0 0 0\nadd_point 1 0 5\nadd_point 0 4 inf\n", 2, 1, 1},
      {"add_gradient 0 0 10 0\nadd_point 0 5 0\nadd_point 0 3 1\nadd_point 2 9 1\n", 1, 1, 2},
      {"  add_gradient 1 2 3 4\n# note\nadd_gradientx 1 2 3 4\nadd_point\n", 1, 1, 2},
      {"add_gradient 1 2\n", 1, 0, 0},
      // Far beyond any track: stepping along it would hang the editor.
      {"add_gradient 0 0 1e9 0\n", 1, 0, 0},
      {"add_gradient 0 0 10 0\nadd_point 0 0 0\nadd_point 1 1e9 1\nadd_point 0 5 -1e9\n", 2, 1, 1},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts with no gradient and no current index, so a line dropped in one case cannot
    // leave state behind for the next.
    editor.gradients.clear();
    editor.current_gradient = -1;
    data_stream *s = text_stream(dir, c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(edinfo_read(s), c.dropped);
    data_close(s);
    ASSERT_EQ(editor.gradients.size(), c.gradients);
    // With no gradient kept there is no last gradient to inspect.
    if (!c.gradients) continue;
    const gradient &g = editor.gradients.back();
    EXPECT_EQ(g.position.size(), c.points);
    // Whatever lines were dropped, the kept positions stay strictly increasing.
    for (size_t k = 1; k < g.position.size(); k++) EXPECT_GT(g.position[k], g.position[k - 1]);
    // Samples from -1 to 11.5 in half steps (26 values) both inside and outside each gradient's
    // span, so a dropped nan, inf or huge point cannot leak a non-finite value into the profile.
    for (float t = -1; t < 12; t += 0.5f) EXPECT_TRUE(std::isfinite(profile_value(&g, t)));
  }
}

TEST_F(files, pov_identifiers) {
  struct {
    const char *name, *id;
  } cases[] = {
      {"@models/tree-big.jm", "_tree_big"}, {"@9lives.jm", "_9lives"},    {"hay bale.jm", "hay_bale"},
      {"@dir.v2/flag", "_flag"},            {"models/crate", "_crate"},  {"@a.b.c", "a_b"},
  };
  for (auto &c : cases) {
    char id[64];
    pov_identifier(c.name, id, sizeof id);
    EXPECT_STREQ(id, c.id) << c.name;
  }
}

// A small track folder in the data root (KV_HOME): the flat field with a
// bump, three surfaces, two checkpoints and no sequence (timing inactive).
class save_test : public editor_fixture {
 protected:
  // The shipped copy lives under the temporary folder. personal is only known once SetUp has asked
  // the data layer for its first root.
  std::string shipped = dir.file("tracks/t");
  std::string personal;
  void SetUp() override {
    editor_fixture::SetUp();
    // The base SetUp started the editor on the flat terrain, so it is freed before the track files
    // are written and loaded in its place.
    editor_free();
    std::vector<uint16_t> samples(65 * 65);
    // Multiplying by 977 modulo 65536 spreads the samples over the whole 16-bit range: k = 1 gives
    // 977, and k = 68 gives 66436 - 65536 = 900.
    for (size_t k = 0; k < samples.size(); k++) samples[k] = (uint16_t)((k * 977) % 65536);
    ASSERT_TRUE(write_terrain_raw((shipped + "/terrain.hf").c_str(), 5, 2, -3, 20, samples.data()));
    tileinfo_surface s[3] = {};
    s[0].texture = "@dirt.png";
    s[1].texture = "@grass.png";
    s[2].texture = "@sand.png";
    ASSERT_TRUE(write_tileinfo((shipped + "/tileinfo").c_str(), s, 3));
    // A 32 x 32 tile map with every byte set to 1.
    std::vector<unsigned char> tiles(32 * 32, 1);
    ASSERT_TRUE(write_tilemap((shipped + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
    std::vector<unsigned char> shade(65 * 65 * 3, 64);
    ASSERT_TRUE(write_shading((shipped + "/shading.ppm").c_str(), shade.data(), 65, true));
    // Two checkpoint lines and no sequence lines, which is why the course loads with two gates but
    // stays inactive (both asserted below).
    write_file(shipped + "/timing_gates", "checkpoints:\n5 [ 10 0 10 ] [ 1 0 0 ]\n6 [ 50 0 50 ] [ 0 0 1 ]\n");
    // On failure, the first logged message shows why the load was refused.
    ASSERT_TRUE(heightfield_load("@tracks/t")) << (message_log.write_index ? message_log.lines[0] : "");
    timing_gates_load("@tracks/t/timing_gates");
    ASSERT_EQ(race_course.gate_count, 2);
    ASSERT_FALSE(race_course.active);
    // Saves go here, the first data root plus the same relative folder, never into the shipped
    // folder.
    personal = std::string(data_roots(0)) + "tracks/t";
    // The editor is restarted on the track just loaded rather than on the fixture's flat field.
    start();
  }
  // Loading "@tracks/t" goes through the data roots, so after a save it is the personal copy that
  // loads.
  std::vector<float> reload() {
    heightfield_release();
    EXPECT_TRUE(heightfield_load("@tracks/t"));
    return heights();
  }
};

TEST_F(save_test, save_and_reload_keep_heights_and_checkpoints) {
  stroke();
  std::vector<float> edited = heights();
  ASSERT_TRUE(editor_save());
  EXPECT_EQ(std::string(editor.status), "Saved!");
  // All nine track files must exist in the personal folder after one save.
  for (const char *name : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "billboards",
                           "timing_gates", "statues", "edinfo"})
    EXPECT_TRUE(file_exists(personal + "/" + name)) << name;
  // The staged copy of terrain.hf must not be left behind once the save has moved it into place.
  EXPECT_FALSE(file_exists(personal + "/" EDITOR_STAGING_FOLDER "/terrain.hf"));
  EXPECT_FALSE(file_exists(shipped + "/terrain.png")) << "nothing is written into the game data";
  EXPECT_NE(read_file(personal + "/timing_gates").find("checkpoints:"), std::string::npos);
  // The height range is read before editor_free and reload, because it sets the precision that the
  // saved file can keep.
  float lo = terrain.min_height, hi = terrain.max_height;
  editor_free();
  std::vector<float> back = reload();
  ASSERT_EQ(back.size(), edited.size());
  // The tolerance assumes heights are stored as one of 65536 levels across [lo, hi]. For a 20 ft
  // range one step is about 0.0003 ft, and the extra 1% allows for float rounding.
  float step = (hi - lo) / 65535;
  for (size_t k = 0; k < back.size(); k++) ASSERT_NEAR(back[k], edited[k], step * 1.01f) << k;
}

TEST_F(save_test, failed_save_keeps_the_old_files) {
  stroke();
  // A first good save gives a complete set of old files to compare against.
  ASSERT_TRUE(editor_save());
  std::vector<std::string> names = {"terrain.hf", "terrain.png", "shading.ppm", "billboards", "edinfo"};
  std::vector<std::string> before;
  for (auto &n : names) before.push_back(read_file(personal + "/" + n));
  // A folder where a temporary file must go.
  write_file(personal + "/" EDITOR_STAGING_FOLDER "/terrain.png/x", "in the way");
  stroke();
  // Clearing the log makes message_posted see only this save's messages.
  message_log_clear();
  EXPECT_FALSE(editor_save());
  EXPECT_EQ(std::string(editor.status), "Save failed!");
  EXPECT_TRUE(message_posted("Can't save track \"terrain.png\": is a directory"));
  // Every old file must still be byte-for-byte what the first save wrote.
  for (size_t k = 0; k < names.size(); k++) EXPECT_EQ(read_file(personal + "/" + names[k]), before[k]) << names[k];
  EXPECT_FALSE(file_exists(personal + "/" EDITOR_STAGING_FOLDER "/terrain.hf")) << "temporaries removed";
  EXPECT_TRUE(file_exists(personal + "/" EDITOR_STAGING_FOLDER "/terrain.png/x")) << "not ours: kept";
}

// A disk that fills (or a flush or rename that fails) part way through the
// save: every old file stays, the staged files go, and the reason is said.
TEST_F(save_test, a_save_that_fails_part_way_keeps_every_old_file) {
  stroke();
  ASSERT_TRUE(editor_save());
  std::vector<std::string> names = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap",
                                    "billboards", "timing_gates", "edinfo"};
  std::vector<std::string> before;
  for (auto &n : names) before.push_back(read_file(personal + "/" + n));
  struct {
    const char *name;
    fs_fault_plan plan;
    const char *said;
  } cases[] = {
      {"disk full in the biggest file", fail_after_bytes(4000), "no space left on device"},
      {"flush to disk", {-1, 0, 0, EIO, 0}, "input/output error"},
      {"rename", {-1, 0, 0, 0, EXDEV}, "invalid cross-device link"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    stroke();
    message_log_clear();
    {
      // The faults apply only inside these braces, so the reads and existence checks after them
      // use the real file system.
      scoped_faults faults(c.plan);
      EXPECT_FALSE(editor_save());
    }
    // Each failure names the track file concerned.
    EXPECT_TRUE(message_posted(std::string("Can't save track \"")));
    // The reason given is the C library's text for ENOSPC, EIO or EXDEV respectively.
    EXPECT_TRUE(message_posted(c.said));
    for (size_t k = 0; k < names.size(); k++) EXPECT_EQ(read_file(personal + "/" + names[k]), before[k]) << names[k];
    // The whole staging folder is gone, not just its files.
    EXPECT_FALSE(file_exists(personal + "/" EDITOR_STAGING_FOLDER)) << "staged files removed";
  }
  // The real limit, in a child process.
  EXPECT_TRUE(with_file_size_limit(4000, [] { return !editor_save() && message_posted("file too large"); }));
  for (size_t k = 0; k < names.size(); k++) EXPECT_EQ(read_file(personal + "/" + names[k]), before[k]) << names[k];
  // A normal save still works afterwards, so none of the failures left anything in its way.
  EXPECT_TRUE(editor_save());
}

// A saved edit of a shipped track is what loads (and what a server refuses);
// restoring moves the edit into a numbered backup and the shipped heights
// load again. A track only in the personal folder is never "restored" away.
TEST_F(save_test, restoring_a_shipped_track_keeps_the_edit_as_a_backup) {
  std::vector<float> original = heights();
  // Before any save there is only the shipped track, so there is no edited copy.
  EXPECT_FALSE(track_edited_copy("tracks/t"));
  stroke();
  ASSERT_TRUE(editor_save());
  // The rescan lets the data layer see the personal files the save just wrote.
  data_rescan();
  ASSERT_TRUE(track_edited_copy("tracks/t"));
  // The loaded terrain still holds the stroke, so it must differ from the shipped heights.
  std::vector<float> edited = heights();
  ASSERT_NE(edited, original);

  char backup[512];
  // On success, the backup folder's path is written into the buffer.
  ASSERT_TRUE(track_restore_shipped("tracks/t", backup, sizeof backup));
  const std::string first = std::string(data_roots(0)) + EDITOR_BACKUP_FOLDER "/t-1";
  EXPECT_EQ(std::string(backup), first);
  for (const char *name : {"terrain.hf", "timing_gates", "edinfo"}) {
    EXPECT_TRUE(file_exists(first + "/" + name)) << name;
    EXPECT_FALSE(file_exists(personal + "/" + name)) << name;
  }
  // After the restore the personal copy is gone, so the track no longer counts as edited.
  EXPECT_FALSE(track_edited_copy("tracks/t"));
  editor_free();
  // Exact equality holds because the same untouched shipped file is loaded both times.
  EXPECT_EQ(reload(), original);
  // With no edited copy left, there is nothing to restore.
  EXPECT_FALSE(track_restore_shipped("tracks/t", backup, sizeof backup));

  // A second edit goes to the next backup, the first stays.
  start();
  stroke();
  ASSERT_TRUE(editor_save());
  ASSERT_TRUE(track_restore_shipped("tracks/t", backup, sizeof backup));
  EXPECT_EQ(std::string(backup), std::string(data_roots(0)) + EDITOR_BACKUP_FOLDER "/t-2");
  EXPECT_TRUE(file_exists(first + "/terrain.hf"));

  // The player's own track has nothing shipped to go back to.
  write_file(std::string(data_roots(0)) + "tracks/own/terrain.hf", "x");
  data_rescan();
  EXPECT_FALSE(track_edited_copy("tracks/own"));
}

TEST_F(save_test, changes_are_reported_to_the_race_setup) {
  EXPECT_FALSE(editor_changed());
  stroke();
  EXPECT_TRUE(editor_changed());
  ASSERT_TRUE(editor_save());
  // Saving does not clear the flag: the comparison is with what a set-up would load, not with the
  // last save.
  EXPECT_TRUE(editor_changed()) << "the loaded track still differs from what a set-up would load";
  // A set-up reloading the track says when unsaved edits go.
  auto discarded = [] {
    for (int i = 0; i < message_log.write_index; i++)
      if (std::string(message_log.lines[i]).find("discarded") != std::string::npos) return true;
    return false;
  };
  message_log_clear();
  // This reports a change even with nothing unsaved, because the loaded terrain still differs from
  // a fresh load.
  EXPECT_TRUE(editor_track_changed());
  EXPECT_FALSE(discarded()) << "everything was saved";
  stroke();
  // After a new unsaved stroke, the same call must also say that those edits are discarded.
  EXPECT_TRUE(editor_track_changed());
  EXPECT_TRUE(discarded());
}

}  // namespace
