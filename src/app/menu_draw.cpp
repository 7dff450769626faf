// Drawing the menu screens from the widget kit: a 32-unit 4:3 frame, one
// line per item, the list rows and gates of the current page only, each
// writing its place in the menu's layout table. The table is cleared before
// a screen draws, so only what is on screen now can be hit.
#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "app/menu.h"
#include "app/menu_internal.h"
#include "config/controls.h"
#include "config/settings.h"
#include "net/session.h"
#include "platform/log.h"
#include "race/series.h"
#include "render/font.h"
#include "render/hud.h"
#include "render/texture.h"
#include "render/widgets.h"
#include "sim/bike_spec.h"

namespace {

const float FRAME_UNITS = 32;
const float FRAME_WIDTH = FRAME_UNITS * 4 / 3;
const float LINE = 1.25f;  // one widget with its margins

// Where the pen stands relative to the frame's origin.
struct pen_place {
  float x = 0, y = 0;
  void to(float nx, float ny) {
    pen_move(nx - x, ny - y);
    x = nx;
    y = ny;
  }
};

const rgba TITLE_TEXT = {1, 1, 1, 1};
const rgba DIM_TEXT = {0.75f, 0.75f, 0.75f, 1};
const rgba MENU_PANEL = {0.1f, 0.1f, 0.12f, 1};

bool is_start_button(const menu_item &m) {
  return m.item == &menu_buttons[B_START_RACE] || m.item == &menu_buttons[B_START_TRIAL] ||
         m.item == &menu_buttons[B_ENTER_EVENT];
}

int text_cursor_for(const menu_item &m) {
  const text_item *t = (const text_item *)m.item;
  int length = (int)strnlen(t->text, sizeof t->text);
  return menu.text_cursor < 0 || menu.text_cursor > length ? length : menu.text_cursor;
}

// One item at the pen, `w` units wide.
void draw_item(const screen_items &s, int i, float w, float split) {
  const menu_item &m = s.items[i];
  widget_place *place = m.place;
  const bool hl = i == loop.selected_item;
  switch (m.kind) {
    case ITEM_BUTTON: {
      button_item *b = (button_item *)m.item;
      if (!b->label) return;
      if (s.rows_first >= 0 && i >= s.rows_first && i < s.rows_first + LIST_ROWS) {
        widget_list_row(b, place, hl, w, 0, i - s.rows_first);
      } else if (is_start_button(m)) {
        const widget_colours &c = hl ? START_HIGHLIGHT_COLOURS : START_COLOURS;
        widget_label(b, place, w, 0.5f, c.text, c.box);
      } else {
        widget_button(b, place, hl, w, 0.5f);
      }
      break;
    }
    case ITEM_CHOICE: widget_choice((choice_item *)m.item, place, hl, w, 0, split); break;
    case ITEM_NUMBER: widget_number((number_item *)m.item, place, hl, w, 0, split); break;
    case ITEM_TEXT: widget_text((text_item *)m.item, place, hl, w, 0, split, text_cursor_for(m)); break;
    case ITEM_BINDING:
      widget_binding((binding_item *)m.item, place, hl, w, 0, split, hl && calibration_running());
      break;
    default: break;
  }
}

void title(pen_place &p, const char *text) {
  p.to(1, 0);
  draw_label_box(text, TITLE_TEXT, LABEL_COLOURS.box, FRAME_WIDTH - 2, 0.5f);
}

// Items first..last-1 in one column from y0 down.
void column(pen_place &p, const screen_items &s, int first, int last, float x, float y0, float w, float split,
            float step) {
  for (int i = first; i < last; i++) {
    p.to(x, y0 - (float)(i - first) * step);
    draw_item(s, i, w, split);
  }
}

// A plain screen: a title and its items in one centred column.
void list_screen(pen_place &p, const screen_items &s, const char *text, float w, float split) {
  title(p, text);
  float room = FRAME_UNITS - 1.125f - 2 * LINE;
  float step = s.count * LINE > room ? room / (float)s.count : LINE;
  column(p, s, 0, s.count, (FRAME_WIDTH - w) / 2, -1.5f, w, split, step);
}

void draw_main(pen_place &p, const screen_items &s) {
  // A column left of the title picture (the middle half of the view's height).
  column(p, s, 0, s.count, 0.75f, -4.0f, 12.5f, 0.5f, 1.5f);
  // The notice fades out between 9 and 10 s of play.
  float a = loop.clock < 9 ? 1 : loop.clock < 10 ? (float)(10 - loop.clock) : 0;
  if (a > 0) {
    p.to(0, 0);
    rgba c = {0.9f, 0.9f, 0.9f, a};
    draw_text_at(1, -25.5f, 0.75f, c, "Although this software depicts real objects and places, it is not");
    draw_text_at(1, -26.3f, 0.75f, c, "endorsed by or affiliated with any of the subjects depicted.");
  }
}

// The chosen track's title picture ("title.png" in its folder), or 0. A
// picture that can't be loaded is reported once and not tried again until
// another track is chosen; the screen then shows a plain panel.
uint32_t track_picture(const char *folder) {
  static char failed[300];
  if (!folder || !*folder) return 0;
  char name[300];
  snprintf(name, sizeof name, "!@%s/title.png", folder);
  if (strcmp(failed, name) == 0) return 0;
  // Asked every frame: the texture cache answers, and a texture a race set-up
  // has since deleted is simply loaded again.
  uint32_t id = load_texture(name);
  if (!id) {
    log_printf("Can't show the track picture \"%s\"\n", name + 1);
    snprintf(failed, sizeof failed, "%s", name);
  }
  return id;
}

void draw_new_race(pen_place &p, const screen_items &s) {
  title(p, "New Race");
  const float w = 19.5f;
  column(p, s, 0, GATES_FIRST, 1, -1.5f, w, 0.5f, LINE);
  const int first = GATES_FIRST + menu.gates_page * GATES_PER_PAGE;
  int last = first + GATES_PER_PAGE;
  if (last > s.count) last = s.count;
  column(p, s, first, last, FRAME_WIDTH - 1 - w, -1.5f, w, 0.4f, LINE);
  char page[64];
  snprintf(page, sizeof page, "Gates %d-%d (page up / page down)", first - GATES_FIRST + 1, last - GATES_FIRST);
  p.to(0, 0);
  draw_text_at(1, -1.5f - (float)GATES_FIRST * LINE - 0.5f, 0.75f, DIM_TEXT, page);
  // The track's picture under the settings, 2:1, with a dark rim; a plain
  // panel when it has none.
  const float top = -1.5f - (float)GATES_FIRST * LINE - 1.5f, bottom = top - w / 2;
  draw_rect({0, 0, 0, 1}, 0.85f, top + 0.15f, 1 + w + 0.15f, bottom - 0.15f);
  const choice_item &t = settings.track;
  const char *folder = t.data_names && t.selected >= 0 && t.selected < t.count ? t.data_names[t.selected] : nullptr;
  if (uint32_t picture = track_picture(folder))
    draw_picture(picture, 1, top, 1 + w, bottom);
  else
    draw_rect({0.18f, 0.18f, 0.2f, 1}, 1, top, 1 + w, bottom);
}

const char *chooser_title() {
  switch (chooser_list_of(menu.chooser_target)) {
    case 0: return "Choose Track";
    case 1: return "Choose Riding Gear";
    case 2: return "Choose Helmet";
    case 3: return "Choose Bike Graphics";
    case 4: return "Choose Wheel Graphics";
    default: return "Choose";
  }
}

void draw_standings(pen_place &p, const screen_items &s) {
  const int i = menu.series_index;
  if (i < 0 || i >= series_table.count) {
    list_screen(p, s, "Points Series", 24, 0.5f);
    return;
  }
  static series_screen screen;
  series_standings_screen(series_table.items[i], menu.standings_page, &screen);
  title(p, screen.title);
  column(p, s, 0, s.count, 1, -1.5f, 12, 0.5f, LINE);
  p.to(0, 0);
  const float x0 = 14.5f, scale = 0.75f, step = 0.75f;
  float y = -1.5f;
  // A darker ground under the table keeps the small text readable over the world.
  draw_rect({0, 0, 0, 0.5f}, x0 - 0.5f, y + 1, FRAME_WIDTH - 0.5f, y - step * (float)screen.rows - 0.25f);
  draw_text_at(x0, y, scale, TITLE_TEXT, "No.");
  draw_text_at(x0 + 2.5f, y, scale, TITLE_TEXT, "Total");
  for (int c = 0; c < screen.page_rounds; c++) draw_text_at(x0 + 5.5f + 3.2f * c, y, scale, TITLE_TEXT, screen.headers[c]);
  for (int r = 0; r < screen.rows; r++) {
    y -= step;
    const series_screen_row &row = screen.row[r];
    const rgba &c = row.player ? DIM_TEXT : TITLE_TEXT;
    draw_text_at(x0, y, scale, c, row.number);
    draw_text_at(x0 + 2.5f, y, scale, c, row.total);
    for (int k = 0; k < screen.page_rounds; k++) draw_text_at(x0 + 5.5f + 3.2f * k, y, scale, c, row.cells[k]);
  }
}

void draw_graphics(pen_place &p, const screen_items &s) {
  const float w = 30, x = (FRAME_WIDTH - w) / 2;
  list_screen(p, s, "Graphics/Sound Setup", w, 0.55f);
  gl_driver_text d = gl_driver_info();
  const float y = -1.5f - (float)s.count * LINE - 0.25f;
  // Two label-and-state pairs on one line.
  struct pair {
    const char *label;
    bool detected;
  } pairs[2] = {{"Shader Programs", d.shader_detected}, {"Framebuffer Objects", d.fbo_detected}};
  for (int i = 0; i < 2; i++) {
    const float px = x + (float)i * (w / 2);
    button_item label = {pairs[i].label}, state = {pairs[i].detected ? "Detected" : "Not Detected"};
    const widget_colours &c = pairs[i].detected ? DETECTED_COLOURS : NOT_DETECTED_COLOURS;
    p.to(px, y);
    widget_label(&label, nullptr, w / 2 - 6.5f, 0, LABEL_COLOURS.text, LABEL_COLOURS.box);
    p.to(px + w / 2 - 6.25f, y);
    widget_label(&state, nullptr, 5.75f, 0.5f, c.text, c.box);
  }
  p.to(0, 0);
  draw_text_at(x, y - 1.3f, 0.7f, DIM_TEXT, "Some settings will not take effect until next restart");
  char info[1024];
  snprintf(info, sizeof info, "Driver info: %.300s, %.300s, %.300s", d.vendor, d.renderer, d.version);
  draw_text_at(x, y - 2.1f, 0.6f, DIM_TEXT, info);
}

// The suspension items with the physical values they give the chosen bike.
void draw_suspension(pen_place &p, const screen_items &s) {
  title(p, "Suspension and Gearing");
  const float x = 3, w = 28;
  column(p, s, 0, s.count, x, -1.5f, w, 0.6f, LINE);
  const bike_spec *spec = bike_spec_exact(choice_name(&settings.bike));
  if (!spec) spec = bike_spec_at(0);
  if (!spec) return;
  const settings_record &c = settings;
  struct shown {
    const number_item *item;
    int which;
    bool teeth;
  } rows[] = {{&c.fork_spring_rate_adjustment, DISPLAY_FORK_SPRING, false},
              {&c.fork_preload_adjustment, DISPLAY_FORK_PRELOAD, false},
              {&c.fork_oil_level_adjustment, DISPLAY_FORK_OIL, false},
              {&c.shock_spring_rate_adjustment, DISPLAY_SHOCK_SPRING, false},
              {&c.shock_preload_adjustment, DISPLAY_SHOCK_PRELOAD, false},
              {&c.front_sprocket_adjustment, DISPLAY_FRONT_SPROCKET, true},
              {&c.rear_sprocket_adjustment, DISPLAY_REAR_SPROCKET, true}};
  p.to(0, 0);
  for (const shown &r : rows)
    for (int i = 0; i < s.count; i++) {
      if (s.items[i].item != r.item) continue;
      char text[64];
      bike_spec_display_text(spec, r.which, r.teeth ? r.item->value : r.item->value / 100, text, sizeof text);
      draw_text_at(x + w + 0.75f, -1.5f - (float)i * LINE + 0.1f, 0.8f, TITLE_TEXT, text);
    }
}

void draw_multiplayer(pen_place &p, const screen_items &s) {
  list_screen(p, s, "Multiplayer", 30, 0.3f);
  if (!net_session_active()) return;
  p.to(0, 0);
  float y = -1.5f - (float)s.count * LINE - 0.5f;
  draw_text_at(6.5f, y, 0.6f, TITLE_TEXT, "Slot  Ping  No.  Bike  Name");
  char line[600];
  for (int slot = 0; slot < 40 && y > -31; slot++) {
    if (!net_slot_line(slot, line, sizeof line)) continue;
    y -= 0.7f;
    draw_text_at(6.5f, y, 0.6f, DIM_TEXT, line);
  }
}

// Below the title picture (the frame's middle half), never over its lettering.
void draw_quit(pen_place &p) {
  p.to((FRAME_WIDTH - 24) / 2, -24.5f);
  draw_label_box("Korvath", TITLE_TEXT, LABEL_COLOURS.box, 24, 0.5f);
  p.to((FRAME_WIDTH - 24) / 2, -26);
  draw_label_box("Press any key to exit or ESC to keep playing", VALUE_COLOURS.text, VALUE_COLOURS.box, 24, 0.5f);
}

}  // namespace

