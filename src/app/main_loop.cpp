#include "app/main_loop.h"
#include "app/frame_stats.h"
#include "base/kv_math.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/bike.h"
#include "sim/world.h"
#include "app/chat.h"
#include "app/menu.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "app/screenshot.h"
#include "app/view_draw.h"
#include "app/video_record.h"
#include "app/apply_controls.h"
#include "config/controls.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "game/demo_seek.h"
#include "game/frame_clock.h"
#include "game/game_tick.h"
#include "game/tick_report.h"
#include "net/session.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "sound/engine_sound.h"
#include "track/ground_height.h"

loop_state loop;
// The tick report is taken by every game tick; a frame drawn after changes
// made outside one (paused, a menu, a race set up between ticks) takes it first.
static bool report_current;

// Race set-up hands the client the slot to view and the point above its bike;
// the trackside camera starts beside the course there, looking at the bike,
// not at the rider's eye.
static void view_chosen(int slot, const float *trackside) {
  loop.viewed_slot = slot;
  if (!trackside) return;
  const bike *b = bike_slot_bike(slot);
  if (!b) {
    camera_place_trackside(trackside);
    return;
  }
  const dReal *r = dBodyGetRotation(b->chassis), *p = dBodyGetPosition(b->chassis);
  const float heading[2] = {(float)-r[2], (float)-r[10]};  // the frame's forward on the ground
  const float at[3] = {(float)p[0], (float)p[1], (float)p[2]};
  camera_start_trackside(at, heading);
}
// The renderer's parts exist only once GL is up.
// Without a window the captions go to the log, as a debugging aid.
static void show_caption(const char *caption) {
  if (render_ready())
    frame_show_caption(caption);
  else if (debug_level >= 1)
    log_printf("%s\n", caption);
}
static void roost_reset() {
  if (render_ready()) particles_clear();
}
static unsigned long texture_memory() { return render_ready() ? render_texture_memory() : 0; }
static void new_generation() {
  if (render_ready()) render_new_generation();
}
static void delete_stale() {
  if (render_ready()) render_delete_stale();
}
static void prepared() {
  if (render_ready()) render_prepare_race();
}
const race_events_ops loop_race_events = {
    view_chosen, show_caption, sound_voice_setup, sound_voice_release, roost_reset, texture_memory,
    new_generation, delete_stale, editor_track_changed, prepared,
};


static bool slot_has_bike(int slot) { return bike_slot_bike(slot) != nullptr; }
static bool slot_is_player(int slot) { return bike_slot_kind(slot) == BIKE_LOCAL; }

static bool viewed_is_player() { return slot_has_bike(loop.viewed_slot) && slot_is_player(loop.viewed_slot); }

void main_loop_defaults() {
  memset(&loop, 0, sizeof loop);
  camera_defaults();
  loop.min_frame_time = 1.0;
  loop.max_frame_time = 0;
  loop.menu_state = -1;
  loop.view_mode = VIEW_EMPTY;
}

void main_loop_begin(bool connecting, bool racing) {
  loop.viewport[0] = settings.xres;
  loop.viewport[1] = settings.yres;
  loop.sim_time = loop.target_time = 0;
  loop.ticks_owed_mean = 1 / (60 * settings.tick_length);
  loop.view_mode = start_view_mode();
  loop.menu_state = connecting || racing ? -1 : 0;
  camera_begin(run_opts.chase_center);
  loop.previous_clock = clock_seconds();
}

static void draw_frame() {
  int rect[4];
  if (!frame_begin(rect)) return;
  frame_mark_drawing(true);
  int width = rect[2], height = rect[3];
  loop.viewport[0] = width;
  loop.viewport[1] = height;
  if (settings.video_mode.selected == 1) {
    settings.xres = width;
    settings.yres = height;
  }
  frame_set_viewport(width, height);
  if (loop.view_mode != VIEW_EMPTY && loop.view_mode != VIEW_EDITOR && track_is_loaded())
    frame_stats_baseline(width, height);
  draw_view(loop.view_mode);
  if (loop.view_mode == VIEW_EMPTY) frame_draw_empty();
  if (run_opts.show_hud) {
    if (loop.view_mode == VIEW_RIDE || loop.view_mode == VIEW_ORBIT) frame_draw_hud(loop.view_mode, loop.viewed_slot);
    int32_t ping = 0, offset = 0;
    bool connected = net_ping_figures(&ping, &offset);
    frame_set_ping(connected, ping, offset);
    frame_draw_overlays(loop.viewed_slot, &loop.min_frame_time, &loop.max_frame_time);
  }
  if (run_opts.record_video && !loop.paused && loop.view_mode != VIEW_EMPTY) video_record_frame(width, height);
  if (loop.paused && run_opts.show_paused) frame_draw_caption("Paused", 1);
  if (viewed_is_player() && net_session_active() && !net_player_placed())
    frame_draw_caption("Warmup mode - collisions disabled", 28);
  menu_draw();
  if (loop.menu_state == MENU_CHAT) chat_draw(width, height);
  screenshot_frame(width, height);
  frame_limit_queue();
  if (run_opts.glfinish) frame_finish();
  frame_mark_drawing(false);
  if (!frame_end()) loop.window_closed = true;
}

