/*
 * Holds the frame's drawing counters; resetting zeroes every field at once.
 */
#include "render/render_stats.h"

render_statistics render_stats;

void render_stats_reset() { render_stats = {}; }
