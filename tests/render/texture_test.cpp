// Textures: the cache, sizes and wrapping read back from GL, border colours,
// the clamp fallback, ".seq" animations and their checks, companion maps,
// text textures and the generations.
#include <GL/gl.h>

#include <cstring>

#include "asset_fixture.h"
#include "render/gl_caps.h"
#include "render/texture.h"
#include "track/track_assets.h"
#include "race/race_setup.h"
#include "render/render_assets.h"

// Out-of-class definition of asset_fixture's static member; as a non-inline static it must be
// defined in exactly one translation unit of the test program.
bool asset_fixture::window;

namespace {

using texture_files = asset_fixture;

// Binds the texture and reads one level's width or height; a level that does not exist reads 0.
int level_side(uint32_t id, int level, GLenum which) {
  glBindTexture(GL_TEXTURE_2D, id);
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &v);
  return v;
}
int level_count(uint32_t id) {
  int n = 0;
  while (n < 20 && level_side(id, n, GL_TEXTURE_WIDTH) > 0) n++;
  return n;
}
GLint parameter(uint32_t id, GLenum which) {
  glBindTexture(GL_TEXTURE_2D, id);
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
  return v;
}
// Texel (0, 0) of level 0, RGBA.
std::vector<unsigned char> texels(uint32_t id) {
  // Reads all of level 0 as RGBA at the size GL reports, so callers find texel (0, 0) in bytes 0
  // to 3.
  int w = level_side(id, 0, GL_TEXTURE_WIDTH), h = level_side(id, 0, GL_TEXTURE_HEIGHT);
  std::vector<unsigned char> out((size_t)w * h * 4);
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

TEST_F(texture_files, sizes_levels_and_wrapping_from_the_name) {
  png("big.png", 1024, 1024);
  png("mid.png", 256, 256);
  png("tall.png", 128, 1024);
  png("odd.png", 100, 50);
  png("keep.png", 1024, 1024);
  png("a-hrepeat.png", 4, 4);
  png("a-vrepeat.png", 4, 4);
  png("a-repeat.png", 4, 4);
  png("a_repeat.png", 4, 4);
  start();
  // At detail 2 the table expects 1024x1024 loaded at 256 and 256x256 at 128. The 128x1024 picture
  // keeps its size, and "!" keeps 1024x1024 whole. The 100x50 picture is rounded up to 128x64, and
  // each level count is log2 of the larger side plus 1.
  run_opts.texture_detail = 2;
  struct {
    const char *name;
    int w, h, levels;
    GLint wrap_s, wrap_t;
  } cases[] = {
      {"@big.png", 256, 256, 9, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"@mid.png", 128, 128, 8, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"@tall.png", 128, 1024, 11, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"@odd.png", 128, 64, 8, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"!@keep.png", 1024, 1024, 11, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"@a-hrepeat.png", 4, 4, 3, GL_REPEAT, GL_CLAMP_TO_EDGE},
      {"@a-vrepeat.png", 4, 4, 3, GL_CLAMP_TO_EDGE, GL_REPEAT},
      {"@a-repeat.png", 4, 4, 3, GL_REPEAT, GL_REPEAT},
      {"@a_repeat.png", 4, 4, 3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
  };
  // Among the wrap suffixes "-hrepeat" repeats S, "-vrepeat" repeats T, "-repeat" repeats both,
  // and "_repeat" is not a suffix, so it clamps.
  for (const auto &c : cases) {
    uint32_t id = load_texture(c.name);
    ASSERT_NE(id, 0u) << c.name;
    EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), c.w) << c.name;
    EXPECT_EQ(level_side(id, 0, GL_TEXTURE_HEIGHT), c.h) << c.name;
    EXPECT_EQ(level_count(id), c.levels) << c.name;
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_S), c.wrap_s) << c.name;
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_T), c.wrap_t) << c.name;
    EXPECT_EQ(parameter(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST) << c.name;
    // The cached name drops the leading "!".
    std::string plain = c.name[0] == '!' ? c.name + 1 : c.name;
    EXPECT_STREQ(texture_name_of(id), plain.c_str());
  }
  EXPECT_EQ(count_posted("Warning: Non power of 2 texture '@odd.png'"), 1);
  // The non-power-of-two warning is the only message the whole table posts.
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(texture_files, one_entry_per_name_whatever_the_case_or_the_bang) {
  png("pic.png", 256, 256);
  start();
  run_opts.texture_detail = 1;
  // The first load fixes the size, so the later "@pic.png" at detail 1 still returns the 256x256
  // texture.
  uint32_t first = load_texture("!@pic.png");  // decides: not scaled down
  uint64_t memory = textures.texture_memory;
  EXPECT_EQ(load_texture("@pic.png"), first);
  EXPECT_EQ(level_side(first, 0, GL_TEXTURE_WIDTH), 256);
  EXPECT_EQ(messages().size(), 0u);
  EXPECT_EQ(load_texture("@PIC.png"), first);
  EXPECT_EQ(load_texture("!@PIC.png"), first);
  // Each case-mismatched load warns but returns the cached id, with no new entry and no added
  // memory.
  EXPECT_EQ(count_posted("Warning: case mismatch on '@PIC.png'"), 2);
  EXPECT_EQ(textures.count, 1);
  EXPECT_EQ(textures.texture_memory, memory);
  // 256x256 RGBA and its levels: 4 * (65536 + 16384 + ... + 1).
  EXPECT_EQ(memory, 4u * 87381u);
}

