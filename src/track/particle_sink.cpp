/*
 * Forwards particle adds, clears and steps to the ops table installed last; with none installed,
 * or a null entry, the call does nothing.
 */
#include "track/particle_sink.h"

static const particle_sink_ops *sink;

void particle_sink_install(const particle_sink_ops *ops) { sink = ops; }
const particle_sink_ops *particle_sink_installed() { return sink; }

void particle_sink_add(const roost_particle_spawn &p) {
  if (sink && sink->add) sink->add(p);
}

void particle_sink_clear() {
  if (sink && sink->clear) sink->clear();
}

void particle_sink_step() {
  if (sink && sink->step) sink->step();
}
