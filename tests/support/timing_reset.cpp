/*
 * Clears per-bike timing, then marks every timing slot absent.
 */
#include "support/timing_reset.h"

#include "race/timing.h"

void timing_reset_all() {
  timing_bikes_reset();
  for (int slot = 0; slot < TIMING_SLOTS; slot++) timing_set_present(slot, false);
}