TEST_F(texture_files, failures_are_not_cached_and_only_reported_with_debug) {
  start();
  EXPECT_EQ(load_texture("@missing.png"), 0u);
  EXPECT_EQ(messages().size(), 0u);
  debug_level = 1;
  EXPECT_EQ(load_texture("@missing.png"), 0u);
  // The missing file is looked up again rather than answered from a cache, and with debug on the
  // failure is posted.
  EXPECT_EQ(count_posted("Can't open texture \"@missing.png\""), 1);
  write_file(dir.file("junk.png"), "not a picture\n");
  data_reset();
  EXPECT_EQ(load_texture("@junk.png"), 0u);
  png("missing.png", 2, 2);
  data_reset();
  // After data_reset the name that failed before now loads, so the failure was not remembered;
  // textures.count shows that only this success is cached.
  EXPECT_NE(load_texture("@missing.png"), 0u);  // tried again, now found
  EXPECT_EQ(textures.count, 1);
}

TEST_F(texture_files, border_colour_is_the_commonest_edge_colour_and_clamp_falls_back) {
  // 4x4: edge mostly red, one blue pixel, a green centre.
  std::vector<unsigned char> rgb(4 * 4 * 3);
  // Every pixel starts red; index k is y * 4 + x, so 5, 6, 9 and 10 are the centre 2x2 and 1 lies
  // on the top edge.
  for (int k = 0; k < 16; k++) rgb[k * 3] = 255;
  rgb[5 * 3] = 0, rgb[5 * 3 + 1] = 255;  // centre pixels are not counted
  rgb[6 * 3] = 0, rgb[6 * 3 + 1] = 255;
  rgb[9 * 3] = 0, rgb[9 * 3 + 1] = 255;
  rgb[10 * 3] = 0, rgb[10 * 3 + 1] = 255;
  rgb[1 * 3] = 0, rgb[1 * 3 + 2] = 255;
  // The 12 edge pixels are 11 red and 1 blue, so red wins, and the border alpha is expected to be
  // 0.
  ppm("edge.ppm", 4, 4, rgb);
  png("alpha.png", 4, 4, 0, 255, 0, 255);
  start();
  float border[4];
  uint32_t id = load_texture("@edge.ppm");
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_FLOAT_EQ(border[0], 1.0f);
  EXPECT_FLOAT_EQ(border[1], 0.0f);
  EXPECT_FLOAT_EQ(border[2], 0.0f);
  EXPECT_FLOAT_EQ(border[3], 0.0f);
  id = load_texture("@alpha.png");
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_FLOAT_EQ(border[1], 0.0f);  // RGBA textures: transparent black
  // A driver refusing clamp-to-edge gets nearest-mipmap-nearest.
  textures.fake_edge_error = true;
  std::vector<unsigned char> one(12, 9);
  // With clamp-to-edge refused, the filter falls back as the test title says; the texture is
  // uncached, so the test deletes it itself.
  id = create_texture(one.data(), 1, 1, 3, false, true);
  EXPECT_EQ(parameter(id, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
  textures.fake_edge_error = false;
  GLuint gl_id = id;
  glDeleteTextures(1, &gl_id);
}

TEST_F(texture_files, oversized_resamples_fail_instead_of_ending_the_program) {
  start();
  int w = 0, h = 0;
  std::vector<unsigned char> small(3 * 3 * 3 + 64, 1);
  // A 3x3 picture is resampled up to 4x4, the next powers of two.
  unsigned char *out = texture_resample(small.data(), 3, 3, 3, &w, &h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  free(out);
  // 16383 x 16383 RGBA would need a chain of over 1 GiB.
  EXPECT_EQ(texture_resample(small.data(), 16383, 16383, 4, &w, &h), nullptr);
  // A side above the driver's largest loses levels until it fits, even after "!".
  png("wide.png", 256, 32);
  data_reset();
  // With a largest side of 64, the 256x32 picture is halved twice to 64x8, even though "!" asks to
  // keep it whole.
  textures.max_side = 64;
  uint32_t id = load_texture("!@wide.png");
  EXPECT_EQ(level_side(id, 0, GL_TEXTURE_WIDTH), 64);
  EXPECT_EQ(level_side(id, 0, GL_TEXTURE_HEIGHT), 8);
  // 4096 against a largest side of 1024 drops 2 levels; detail 2 drops 2 from 1024x1024 even
  // though it fits; detail 3 drops none at 256x128.
  EXPECT_EQ(texture_levels_dropped(4096, 256, 0, 1024), 2);
  EXPECT_EQ(texture_levels_dropped(1024, 1024, 2, 16384), 2);
  EXPECT_EQ(texture_levels_dropped(256, 128, 3, 16384), 0);
}

// A ".seq" of frames 4x4 in plain colours: red, green, blue.
struct seq_files : asset_fixture {
  void frames() {
    png("f0.png", 4, 4, 255, 0, 0);
    png("f1.png", 4, 4, 0, 255, 0);
    png("f2.png", 4, 4, 0, 0, 255);
    // The 2x2 picture serves the width/height mismatch case.
    png("small.png", 2, 2);
  }
  // Prefixes the "ANIM1" header line to the given body.
  void seq(const std::string &name, const std::string &body) { write_file(dir.file(name), "ANIM1\n" + body); }
};
bool seq_colour(uint32_t id, unsigned r, unsigned g, unsigned b) {
  std::vector<unsigned char> t = texels(id);
  return t.size() >= 4 && t[0] == r && t[1] == g && t[2] == b;
}

TEST_F(seq_files, loops_or_holds_the_last_frame_and_uploads_only_on_change) {
  frames();
  // 3 steps, 3 frames, 2 ticks per step.
  seq("hold.seq", "3 3 2 0\n0 1 2\nPNG @f0.png\nPNG @f1.png\nPNG @f2.png\n");
  // Extra spaces around the frame's file name are accepted.
  seq("loop.seq", "3 3 2 1\n0 1 2\nPNG @f0.png\nPNG @f1.png\nPNG   @f2.png  \n");
  start();
  uint32_t hold = load_texture("@hold.seq"), loop = load_texture("@loop.seq");
  ASSERT_NE(hold, 0u);
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(textures.animation_count, 2);
  EXPECT_TRUE(seq_colour(hold, 255, 0, 0));
  texture_animation *a = texture_animation_of(hold);
  // With 2 ticks a step, tick 1 is step 0, so nothing is uploaded; tick 2 is step 1 (green), and
  // tick 3 stays on step 1, leaving one upload.
  update_texture_animations(1);  // step 0: the frame stays
  EXPECT_EQ(a->uploads, 0);
  update_texture_animations(2);
  EXPECT_TRUE(seq_colour(hold, 0, 255, 0));
  update_texture_animations(3);
  EXPECT_EQ(a->uploads, 1);
  // Tick 7 is step 3, past the 3 steps: hold keeps the last frame (blue) and loop wraps to step 0
  // (red).
  update_texture_animations(7);  // step 3: past the end
  EXPECT_TRUE(seq_colour(hold, 0, 0, 255));
  EXPECT_TRUE(seq_colour(loop, 255, 0, 0));
  update_texture_animations(9);  // step 4
  EXPECT_TRUE(seq_colour(hold, 0, 0, 255));
  EXPECT_TRUE(seq_colour(loop, 0, 255, 0));
  // Stopped, nothing moves; started again it counts from its start tick.
  stop_texture_animation(loop);
  update_texture_animations(12);
  EXPECT_TRUE(seq_colour(loop, 0, 255, 0));
  track_assets.start_animation(loop, 100);
  // Restarted at tick 100, tick 101 is step (101 - 100) / 2 = 0, which is red.
  update_texture_animations(101);
  EXPECT_TRUE(seq_colour(loop, 255, 0, 0));
  EXPECT_EQ(messages().size(), 0u);
}

TEST_F(seq_files, bad_files_fail_with_one_message) {
  frames();
  seq("size.seq", "2 2 1 1\n0 1\nPNG @f0.png\nPNG @small.png\n");
  seq("token.seq", "2 2 1 1\n0 1\nPNG @f0.png\nGIF x\n");
  seq("gone.seq", "1 1 1 1\n0\nPNG @nothing.png\n");
  seq("ticks.seq", "1 1 0 1\n0\nPNG @f0.png\n");
  seq("index.seq", "2 1 1 1\n0 1\nPNG @f0.png\n");
  // A 5000-step header is refused like the zero-ticks one, and index.seq names frame 1 when only
  // frame 0 is listed.
  seq("huge.seq", "5000 1 1 1\n0\nPNG @f0.png\n");
  seq("eof.seq", "1 1 1 1\n0\nPNG");
  start();
  struct {
    const char *name, *message;
  } cases[] = {
      {"@size.seq", "Width/height mismatch reading .seq"},
      {"@token.seq", "Error reading .seq frame 1"},
      {"@gone.seq", "Can't read @nothing.png"},
      {"@ticks.seq", "Bad animation header in '@ticks.seq'"},
      {"@index.seq", "Bad animation frame index in '@index.seq'"},
      {"@huge.seq", "Bad animation header in '@huge.seq'"},
      {"@eof.seq", "EOF while reading .seq"},
  };
  for (const auto &c : cases) {
    // The log is cleared before each case, so exactly one message must come from each failure.
    message_log_clear();
    EXPECT_EQ(load_texture(c.name), 0u) << c.name;
    EXPECT_EQ(messages().size(), 1u) << c.name;
    EXPECT_EQ(count_posted(c.message), 1) << c.name;
  }
  // Failed animations leave no animation and no texture entry behind.
  EXPECT_EQ(textures.animation_count, 0);
  EXPECT_EQ(textures.count, 0);
}

TEST_F(texture_files, companion_maps_by_both_rules_even_without_shaders) {
  png("rock.png", 4, 4);
  png("rock_norm.png", 4, 4);
  png("wall-repeat.png", 4, 4);
  png("wall_spec-repeat.ppm", 4, 4);
  png("statue_norm.seq", 4, 4);  // a PNG under a .seq name still loads
  png("bike_spec.png", 4, 4);
  start(false);
  // By the object rule, "rock.png" finds "rock_norm.png" beside it; for "wall-repeat.png" the
  // suffix goes before "-repeat", and the extension may differ.
  EXPECT_NE(find_normal_map("@rock.png", "@statue.jm", MAP_RULE_OBJECT), 0u);
  EXPECT_EQ(texture_name_of(find_normal_map("@rock.png", "@statue.jm", MAP_RULE_OBJECT)),
            std::string("@rock_norm.png"));
  EXPECT_EQ(texture_name_of(find_spec_map("@wall-repeat.png", "@x.jm", MAP_RULE_OBJECT)),
            std::string("@wall_spec-repeat.ppm"));
  // With no wall normal map, the model's name gives "statue_norm.seq".
  EXPECT_EQ(texture_name_of(find_normal_map("@wall-repeat.png", "@statue.jm", MAP_RULE_OBJECT)),
            std::string("@statue_norm.seq"));
  EXPECT_EQ(find_normal_map("@nodot", "@statue.jm", MAP_RULE_OBJECT), 0u);
  // By the part rule, the map comes from the second name; "bike_norm" does not exist, so the
  // normal map is 0.
  EXPECT_EQ(texture_name_of(find_spec_map("@mine.png", "@bike.png", MAP_RULE_PART)), std::string("@bike_spec.png"));
  EXPECT_EQ(find_normal_map("@mine.png", "@bike.png", MAP_RULE_PART), 0u);
  // One texture unit with shaders: no map is looked for.
  gl_caps.shaders_active = true;
  gl_caps.texture_units = 1;
  // "rock_norm.png" exists, yet 0 comes back.
  EXPECT_EQ(find_normal_map("@rock.png", nullptr, MAP_RULE_OBJECT), 0u);
}

TEST_F(texture_files, text_textures_are_uncached_and_fade_at_every_edge) {
  start();
  uint32_t id = make_text_texture("42", 128, 128);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture_name_of(id), nullptr);
  // A 128x128 text texture has 8 levels, and its first texel is white with alpha 0, so the edge is
  // transparent.
  EXPECT_EQ(level_count(id), 8);
  EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  std::vector<unsigned char> t = texels(id);
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[3], 0);
  GLuint gl_id = id;
  glDeleteTextures(1, &gl_id);
}

TEST_F(texture_files, a_new_generation_deletes_what_the_new_track_does_not_use) {
  png("font.png", 4, 4);
  png("old.png", 4, 4);
  png("shared.png", 8, 8);
  png("new.png", 16, 16);
  png("f0.png", 4, 4);
  // The .seq tokens are whitespace separated, so a one-line file loads too.
  write_file(dir.file("old.seq"), "ANIM1 1 1 1 1 0 PNG @f0.png\n");
  start();
  debug_level = 1;
  // It is loaded before any generation, so it survives every delete.
  uint32_t font = load_texture("@font.png");  // before any track: permanent
  // Track one.
  render_new_generation();
  uint32_t old = load_texture("@old.png"), shared = load_texture("@shared.png");
  uint32_t anim = load_texture("@old.seq");
  ASSERT_NE(anim, 0u);
  render_delete_stale();
  // Track two.
  render_new_generation();
  // Right after a new generation no texture counts yet; the count grows only as the new track
  // loads textures again.
  EXPECT_EQ(render_texture_memory(), 0u);
  EXPECT_EQ(load_texture("@shared.png"), shared);
  uint32_t fresh = load_texture("@new.png");
  render_delete_stale();
  EXPECT_TRUE(glIsTexture(font));
  EXPECT_TRUE(glIsTexture(shared));
  EXPECT_TRUE(glIsTexture(fresh));
  EXPECT_FALSE(glIsTexture(old));
  EXPECT_FALSE(glIsTexture(anim));
  EXPECT_EQ(textures.animation_count, 0);
  EXPECT_EQ(count_posted("deleting tid " + std::to_string(old) + " (@old.png)"), 1);
  EXPECT_EQ(count_posted("deleting anim 0 for tid " + std::to_string(anim)), 1);
  // Only the second track's pictures: 8x8 and 16x16 RGBA chains.
  EXPECT_EQ(render_texture_memory(), 4u * (85u + 341u));
  // Three textures are left: font, shared and new.
  EXPECT_EQ(textures.count, 3);
}

}  // namespace
