// The menu's key, click, hover and drag handling over the screens table.
#include "app/menu.h"

#include "app/main_loop.h"
#include "app/menu_internal.h"
#include "config/controls.h"
#include "net/session.h"
#include "platform/video.h"


bool menu_rider_screen_open() {
  return loop.menu_state == MENU_BIKE_SETUP || loop.menu_state == MENU_CHOOSER;
}

static bool is_key(int32_t code, int32_t fixed) { return fixed >= 0 && code == fixed; }

int menu_hit_test(int screen, int32_t x, int32_t y) {
  // Only the screen and page drawn last can be hit. The item list is rebuilt into a static buffer
  // on each call.
  if (screen != menu.drawn_state || menu_page_of(screen) != menu.drawn_page) return -1;
  static screen_items s;
  menu_build(screen, &s);
  int hit = item_hit_test(s.items, s.count, x, y);
  // Rows past the list are not drawn and never index it.
  if (hit >= 0 && s.rows_first >= 0 && hit >= s.rows_first + s.rows_valid && hit < s.rows_first + LIST_ROWS) return -1;
  return hit;
}

// The highlight's next stop: clamped, skipping the empty rows of the page.
static int step_highlight(const screen_items &s, int from, int direction) {
  int i = from + direction;
  if (s.rows_first >= 0) {
    const int empty0 = s.rows_first + s.rows_valid, empty1 = s.rows_first + LIST_ROWS;
    // Example: moving down from empty0 - 1 jumps to empty1, and moving up from empty1 lands on
    // empty0 - 1. The clamp below then keeps the index within 0..count-1.
    if (i >= empty0 && i < empty1) i = direction > 0 ? empty1 : empty0 - 1;
  }
  if (i < 0) i = 0;
  if (i > s.count - 1) i = s.count - 1;
  return i;
}

static void select_item(int index) {
  // Moving the highlight drops any text-editing cursor (-1).
  if (index != loop.selected_item) menu.text_cursor = -1;
  loop.selected_item = index;
  // On the New Race screen the gates' page follows the highlight.
  if (loop.menu_state == MENU_NEW_RACE && index >= GATES_FIRST)
    menu.gates_page = (index - GATES_FIRST) / GATES_PER_PAGE;
}

static void apply_result(int state, const menu_item &m, int index, int result) {
  if (result == ITEM_ACTIVATED)
    menu_activate(state, m, index);
  else if (result == ITEM_CHANGED)
    menu_value_changed(state, m);
}

// The click position becomes the drag origin, so menu_drag reacts only once the cursor moves away
// from it.
static void click(int state, const screen_items &s) {
  int hit = menu_hit_test(state, loop.cursor[0], loop.cursor[1]);
  if (hit < 0) return;
  select_item(hit);
  const menu_item &m = s.items[hit];
  menu.drag[0] = loop.cursor[0];
  menu.drag[1] = loop.cursor[1];
  // A choice backed by a chooser list opens the chooser rather than cycling on a click.
  if (m.kind == ITEM_CHOICE && chooser_list_of((choice_item *)m.item) >= 0) {
    chooser_open((choice_item *)m.item);
    return;
  }
  apply_result(state, m, hit, item_click(m, loop.cursor[0], loop.cursor[1]));
}

void menu_key(int32_t code) {
  const int state = loop.menu_state;
  if (state == MENU_CHAT) return;  // the chat line takes its own keys
  // On the quit screen, any press that reaches this function quits.
  if (state == MENU_QUIT) {
    request_quit();  // "esc" never gets here: it closes the menu first
    return;
  }
  static screen_items s;
  menu_build(state, &s);
  if (s.count == 0) return;
  // The saved index may be stale after a screen rebuild; it is reset to the first item before it
  // indexes items.
  if (loop.selected_item < 0 || loop.selected_item >= s.count) loop.selected_item = 0;
  if (is_key(code, fixed_keys.cursor_left)) {
    click(state, s);
    return;
  }
  // A drag always goes to the selected item and does no hit test.
  if (code == MENU_DRAG_CODE) {  // the cursor moved with the left button held
    const menu_item &m = s.items[loop.selected_item];
    apply_result(state, m, loop.selected_item, item_drag(m, loop.cursor[0]));
    return;
  }
  if (is_key(code, fixed_keys.up) || is_key(code, fixed_keys.down)) {
    select_item(step_highlight(s, loop.selected_item, is_key(code, fixed_keys.up) ? -1 : 1));
    return;
  }
  if (is_key(code, fixed_keys.page_up) || is_key(code, fixed_keys.page_down)) {
    // When menu_page_key returns false, the screen has no paging, and the key falls through to the
    // selected item's own handling.
    if (menu_page_key(state, is_key(code, fixed_keys.page_up) ? -1 : 1)) return;
  }
  const int index = loop.selected_item;
  const menu_item &m = s.items[index];
  if (m.kind == ITEM_CHOICE && chooser_list_of((choice_item *)m.item) >= 0 &&
      (is_key(code, fixed_keys.enter) || is_key(code, fixed_keys.keypad_enter) || code == 32)) {
    chooser_open((choice_item *)m.item);
    return;
  }
  apply_result(state, m, index, item_key(m, code, &menu.text_cursor));
}

void menu_hover(int32_t x, int32_t y) {
  const int state = loop.menu_state;
  if (state < 0 || state == MENU_CHAT || state == MENU_QUIT) return;
  int hit = menu_hit_test(state, x, y);
  if (hit >= 0) select_item(hit);
}

void menu_drag(int32_t x, int32_t y) {
  const int state = loop.menu_state;
  if (state < 0 || state == MENU_CHAT || state == MENU_QUIT) return;
  // The origin is updated before menu_key runs, so a repeated report of the same position does not
  // drag twice.
  if (x == menu.drag[0] && y == menu.drag[1]) return;  // only a moving cursor drags
  menu.drag[0] = x;
  menu.drag[1] = y;
  loop.cursor[0] = x;
  loop.cursor[1] = y;
  menu_key(MENU_DRAG_CODE);
}
