/*
 * Draws the in-game overlay with an orthographic projection whose half-extents, hud_tan_x and
 * hud_tan_y, every part scales by, so layout does not depend on resolution. hud_begin sets up that
 * projection and blending, and it must run before the other functions. Each part of hud_draw
 * resets the modelview through part_begin, then moves to its own corner: the rev counter,
 * pitboard, banner, lean arc, track map and race title. overlay_draw lays out text in line-sized
 * units from the top-left corner: the results board, status lines, render statistics and the
 * message log. caption_screen_draw paints the title screen. Race data comes from game_report.
 */
#include "render/hud.h"

#include "render/render_assets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <GL/gl.h>
#include <ode/ode.h>

#include "base/game_clock.h"
#include "base/version.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/settings.h"
#include "game/tick_report.h"
#include "platform/log.h"
#include "race/race_setup.h"
#include "render/font.h"
#include "render/hud_text.h"
#include "render/render_stats.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "render/widgets.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/track_load.h"

// A 4:3 default with tan_y 0.5, used until hud_begin sets the real aspect.
float hud_tan_x = 0.5f * 4 / 3, hud_tan_y = 0.5f;
bool render_stats_shown;
int hud_pixels[2];
hud_ping_figures hud_ping;


enum { STAT_LINES = 6 };
// High-water marks for each statistics line. They persist across frames until
// render_stats_maxima_reset clears them.
static int32_t stat_maxima[STAT_LINES];

void render_stats_maxima_reset() { memset(stat_maxima, 0, sizeof stat_maxima); }

void hud_load_pictures() {
  interface_pictures.tach = load_texture("!@tach.png");
  interface_pictures.shifter = load_texture("!@shifter.png");
  interface_pictures.pitboard = load_texture("!@pitboard.png");
  interface_pictures.title = load_texture("!@title.ppm");
}

void hud_begin(int width, int height) {
  // Any fixed field of view will do: everything here scales with tan_y.
  hud_tan_y = 0.5f;
  hud_pixels[0] = width;
  hud_pixels[1] = height;
  // A zero height falls back to a square view instead of dividing by zero.
  hud_tan_x = height > 0 ? hud_tan_y * (float)width / (float)height : hud_tan_y;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Near 0.5 and far 2 keep the z = -1 plane that every part draws in.
  glOrtho(-hud_tan_x, hud_tan_x, -hud_tan_y, hud_tan_y, 0.5, 2.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The map lies in a rotated plane: culling would drop half the 2D quads.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void overlay_begin(int lines) {
  // s is one line's height when the view's height holds the given number of lines. For example, 50
  // lines with tan_y 0.5 give s = 0.02. The origin moves down one line, so text drawn at y = 0
  // sits in the top row.
  float s = 2 * hud_tan_y / (float)lines;
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-hud_tan_x, hud_tan_y - s, -1);
  glScalef(s, s, s);
}

void overlay_end() { glPopMatrix(); }

// Loads identity without pushing, so each part places itself from the view centre. hud_draw loads
// identity again at the end.
static void part_begin() {
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A picture that failed to load leaves its quad untextured.
static void textured(uint32_t texture) {
  // White colour with GL_MODULATE shows the picture's own colours.
  glColor4f(1, 1, 1, 1);
  if (!texture) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind_texture(texture);
  glColor4f(1, 1, 1, 1);
}

// A textured rectangle; (s0, t0) at the top-left, t = 0 the picture's top row.
static void picture_quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
  // t0 goes on the top edge (y1), so picture rows run from top to bottom.
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0); glVertex2f(x0, y1);
  glTexCoord2f(s0, t1); glVertex2f(x0, y0);
  glTexCoord2f(s1, t1); glVertex2f(x1, y0);
  glTexCoord2f(s1, t0); glVertex2f(x1, y1);
  glEnd();
}

