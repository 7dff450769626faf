#include "bot_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/message_log.h"
#include "config/settings.h"
#include "game/frame_clock.h"
#include "game/game_tick.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "race/race_session.h"
#include "race/timing.h"
#include "robot/autopilot.h"
#include "robot/roster.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

// ---- a clock running time_scale times real time, sleeping without spinning --

using steady = std::chrono::steady_clock;
steady::time_point real_start;
double time_scale = 1;

double real_seconds() { return std::chrono::duration<double>(steady::now() - real_start).count(); }

kv_time scaled_now() { return time_from_seconds(1000 + real_seconds() * time_scale); }

void scaled_sleep(int32_t sec, int32_t usec) {
  const double s = (sec + usec * 1e-6) / time_scale;
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

const clock_ops SCALED_CLOCK = {scaled_now, scaled_sleep};

// The session's clock: the frame time granted so far, as the game's loop.
double session_time;
double session_clock() { return session_time; }

int message_read;
void print_messages() {
  for (; message_read != message_log.write_index; message_read = (message_read + 1) % MESSAGE_LINES) {
    const char *line = message_log.lines[message_read];
    int n = (int)strnlen(line, MESSAGE_LENGTH);
    while (n > 0 && line[n - 1] == '\n') n--;
    printf("%.*s\n", n, line);
  }
  fflush(stdout);
}

// The bot's own rider: the roster's bike and number, then the options.
void describe_rider(const race_tool_options &o) {
  const robot_rider *r = o.bot_rider ? robot_roster_find(o.bot_rider) : nullptr;
  const char *bike = !o.bike.empty() ? o.bike.c_str() : r ? r->bike : nullptr;
  if (bike && !choice_set_by_name(&settings.bike, bike)) printf("unknown bike '%s', riding the default\n", bike);
  const char *number = !o.number.empty() ? o.number.c_str() : r ? r->number_text : nullptr;
  if (number) snprintf(settings.number.text, sizeof settings.number.text, "%.3s", number);
  char name[64];
  if (!o.name.empty())
    snprintf(name, sizeof name, "%s", o.name.c_str());
  else
    snprintf(name, sizeof name, "bot %.3s", settings.number.text);
  snprintf(settings.name.text, sizeof settings.name.text, "%s", name);
}

// The riders of the race: every bike, the bot's own only when placed.
int race_riders(int *slots) {
  int n = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    if (!bike_slot_bike(s)) continue;
    if (bike_slot_kind(s) == BIKE_LOCAL && !net_player_placed()) continue;
    slots[n++] = s;
  }
  return n;
}

int32_t latest_tick(int s) {
  int32_t g = race_timing.bikes[s].gates_passed;
  return g > 0 ? std::max(crossing_tick(s, g - 1), 0) : 0;
}

// When each slot's newest state last changed, in session seconds: a rider
// is silent after a second without a new state, however late its ticks run.
int32_t seen_tick[BIKE_SLOT_COUNT];
double seen_time[BIKE_SLOT_COUNT];
void note_states() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    int32_t t = net_last_state_tick(s);
    if (t != seen_tick[s] || !bike_slot_bike(s)) {
      seen_tick[s] = t;
      seen_time[s] = session_time;
    }
  }
}

// Every rider finished or silent for a second (the bot itself must finish).
bool race_done() {
  if (!net_player_placed() || net.state != NET_RACING) return false;
  int slots[BIKE_SLOT_COUNT];
  int n = race_riders(slots);
  for (int i = 0; i < n; i++) {
    const int s = slots[i];
    if (rider_finished(s)) continue;
    if (bike_slot_kind(s) == BIKE_LOCAL) return false;
    if (session_time - seen_time[s] <= 1) return false;
  }
  return n > 0;
}

// "order:" and the slots in the server's order when it closed the race (else
// by gates passed, latest crossing tick and slot, the order the server logs,
// from the bot's own timing), then each rider's lap times.
void print_order(int32_t race_id) {
  int slots[BIKE_SLOT_COUNT];
  int32_t server_order[WIRE_SLOTS];
  int n = net_server_order(race_id, server_order);
  if (n >= 0) {
    for (int i = 0; i < n; i++) slots[i] = server_order[i];
  } else {
    n = race_riders(slots);
    std::sort(slots, slots + n, [](int a, int b) {
      int32_t ga = race_timing.bikes[a].gates_passed, gb = race_timing.bikes[b].gates_passed;
      if (ga != gb) return ga > gb;
      if (latest_tick(a) != latest_tick(b)) return latest_tick(a) < latest_tick(b);
      return a < b;
    });
  }
  printf("race: %d\n", (int)race_id);  // which race the order below is of (soak runs pair them)
  printf("order:");
  for (int i = 0; i < n; i++) printf(" %d", slots[i]);
  printf("\n");
  for (int i = 0; i < n; i++) {
    const int s = slots[i];
    const slot_description *d = net_slot_description(s);
    printf("slot %d #%s %s%s: gates %d, laps", s, d ? d->plate : "", d ? d->name : "",
           bike_slot_kind(s) == BIKE_LOCAL ? " (this bot)" : "", (int)race_timing.bikes[s].gates_passed);
    for (int32_t lap = 1; lap <= laps_completed(s); lap++) printf(" %.3f", lap_time(s, lap));
    printf("\n");
  }
  fflush(stdout);
}

// How far the bot's ticks trail the server's while racing.
struct offset_figures {
  double sum;
  int64_t count;
  int32_t max;
} offset;