static void update_sound() {
  if (!sound_output_open()) return;
  float gain;
  if (loop.paused || loop.view_mode == VIEW_EDITOR)
    gain = 0;
  else if (loop.menu_state < 0)
    gain = 1;
  else
    gain = viewed_is_player() ? 0 : 0.25f;
  engine_sounds_update(gain * (float)settings.volume.value * 0.1f, loop.viewed_slot);
  sound_commit();
}

static void handle_mouse() {
  // The cursor axes come with the input devices; the loop keeps the last readings.
  if (loop.menu_state < 0) return;
  if (loop.left_button) {
    menu_drag(loop.cursor[0], loop.cursor[1]);
  } else if (!calibration_running() && (loop.cursor[0] != loop.hover[0] || loop.cursor[1] != loop.hover[1])) {
    loop.hover[0] = loop.cursor[0];
    loop.hover[1] = loop.cursor[1];
    menu_hover(loop.cursor[0], loop.cursor[1]);
  }
}

static int32_t pass_ticks;  // ticks run in this pass, for the frame statistics

static void run_tick(double now) {
  report_current = false;
  loop.sim_time += settings.tick_length;
  double cutoff = now - (loop.target_time - loop.sim_time);
  memset(loop.action_values, 0, sizeof loop.action_values);
  input_event e;
  kv_time cutoff_time = time_from_seconds(cutoff);
  for (;;) {
    bool got = cutoff >= now ? input_next_event_any(&e) : input_next_event(cutoff_time, &e);
    if (!got) break;
    if (e.code == CLOSE_CODE) {
      request_quit();
      continue;
    }
    route_event(e.code, e.pressed);
  }
  calibration_watch();
  action_table_sum(loop.action_values);
  if (loop.on_tick) loop.on_tick(loop.action_values);
  if (loop.menu_state >= 0 && viewed_is_player() && !net_session_active()) return;
  if (loop.view_mode == VIEW_EDITOR) {
    editor_tick();
    if (!net_session_active()) return;
    loop.paused = false;
  } else if (loop.menu_state < 0 && loop.view_mode != VIEW_EMPTY) {
    if (viewed_is_player()) {
      apply_controls(loop.action_values);
      if (loop.action_values[ACTION_BACK_UP] > 0.5f && time_trial_attempt_running() &&
          settings.time_trial_abort.selected == 1)
        time_trial_abort_attempt();
    } else {
      camera_controls(loop.view_mode, loop.viewed_slot, loop.action_values, loop.paused);
    }
    if (net_session_active()) loop.paused = false;
  }
  net_session_step();
  if (!track_is_loaded()) loop.view_mode = VIEW_EMPTY;
  if (!loop.paused && loop.view_mode != VIEW_EMPTY && !(net_session_active() && !net_server_has_tick())) {
    game_tick();
    pass_ticks++;
    report_current = true;
    if (sound_recording() && !sound_record_tick())
      post_messagef("Can't write \"%s\", recording stopped", run_opts.record_audio);
  }
}

void main_loop_pass() {
  loop.view_mode = fix_view_mode(loop.view_mode, track_is_loaded(), viewed_is_player(), slot_has_bike(loop.viewed_slot));
  if (!report_current) tick_report_publish();
  report_current = true;
  draw_frame();
  update_sound();

  double now = clock_seconds();
  double frame_dt = frame_time_grant(&now, loop.previous_clock, run_opts.lock_fps, run_opts.warp, &loop.min_frame_time,
                                     &loop.max_frame_time);
  if (net_session_active()) frame_dt = scale_to_server(frame_dt, server_tick_estimate(), sim_tick, race_start_tick);
  loop.previous_clock = now;
  loop.target_time += frame_dt;
  loop.clock += frame_dt;

  controls_read_cursor(&loop.cursor[0], &loop.cursor[1]);
  handle_mouse();
  loop.menu_changed = false;
  // A frame that waited (the rasteriser behind, the machine busy) is owed
  // many ticks at once, and running them all would make this frame as long
  // again and the next one owe more. Offline, a pass runs at most two ticks
  // more than passes have lately been owed and the next passes run the rest;
  // what is owed beyond the stall cap is dropped, as a long stall's is.
  int most = 1 << 30;  // warp, a locked frame rate and online: every tick owed
  if (!run_opts.warp && !(run_opts.lock_fps > 0) && !net_session_active()) {
    most = (int)std::ceil(loop.ticks_owed_mean) + 2;
    loop.ticks_owed_mean += 0.1 * (frame_dt / settings.tick_length - loop.ticks_owed_mean);
    const double owed_most = (double)MAX_FRAME_TICKS * settings.tick_length;
    if (loop.target_time - loop.sim_time > owed_most) loop.target_time = loop.sim_time + owed_most;
  }
  for (int run = 0; run < most && loop.sim_time < loop.target_time && !quit_requested(); run++) run_tick(now);

  // Online the server owns the race: no offline rotation replaces it.
  if (run_opts.warp && !net_session_active() && track_is_loaded() && timing_is_active() && race_leader_finished()) {
    race_restart_rotated();
    report_current = false;
  }
  if (loop.view_mode != VIEW_EMPTY) terrain_frame_update();
  message_log_expire(loop.clock);
  loop.frames++;
  frame_stats_pass(pass_ticks, track_is_loaded() && race_start_tick > 0 && sim_tick >= race_start_tick);
  pass_ticks = 0;
}

void main_loop_run() {
  while (!quit_requested() && !loop.window_closed) main_loop_pass();
}
