// The terrain tools on a small flat field: brush targets, falloff, Smooth,
// Snap, the gradients and their profiles, the undo ring and the panel's
// routing of clicks and keys.
#include <cmath>

#include "editor/editor_terrain.h"
#include "editor_fixture.h"

namespace {

using tools = editor_fixture;

// Distance of sample (i, 32) from the centre (64, 64), sample 32.
float dist(int i) { return std::fabs((float)i * 2 - 64); }

TEST_F(tools, raise_and_lower_reach_their_target_once_per_stroke) {
  // Outer radius 64 px x 128 / 720 ft = 11.38 ft; inner half of it.
  stroke();
  EXPECT_FLOAT_EQ(h(32, 32), 8);
  EXPECT_FLOAT_EQ(h(38, 32), 0) << "beyond the outer radius";
  // Holding for 500 ticks still adds only the strength once. Each stroke raises the centre to a
  // target of 8 above where it began.
  stroke(500);
  EXPECT_FLOAT_EQ(h(32, 32), 16) << "a second stroke raises by the strength again";
  EXPECT_EQ(std::string(editor.status), "OK");
  editor.mode = TOOL_LOWER;
  stroke();
  EXPECT_FLOAT_EQ(h(32, 32), 8);
}

TEST_F(tools, focus_shapes_the_falloff) {
  struct {
    double focus;
    int i;
    float expected;
  } cases[] = {
      {1, 37, 8},  // hard-edged disc: full height up to the rim
      {1, 38, 0},
      {0, 32, 8},  // the smoothstep starts at the centre
      {0, 35, 0},  // filled below
      {0.5, 34, 8},
  };
  // The outer radius in feet: 64 px x 128 / 720 ≈ 11.38.
  float ro = 64 * 128.0f / 720;
  for (auto &c : cases) {
    SCOPED_TRACE(c.focus);
    // Flattens the field for each case, so strokes from earlier cases don't add up.
    set_terrain([](float, float) { return 0.0f; });
    editor.focus.value = c.focus;
    stroke();
    float expected = c.expected;
    // Sample 35 is 6 ft out, so f = 6 / 11.38 ≈ 0.527 and the expected height is 8 x (2f³ - 3f² +
    // 1) ≈ 3.67.
    if (c.focus == 0 && c.i == 35) {
      float f = dist(35) / ro;
      expected = 8 * (2 * f * f * f - 3 * f * f + 1);
    }
    EXPECT_NEAR(h(c.i, 32), expected, 1e-4);
  }
}

TEST_F(tools, smooth_raise_only_fills_hollows) {
  set_terrain([](float x, float z) {
    // A pit of -10 at sample (32, 32) and a bump of 10 at sample (35, 32). Everything else is
    // flat.
    if (x == 64 && z == 64) return -10.0f;
    if (x == 70 && z == 64) return 10.0f;
    return 0.0f;
  });
  editor.mode = TOOL_SMOOTH;
  editor.strength.value = 2;
  // Focus 1 makes a hard-edged disc, so both the pit and the bump lie inside the brush at full
  // weight.
  editor.focus.value = 1;
  editor.submode.selected = SUBMODE_RAISE_ONLY;
  stroke();
  EXPECT_GT(h(32, 32), -10);
  EXPECT_FLOAT_EQ(h(35, 32), 10) << "the bump stays";
  EXPECT_FLOAT_EQ(h(20, 20), 0);
  // Assign smooths the bump too.
  editor.submode.selected = SUBMODE_ASSIGN;
  stroke();
  EXPECT_LT(h(35, 32), 10);
}

TEST_F(tools, snap_fits_the_coarse_cell) {
  // Height grows with x² along x, so a sample between cell corners differs from the mean of those
  // corners.
  set_terrain([](float x, float z) { return 0.01f * x * x + 0.5f * z; });
  std::vector<float> before = heights();
  editor.mode = TOOL_SNAP;
  editor.strength.value = 2;  // no larger than the spacing: one cell, nothing changes
  stroke();
  EXPECT_EQ(heights(), before);
  editor.strength.value = 4;  // cells of 2 samples
  stroke();
  // In row 32, z = 64 adds 32. Samples 32 and 34 are at x 64 and 68, with heights 72.96 and 78.24,
  // so their mean is 75.6. Sample 33 was 75.56 before the snap.
  float mid = (before[32 * side() + 32] + before[32 * side() + 34]) / 2;
  EXPECT_NEAR(h(33, 32), mid, 1e-4) << "on the cell's edge: the mean of its corners";
  EXPECT_EQ(h(31, 32), before[32 * side() + 31]) << "outside the cell";
}

TEST_F(tools, locked_ground_keeps_heights_but_reports) {
  terrain.deformation_locked = true;
  stroke();
  EXPECT_FLOAT_EQ(h(32, 32), 0);
  terrain.deformation_locked = false;
  editor.mode = TOOL_SMUDGE;
  editor.strength.value = 0;
  // A slope along x, so any smudge that moved material would change some heights.
  set_terrain([](float x, float) { return x; });
  editor.mode = TOOL_SMUDGE;
  editor.strength.value = 0;
  std::vector<float> before = heights();
  // The press and 100 ticks of cursor motion to the right make up the smudge stroke.
  editor_key(MOUSE_LEFT_CODE, 1);
  for (int k = 0; k < 100; k++) {
    editor_set_cursor(320 + k, 180);
    editor_tick();
  }
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_EQ(heights(), before) << "Smudge at Strength 0";
}

gradient make_profile(std::vector<float> pos, std::vector<float> hts, std::vector<uint8_t> seg) {
  // Start is (0, 0) and end is (last position, 0). The positions, heights and segment kinds go in
  // as given, one kind per point.
  gradient g{{0, 0}, {pos.back(), 0}, pos, hts, seg};
  return g;
}

TEST_F(tools, curve_between_lines_takes_their_slopes) {
  // Four points, (0, 0), (10, 10), (20, 10) and (30, 0), form a rising line, a curve and a falling
  // line. Outside the points, the end heights hold.
  gradient g = make_profile({0, 10, 20, 30}, {0, 10, 10, 0}, {SEGMENT_LINE, SEGMENT_CURVE, SEGMENT_LINE, SEGMENT_LINE});
  EXPECT_FLOAT_EQ(profile_value(&g, -5), 0);
  EXPECT_FLOAT_EQ(profile_value(&g, 5), 5);
  EXPECT_FLOAT_EQ(profile_value(&g, 40), 0);
  float e = 1e-3f;
  // The curve leaves point 10 with the slope of the line before it, +1. At point 20 it meets the
  // falling line's -1.
  EXPECT_NEAR((profile_value(&g, 10 + e) - profile_value(&g, 10)) / e, 1, 1e-2);
  EXPECT_NEAR((profile_value(&g, 20) - profile_value(&g, 20 - e)) / e, -1, 1e-2);
  EXPECT_FLOAT_EQ(profile_value(nullptr, 3), 0);
}

TEST_F(tools, degenerate_gradients_paint_zero_not_nan) {
  set_terrain([](float, float) { return 5.0f; });
  editor.gradients.push_back(make_profile({0, 10}, {3, 3}, {SEGMENT_LINE, SEGMENT_LINE}));
  editor.current_gradient = 0;
  gradient &g = editor.gradients[0];
  // With start equal to end, positions along the gradient cannot be measured.
  g.start[0] = g.end[0] = 64, g.start[1] = g.end[1] = 64;  // zero length
  EXPECT_EQ(gradient_linear(70, 70), 0);
  EXPECT_EQ(gradient_radial(70, 70), 0);
  editor.mode = TOOL_LINEAR_PAINT;
  // Linear paint with a degenerate gradient writes 0, not NaN, over the 5 ft field.
  stroke(400);
  for (float v : heights()) ASSERT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(h(32, 32), 0);
  editor.mode = TOOL_RADIAL_ADD;
  std::vector<float> before = heights();
  stroke(400);
  EXPECT_EQ(heights(), before) << "Add with no usable gradient leaves the heights";
}

TEST_F(tools, gradient_brushes_follow_the_profile) {
  // A ramp rising 1 ft per ft along +x from x = 64.
  editor.gradients.push_back(make_profile({0, 20}, {0, 20}, {SEGMENT_LINE, SEGMENT_LINE}));
  gradient &g = editor.gradients[0];
  g.start[0] = 64, g.start[1] = 0, g.end[0] = 84, g.end[1] = 0;
  editor.current_gradient = 0;
  // The linear value is the offset along +x from x = 64. The z offset is ignored, so (70, 50)
  // reads position 6 and (60, 50), behind the start, reads the height at the first point, 0.
  EXPECT_FLOAT_EQ(gradient_linear(70, 50), 6);
  EXPECT_FLOAT_EQ(gradient_linear(60, 50), 0);
  // (67, 4) is 3 ft along and 4 ft across from the start, so the distance is 5.
  EXPECT_NEAR(gradient_radial(67, 4), 5, 1e-5);  // on the end's side: the distance
  EXPECT_NEAR(gradient_radial(60, 4), 4, 1e-5);  // behind: the distance from the line
  editor.mode = TOOL_LINEAR_PAINT;
  editor.focus.value = 1;
  stroke(2000);  // Strength 8 clamps to a full step
  // Sample 34 is x = 68, 4 ft along the ramp. Sample 30 is x = 60, behind the start.
  EXPECT_NEAR(h(34, 32), 4, 1e-4);
  EXPECT_NEAR(h(30, 32), 0, 1e-4);
}

TEST_F(tools, profile_points_insert_drag_and_delete) {
  editor.gradients.push_back(make_profile({0, 40}, {0, 0}, {SEGMENT_CURVE, SEGMENT_LINE}));
  gradient &g = editor.gradients[0];
  g.start[0] = 40, g.start[1] = 100, g.end[0] = 80, g.end[1] = 100;
  editor.current_gradient = 0;
  editor.mode = TOOL_GRADIENT_EDIT;
  editor.zoom.value = 3;  // pick radius 1 ft
  // Along the line from x 40, x = 60 gives position 20. Height is how far the cursor lies below z
  // = 100.
  aim(60, 95);            // position 20, height 5
  editor_key(MOUSE_LEFT_CODE, 1);
  ASSERT_EQ(g.position.size(), 3u);
  EXPECT_EQ(editor.point, 1);
  // The new point splits segment 0, a curve, and takes its kind.
  EXPECT_EQ(g.segment[1], SEGMENT_CURVE);
  aim(70, 90);
  editor_tick();
  EXPECT_NEAR(g.position[1], 30, 0.2);
  EXPECT_NEAR(g.height[1], 10, 0.2);
  // Position 41 passes the last point at 40, so the release removes the dragged point and clears
  // the point selection.
  aim(81, 90);  // past the last point's position
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_EQ(g.position.size(), 2u) << "dragged past its neighbour: deleted";
  EXPECT_EQ(editor.point, -1);
}

TEST_F(tools, set_from_terrain_on_a_ramp_leaves_one_line) {
  set_terrain([](float x, float) { return 0.25f * x; });
  gradient_new();
  gradient &g = editor.gradients.back();
  gradient_set_from_terrain();
  ASSERT_EQ(g.position.size(), 2u);
  EXPECT_EQ(g.segment[0], SEGMENT_LINE);
  // Heights 16 and 18 are 0.25 x at x 64 and 72, which are 8 ft apart. A straight ramp needs only
  // one line between two points.
  EXPECT_NEAR(g.height[0], 16, 1e-4);
  EXPECT_NEAR(g.height[1], 18, 1e-4);
  EXPECT_NEAR(g.position[1], 8, 1e-4);
}

TEST_F(tools, placement_keeps_the_ends_apart) {
  gradient_new();
  gradient &g = editor.gradients.back();
  editor.mode = TOOL_GRADIENT_PLACEMENT;
  // Drags the start onto the end. The tool keeps them at least the minimum length apart, so
  // positions stay finite.
  aim(g.start[0], g.start[1]);
  editor_key(MOUSE_LEFT_CODE, 1);
  EXPECT_EQ(editor.drag_action, 1);
  aim(g.end[0], g.end[1]);
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_GE(gradient_length(&g), GRADIENT_MIN_LENGTH);
  for (float v : g.position) EXPECT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(gradient_linear(10, 10), 0);
}

TEST_F(tools, undo_ring) {
  // Key 8 is undo. With no stroke made yet, there is nothing to restore.
  editor_key(8, 1);
  EXPECT_EQ(std::string(editor.status), "No more undo levels!");
  std::vector<float> loaded = heights();
  std::vector<unsigned char> shade = shading();
  stroke();
  ASSERT_NE(heights(), loaded);
  ASSERT_NE(shading(), shade) << "the stroke reshades its rectangle";
  editor_key(8, 1);
  EXPECT_EQ(std::string(editor.status), "Undo!");
  EXPECT_EQ(heights(), loaded);
  EXPECT_EQ(shading(), shade);
  editor_key(8, 1);
  EXPECT_EQ(std::string(editor.status), "No more undo levels!");

  for (int k = 0; k < 9; k++) stroke();
  // Nine strokes of 8 each: 72.
  EXPECT_FLOAT_EQ(h(32, 32), 72);
  int undone = 0;
  for (int k = 0; k < 9; k++) {
    editor_key(8, 1);
    if (std::string(editor.status) == "Undo!") undone++;
  }
  // Seven undos succeed, 72 - 7 x 8 = 16. The ring holds the current state plus seven earlier
  // ones.
  EXPECT_EQ(undone, 7) << "the ring keeps 8 states";
  EXPECT_FLOAT_EQ(h(32, 32), 16);
}

TEST_F(tools, pixels_map_onto_the_ground) {
  float x, z;
  editor_pixel_to_ground(320, 180, &x, &z);
  EXPECT_FLOAT_EQ(x, 64);
  EXPECT_FLOAT_EQ(z, 64);
  // 360 px is 64 ft, so x goes to 128. The top row is 180 px up, 32 ft, so z goes to 32: z grows
  // downward on screen.
  editor_pixel_to_ground(320 + 360, 0, &x, &z);  // the view height spans S / 2^Zoom = 64 ft
  EXPECT_FLOAT_EQ(x, 128);
  EXPECT_FLOAT_EQ(z, 32);
  editor.zoom.value = 2;
  editor.camera[0] = 10;
  editor_pixel_to_ground(0, 360, &x, &z);
  // At Zoom 2 the view height is 32 ft. Pixel x 0 is 320 px left of a centre moved to x 10, and
  // pixel y 360 is 180 px down, 16 ft.
  EXPECT_FLOAT_EQ(x, 10 - 320 / 360.0f * 32);
  EXPECT_FLOAT_EQ(z, 64 + 16);
  float px, py;
  editor_ground_to_pixel(x, z, &px, &py);
  EXPECT_NEAR(px, 0, 1e-3);
  EXPECT_NEAR(py, 360, 1e-3);
}

TEST_F(tools, panel_background_swallows_clicks) {
  // Gives the panel background a rectangle that covers the cursor at (50, 100).
  int32_t *r = editor_widget_rect(W_DUMMY);
  r[0] = 0, r[1] = 0, r[2] = 118, r[3] = 360;
  editor_set_cursor(50, 100);
  std::vector<float> before = heights();
  stroke();
  EXPECT_EQ(heights(), before);
  // Keys over the panel go to the widgets, not to the shortcuts.
  editor_key('=', 1);
  EXPECT_EQ(editor.zoom.value, 1);
  editor_set_cursor(320, 180);
  stroke();
  EXPECT_FLOAT_EQ(h(32, 32), 8);
}

TEST_F(tools, keys_pick_tools_zoom_and_radius) {
  // Digits 1 to 9 select modes 2 and 4 to 11.
  const int expected[9] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
  for (int k = 0; k < 9; k++) {
    EXPECT_TRUE(editor_key('1' + k, 1));
    EXPECT_EQ(editor.mode, expected[k]);
  }
  EXPECT_FALSE(editor_key(9, 1)) << "Tab is the main loop's";
  EXPECT_FALSE(editor_key('q', 1));
  EXPECT_EQ(std::string(editor.status), "Pressed 0x71 ('q')");
  for (int k = 0; k < 20; k++) editor_key('=', 1);
  // Twenty presses take Zoom from 1 to 11.
  EXPECT_EQ(editor.zoom.value, 11) << "no upper limit on the key";
  for (int k = 0; k < 400; k++) editor_key('=', 1);
  EXPECT_EQ(editor.zoom.value, 64) << "short of where the view's scale would be zero";
  editor.zoom.value = 11;
  // The slider bar runs from x 10 to 110. The cursor at 115 lies past its end, so the value clamps
  // at 8.
  editor_widget_place(W_ZOOM)->bar[0] = 10, editor_widget_place(W_ZOOM)->bar[1] = 110;
  int32_t *r = editor_widget_rect(W_ZOOM);
  r[0] = 0, r[1] = 0, r[2] = 120, r[3] = 10;
  editor_set_cursor(115, 5);
  editor_key(MOUSE_LEFT_CODE, 1);
  EXPECT_EQ(editor.zoom.value, 8) << "the slider clamps";
  editor_key(MOUSE_LEFT_CODE, 0);
  editor_set_cursor(320, 180);
  for (int k = 0; k < 40; k++) editor_key('-', 1);
  // Forty presses stop at -3.
  EXPECT_EQ(editor.zoom.value, -3);
  editor_key(']', 1);
  // One press of ']' reaches 128. The twelve after it leave the radius there.
  EXPECT_EQ(editor.radius.value, 128);
  for (int k = 0; k < 12; k++) editor_key(']', 1);
  EXPECT_EQ(editor.radius.value, 128) << "limited to the side";
}

}  // namespace
