/*
 * Keeps roost particles in one node array threaded into a free list and a live list, both built
 * lazily by the first emit or step. Emitting moves the free head to the live head and seeds that
 * node's paired track billboard; each step moves every live node, mirrors it into its billboard,
 * and unlinks nodes that have landed or broken. Dirt is dug at emission and deposited on landing.
 */
#include "render/particles.h"

#include <cmath>

#include "base/run_options.h"
#include "track/billboards.h"
#include "track/erosion.h"
#include "track/heightfield.h"
#include "track/surface.h"

particle_system particles;

namespace {

// Called by particle_emit before any check, so it also sees spawns that are then dropped.
roost_particle_observer observer_fn = nullptr;
void *observer_context = nullptr;

constexpr float DT = 1.0f / 128, PARTICLE_GRAVITY = 32;

// Every node starts free, chained i to i + 1, and the live list starts empty.
void build_free_list() {
  for (int i = 0; i < PARTICLE_POOL; i++) particles.nodes[i].next = i + 1 < PARTICLE_POOL ? i + 1 : PARTICLE_NONE;
  particles.free_list = 0;
  particles.live = PARTICLE_NONE;
  particles.live_count = 0;
  particles.ready = true;
}

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

billboard *particle_billboard(const roost_particle &n) {
  if (n.billboard < 0 || n.billboard >= billboards.count) return nullptr;
  return &billboards.items[n.billboard];
}

// Units of 1/1020, capped at 0.25 so the result fits a byte: 0.1 gives 102 and 0.3 gives 255; NaN
// and non-positive values give 0.
int dig_units(float dig) {
  if (!(dig > 0)) return 0;
  return (int)((dig < 0.25f ? dig : 0.25f) * 1020);
}

// Adds a signed per-tick change and clamps the result to 0..255: 250 + 10 gives 255, and 3 - 5
// gives 0.
uint8_t fade_byte(uint8_t value, int8_t change) {
  int v = value + change;
  return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void particle_emit(const roost_particle_spawn &p) {
  if (observer_fn) observer_fn(p, observer_context);
  if (!particles.ready) build_free_list();
  if (!track_loaded() || !p.emitter || particles.free_list == PARTICLE_NONE) return;
  if (!finite3(p.position) || !finite3(p.velocity)) return;
  // The billboard comes from the node's index, and the node is taken only once that billboard is
  // valid.
  int index = particles.free_list;
  roost_particle &n = particles.nodes[index];
  n.billboard = track_state.particle_billboards[index];
  billboard *bb = particle_billboard(n);
  if (!bb) return;
  particles.free_list = n.next;
  n.next = particles.live;
  particles.live = index;
  particles.live_count++;

  const roost_params &e = *p.emitter;
  for (int k = 0; k < 3; k++) {
    n.position[k] = p.position[k];
    n.velocity[k] = p.velocity[k];
  }
  n.dig = (uint8_t)dig_units(p.dig);
  n.drag = std::isfinite(e.drag) ? e.drag : 0;
  n.grow = std::isfinite(e.grow) ? e.grow : 0;
  n.fade[0] = e.fade_r, n.fade[1] = e.fade_g, n.fade[2] = e.fade_b, n.fade[3] = e.fade_a;
  bb->x = n.position[0], bb->y = n.position[1], bb->z = n.position[2];
  bb->size = std::isfinite(e.size) ? e.size : 0;
  bb->aspect = 1;
  bb->texture = e.texture;
  bb->colour[0] = e.r, bb->colour[1] = e.g, bb->colour[2] = e.b, bb->colour[3] = e.a;
  roost_erode(n.position[0], n.position[2], n.dig, run_opts.erode);
}

void particles_step() {
  if (!particles.ready) build_free_list();
  // Walks through the address of each link, so a node can be unlinked in place without keeping a
  // previous pointer.
  int32_t *link = &particles.live;
  while (*link != PARTICLE_NONE) {
    int index = *link;
    roost_particle &n = particles.nodes[index];
    for (int k = 0; k < 3; k++) n.position[k] += n.velocity[k] * DT;
    // Above 128/s the drag would reverse the motion.
    float d = n.drag * DT;
    d = d < 0 ? 0 : d > 1 ? 1 : d;
    // For example, drag 64 gives d = 0.5, which halves the velocity each tick.
    for (int k = 0; k < 3; k++) n.velocity[k] -= n.velocity[k] * d;
    n.velocity[1] -= PARTICLE_GRAVITY * DT;
    billboard *bb = particle_billboard(n);
    bool finite = finite3(n.position) && finite3(n.velocity);
    bool landed = false;
    if (bb && finite) {
      bb->x = n.position[0], bb->y = n.position[1], bb->z = n.position[2];
      bb->size += n.grow * DT;
      for (int k = 0; k < 4; k++) bb->colour[k] = fade_byte(bb->colour[k], n.fade[k]);
      // A landing needs downward motion and ground at or above the particle, so rising particles
      // pass through the ground.
      if (n.velocity[1] < 0 && height_at(n.position[0], n.position[2]) >= n.position[1]) {
        landed = true;
        roost_deposit(n.position[0], n.position[2], n.dig, run_opts.erode);
      }
    }
    if (landed || !finite || !bb) {
      // A texture of 0 is how a freed particle's billboard is hidden.
      if (bb) bb->texture = 0;
      *link = n.next;
      n.next = particles.free_list;
      particles.free_list = index;
      particles.live_count--;
      continue;
    }
    link = &n.next;
  }
}

void particles_clear() {
  if (particles.ready) {
    for (int i = particles.live; i != PARTICLE_NONE; i = particles.nodes[i].next) {
      billboard *bb = particle_billboard(particles.nodes[i]);
      if (bb) bb->texture = 0;
    }
  }
  build_free_list();
}

void roost_particles_set_observer(roost_particle_observer observer, void *context) {
  observer_fn = observer;
  observer_context = context;
}

const particle_sink_ops render_particle_sink = {particle_emit, particles_clear, particles_step};
