// Roost particles: the thrown dirt handed over by roost emission and its
// per-tick update.
//
// The flight and drawing of the particles come later; for now a particle
// handed over is passed to the observer (when one is set) and dropped. This
// module is the track's particle sink from the start of the program. The
// emitter pointer is only valid during the call. Main thread only.
#pragma once

#include "track/particle_sink.h"

void roost_particle_add(const roost_particle_spawn &p);
void roost_particles_step();

typedef void (*roost_particle_observer)(const roost_particle_spawn &p, void *context);
// nullptr clears it.
void roost_particles_set_observer(roost_particle_observer observer, void *context);
