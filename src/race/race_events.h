// What the race tells the application as it goes: one table of operations,
// installed once by the application. An empty entry (or no table) does nothing.
// Main thread only.
#pragma once

struct race_events_ops {
  // Race set-up chose the slot to view; `trackside` is the trackside camera's
  // starting point (5 ft above that slot's bike), nullptr when the slot is empty.
  void (*view_chosen)(int slot, const float *trackside);
};

// The table must outlive its use; nullptr removes it.
void race_events_install(const race_events_ops *ops);
extern const race_events_ops *race_events;
