/*
 * Turns key codes and pointer positions into changes of menu item values, reporting each as an
 * item_result. A menu_item pairs a kind tag with an untyped item pointer; item_key, item_click and
 * item_drag switch on the tag and cast the pointer back, so the tag must match the pointer's real
 * type, which the item_of overloads guarantee. Text keys go through a text_view, choices through
 * choice_step, and numbers through number_step or, for pointer input, number_from_bar against the
 * slider bar in the item's widget_place. Named keys come from fixed_keys, where a negative entry
 * matches no code.
 */
#include "config/menu_items.h"

#include <cmath>
#include <cstring>

#include "config/controls.h"

menu_item item_of(button_item *b, widget_place *place) { return {ITEM_BUTTON, b, place}; }
menu_item item_of(choice_item *c, widget_place *place) { return {ITEM_CHOICE, c, place}; }
menu_item item_of(number_item *n, widget_place *place) { return {ITEM_NUMBER, n, place}; }
menu_item item_of(text_item *t, widget_place *place) { return {ITEM_TEXT, t, place}; }
menu_item item_of(binding_item *b, widget_place *place) { return {ITEM_BINDING, b, place}; }

text_view text_item_view(text_item *t, int32_t *cursor) {
  // Capacity comes from the text array itself, so text_view_key limits the text to min(max_length,
  // capacity - 1). With max_length 3, a full "999" refuses any further character.
  return {t->text, (int32_t)sizeof t->text, t->max_length, cursor, false};
}

static bool is_key(int32_t code, int32_t fixed) { return fixed >= 0 && code == fixed; }

int text_view_key(const text_view &v, int32_t code) {
  if (!v.buffer || v.capacity <= 0) return ITEM_UNUSED;
  int32_t limit = v.max_length < v.capacity - 1 ? v.max_length : v.capacity - 1;
  if (limit < 0) limit = 0;
  int32_t length = (int32_t)strnlen(v.buffer, (size_t)v.capacity);
  if (length >= v.capacity) {  // never unterminated
    length = v.capacity - 1;
    v.buffer[length] = 0;
  }
  int32_t local = -1;
  // Without a caller's cursor, a local one starting at -1 is used, which the next line moves to
  // the end. Typing then appends, and cursor moves are lost after the call.
  int32_t &cursor = v.cursor ? *v.cursor : local;
  if (cursor < 0 || cursor > length) cursor = length;
  if (code >= 32 && code <= 126) {
    if (v.overwrite && cursor < length) {
      v.buffer[cursor++] = (char)code;
      return ITEM_CHANGED;
    }
    if (length >= limit) return ITEM_KEPT;
    // Moves the tail, terminator included, one byte right. Because length is below limit, the
    // result still fits in capacity.
    memmove(v.buffer + cursor + 1, v.buffer + cursor, (size_t)(length - cursor) + 1);
    v.buffer[cursor++] = (char)code;
    return ITEM_CHANGED;
  }
  if (code == 8) {
    if (cursor == 0) return ITEM_KEPT;
    memmove(v.buffer + cursor - 1, v.buffer + cursor, (size_t)(length - cursor) + 1);
    cursor--;
    return ITEM_CHANGED;
  }
  if (code == 127) {
    if (cursor >= length) return ITEM_KEPT;
    // Shifts the tail, terminator included, one byte left over the deleted character. The cursor
    // stays put and now sits on the following character.
    memmove(v.buffer + cursor, v.buffer + cursor + 1, (size_t)(length - cursor));
    return ITEM_CHANGED;
  }
  if (is_key(code, fixed_keys.left)) {
    if (cursor > 0) cursor--;
    return ITEM_KEPT;
  }
  if (is_key(code, fixed_keys.right)) {
    if (cursor < length) cursor++;
    return ITEM_KEPT;
  }
  return ITEM_UNUSED;
}

bool choice_step(choice_item *c, int direction) {
  if (!c || c->count <= 0) return false;
  int32_t s = c->selected;
  if (s < 0 || s >= c->count) s = 0;
  // Adding count before the second modulo keeps the result non-negative. With count 3, selected 0
  // and direction -1: ((-1 % 3) + 3) % 3 = 2.
  c->selected = ((s + direction) % c->count + c->count) % c->count;
  return true;
}

