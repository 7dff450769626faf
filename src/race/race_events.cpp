#include "race/race_events.h"

const race_events_ops *race_events;

void race_events_install(const race_events_ops *ops) { race_events = ops; }