static void flat_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void rev_counter_draw(double rpm, int g) {
  // r is the dial's radius. The code moves to the bottom-right corner, then moves back one radius
  // on each axis so the dial's centre sits inside that corner.
  float r = 0.23340251273656992f * hud_tan_y;
  part_begin();
  glTranslatef(hud_tan_x, -hud_tan_y, -1);
  glScalef(r, r, r);
  glTranslatef(-1, 1, 0);
  textured(interface_pictures.tach);
  picture_quad(-1, -1, 1, 1, 0, 0, 1, 1);
  glPushMatrix();
  // The needle turns clockwise by (rpm * 0.000046875 - 0.375) of a turn. At 0 rpm it sits 135
  // degrees counter-clockwise from up, at 8000 rpm it points straight up, and at 16000 rpm it sits
  // 135 degrees clockwise.
  glRotatef((float)((rpm * 0.000046875 - 0.375) * 360), 0, 0, -1);
  // The needle is drawn opaque and untextured, and blending is turned back on afterwards.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.75f, 0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0.75f);
  glVertex2f(-0.1f, 0.25f);
  glVertex2f(0.1f, 0.25f);
  glEnd();
  glPopMatrix();
  glEnable(GL_BLEND);
  {
    if (g < 0) g = 0;
    // The shifter picture is a 3x3 grid: column g % 3 and row (g / 3) % 3. For example, gear 4
    // selects the cell at s0 = 1/3 and t0 = 1/3. A negative gear shows cell 0, and gears of 9 and
    // above wrap around.
    float s0 = (float)(g % 3) / 3, t0 = (float)((g / 3) % 3) / 3;
    textured(interface_pictures.shifter);
    const float third = 1.0f / 3;
    picture_quad(-third, -third, third, third, s0, t0, s0 + third, t0 + third);
  }
}

static void pitboard_draw(int slot, const bike *b) {
  const tick_report &t = game_report;
  // The pitboard's bottom-left corner is placed at the view's bottom-left corner. Only texture
  // rows 0.1875 to 0.875 are shown, on quad heights 0.125 to 0.8125.
  float s = 0.6227179039811686f * hud_tan_y;
  part_begin();
  glTranslatef(-hud_tan_x, -hud_tan_y, -1);
  glScalef(s, s, s);
  textured(interface_pictures.pitboard);
  picture_quad(0, 0.125f, 1, 0.8125f, 0, 0.1875f, 1, 0.875f);
  char line[128];
  glTranslatef(0.37109375f, 0.6796875f, 0);
  // After this scale one unit is one character, so the moves below step in lines and columns.
  glScalef(0.0703125f, 0.0703125f, 1);
  snprintf(line, sizeof line, "%s", b->rider_number);
  draw_text(0, 0, 0, 1, line);
  glTranslatef(0, -2, 0);
  // Two lines down, the position, gap and lap lines are drawn 1.25 times larger.
  glScalef(1.25f, 1.25f, 1);
  draw_text(0, 0, 0, 1, hud_position_text(line, sizeof line, t, slot));
  glTranslatef(0, -1, 0);
  draw_text(0, 0, 0, 1, hud_gap_text(line, sizeof line, hud_gap_seconds(t, slot)));
  glTranslatef(-2, -1, 0);
  double last = hud_last_lap_seconds(t, slot);
  // A lap line appears only once its time is positive, so the line is skipped before any lap is
  // recorded.
  if (last > 0) {
    draw_text(0, 0, 0, 1, hud_lap_text(line, sizeof line, "Last - ", last, " "));
    glTranslatef(0, -1, 0);
  }
  double best = hud_best_lap_seconds(t, slot);
  if (best > 0) {
    draw_text(0, 0, 0, 1, hud_lap_text(line, sizeof line, "Best - ", best, ""));
    glTranslatef(0, -1, 0);
  }
}

static void banner_draw(int slot) {
  char text[1024];
  hud_banner_text(text, sizeof text, game_report, slot);
  // An empty banner draws nothing, not even its strip.
  if (!text[0]) return;
  part_begin();
  glTranslatef(-hud_tan_x, -hud_tan_y, -1);
  // s is one thirtieth of the view's height. width is the view's width measured in those units, so
  // the half-transparent strip fills the bottom row.
  float s = hud_tan_y / 15;
  glScalef(s, s, s);
  float width = 2 * hud_tan_x / s;
  flat_rect(0, 0.5f, 1, 0.5f, 0, 0, width, 1);
  draw_text_centred(1, 1, 1, 1, 0, width, text);
}

namespace {
// The query point in x-z and the result normal, which defaults to straight up. found stops the
// search after the first triangle that matches.
struct ground_normal_search {
  float x, z;
  float normal[3];
  bool found;
};
}

