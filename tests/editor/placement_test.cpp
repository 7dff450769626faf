// The placement tools on the small field: tile painting with transitions and
// alternatives, billboard rows, statue turning, decal deletion, selections
// after removals, degenerate gate turns and the locked ground.
#include <cmath>
#include <set>

#include "base/kv_math.h"
#include "base/rand15.h"
#include "editor_fixture.h"
#include "render/ground.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/surface.h"

namespace {

// Extends editor_fixture with a fixed random seed, Zoom 3, and helpers to install surfaces, read
// tiles and blend corners, and click. It also empties the billboards, statues and decals that
// tests add, so every test starts from a bare field.
class placement : public editor_fixture {
 protected:
  void SetUp() override {
    editor_fixture::SetUp();
    // A fixed seed makes any random choice a tool makes, such as which alternative a painted tile
    // gets, repeat from run to run.
    rand15_seed(7);
    editor.zoom.value = 3;  // 16 ft over the view: pick radius 0.5 ft, handles 1 ft
  }
  void TearDown() override {
    billboards_clear();
    statues_clear();
    // Frees the decal array and zeroes both count and capacity, so the next test's decal_add
    // starts from an empty ground.
    delete[] ground.decals;
    ground.decals = nullptr;
    ground.decal_count = ground.decal_capacity = 0;
    editor_fixture::TearDown();
  }
  // Replaces the whole surface list. snprintf cuts an over-long name to fit the field. The blend
  // codes are then recomputed, and corner reads them.
  void surfaces(const std::vector<std::string> &names) {
    terrain.surface_count = (int)names.size();
    for (size_t k = 0; k < names.size(); k++) snprintf(terrain.surfaces[k].name, sizeof terrain.surfaces[k].name, "%s", names[k].c_str());
    compute_blend_codes(terrain.surfaces, terrain.surface_count);
  }
  // The tilemap is row-major with tiles_per_side tiles per row, so tile(16, 16) reads index 16 x
  // side + 16.
  int tile(int i, int j) { return terrain.tilemap[j * terrain.tiles_per_side + i]; }
  // If the corner's bit is set in the blend code, bits 8 to 15 give that corner's surface;
  // otherwise bits 16 to 23 do. With grass as 1 and dirt as 0, this reads which of the two lies at
  // that corner.
  int corner(int s, int bit) {
    int32_t code = terrain.surfaces[s].blend_code;
    return (code & bit) ? (code >> 8 & 255) : (code >> 16 & 255);
  }
  // Aims at ground point (x, z) and runs a fixture stroke lasting the given number of ticks.
  void click(float x, float z, int ticks = 1) {
    aim(x, z);
    stroke(ticks);
  }
};

// Dirt is surface 0 and grass is 1. With transitions, surfaces 2 to 17 follow in order of m, and
// the four digits are m's bits from high to low, so m = 5 gives grass-dirt-0101.png.
std::vector<std::string> grass_dirt(bool transitions) {
  std::vector<std::string> names = {"dirt.png", "grass.png"};
  if (transitions)
    for (int m = 0; m < 16; m++) {
      char name[40];
      snprintf(name, sizeof name, "grass-dirt-%d%d%d%d.png", m >> 3 & 1, m >> 2 & 1, m >> 1 & 1, m & 1);
      names.push_back(name);
    }
  return names;
}

TEST_F(placement, grass_next_to_dirt_gets_transitions_where_they_exist) {
  // Each row gives the x and z offset of a neighbour, then a mask of the corners that should be
  // grass. The tile at (+1, 0) has mask 10, bits 2 and 8: the two corners it shares with the
  // painted tile.
  static const int around[8][3] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5},
                                   {1, 0, 10},  {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
  for (bool transitions : {true, false}) {
    SCOPED_TRACE(transitions);
    // Turns every tile back to dirt. memset counts one byte per tile.
    memset(terrain.tilemap, 0, (size_t)terrain.tiles_per_side * terrain.tiles_per_side);
    surfaces(grass_dirt(transitions));
    editor.mode = TOOL_TILEMAP;
    editor.tile.value = 1;
    editor.radius.value = 1;
    click(66, 66);  // the centre of tile (16, 16), sample (33, 33)
    ASSERT_EQ(tile(16, 16), 1);
    for (const auto &a : around) {
      int s = tile(16 + a[0], 16 + a[1]);
      if (!transitions) {
        EXPECT_EQ(s, 0);
        continue;
      }
      // Each corner in the mask must hold grass (1), and every other corner dirt (0).
      for (int bit = 1; bit <= 8; bit <<= 1) EXPECT_EQ(corner(s, bit), (a[2] & bit) ? 1 : 0) << a[0] << " " << a[1];
    }
    EXPECT_EQ(tile(18, 16), 0) << "two tiles away";
  }
}

TEST_F(placement, alternatives_paint_a_mix) {
  surfaces({"dirt.png", "grass.png", "grass-alt1.png", "grass-alt2.png"});
  editor.mode = TOOL_TILEMAP;
  editor.tile.value = 1;
  // At Zoom 1 the view height spans 64 ft over 360 px, so 128 px is about 22.8 ft. The 8 x 8 block
  // checked below covers x and z 48 to 80, well inside that reach.
  editor.radius.value = 128;
  editor.zoom.value = 1;
  click(64, 64);
  std::set<int> seen;
  for (int j = 12; j < 20; j++)
    for (int i = 12; i < 20; i++) seen.insert(tile(i, j));
  // Only grass and its two alternatives appear in the block: no dirt and no transition tiles
  // remain.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(placement, billboard_rows_keep_one_width_apart) {
  billboards.first_editable = 0;
  ASSERT_EQ(billboard_add(60, 0, 60, 2, 1.5f, nullptr), 0);  // 3 ft wide
  editor.mode = TOOL_BILLBOARDS;
  editor.zoom.value = 1;
  // Selects billboard 0 before the drag, so the press that follows copies it.
  click(60, 60);
  ASSERT_EQ(editor.billboard, 0);
  aim(60, 64);
  editor_key(MOUSE_LEFT_CODE, 1);  // a copy at the press
  // Drags the cursor 15 ft along +x in 0.05 ft steps. The tool lays copies along the way, and the
  // loop below checks their spacing.
  for (int k = 0; k <= 300; k++) {
    aim(60 + k * 0.05f, 64);
    editor_tick();
  }
  editor_key(MOUSE_LEFT_CODE, 0);
  ASSERT_GE(billboards.count, 5);
  for (int a = 0; a < billboards.count; a++)
    for (int b = a + 1; b < billboards.count; b++) {
      float d = std::hypot(billboards.items[a].x - billboards.items[b].x, billboards.items[a].z - billboards.items[b].z);
      // Copies sit at least one width (3 ft) apart, less 0.2 ft of tolerance.
      EXPECT_GE(d, 3 - 0.2f) << a << " " << b;
    }
  // A zero-width billboard lays no row.
  int count = billboards.count;
  // Width is height times aspect (2 x 1.5 = 3 ft above), so aspect 0 leaves billboard 0 with no
  // width to space a row by.
  billboards.items[0].aspect = 0;
  click(60, 60);
  aim(50, 50);
  editor_key(MOUSE_LEFT_CODE, 1);
  for (int k = 0; k < 50; k++) editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_EQ(billboards.count, count + 1) << "only the copy of the click";
}

TEST_F(placement, removals_keep_selections_in_range) {
  billboards.first_editable = 0;
  for (int k = 0; k < 4; k++) billboard_add(40 + 10 * k, 0, 40, 1, 1, nullptr);
  editor.mode = TOOL_BILLBOARDS;
  // The billboards stand at x 40, 50, 60 and 70, so (70, 40) is index 3.
  click(70, 40);  // selects 3
  ASSERT_EQ(editor.billboard, 3);
  editor.last_billboard = 2;
  aim(40, 40);
  // 'x' removes billboard 0, the one under the cursor. Both indices after it shift down by one: 3
  // becomes 2 and 2 becomes 1.
  editor_key('x', 1);
  EXPECT_EQ(billboards.count, 3);
  EXPECT_EQ(editor.billboard, 2);
  EXPECT_EQ(editor.last_billboard, 1);
  aim(70, 40);
  // Key 127 over the selected billboard, now index 2, removes it, and the selection drops to -1.
  editor_key(127, 1);
  EXPECT_EQ(editor.billboard, -1);
}

TEST_F(placement, statues_turn_unless_facing_the_viewer) {
  statues.first_editable = 0;
  ASSERT_EQ(statue_add(64, 0, 64, -7, "m.jm", "t.png", nullptr), 0);
  ASSERT_EQ(statue_add(40, 0, 40, 4, "m.jm", "t.png", nullptr), 1);
  editor.mode = TOOL_STATUES;
  // Handles lie 4 x max(16 x 0.01, 1) = 4 ft along the heading.
  aim(64 + 4 * std::sin(7.0f), 64 - 4 * std::cos(-7.0f));
  editor_key(MOUSE_LEFT_CODE, 1);
  ASSERT_EQ(editor.statue, 0);
  // Drag action 2 is the turning handle, the same action the gate test uses for its radius handle.
  ASSERT_EQ(editor.drag_action, 2);
  aim(69, 64);
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  const statue &a = statues.items[0];
  EXPECT_LE(a.heading, -2 * PI) << "stays upright";
  // The cursor lies along +x from the statue, so -sin h = 1 and cos h = 0, which means h ≡ 1.5π.
  // The turn keeps the heading's whole turns, for example -2.5π, which is at most -2π.
  EXPECT_NEAR(std::fmod(a.heading + 8 * PI, 2 * PI), 1.5 * PI, 1e-4) << "faces the cursor";
  EXPECT_FLOAT_EQ(a.orientation[4], 1);
  aim(40 - 4 * std::sin(4.0f), 40 - 4 * std::cos(4.0f));
  editor_key(MOUSE_LEFT_CODE, 1);
  ASSERT_EQ(editor.statue, 1);
  aim(45, 45);
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_EQ(statues.items[1].heading, 4);
  // "d" copies the selected statue; "x" removes the one under the cursor.
  aim(20, 20);
  // Copies statue 1, the one still selected. The copy keeps heading 4 and the model name.
  editor_key('d', 1);
  ASSERT_EQ(statues.count, 3);
  EXPECT_EQ(statues.items[2].heading, 4);
  EXPECT_STREQ(statues.items[2].model_name, "m.jm");
  aim(40, 40);
  // (40, 40) is statue 1, which is also the selection, so removing it clears the selection.
  editor_key('x', 1);
  EXPECT_EQ(statues.count, 2);
  EXPECT_EQ(editor.statue, -1);
}

TEST_F(placement, wide_delete_clears_decals_within_50) {
  const float spots[][2] = {{64, 64}, {100, 64}, {64, 20}, {0, 0}, {120, 120}, {64, 113}};
  // From (64, 64) the spots lie 0, 36, 44, 90.5, 79.2 and 49 ft away. 'X' removes the four within
  // 50 and keeps (0, 0) and (120, 120).
  for (auto &p : spots) decal_add(p[0], p[1], 0, 2, 1, 5);
  editor.mode = TOOL_DECALS;
  editor.decal = 4;
  aim(64, 64);
  editor_key('X', 1);
  ASSERT_EQ(ground.decal_count, 2);
  EXPECT_EQ(ground.decals[0].x, 0);
  EXPECT_EQ(ground.decals[1].x, 120);
  // Decal 4 loses the three removed decals before it, which takes it from 4 to 1.
  EXPECT_EQ(editor.decal, 1) << "the current decal follows the removals";
  // "d" steps once towards the cursor, Spacing x size away.
  editor.orientation.selected = 0;
  aim(130, 120);
  // From decal 1 at (120, 120) towards (130, 120), the step lands 1.5 ft along +x. The new decal,
  // index 2, becomes current.
  editor_key('d', 1);
  ASSERT_EQ(ground.decal_count, 3);
  EXPECT_NEAR(ground.decals[2].x, 121.5f, 1e-3);
  EXPECT_EQ(editor.decal, 2);
}

TEST_F(placement, gates_move_and_turn_but_never_degenerate) {
  race_course.gate_count = 1;
  race_course.gates[0] = {{64, 3, 64}, {1, 0, 0}, 5};
  editor.mode = TOOL_GATE;
  // The handle lies radius (5 ft) along the direction (1, 0, 0), at (69, 64).
  aim(69, 64);
  editor_key(MOUSE_LEFT_CODE, 1);
  ASSERT_EQ(editor.drag_action, 2);
  aim(64.4f, 64.2f);
  editor_tick();
  EXPECT_EQ(race_course.gates[0].radius, 5) << "within 1 ft of the centre: no change";
  // The cursor is 6 ft from the centre along +z. The radius becomes 6, and the direction becomes
  // that 6 ft offset, (0, 0, 6).
  aim(64, 70);
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_NEAR(race_course.gates[0].radius, 6, 0.05);
  EXPECT_NEAR(race_course.gates[0].direction[2], 6, 0.05);
  EXPECT_NEAR(race_course.gates[0].direction[0], 0, 0.05);
  aim(64, 64);
  editor_key(MOUSE_LEFT_CODE, 1);
  ASSERT_EQ(editor.drag_action, 1) << "the centre is tested before the handle";
  // Moving the centre sets x and z from the cursor. The height goes from 3 to 0, and the terrain
  // is flagged as modified.
  aim(50, 52);
  editor_tick();
  editor_key(MOUSE_LEFT_CODE, 0);
  EXPECT_NEAR(race_course.gates[0].position[0], 50, 0.05);
  EXPECT_EQ(race_course.gates[0].position[1], 0);
  EXPECT_TRUE(terrain.terrain_modified);
}

TEST_F(placement, locked_ground_blocks_gates_statues_and_tiles_only) {
  terrain.deformation_locked = true;
  race_course.gate_count = 1;
  race_course.gates[0] = {{64, 0, 64}, {1, 0, 0}, 5};
  statues.first_editable = 0;
  statue_add(30, 0, 30, 0, "m.jm", "t.png", nullptr);
  billboards.first_editable = 0;
  billboard_add(90, 0, 90, 1, 1, nullptr);
  decal_add(100, 30, 0, 2, 1, 5);
  surfaces(grass_dirt(true));
  // Presses at (x0, z0), holds at (x1, z1) for three ticks, then releases.
  auto drag = [&](int tool, float x0, float z0, float x1, float z1) {
    editor.mode = tool;
    aim(x0, z0);
    editor_key(MOUSE_LEFT_CODE, 1);
    aim(x1, z1);
    for (int k = 0; k < 3; k++) editor_tick();
    editor_key(MOUSE_LEFT_CODE, 0);
  };
  drag(TOOL_GATE, 64, 64, 70, 70);
  EXPECT_EQ(race_course.gates[0].position[0], 64);
  drag(TOOL_STATUES, 30, 30, 35, 35);
  EXPECT_EQ(statues.items[0].x, 30);
  editor.tile.value = 1;
  drag(TOOL_TILEMAP, 66, 66, 66, 66);
  EXPECT_EQ(tile(16, 16), 0);
  // Billboards and decals ignore the lock: a click that selects, then one that copies or adds,
  // still makes two of each.
  drag(TOOL_BILLBOARDS, 90, 90, 90, 90);  // select
  drag(TOOL_BILLBOARDS, 80, 80, 80, 80);  // copy
  EXPECT_EQ(billboards.count, 2);
  drag(TOOL_DECALS, 100, 30, 100, 30);  // select
  drag(TOOL_DECALS, 110, 30, 110, 30);  // add
  EXPECT_EQ(ground.decal_count, 2);
}

}  // namespace
