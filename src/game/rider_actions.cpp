/*
 * Turns one tick's action values into the bike's control setters, applying the reverse-steering
 * and sticky-dab settings and limiting how fast the clutch re-engages. The sticky dab keeps its
 * toggle and last value in the shared input state, so presses are detected only when apply_actions
 * runs once per tick for the same rider. rider_command_key handles the Return to Course bindings
 * apart from the actions.
 */
#include "game/rider_actions.h"

#include "config/controls.h"
#include "config/settings.h"
#include "race/return_to_course.h"
#include "sim/bike.h"

void apply_actions(bike *b, const float *a) {
  if (!b) return;
  float steer = a[ACTION_STEER];
  if (settings.reverse_steering.selected == 1) steer = -steer;
  bike_set_steer(b, steer);
  bike_set_front_brake(b, a[ACTION_FRONT_BRAKE]);
  bike_set_rear_brake(b, a[ACTION_REAR_BRAKE]);
  bike_set_throttle(b, a[ACTION_THROTTLE]);

  float dab = a[ACTION_DAB];
  if (settings.sticky_dab.selected == 1) {
    // Toggles only on a rising edge across 0.5, so holding the key flips the dab once.
    if (dab >= 0.5f && input.sticky_dab.previous < 0.5f) input.sticky_dab.toggle = !input.sticky_dab.toggle;
    bike_set_dab(b, input.sticky_dab.toggle ? 1.0f : 0.0f);
  } else {
    bike_set_dab(b, dab);
  }
  // Stored in both modes, so turning sticky dab on does not see a stale edge.
  input.sticky_dab.previous = dab;

  bike_set_back_up(b, a[ACTION_BACK_UP]);
  bike_set_lean(b, a[ACTION_LEAN]);

  // A lever pulled beyond 7/8 disengages fully; letting it out takes a quarter second.
  float target = clamp_value(1 - a[ACTION_CLUTCH] * 8 / 7, 0, 1);
  // Example: a lever value of 0.4375 gives a target of 0.5; from full disengagement the clutch
  // reaches it in half the full re-engagement time.
  float engagement = b->controls.clutch;
  if (target > engagement) {
    engagement += (float)(4 * settings.tick_length);
    if (engagement > target) engagement = target;
  } else {
    engagement = target;
  }
  bike_set_clutch(b, engagement);

  float shift = a[ACTION_SHIFT];
  // Values within ±0.5 count as no shift.
  bike_set_shift(b, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}

bool rider_command_key(int slot, int32_t code, int32_t pressed) {
  // Release events for the binding still return true (consumed) but request nothing.
  if (code < 0 || (code != binding_key_code(BIND_RETURN) && code != binding_key_code(BIND_RETURN_PAD))) return false;
  if (pressed) return_to_course_request(slot);
  return true;
}
