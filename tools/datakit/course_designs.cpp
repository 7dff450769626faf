// The kit's tracks as design parameters. Loop positions are spline
// parameters of the control polygon (parameter i lies near control point i).
#include "datakit.h"
#include "kit_names.h"

namespace {

course_design make_default_track() {
  course_design d = {};
  d.name = KIT_DEFAULT_TRACK;
  d.title = "Dozavurozu Valley MX";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      560, 765, 660, 765, 780, 765, 850, 768,  // start of the lap: whoops, first corner (left)
      848, 690, 845, 560, 845, 430, 845, 300,  // north: tabletop, double
      838, 210, 780, 170, 725, 210,            // top hairpin
      720, 300, 720, 430, 720, 560,            // south: rhythm section
      715, 640, 670, 680, 625, 640,            // bottom hairpin
      620, 560, 620, 430, 620, 330,            // north: whoops
      610, 230, 560, 180,                      // off-camber left
      470, 175, 370, 175, 270, 180,            // west along the top: tabletop
      200, 220, 185, 320, 190, 430,            // down the west side: sand
      215, 520, 280, 575, 340, 540,            // bermed left into the infield
      345, 430, 345, 340,                      // infield north: rollers
      360, 270, 415, 250, 455, 300,            // infield hairpin
      455, 400, 455, 500,                      // infield south: finish jump
      470, 590, 510, 640, 535, 705, 542, 750,  // finish line, into the join
  };
  d.join_at = 0.3f;
  d.finish_at = 38.0f;
  d.start_x = 200;
  d.start_z = 780;
  d.start_positions = 40;
  d.start_spacing = 4.5f;
  d.pad_half_width = 93;
  d.straight_length = 250;
  d.funnel_length = 160;
  d.half_width = 12;
  d.ground_amplitude = 5;
  d.features = {
      {FEATURE_BUMPS, 1.3f, 0.7f, 24, 0, 4},    // whoops on the stretch out of the start
      {FEATURE_TABLE, 4.4f, 3.5f, 40, 40, 0},   // tabletop
      {FEATURE_BUMPS, 6.2f, 3.0f, 45, 0, 2},    // double
      {FEATURE_BUMPS, 10.8f, 1.5f, 34, 0, 5},   // rhythm section
      {FEATURE_BUMPS, 16.9f, 0.8f, 30, 0, 8},   // whoops
      {FEATURE_TABLE, 22.3f, 3.0f, 40, 30, 0},  // tabletop on the top stretch
      {FEATURE_BUMPS, 30.8f, 1.2f, 34, 0, 3},   // infield rollers
      {FEATURE_TABLE, 35.7f, 3.0f, 40, 20, 0},  // finish jump
  };
  d.flat_corners = {{38.4f, 1.2f}};
  d.off_camber = {{19.8f, 21.2f}};
  d.sand = {{25.6f, 27.8f}};
  d.rut_spacing = 70;
  d.tuff_spacing = 110;
  // No trees between the start straight and the first corner, the bottom
  // hairpin and the north runs, so the view from the straight stays open.
  d.treeless[0] = 300, d.treeless[1] = 590, d.treeless[2] = 900, d.treeless[3] = 900;
  d.loop_gates = 14;
  d.straight_gates = 2;
  return d;
}

// Practice: the shortest loop, 12 start places on a 150 ft straight. A field
// crosses a bend in single file at about 0.65 s a rider, so the middle of a
// 40-rider field is 10 to 14 s behind the leader however long the lap; the
// loop is long enough (a first lap near 56 s) that this stays within a
// quarter of the leader's lap, and the straight lets the rows string out
// before they merge.
course_design make_practice_track() {
  course_design d = {};
  d.name = KIT_PRACTICE_TRACK;
  d.title = "Practice Loop";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      460, 659, 558, 662, 636, 669,            // bottom, east
      674, 711, 681, 770, 700, 822,            // south, the bottom hairpin
      752, 846, 801, 825, 816, 770,
      816, 685, 811, 568, 808, 451, 801, 360,  // east side, north: the tabletop
      772, 305, 707, 288, 648, 311,            // top right
      636, 373, 636, 451, 613, 513,            // south into the infield
      570, 532, 534, 496,                      // infield hairpin
      532, 412, 515, 340, 466, 302,            // back north
      395, 298, 336, 334,                      // top left: rollers
      320, 412, 324, 516, 336, 600, 382, 649,  // west side, south
  };
  d.join_at = 0.6f;
  d.finish_at = 29.3f;
  d.start_x = 197;
  d.start_z = 720;
  d.start_positions = 12;
  d.start_spacing = 4.5f;
  d.pad_half_width = 30;
  d.straight_length = 150;
  d.funnel_length = 60;
  d.half_width = 12;
  d.ground_amplitude = 1.5f;
  d.features = {{FEATURE_TABLE, 10.0f, 2.5f, 30, 20, 0}, {FEATURE_BUMPS, 24.2f, 1.0f, 30, 0, 3}};
  d.flat_corners = {{29.0f, 1.5f}};
  d.loop_gates = 12;
  d.straight_gates = 1;
  return d;
}