// The upward normal of the ground triangle whose x-z projection holds (x, z).
static void ground_normal_visit(const float a[3], const float b[3], const float c[3], void *context) {
  ground_normal_search *g = (ground_normal_search *)context;
  if (g->found) return;
  // d is the barycentric denominator in the x-z plane. It is zero when the triangle's projection
  // has no area, for example a vertical face.
  float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
  if (d == 0) return;
  // l1 and l2 are the weights of a and b, and 1 - l1 - l2 is the weight of c. The point lies
  // inside the triangle when all three are non-negative.
  float l1 = ((b[2] - c[2]) * (g->x - c[0]) + (c[0] - b[0]) * (g->z - c[2])) / d;
  float l2 = ((c[2] - a[2]) * (g->x - c[0]) + (a[0] - c[0]) * (g->z - c[2])) / d;
  // The small negative tolerance lets points on a shared edge match either triangle.
  const float eps = -1e-5f;
  if (l1 < eps || l2 < eps || 1 - l1 - l2 < eps) return;
  float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  // The normal is flipped to point upward. It is left unnormalised because only its direction is
  // used.
  float s = n[1] < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 3; i++) g->normal[i] = n[i] * s;
  g->found = true;
}

void lean_indicator_draw(const bike *b) {
  if (!b) return;
  dBodyID chassis = bike_body(b, BODY_CHASSIS);
  const dReal *p = dBodyGetPosition(chassis);
  ground_normal_search g = {(float)p[0], (float)p[2], {0, 1, 0}, false};
  // A 0.02-wide box around the chassis limits the visited triangles. If none contains the point,
  // the normal stays at (0,1,0).
  for_each_ground_triangle(g.x - 0.01f, g.x + 0.01f, g.z - 0.01f, g.z + 0.01f, ground_normal_visit, &g);
  dVector3 n;
  dBodyVectorFromWorld(chassis, g.normal[0], g.normal[1], g.normal[2], n);
  // e is the tilt of the ground normal within the chassis's own x-y plane, measured from its y
  // axis.
  double e = atan2(n[0], n[1]);
  part_begin();
  glTranslatef(0, 0, -1);
  float s = 0.9336100509462797f * hud_tan_y;
  glScalef(s, s, s);
  glDisable(GL_TEXTURE_2D);
  // The arc turns red once the tilt exceeds pi/5, which is 36 degrees.
  float c = fabs(e) > M_PI / 5 ? 1.0f : 0.0f;
  // Angles are measured from +y, with x = sin and y = cos. The arc always spans |e|, starting at
  // the left horizontal for positive e and at the right for negative e. For example, e = 0.5 runs
  // from -1.07 to -1.57.
  double from = e >= 0 ? e - M_PI / 2 : M_PI / 2, to = e >= 0 ? -M_PI / 2 : e + M_PI / 2;
  // About 62 steps per full turn, plus 2 so that a quad strip always has at least two pairs. For
  // example, a 0.5-radian arc gives 4 + 2 = 6 pairs.
  int pairs = (int)(fabs(to - from) * 62 / (2 * M_PI)) + 2;
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i < pairs; i++) {
    double th = from + (to - from) * i / (pairs - 1);
    float sx = (float)sin(th), cy = (float)cos(th);
    // The inner edge is fully transparent and the outer edge is at 0.25 alpha, so the arc fades
    // toward the centre.
    glColor4f(c, 0, 0, 0);
    glVertex2f(0.5f * sx, 0.5f * cy);
    glColor4f(c, 0, 0, 0.25f);
    glVertex2f(sx, cy);
  }
  glEnd();
}

// The square lies in the y = 0 plane because the map is drawn on the rotated x-z plane.
static void map_square(float x, float z, float h) {
  glVertex3f(x - h, 0, z - h);
  glVertex3f(x - h, 0, z + h);
  glVertex3f(x + h, 0, z + h);
  glVertex3f(x + h, 0, z - h);
}

