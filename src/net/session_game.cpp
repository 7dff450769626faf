// The session's default hooks into the game: the real race set-up, the
// loaded track's digest, the settings and the local bikes.
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "net/session.h"
#include "race/lineup.h"
#include "race/race_setup.h"
#include "race/rider_settings.h"
#include "replay/demo.h"
#include "sim/world.h"
#include "track/track_load.h"

namespace {

// Copies at most capacity - 1 bytes and always ends dst with a zero, so capacity must be at least
// 1; with capacity 4, "12345" becomes "123".
void copy_field(char *dst, int capacity, const char *src) {
  size_t n = strnlen(src, (size_t)capacity - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

bool setup_race(const net_race_request *r) {
  // The array is static, so its address, which goes into the race set-up arguments, stays valid
  // after this function returns.
  static demo_rider riders[BIKE_SLOT_COUNT];
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const slot_description &d = r->riders[s];
    demo_rider &x = riders[s];
    // Each slot is cleared before it is filled, so demo_rider fields not copied below start at
    // zero.
    memset(&x, 0, sizeof x);
    copy_field(x.model, sizeof x.model, d.model);
    copy_field(x.gear_texture, sizeof x.gear_texture, d.gear);
    copy_field(x.graphics_texture, sizeof x.graphics_texture, d.graphics);
    copy_field(x.wheel_texture, sizeof x.wheel_texture, d.wheels);
    copy_field(x.helmet_texture, sizeof x.helmet_texture, d.helmet);
    copy_field(x.plate, sizeof x.plate, d.plate);
    // Only slots that the lineup marks LINEUP_DEMO go through demo_rider_check.
    if (r->lineup[s] == LINEUP_DEMO) demo_rider_check(&x);
  }
  race_setup_args a = {r->lineup, false, r->record_demo, r->time_limit, r->laps, 0, r->track, riders, true,
                       r->gate_drop_tick};
  return race_setup(a);
}

bool track_digest(uint8_t out[DIGEST_SIZE]) {
  // Fails while no track is loaded; the static_assert turns a size mismatch between the two
  // digests into a compile error.
  if (!track_loaded()) return false;
  static_assert((int)TRACK_DIGEST_SIZE == (int)DIGEST_SIZE, "the track digest is what the server sends");
  memcpy(out, track_state.digest, DIGEST_SIZE);
  return true;
}

bool record_setting() { return settings.record.selected == 1; }
bool arcade_setting() { return settings.arcade.selected == 1; }
bool chooser_open() { return false; }  // no chooser screens yet

void arcade_off() {
  // Re-applies the rider settings to each slot holding a BIKE_LOCAL bike; empty slots and other
  // kinds are skipped.
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s) && bike_slot_kind(s) == BIKE_LOCAL) apply_rider_settings(bike_slot_bike(s));
}

const char *selected_name(const choice_item &c) {
  const char *n = choice_name(&c);
  // An empty choice name is sent as "default".
  return n[0] ? n : "default";
}

void player_description(slot_description *d) {
  // The model takes the raw choice name, with no "default" fallback; plate and name come from
  // typed text and are cut to their fields, the plate to 3 characters.
  copy_field(d->model, sizeof d->model, choice_name(&settings.bike));
  copy_field(d->gear, sizeof d->gear, selected_name(settings.rider_texture));
  copy_field(d->graphics, sizeof d->graphics, selected_name(settings.bike_texture));
  copy_field(d->wheels, sizeof d->wheels, selected_name(settings.wheel_texture));
  copy_field(d->helmet, sizeof d->helmet, selected_name(settings.head_texture));
  copy_field(d->plate, sizeof d->plate, settings.number.text);
  copy_field(d->name, sizeof d->name, settings.name.text);
}

}  // namespace

net_game_ops net_game = {nullptr, setup_race, track_digest, record_setting, arcade_off, arcade_setting,
                         chooser_open, player_description};