// Sand: one long loop of deep sand with wide berms, whoop sections on three
// stretches and a kicker on each long straight.
course_design make_sand_track() {
  course_design d = {};
  d.name = KIT_SAND_TRACK;
  d.title = "Velmora Sands";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      560, 765, 680, 765, 800, 765, 870, 730,            // whoops, a sweeping left
      885, 640, 880, 530, 860, 420,                      // north: kicker
      820, 330, 740, 300, 660, 330,                      // the top hairpin
      630, 420, 640, 520, 610, 600,                      // south: whoops
      540, 625, 460, 590, 455, 480, 455, 370,            // right, north: kicker
      440, 275, 340, 230, 260, 250,                      // the north-west sweeper
      200, 320, 200, 430, 200, 530,                      // down the west side: whoops
      250, 600, 330, 635, 410, 670, 490, 705, 530, 740,  // two kickers, finish line
      548, 758,
  };
  d.join_at = 0.3f;
  d.finish_at = 26.4f;
  d.start_x = 200;
  d.start_z = 780;
  d.start_positions = 40;
  d.start_spacing = 4.5f;
  d.pad_half_width = 93;
  d.straight_length = 250;
  d.funnel_length = 160;
  d.half_width = 14;
  d.ground_amplitude = 3;
  d.features = {
      {FEATURE_BUMPS, 0.9f, 1.0f, 16, 0, 4},    // rollers out of the start
      {FEATURE_KICKER, 4.3f, 4.5f, 0, 0, 0},    // north kicker
      {FEATURE_BUMPS, 10.2f, 1.1f, 16, 0, 8},   // whoops south
      {FEATURE_KICKER, 14.8f, 4.0f, 0, 0, 0},   // kicker north
      {FEATURE_BUMPS, 20.5f, 1.0f, 16, 0, 8},   // west whoops
      {FEATURE_KICKER, 23.7f, 4.0f, 0, 0, 0},   // two kickers towards the finish
      {FEATURE_KICKER, 24.7f, 4.0f, 0, 0, 0},
  };
  d.flat_corners = {{26.9f, 1.2f}};
  d.sand = {{0.0f, 29.0f}};
  d.loop_gates = 14;
  d.straight_gates = 2;
  d.bank_scale = 1.5f;
  d.tree_density = 0.5f;
  d.kicker_lip_slope = 0.36f;
  d.kicker_speed = 54;
  return d;
}

// The stadium at dusk: four tight rows joined by banked hairpins, a jump on
// each row, a triple out of the start and a start pad raised above the floor.
course_design make_stadium_track() {
  course_design d = {};
  d.name = KIT_STADIUM_TRACK;
  d.title = "Tarnhollow Stadium";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      560, 765, 650, 765, 730, 760, 780, 720,            // start of the lap, a left
      785, 660, 750, 615, 660, 610, 560, 610, 470, 605,  // first row west: kicker
      425, 570, 430, 520, 480, 490,                      // right
      580, 485, 680, 485, 745, 460,                      // second row east: kicker
      770, 410, 740, 365, 660, 355, 560, 355, 440, 355,  // third row west: kicker, rollers
      360, 380, 320, 450, 320, 540,                      // down the west side: whoops
      340, 610, 390, 660, 460, 700, 520, 738, 548, 758,  // to the finish
  };
  d.join_at = 0.3f;
  d.finish_at = 25.9f;
  d.start_x = 200;
  d.start_z = 780;
  d.start_positions = 40;
  d.start_spacing = 4.5f;
  d.pad_half_width = 93;
  d.straight_length = 230;
  d.funnel_length = 150;
  d.half_width = 11;
  d.ground_amplitude = 1;
  d.features = {
      {FEATURE_BUMPS, 0.7f, 2.0f, 30, 0, 3},   // triple out of the start
      {FEATURE_KICKER, 6.0f, 4.0f, 0, 0, 0},   // first row
      {FEATURE_KICKER, 11.5f, 4.0f, 0, 0, 0},  // second row
      {FEATURE_KICKER, 17.0f, 4.0f, 0, 0, 0},  // third row
      {FEATURE_BUMPS, 18.5f, 1.5f, 28, 0, 3},  // rollers
      {FEATURE_BUMPS, 21.0f, 0.9f, 16, 0, 4},  // whoops
      {FEATURE_KICKER, 24.4f, 3.5f, 0, 0, 0},  // finish jump
  };
  d.flat_corners = {{26.2f, 1.0f}};
  d.loop_gates = 12;
  d.straight_gates = 2;
  d.tuff_spacing = 60;
  d.light = kit_dusk();
  d.bank_scale = 1.6f;
  d.start_height = 6;
  d.tree_density = 0.3f;
  d.kicker_lip_slope = 0.31f;
  d.kicker_speed = 51;
  d.kicker_field_share = 0.8f;
  return d;
}