static void map_draw(int slot) {
  uint32_t map = track_state.map_picture;
  if (!map || !track_loaded()) return;
  // The map's side is q. It is anchored at the top-right corner, and moving back one unit puts the
  // square left of the edge. The 90-degree turn about x maps +z to -y, so the map hangs down from
  // the top edge.
  float q = 0.46680502547313985f * hud_tan_y;
  part_begin();
  glTranslatef(hud_tan_x, hud_tan_y, -1);
  glScalef(q, q, q);
  glTranslatef(-1, 0, 0);
  glRotatef(90, 1, 0, 0);
  textured(map);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex3f(0, 0, 0);
  glTexCoord2f(0, 1); glVertex3f(0, 0, 1);
  glTexCoord2f(1, 1); glVertex3f(1, 0, 1);
  glTexCoord2f(1, 0); glVertex3f(1, 0, 0);
  glEnd();
  // World x and z are divided by the terrain extent to land in the unit square. An extent of zero
  // or less is treated as 1.
  float side = terrain.extent > 0 ? terrain.extent : 1;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  // Black squares of half-size 1/64 are drawn first, then coloured ones of 1/128 over them. With
  // depth testing off, only the drawing order decides which shows on top.
  glColor3f(0, 0, 0);
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    const dReal *p = dBodyGetPosition(bike_body(b, BODY_CHASSIS));
    map_square((float)(p[0] / side), (float)(p[2] / side), 1.0f / 64);
  }
  const tick_report &t = game_report;
  // Standings are drawn last to first, so the leader, shown in green, lands on top. Finished bikes
  // are grey.
  for (int i = t.standings_count - 1; i >= 0; i--) {
    int s = t.order[i];
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    if (t.slots[s].finished)
      glColor3f(0.25f, 0.25f, 0.25f);
    else if (i == 0)
      glColor3f(0, 1, 0);
    else
      glColor3f(1, 1, 1);
    const dReal *p = dBodyGetPosition(bike_body(b, BODY_CHASSIS));
    map_square((float)(p[0] / side), (float)(p[2] / side), 1.0f / 128);
  }
  glEnd();
  bike *b = bike_slot_bike(slot);
  if (b) {
    dBodyID body = bike_body(b, BODY_CHASSIS);
    const dReal *p = dBodyGetPosition(body);
    const dReal *r = dBodyGetRotation(body);
    // The body's z axis is the rotation matrix's third column.
    float zx = (float)r[2], zz = (float)r[10];
    float len = sqrtf(zx * zx + zz * zz);
    if (len > 0) {
      zx /= len;
      zz /= len;
    } else {
      zx = 0;
      zz = 1;
    }
    // Local x is perpendicular to z in the ground plane.
    const GLfloat m[16] = {zz, 0, -zx, 0, 0, 1, 0, 0, zx, 0, zz, 0, (float)(p[0] / side), 0, (float)(p[2] / side), 1};
    glMultMatrixf(m);
    // Each row holds three x-z vertex pairs, forming an arrow pointing along the body's +z. The
    // red copy is smaller, so a black outline shows around it.
    const float black[2][6] = {{0, -0.03515625f, -0.03515625f, 0.03515625f, 0.03515625f, 0.03515625f},
                               {0, -0.03515625f, -0.0234375f, 0.05859375f, 0.0234375f, 0.05859375f}};
    const float red[2][6] = {{0, -0.0234375f, -0.0234375f, 0.0234375f, 0.0234375f, 0.0234375f},
                             {0, -0.0234375f, -0.01171875f, 0.046875f, 0.01171875f, 0.046875f}};
    glBegin(GL_TRIANGLES);
    glColor3f(0, 0, 0);
    for (const auto &t : black)
      for (int v = 0; v < 3; v++) glVertex3f(t[2 * v], 0, t[2 * v + 1]);
    glColor3f(1, 0, 0);
    for (const auto &t : red)
      for (int v = 0; v < 3; v++) glVertex3f(t[2 * v], 0, t[2 * v + 1]);
    glEnd();
  }
  // Blending is turned back on because the markers above disabled it.
  glEnable(GL_BLEND);
}

static void title_draw() {
  double t = sim_tick * TICK_LENGTH;
  // The title shows only during the first 3 seconds of simulated time, and never in time trials or
  // without a track.
  if (t >= 3 || race_session.time_trial || !track_loaded()) return;
  float a = hud_title_alpha(t);
  part_begin();
  glTranslatef(0, 0, -1);
  // One text line is 0.1 high, and -10 to 10 gives the centring width in characters.
  glScalef(0.1f, 0.1f, 0.1f);
  char line[TRACK_NAME_SIZE + 32];
  snprintf(line, sizeof line, "%s", track_state.title);
  draw_text_centred_shadowed(1, 1, 1, a, -10, 10, line);
  glTranslatef(0, -1, 0);
  hud_race_length_text(line, sizeof line, race_session.time_limit, race_session.laps);
  draw_text_centred_shadowed(1, 1, 1, a, -10, 10, line);
}

void hud_draw(int slot) {
  bike *b = bike_slot_bike(slot);
  if (b) {
    rev_counter_draw(game_report.slots[slot].rpm, game_report.slots[slot].gear);
    pitboard_draw(slot, b);
    banner_draw(slot);
    // The setting's chosen name must equal "Yes" exactly.
    if (strcmp(choice_name(&settings.lean_indicator), "Yes") == 0) lean_indicator_draw(b);
  }
  map_draw(slot);
  title_draw();
  // Parts do not push the modelview, so it is left as identity for the caller.
  glLoadIdentity();
}

