/*
 * Holds the installed event table, falling back to a static all-null table so callers check only
 * entries.
 */
#include "race/race_events.h"

static const race_events_ops no_race_events = {};
const race_events_ops *race_events = &no_race_events;

void race_events_install(const race_events_ops *ops) { race_events = ops ? ops : &no_race_events; }
