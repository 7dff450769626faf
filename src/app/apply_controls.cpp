/*
 * Hands the tick's action values to the viewed bike, but only when that bike is a local one.
 */
#include "app/apply_controls.h"

#include "app/main_loop.h"
#include "game/rider_actions.h"
#include "sim/world.h"

void apply_controls(const float *values) {
  int slot = loop.viewed_slot;
  if (bike_slot_kind(slot) != BIKE_LOCAL) return;
  apply_actions(bike_slot_bike(slot), values);
}
