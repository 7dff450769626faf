// How the panel's settings items answer keys, clicks and drags (code 16),
// the way menu items do: buttons act on "enter", "keypad enter", space or a
// click; choices step forward on those and "right", back on "left", wrapping;
// numbers step on "left"/"right" and follow a click or drag on their slider
// bar, clamped to their range. Each returns true when the item acted.
#pragma once
#include <cstdint>

struct choice_item;
struct number_item;

enum { ITEM_DRAG_CODE = 16 };

bool item_button_key(int32_t code);
bool item_choice_key(choice_item *item, int32_t code);
// `bar`: the slider bar's window x0 and x1; `x`: the cursor's window x, for
// clicks and drags.
bool item_number_key(number_item *item, const int32_t bar[2], int32_t code, int32_t x);