// The hillside: the course climbs and falls over short hills, with off-camber
// turns across the slopes, a step-up plateau and kickers that drop away.
course_design make_hillside_track() {
  course_design d = {};
  d.name = KIT_HILLSIDE_TRACK;
  d.title = "Brakken Hillside";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      560, 765, 680, 765, 790, 770, 860, 720,  // start of the lap, a left
      870, 620, 820, 540, 740, 500,            // up the hill: step-up plateau
      700, 420, 740, 330, 820, 280,            // off-camber right
      850, 200, 800, 150, 700, 160,            // the top hairpin, kicker
      600, 200, 520, 260, 440, 230,            // across the brow: tabletop
      340, 180, 250, 200, 200, 280,            // down the far side
      230, 370, 320, 410, 400, 460,            // off-camber left, a double
      420, 550, 380, 620, 400, 690,            // down to the finish
      470, 720, 530, 745,
  };
  d.join_at = 0.3f;
  d.finish_at = 25.0f;
  d.start_x = 200;
  d.start_z = 780;
  d.start_positions = 40;
  d.start_spacing = 4.5f;
  d.pad_half_width = 93;
  d.straight_length = 250;
  d.funnel_length = 160;
  d.half_width = 12;
  d.ground_amplitude = 12;
  d.features = {
      {FEATURE_TABLE, 4.3f, 3.5f, 40, 70, 0},   // step-up plateau, step down off it
      {FEATURE_KICKER, 11.9f, 4.5f, 0, 0, 0},  // top stretch
      {FEATURE_TABLE, 14.7f, 3.0f, 40, 20, 0}, // across the brow
      {FEATURE_BUMPS, 17.8f, 1.2f, 30, 0, 3},  // rollers down the far side
      {FEATURE_BUMPS, 21.0f, 1.5f, 36, 0, 2},  // a double after the off-camber
  };
  d.flat_corners = {{25.3f, 1.2f}};
  d.off_camber = {{7.6f, 8.8f}, {18.6f, 19.8f}};
  d.loop_gates = 14;
  d.straight_gates = 2;
  d.wave_scale = 0.7f;
  d.tree_density = 1.2f;
  return d;
}

// Hard-pack with ruts: a dry, grippy loop worn into grooves all round, grass
// right up to its edges and trees standing close.
course_design make_hardpack_track() {
  course_design d = {};
  d.name = KIT_HARDPACK_TRACK;
  d.title = "Quarrow Hardpack";
  d.size_shift = 8;
  d.spacing = 2.0f;
  d.loop_control = {
      560, 765, 680, 765, 790, 765, 860, 740,  // start of the lap, a left
      880, 660, 850, 580, 780, 560, 700, 560,  // around and back west
      640, 520, 650, 440, 720, 400, 820, 400,  // an S, east
      870, 340, 860, 250, 790, 190,            // north
      700, 212, 610, 237, 535, 285,            // west along the top: a kicker
      470, 340, 390, 320, 330, 250,            // a left-right flick
      250, 220, 190, 280, 200, 380,            // the west hairpin
      270, 430, 322, 492, 374, 554,            // the long straight to the finish:
      426, 616, 478, 678, 530, 740,            // three kickers, the finish line
  };
  d.join_at = 0.3f;
  d.finish_at = 28.5f;
  d.start_x = 200;
  d.start_z = 780;
  d.start_positions = 40;
  d.start_spacing = 4.5f;
  d.pad_half_width = 93;
  d.straight_length = 250;
  d.funnel_length = 160;
  d.half_width = 12;
  d.ground_amplitude = 4;
  d.features = {
      {FEATURE_TABLE, 1.0f, 3.0f, 40, 30, 0},   // tabletop out of the start
      {FEATURE_KICKER, 14.95f, 4.0f, 0, 0, 0},  // west along the top
      {FEATURE_KICKER, 24.45f, 4.0f, 0, 0, 0},  // three down the long straight
      {FEATURE_KICKER, 25.95f, 4.0f, 0, 0, 0},
      {FEATURE_KICKER, 27.45f, 4.0f, 0, 0, 0},
  };
  d.flat_corners = {{28.8f, 1.0f}};
  d.hardpack = {{0.0f, 30.0f}};
  d.loop_gates = 14;
  d.straight_gates = 2;
  d.tree_density = 2.5f;
  d.rut_spacing = 40;
  d.kicker_lip_slope = 0.36f;
  d.kicker_speed = 54;
  d.kicker_field_share = 0.7f;
  return d;
}

const course_design &design(int i) {
  static const course_design designs[6] = {make_default_track(), make_practice_track(), make_sand_track(),
                                           make_stadium_track(), make_hillside_track(), make_hardpack_track()};
  return designs[i];
}

}  // namespace

int course_design_count() { return 6; }

const course_design *course_design_at(int i) {
  if (i < 0 || i >= course_design_count()) return nullptr;
  return &design(i);
}