// Returns false, drawing nothing, unless there are standings and the leader has finished. The
// board is 17 characters wide in overlay line units.
static bool results_board_draw(int viewed_slot) {
  const tick_report &t = game_report;
  int count = t.standings_count;
  if (count < 1 || !t.slots[t.order[0]].finished) return false;
  glPushMatrix();
  glTranslatef(0.25f, -0.25f, 0);
  flat_rect(0, 0, 0, 0.25f, 0, -0.5f, 17, 1);
  draw_text_centred_shadowed(1, 1, 1, 1, 0, 17, t.results_final ? "Final Results" : "Unofficial Results");
  glTranslatef(0, -1, 0);
  glPushMatrix();
  glScalef(0.5f, 0.5f, 1);
  draw_text_centred_shadowed(1, 1, 1, 1, 0, 4, "No.");
  draw_text_centred_shadowed(1, 1, 1, 1, 4, 8.5f, "Lap");
  draw_text_centred_shadowed(1, 1, 1, 1, 8.5f, 19, "Gap");
  draw_text_centred_shadowed(1, 1, 1, 1, 19, 29, "Best Time");
  draw_text_centred_shadowed(1, 1, 1, 1, 29, 34, "BLap");
  glPopMatrix();
  glTranslatef(0, -1, 0);
  int drawn = 0;
  char text[64];
  for (int i = 0; i < count; i++) {
    int s = t.order[i];
    const slot_report &r = t.slots[s];
    if (!r.finished) continue;
    // Every second finished row gets a light band, counting only rows that are drawn.
    if (++drawn % 2 == 0) flat_rect(1, 1, 1, 0.25f, 0, 0, 17, 1);
    // The viewed bike's row is full white, and the others are dimmed to 0.75.
    float c = s == viewed_slot ? 1.0f : 0.75f;
    snprintf(text, sizeof text, "%3s", r.number);
    draw_text_right(c, c, c, 1, 2, text);
    snprintf(text, sizeof text, "L%d", r.standing_laps);
    draw_text_right(c, c, c, 1, 4.25f, text);
    snprintf(text, sizeof text, "%7.3f", r.gap_ahead);
    draw_text_right(c, c, c, 1, 9, text);
    int32_t best_number = 0;
    double best = hud_board_best_lap(r, &best_number);
    // A best-lap number of zero means no best lap is recorded, and a dash is shown.
    draw_text_right(c, c, c, 1, 14.5f, best_number ? hud_millis_text(text, sizeof text, (int32_t)(best * 1000)) : "-");
    if (best_number) {
      snprintf(text, sizeof text, "(%d)", best_number);
      draw_text_right(c, c, c, 1, 17, text);
    }
    glTranslatef(0, -1, 0);
  }
  if (t.race_time_shown) {
    char line[96];
    char ms[32];
    snprintf(line, sizeof line, "Total Race Time: %s", hud_millis_text(ms, sizeof ms, t.race_time_millis));
    draw_text_shadowed(0.75f, 0.75f, 0.75f, 1, line);
    glTranslatef(0, -2, 0);
    glScalef(0.5f, 0.5f, 1);
    for (int i = 0; i < count; i++) {
      int s = t.order[i];
      const slot_report &r = t.slots[s];
      if (!r.penalized) continue;
      char row[256];
      int used = snprintf(row, sizeof row, "%3s penalized ", r.number);
      int32_t lost = r.penalty_laps;
      // snprintf returns the untruncated length, so text is appended only while used is still
      // inside the buffer.
      if (lost > 0 && used >= 0 && used < (int)sizeof row)
        used += snprintf(row + used, sizeof row - used, "%d %s ", lost, lost == 1 ? "lap" : "laps");
      if (used >= 0 && used < (int)sizeof row)
        snprintf(row + used, sizeof row - used, "%.2f seconds for cutting track", r.penalty_seconds);
      draw_text_shadowed(1, 0, 0, 1, row);
      glTranslatef(0, -1, 0);
    }
    glScalef(2, 2, 1);
    glTranslatef(0, -0.5f, 0);
  }
  glPopMatrix();
  return true;
}

