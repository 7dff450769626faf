// Roost particles: the dirt thrown by spinning wheels. Each is a node from a
// pool of PARTICLE_BILLBOARDS with its own billboard from the track's particle
// pool; it flies with drag and gravity, grows and changes colour every tick,
// and lands where the ground reaches it. With "--erode" the dirt it carries
// leaves the ground where it is thrown and returns where it lands.
//
// This module is the track's particle sink (`render_particle_sink`, which
// each program's wiring installs before any track loads).
// The flight never depends on GL (textures may be 0): a race run headless
// moves the same particles and digs the same ground as one drawn. Every live
// particle has finite numbers; the pool empties when the track unloads.
// Main thread only.
#pragma once
#include <cstdint>

#include "track/particle_sink.h"
#include "track/track_load.h"

extern const particle_sink_ops render_particle_sink;

enum { PARTICLE_POOL = PARTICLE_BILLBOARDS, PARTICLE_NONE = -1 };

struct roost_particle {
  float position[3], velocity[3];
  int32_t billboard;  // index in the billboard table
  uint8_t dig;        // units of 1/1020 ft carried
  float drag, grow;   // from the roost type it came from
  int8_t fade[4];     // per-tick colour change
  int32_t next;       // next live or free node, PARTICLE_NONE at the end
};

struct particle_system {
  roost_particle nodes[PARTICLE_POOL];
  int32_t live, free_list;  // list heads
  int32_t live_count;
  bool ready;  // the free list is built
};
extern particle_system particles;

// Takes a free node and its pool billboard and starts a particle; with no
// track or a full pool nothing happens (and nothing is dug). The observer,
// when set, sees every particle handed over first.
void particle_emit(const roost_particle_spawn &p);
// One tick (1/128 s) of every live particle.
void particles_step();
// Frees every particle (track unload) and hides their billboards if the
// track is still there.
void particles_clear();

typedef void (*roost_particle_observer)(const roost_particle_spawn &p, void *context);
// nullptr clears it.
void roost_particles_set_observer(roost_particle_observer observer, void *context);
