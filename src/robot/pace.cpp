#include "robot/pace.h"

#include <cstdint>

#include <cmath>
#include <cstdlib>

#include "robot/roster.h"
#include "sim/bike.h"
#include "sim/bike_spec.h"

namespace {

// Power per slug of the strongest bike the roster rides (the crf250) over the
// band a rider uses from a corner exit up to the change: weaker bikes give up
// a share of it. A peaky two-stroke 125 has little below its peak, so out of
// corners it gives up a fifth of that power to the 250 four-strokes.
constexpr double REFERENCE_POWER_TO_MASS = 12950;
// How much of a power shortfall shows in the pace: lap times follow power
// only loosely (corners and jumps are ridden at the lines' speeds).
constexpr double POWER_WEIGHT = 0.2;
// The band starts at this share of the change-up rpm.
constexpr double EXIT_RPM_SHARE = 0.5;

}  // namespace

double bike_power_to_mass(const bike_spec &spec, double total_mass) {
  if (!(total_mass > 0)) return 0;
  // The mean power from a corner exit's rpm up to the change: a peaky engine
  // gives less of it than one with a broad spread of torque.
  double sum = 0;
  int n = 0;
  for (int i = 1; i < TORQUE_ENTRIES; i++) {
    const double rpm = i * 500.0;
    if (rpm < EXIT_RPM_SHARE * spec.upshift_rpm || rpm > spec.upshift_rpm) continue;
    sum += spec.torque_open[i] * rpm;
    n++;
  }
  return n > 0 ? sum / n / total_mass : 0;
}

double bike_pace(double power_to_mass) {
  if (!(power_to_mass > 0)) return 1;
  double share = power_to_mass / REFERENCE_POWER_TO_MASS;
  if (share > 1) share = 1;
  return 1 - POWER_WEIGHT * (1 - share);
}

double rider_pace(int personality, int rider_number) {
  double p = 1;
  switch (personality) {
    case PERSONALITY_BROM: p = 1.0; break;      // reacts first, rides closest to the limit
    case PERSONALITY_QUOREL: p = 0.985; break;  // plays the race, not the lap
    case PERSONALITY_VASK: p = 0.975; break;    // careful
    default: p = 0.985; break;
  }
  // A fixed trait per rider: 0 .. -1.5 %, spread over the numbers.
  const int n = rider_number < 0 ? 0 : rider_number;
  p -= 0.015 * ((n * 37) % 11) / 10.0;
  return p;
}

double robot_pace(const bike *b, int personality) {
  if (!b) return 1;
  double p = bike_pace(bike_power_to_mass(b->spec, b->total_mass)) * rider_pace(personality, atoi(b->rider_number));
  return p < PACE_MIN ? PACE_MIN : p > PACE_MAX ? PACE_MAX : p;
}

namespace {

// 16 well-mixed bits of the three numbers.
uint32_t form_bits(uint32_t h) {
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h & 0xffffu;
}

}  // namespace

double section_form(int rider_number, int section, int race) {
  const uint32_t h = (uint32_t)rider_number * 0x9E3779B1u ^ (uint32_t)section * 0x85EBCA77u ^ (uint32_t)race * 0xC2B2AE3Du;
  return FORM_MIN + (FORM_MAX - FORM_MIN) * (double)form_bits(h) / 65535.0;
}

double lap_form(int rider_number, int lap, int race) {
  if (lap <= 0) return 1;
  const uint32_t h = (uint32_t)rider_number * 0x27D4EB2Fu ^ (uint32_t)lap * 0x165667B1u ^ (uint32_t)race * 0xD3A2646Cu;
  return LAP_FORM_MIN + (LAP_FORM_MAX - LAP_FORM_MIN) * (double)form_bits(h) / 65535.0;
}

int lap_mistake_gate(int rider_number, int lap, int race, int gates) {
  if (lap <= 0 || gates <= 0) return -1;
  const uint32_t h = (uint32_t)rider_number * 0x61C88647u ^ (uint32_t)lap * 0x7FEB352Du ^ (uint32_t)race * 0x846CA68Bu;
  const uint32_t bits = form_bits(h);
  if ((double)(bits & 0xffu) / 256.0 >= MISTAKE_CHANCE) return -1;
  return (int)((bits >> 8) % (uint32_t)gates);
}
