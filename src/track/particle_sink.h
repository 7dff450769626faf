// The particle sink: where thrown dirt goes once emitted. The track owns the
// particles' billboard pool; the renderer fills the sink in (its flight and
// drawing), and the game tick moves the particles through it. With no sink,
// or an empty entry, an emitted particle is dropped and a step does nothing.
// The emitter pointer is only valid during the call. Main thread only.
#pragma once

struct roost_params;

struct roost_particle_spawn {
  float position[3];
  float velocity[3];
  const roost_params *emitter;  // texture, size, growth, drag, colours
  float dig;                    // dirt carried: emitter dig x min(depth, 0.1)
};

struct particle_sink_ops {
  void (*add)(const roost_particle_spawn &p);
  // Every particle forgotten: the track (and its billboard pool) goes away.
  void (*clear)();
  // One tick (1/128 s) of every live particle: flight, landing and digging.
  void (*step)();
};
// The table must outlive its use; nullptr removes it.
void particle_sink_install(const particle_sink_ops *ops);
const particle_sink_ops *particle_sink_installed();
void particle_sink_add(const roost_particle_spawn &p);
void particle_sink_clear();
void particle_sink_step();