void note_offset() {
  if (net.state != NET_RACING) return;
  int32_t d = server_tick_estimate() - sim_tick;
  offset.sum += d;
  offset.count++;
  offset.max = std::max(offset.max, d);
}

void print_offset() {
  if (offset.count == 0) return;
  printf("offset: mean %.1f ticks, max %d (server tick - sim_tick)\n", offset.sum / (double)offset.count,
         (int)offset.max);
  offset = {};
  fflush(stdout);
}

void drive(const race_tool_options &o, int32_t personality) {
  const int s = net.slot;
  bike *b = s >= 0 && s < BIKE_SLOT_COUNT ? bike_slot_bike(s) : nullptr;
  if (!b || bike_slot_kind(s) != BIKE_LOCAL) return;
  if (o.human == HUMAN_SCRIPT) {
    drive_by_script(b, sim_tick * TICK_LENGTH);
  } else if (o.human == HUMAN_TEST_RIDER) {
    drive_by_test_rider(s, b, o.rider_speed);
  } else {
    if (robot_states[s].personality != personality) robot_states[s].personality = personality;
    autopilot_step(s);
  }
}

}  // namespace

int bot_client_run(const race_tool_options &o) {
  time_scale = o.time_scale;
  real_start = steady::now();
  // Always our own clock: its sleep is the OS's alone, where the platform's
  // yields in a loop for exact frame times, which 39 bots on 2 cores can't afford.
  clock_install(&SCALED_CLOCK);
  if (!track_list_build()) {
    printf("no tracks found\n");
    return 3;
  }
  describe_rider(o);
  const robot_rider *roster = o.bot_rider ? robot_roster_find(o.bot_rider) : nullptr;
  const int32_t personality = roster ? roster->personality : PERSONALITY_VASK;
  session_world_create();
  session_clear_slots();
  message_log_clear();
  message_read = message_log.write_index;

  // The session follows the bot's own scaled time (the wiring did the rest).
  net_clock = session_clock;
  net_set_options(o.password.empty() ? nullptr : o.password.c_str(), o.fake_lag_ms / 1000, o.fake_loss);
  net_set_address(o.connect.c_str());
  install_quit_signals();

  int races_done = 0, status = -1;
  int32_t race_id = 0;       // of the race being ridden, 0 between races
  int32_t done_race = 0;     // the last race whose order was printed
  bool leaving = false;
  double done_since = -1;  // session time since the bot's own count says the race is through
  double wait_from = real_seconds(), leave_from = 0;
  double previous = clock_seconds(), sim_time = 0, target_time = 0;
  while (status < 0) {
    double now = clock_seconds();
    double frame_dt = frame_time_grant(&now, previous, 0, false, nullptr, nullptr);
    if (net_session_active())
      frame_dt = scale_to_server(frame_dt, server_tick_estimate(), sim_tick, race_start_tick);
    previous = now;
    target_time += frame_dt;
    session_time += frame_dt;
    while (sim_time < target_time) {
      sim_time += TICK_LENGTH;
      drive(o, personality);
      net_session_step();
      if (net_session_active() && net_server_has_tick() && track_loaded()) game_tick();
      note_offset();
    }
    print_messages();
    note_states();

    if (!net.has_address) {  // the session was reset: disconnected or refused
      status = leaving ? 0 : 3;
      break;
    }
    if (quit_requested()) {
      print_offset();
      net_drop();
      status = 0;
      break;
    }
    if (leaving) {
      // The last crossings reach the server before the disconnect.
      if (net.state != NET_DISCONNECTING && (net.queue_count == 0 || real_seconds() - leave_from > 5)) {
        net_connect_toggle();  // connected past contacting: disconnecting
        leave_from = real_seconds();
      } else if (net.state == NET_DISCONNECTING && real_seconds() - leave_from > 5) {
        net_drop();  // the server never answered the disconnect
        status = 0;
      }
      continue;
    }
    if (net.state == NET_DISCONNECTING) {  // refused: the server's error, track or digest
      net_drop();
      print_messages();
      status = 3;
      break;
    }
    // A race ends when the server closes it (its order follows), or moves
    // on; a server that sends no order is waited for a while once everyone
    // is through by the bot's own count.
    // A late joiner rides the running race in warm-up, waiting: its own race
    // is the next, where the server places it.
    if (race_id == 0 && net.state == NET_RACING && !net_player_placed()) wait_from = real_seconds();
    if (race_id == 0 && net.state == NET_RACING && net_player_placed() && net.race_id != done_race)
      race_id = net.race_id;
    bool moved_on = race_id != 0 && (net.race_id != race_id || net.state != NET_RACING);
    int32_t closed_order[WIRE_SLOTS];
    bool closed = race_id != 0 && net_server_order(race_id, closed_order) >= 0;
    if (race_id == 0 || !race_done()) done_since = -1;
    else if (done_since < 0) done_since = session_time;
    bool own_count_done = done_since >= 0 && session_time - done_since > 10;
    if (race_id != 0 && (moved_on || closed || own_count_done)) {
      print_order(race_id);
      print_offset();
      races_done++;
      done_race = race_id;
      race_id = 0;
      wait_from = real_seconds();
      if (races_done >= o.races) {
        leaving = true;
        leave_from = real_seconds();
      }
      continue;
    }
    if (race_id == 0 && real_seconds() - wait_from > o.timeout) {
      printf("no race before the timeout\n");
      net_drop();
      status = 3;
    }
  }
  print_messages();
  clock_install(nullptr);
  return status;
}
