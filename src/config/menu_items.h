// Menu items as one table of {kind, item, place}: the generic key and mouse
// behaviour of buttons and of the four settings kinds, shared by the menu
// screens and the editor's panel. A place belongs to the screen's own layout
// table (one per widget, written when the widget is drawn or laid out); the
// items themselves hold only values. Text is edited through a view of
// (buffer, capacity, cursor), so a longer line than a text_item's uses the
// same handler. Values change only through the items' own ranges: choices
// wrap, numbers clamp, texts never exceed their maximum or their buffer.
// Hit rectangles are window pixels, y down; a click must lie strictly inside.
// Main thread only.
#pragma once
#include <cstdint>

#include "config/settings.h"

struct button_item;  // a plain labelled item (render/widgets.h)

enum item_kind { ITEM_BUTTON, ITEM_CHOICE, ITEM_NUMBER, ITEM_TEXT, ITEM_BINDING };

// Where a widget was last drawn, window pixels.
struct widget_place {
  int32_t rect[4];  // hit rectangle x0, y0, x1, y1
  int32_t bar[2];   // a number's slider bar, x0 and x1 (0, 0: none)
};

struct menu_item {
  int32_t kind;
  void *item;           // button_item, choice_item, number_item, text_item or binding_item
  widget_place *place;  // in the screen's layout table; nullptr: never hit
};

menu_item item_of(button_item *b, widget_place *place = nullptr);
menu_item item_of(choice_item *c, widget_place *place = nullptr);
menu_item item_of(number_item *n, widget_place *place = nullptr);
menu_item item_of(text_item *t, widget_place *place = nullptr);
menu_item item_of(binding_item *b, widget_place *place = nullptr);

// What a key or click did to an item.
enum item_result {
  ITEM_UNUSED = 0,  // not this item's key
  ITEM_KEPT,        // taken, nothing changed (a number at its end, a cursor move)
  ITEM_CHANGED,     // the value changed
  ITEM_ACTIVATED,   // a button pressed, a binding asked to be set
};

// Slider drags and clicks reach this far beyond the bar's ends (pixels).
enum { SLIDER_REACH = 15, MENU_DRAG_CODE = 16 };

// A text being edited: at most max_length characters (and capacity - 1);
// *cursor is a byte index, -1 or anything past the text meaning its end.
struct text_view {
  char *buffer;
  int32_t capacity;
  int32_t max_length;
  int32_t *cursor;
  bool overwrite;
};
text_view text_item_view(text_item *t, int32_t *cursor);
// Characters 32..126 are inserted (or overwrite) while the text is shorter
// than its maximum; 8 deletes before the cursor, 127 at it; "left" and "right"
// move the cursor.
int text_view_key(const text_view &v, int32_t code);

// Next (+1) or previous (-1) choice, wrapping; false for an empty list.
bool choice_step(choice_item *c, int direction);
// Adds or subtracts the step, clamped; true when the value changed.
bool number_step(number_item *n, int direction);
// Sets the number from a cursor x on its slider bar (x0, x1): minimum + round((x - bar
// start) / (bar end - bar start) * (maximum - minimum) / step) * step,
// clamped. False (unchanged) when x is beyond the bar's reach or the bar has
// no width.
bool number_from_bar(number_item *n, const int32_t bar[2], int32_t x);
// x and y strictly inside the rectangle.
bool rect_contains(const int32_t rect[4], int32_t x, int32_t y);
// The first item whose rectangle strictly contains (x, y), or -1.
int item_hit_test(const menu_item *items, int count, int32_t x, int32_t y);

// The generic key behaviour ("enter", "keypad enter", 32, "left", "right",
// text editing); text_cursor is the edited text's cursor.
int item_key(const menu_item &m, int32_t code, int32_t *text_cursor);
// A click at (x, y) inside the item: buttons and bindings activate, a choice
// takes its next entry, a number is set from the bar.
int item_click(const menu_item &m, int32_t x, int32_t y);
// A drag to x on a number's bar (none without a place).
int item_drag(const menu_item &m, int32_t x);
