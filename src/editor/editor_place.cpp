#include "editor/editor_place.h"

void placement_press(float, float) {}
void placement_drag(float, float, int32_t) {}
void placement_key(int32_t) {}
void billboard_height_changed() {}
void placement_overlay() {}