void menu_draw() {
  const int state = loop.menu_state;
  if (state < 0) return;
  if (!menu_projection_begin(loop.viewport[0], loop.viewport[1])) {
    // Nothing drawn: nothing can be hit either.
    menu.drawn_state = -2;
    return;
  }
  if (state == MENU_CHAT) {
    // The chat line is drawn by the chat module, over the game.
    menu.drawn_state = state;
    return;
  }
  static screen_items s;
  menu_build(state, &s);
  memset(menu.places, 0, sizeof menu.places);
  if (loop.selected_item >= s.count) loop.selected_item = s.count > 0 ? s.count - 1 : 0;
  menu_background();
  pen_place p;
  menu_frame_begin(FRAME_UNITS, 0, state == MENU_MAIN ? -4.5f : -1.125f);
  // Every screen but the title's own lies on a panel: neither the title
  // picture nor the world shows through its sliders and values.
  if (state != MENU_MAIN && state != MENU_QUIT) draw_rect(MENU_PANEL, 0.25f, 1.125f, FRAME_WIDTH - 0.25f, 1.125f - FRAME_UNITS);
  switch (state) {
    case MENU_MAIN: draw_main(p, s); break;
    case MENU_NEW_RACE: draw_new_race(p, s); break;
    case MENU_CHOOSER: list_screen(p, s, chooser_title(), 26, 0.5f); break;
    case MENU_PLAYBACK: list_screen(p, s, "Playback Race", 26, 0.5f); break;
    case MENU_SERIES: list_screen(p, s, "Points Series", 26, 0.5f); break;
    case MENU_STANDINGS: draw_standings(p, s); break;
    case MENU_TIME_TRIAL: list_screen(p, s, "Time Trial", 26, 0.5f); break;
    case MENU_BIKE_SETUP: list_screen(p, s, "Bike Setup", 30, 0.5f); break;
    case MENU_SUSPENSION: draw_suspension(p, s); break;
    case MENU_STABILITY: list_screen(p, s, "Advanced Stability Setup", 30, 0.55f); break;
    case MENU_CONTROLS: list_screen(p, s, "Customize Controls", 26, 0.5f); break;
    case MENU_GRAPHICS: draw_graphics(p, s); break;
    case MENU_MULTIPLAYER: draw_multiplayer(p, s); break;
    case MENU_QUIT: draw_quit(p); break;
    default: break;
  }
  menu_frame_end();
  menu.drawn_state = state;
  menu.drawn_page = menu_page_of(state);
}
