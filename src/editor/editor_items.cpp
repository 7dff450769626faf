/*
 * Turns a key, click or drag code into the action of one panel item. The helpers in the anonymous
 * namespace sort codes into clicks and activations. Each public function changes its item in place
 * and reports whether it acted. None of them keeps any state of its own.
 */
#include "editor/editor_items.h"

#include <algorithm>
#include <cmath>

#include "config/controls.h"
#include "config/settings.h"
#include "platform/input.h"

namespace {

bool is_click(int32_t code) { return code == fixed_keys.cursor_left || code == MOUSE_LEFT_CODE; }
bool is_activate(int32_t code) {
  return code == fixed_keys.enter || code == fixed_keys.keypad_enter || code == ' ' || is_click(code);
}

// The slider bar takes clicks 15 units beyond its ends.
constexpr int BAR_REACH = 15;

}  // namespace

bool item_button_key(int32_t code) { return is_activate(code); }

bool item_choice_key(choice_item *item, int32_t code) {
  if (item->count <= 0) return false;
  if (is_activate(code) || code == fixed_keys.right) {
    item->selected = (item->selected + 1) % item->count;
    return true;
  }
  if (code == fixed_keys.left) {
    // Adding count - 1 rather than subtracting 1 keeps the operand non-negative, so selection 0
    // wraps to count - 1 instead of giving a negative index.
    item->selected = (item->selected + item->count - 1) % item->count;
    return true;
  }
  return false;
}

bool item_number_key(number_item *item, const int32_t bar[2], int32_t code, int32_t x) {
  double v = item->value;
  if (code == fixed_keys.left) {
    v -= item->step;
  } else if (code == fixed_keys.right) {
    v += item->step;
  } else if (is_click(code) || code == ITEM_DRAG_CODE) {
    int32_t b0 = bar[0], b1 = bar[1];
    if (b1 <= b0 || x < b0 - BAR_REACH || x > b1 + BAR_REACH) return false;
    // f is the cursor's share of the bar times the range. For example, with a bar from 100 to 300,
    // a range of 0..10, step 0.5 and x = 230, f = 6.5 and v = 6.5. Clicks inside BAR_REACH but
    // past an end give values outside the range, and the clamp below pulls them back.
    double f = (double)(x - b0) / (double)(b1 - b0) * (item->maximum - item->minimum);
    v = item->minimum + std::round(f / item->step) * item->step;
  } else {
    return false;
  }
  item->value = std::clamp(v, item->minimum, item->maximum);
  return true;
}
