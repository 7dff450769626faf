/*
 * Prints one line to standard output each time the leading bike's completed-lap count rises,
 * measured after every game tick. Each line gives the resident memory, how many bikes have a
 * non-finite body value and how many passed a gate since the previous line. The module-level lap
 * and gate counts carry state from one report to the next.
 */
#include "soak_report.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "race/race_session.h"
#include "race/timing.h"
#include "sim/bike.h"
#include "sim/world.h"

namespace {

// Highest leader lap already reported; starts at 0, so the first report comes when any bike
// completes a lap.
int32_t reported_lap = 0;
// Each slot's gates_passed at the previous report; zero-initialised, so at the first report every
// bike with a gate passed counts as racing.
int32_t gates_at_report[BIKE_SLOT_COUNT];

// Reads the VmRSS figure from the Linux proc status file; -1 when the file can't be opened or has
// no such line.
long resident_kb() {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmRSS:", 6) == 0) sscanf(line + 6, "%ld", &kb);
  fclose(f);
  return kb;
}

bool all_finite(const dReal *v, int n) {
  for (int k = 0; k < n; k++)
    if (!std::isfinite(v[k])) return false;
  return true;
}

bool bike_finite(const bike *b) {
  // Checks body indices 0 to 6, skipping any that bike_body returns as null.
  for (int k = 0; k < 7; k++) {
    dBodyID body = bike_body(b, k);
    if (!body) continue;
    if (!all_finite(dBodyGetPosition(body), 3) || !all_finite(dBodyGetQuaternion(body), 4) ||
        !all_finite(dBodyGetLinearVel(body), 3) || !all_finite(dBodyGetAngularVel(body), 3))
      return false;
  }
  return true;
}

}  // namespace

void soak_report_tick() {
  int32_t lead = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s) && laps_completed(s) > lead) lead = laps_completed(s);
  // Example: the leader reaches lap 2 when reported_lap is 1, so one line is printed. Later ticks
  // still at 2 return here.
  if (lead <= reported_lap) return;
  reported_lap = lead;
  int bikes = 0, nonfinite = 0, racing = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    bikes++;
    if (!bike_finite(b)) nonfinite++;
    int32_t gates = race_timing.bikes[s].gates_passed;
    if (gates > gates_at_report[s]) racing++;
    gates_at_report[s] = gates;
  }
  printf("soak lap %d tick %d rss_kb %ld nonfinite %d racing %d of %d\n", (int)lead, (int)sim_tick,
         resident_kb(), nonfinite, racing, bikes);
  fflush(stdout);
}
