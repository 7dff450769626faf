// Every text the riding HUD and the overlays print, as pure functions of the
// tick report (game/tick_report.h) and the values passed in: the race
// figures come from the report, none is worked out here. No GL. Each writer
// fills `out` (always terminated, truncated to `size`) and returns it; names
// and numbers from files or peers are printed as data, never as formats.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct tick_report;
struct slot_report;

// The pitboard's gap: the leader's lead over the second (positive), anyone
// else's deficit to the rider one place up (negative); 0 alone or unplaced.
double hud_gap_seconds(const tick_report &report, int slot);
// "L%d P%d" (or "P%d" in a time trial): the lap being ridden and the 1-based place.
const char *hud_position_text(char *out, size_t size, const tick_report &report, int slot);
const char *hud_gap_text(char *out, size_t size, double seconds);
// Last and best lap in seconds for the pitboard (the attempt's in a time
// trial); 0 when not shown.
double hud_last_lap_seconds(const tick_report &report, int slot);
double hud_best_lap_seconds(const tick_report &report, int slot);
// "<prefix>%d:%02d.%d" plus `suffix`: minutes, seconds, tenths.
const char *hud_lap_text(char *out, size_t size, const char *prefix, double seconds, const char *suffix);
// The rider numbers of the riders about to lap the slot's rider, each as
// " n ", in standings order; "" when none.
const char *hud_banner_text(char *out, size_t size, const tick_report &report, int slot);
// "%d laps", "%d minutes + %d laps" or "%d minutes", in the singular for one.
const char *hud_race_length_text(char *out, size_t size, int32_t time_limit_ticks, int32_t laps);
// The results board's best lap of a rider: the best of the laps from the
// second on, else the first lap when it is the only one done (a one-lap
// race); its number in lap_number, 0 (and 0 s) when there is none to show.
double hud_board_best_lap(const slot_report &r, int32_t *lap_number);
// Alpha of the title caption `seconds` after set-up; 0 from 3 s on.
float hud_title_alpha(double seconds);
// trunc(1 / max_frame_time); 0 when the longest frame took no time.
int hud_frame_rate(double max_frame_time);
const char *hud_fps_text(char *out, size_t size, int fps);
// "Ping - %dms (%dms offset)": the player's round trip and how far the
// server's tick runs ahead of the local one, both from ticks.
const char *hud_ping_text(char *out, size_t size, int32_t ping_ticks, int32_t offset_ticks);
// "Time - %d:%02d.%d " of the race time from the gate drop.
const char *hud_time_text(char *out, size_t size, int32_t sim_tick, int32_t race_start_tick);
// Where the status lines start: right of the results board when it is up.
float hud_status_x(bool results_board_shown);
// "%d:%02d.%03d" from milliseconds.
const char *hud_millis_text(char *out, size_t size, int32_t millis);