static double clamp_number(const number_item *n, double v) {
  if (!(v >= n->minimum)) v = n->minimum;  // NaN lands on the minimum
  if (v > n->maximum) v = n->maximum;
  return v;
}

bool number_step(number_item *n, int direction) {
  double before = n->value;
  n->value = clamp_number(n, n->value + direction * n->step);
  return n->value != before;
}

bool number_from_bar(number_item *n, const int32_t bar[2], int32_t x) {
  const int32_t b0 = bar[0], b1 = bar[1];
  if (b1 <= b0) return false;
  if (x < b0 - SLIDER_REACH || x > b1 + SLIDER_REACH) return false;
  double f = (double)(x - b0) / (double)(b1 - b0);
  double range = n->maximum - n->minimum;
  // With bar {100, 300}, x 150, range 0..100 and step 5: f is 0.25 and steps is round(25 / 5) * 5
  // = 25. Inside SLIDER_REACH but off the bar, f leaves 0..1 and the clamp pins the value to an
  // end.
  double steps = n->step > 0 ? std::round(f * range / n->step) * n->step : f * range;
  double before = n->value;
  n->value = clamp_number(n, n->minimum + steps);
  return n->value != before;
}

bool rect_contains(const int32_t r[4], int32_t x, int32_t y) {
  // Strict comparisons leave points on an edge outside, so two rectangles sharing an edge never
  // both claim a point on it.
  return x > r[0] && x < r[2] && y > r[1] && y < r[3];
}

int item_hit_test(const menu_item *items, int count, int32_t x, int32_t y) {
  // Where rectangles overlap, the first match in table order wins.
  for (int i = 0; i < count; i++)
    if (items[i].place && rect_contains(items[i].place->rect, x, y)) return i;
  return -1;
}

static bool is_activation(int32_t code) {
  // Code 32 (space) activates even when both enter keys are unset.
  return is_key(code, fixed_keys.enter) || is_key(code, fixed_keys.keypad_enter) || code == 32;
}

int item_key(const menu_item &m, int32_t code, int32_t *text_cursor) {
  switch (m.kind) {
    case ITEM_BUTTON:
    case ITEM_BINDING:
      return is_activation(code) ? ITEM_ACTIVATED : ITEM_UNUSED;
    case ITEM_CHOICE: {
      choice_item *c = (choice_item *)m.item;
      int direction = is_activation(code) || is_key(code, fixed_keys.right) ? 1
                      : is_key(code, fixed_keys.left)                        ? -1
                                                                             : 0;
      if (!direction) return ITEM_UNUSED;
      return choice_step(c, direction) ? ITEM_CHANGED : ITEM_KEPT;
    }
    case ITEM_NUMBER: {
      number_item *n = (number_item *)m.item;
      // Unlike a choice, a number ignores activation keys; only left and right step it.
      int direction = is_key(code, fixed_keys.right) ? 1 : is_key(code, fixed_keys.left) ? -1 : 0;
      if (!direction) return ITEM_UNUSED;
      return number_step(n, direction) ? ITEM_CHANGED : ITEM_KEPT;
    }
    case ITEM_TEXT:
      return text_view_key(text_item_view((text_item *)m.item, text_cursor), code);
    default:
      return ITEM_UNUSED;
  }
}

// The y coordinate is not used. Text items and unknown kinds report KEPT.
int item_click(const menu_item &m, int32_t x, int32_t) {
  switch (m.kind) {
    case ITEM_BUTTON:
    case ITEM_BINDING:
      return ITEM_ACTIVATED;
    case ITEM_CHOICE:
      return choice_step((choice_item *)m.item, 1) ? ITEM_CHANGED : ITEM_KEPT;
    case ITEM_NUMBER:
      return item_drag(m, x);
    default:
      return ITEM_KEPT;
  }
}

int item_drag(const menu_item &m, int32_t x) {
  // A number whose bar is (0, 0) reports UNUSED here and from item_click.
  if (m.kind != ITEM_NUMBER || !m.place) return ITEM_UNUSED;
  const int32_t *bar = m.place->bar;
  if (bar[1] <= bar[0]) return ITEM_UNUSED;
  return number_from_bar((number_item *)m.item, bar, x) ? ITEM_CHANGED : ITEM_KEPT;
}
