// Scripted input for automated runs ("[script:FILE]"): timed lines of key
// presses, releases, typed text, cursor moves, pad axes and quit, fed into
// the event queue as their times come. Times are seconds from the moment the
// script was started. Axis lines move the axes of a pad of the script's own,
// the device "ScriptPad" (absolute axes, -32767..32767, added on the first
// axis line), which bindings and the race runner read like any pad.
#pragma once
#include <cstdint>

#include "platform/clock.h"

inline constexpr const char *SCRIPT_PAD_NAME = "ScriptPad";
enum { SCRIPT_PAD_AXES = 8 };

// Loads the script named by the option, if any; reports a bad file on stderr
// and returns false (the run goes on without a script).
bool script_start_from_option();
bool script_load_text(const char *text, kv_time start);
// Moves every line not yet due by the time since the script was started; only
// the first call does anything.
void script_restart_clock(kv_time now);
// Queues every line whose time has come; a due "quit" line requests quit.
void script_pump(kv_time now);
bool script_active();
void script_stop();
// The position of the last due "move" line (window pixels); false before
// any. The cursor device reports it instead of the pointer's.
bool script_cursor(int32_t *x, int32_t *y);
// Events are being taken up to time *t (nullptr: any time); a due "move"
// line waits until the ticks have taken every earlier event and reached it.
void script_event_cutoff(const kv_time *t);