void overlay_draw(const overlay_input &in) {
  overlay_begin(50);
  bool board = results_board_draw(in.viewed_slot);
  // The status column shifts sideways depending on whether the results board was drawn.
  glTranslatef(hud_status_x(board), 0, 0);
  char line[128];
  // The frame-time range restarts every frame, whether the rate is shown or not.
  int fps = hud_frame_rate(in.max_frame_time ? *in.max_frame_time : 0);
  // Resetting to 1.0 and 0 lets the next frame's first times replace both bounds.
  if (in.min_frame_time) *in.min_frame_time = 1.0;
  if (in.max_frame_time) *in.max_frame_time = 0;
  if (run_opts.draw_fps) {
    draw_text_shadowed(1, 1, 1, 1, hud_fps_text(line, sizeof line, fps));
    glTranslatef(0, -1, 0);
  }
  if (run_opts.draw_time) {
    draw_text_shadowed(1, 1, 1, 1, hud_time_text(line, sizeof line, game_report.tick, game_report.race_start_tick));
    glTranslatef(0, -1, 0);
  }
  if (run_opts.draw_ping && hud_ping.shown) {
    draw_text_shadowed(1, 1, 1, 1, hud_ping_text(line, sizeof line, hud_ping.ping_ticks, hud_ping.offset_ticks));
    glTranslatef(0, -1, 0);
  }
  if (render_stats_shown) {
    static const char *const formats[STAT_LINES] = {
        "Ground polygons - %d max=%d", "Model polygons - %d max=%d",    "Billboards - %d max=%d",
        "Decals - %d max=%d",          "Texture Changes - %d max=%d", "Shader Changes - %d max=%d"};
    const int32_t counts[STAT_LINES] = {(int32_t)render_stats.ground_triangles, (int32_t)render_stats.triangles,
                                        render_stats.billboards, render_stats.decals, render_stats.texture_binds,
                                        shaders.shader_changes};
    for (int i = 0; i < STAT_LINES; i++) {
      // The maxima only ever grow, so each line shows the current count against the highest seen.
      if (counts[i] > stat_maxima[i]) stat_maxima[i] = counts[i];
      snprintf(line, sizeof line, formats[i], counts[i], stat_maxima[i]);
      draw_text_shadowed(1, 1, 1, 1, line);
      glTranslatef(0, -1, 0);
    }
  }
  for (int i = 0;; i++) {
    // A null message ends the list, so the loop draws every visible message line.
    const char *m = message_log_visible(i);
    if (!m) break;
    draw_text_shadowed(1, 1, 1, 1, m);
    glTranslatef(0, -1, 0);
  }
  overlay_end();
}

// Covers the view with a black quad at z = -1, then centres the title picture. GL_REPLACE draws
// the picture's texels unchanged, and the mode goes back to GL_MODULATE for later drawing. A
// caption is logged and drawn in the top row of a 25-line grid.
void caption_screen_draw(const char *caption) {
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(0, 0, 0, 1);
  glBegin(GL_QUADS);
  glVertex3f(-hud_tan_x, -hud_tan_y, -1);
  glVertex3f(hud_tan_x, -hud_tan_y, -1);
  glVertex3f(hud_tan_x, hud_tan_y, -1);
  glVertex3f(-hud_tan_x, hud_tan_y, -1);
  glEnd();
  {
    textured(interface_pictures.title);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The middle half of the view's height, or of the menus' 4:3 frame in a
    // narrower view, so the main menu's column always stays beside it.
    float h = std::fmin(hud_tan_y / 2, hud_tan_x * 3 / 8);
    glPushMatrix();
    glTranslatef(0, 0, -1);
    picture_quad(-h, -h, h, h, 0, 0, 1, 1);
    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  if (caption && caption[0]) {
    log_printf("%s\n", caption);
    overlay_begin(25);
    draw_text(1, 1, 1, 1, caption);
    overlay_end();
  }
  version_label_draw();
}

void version_label_draw() {
  static const char LABEL[] = "Korvath " KV_VERSION;
  // Half a character of margin on either side and below, and at least two
  // pixels; the shadow lies within it.
  float pixel = hud_pixels[0] > 0 ? 2 * hud_tan_x / (float)hud_pixels[0] : 0;
  float s = std::fmin(hud_tan_y / 16, (2 * hud_tan_x - 4 * pixel) / (text_width(LABEL) + 1));
  float margin = std::fmax(0.5f * s, 2 * pixel);
  glPushMatrix();
  glLoadIdentity();
  // The label's right edge and baseline sit one margin in from the bottom-right corner, with the
  // text right-aligned at x = 0.
  glTranslatef(hud_tan_x - margin, -hud_tan_y + margin, -1);
  glScalef(s, s, s);
  draw_text_right(0.75f, 0.75f, 0.75f, 1, 0, LABEL);
  glPopMatrix();
}
