#include "sim/collide_pass.h"

#include "base/game_clock.h"
#include "base/heap_sort.h"
#include "base/object_grid.h"
#include "sim/bike.h"
#include "sim/bike_bounds.h"
#include "sim/border.h"
#include "sim/collisions.h"
#include "sim/contact.h"
#include "sim/world.h"
#include "track/placed_objects.h"

void collide_with_objects(bike *b) {
  bike_ground_contacts(b);
  bike_border_contacts(b);
  const dReal *p = dBodyGetPosition(b->chassis);
  int count;
  const int *objects = object_grid_query((float)p[0], (float)p[2], &count);
  for (int i = 0; i < count; i++)
    if (bike_collide_object(b, objects[i])) placed_object_touched(objects[i], sim_tick);
}

// A bike with its speed, read once per tick instead of once per comparison;
// the sort makes the same comparisons, so it leaves the same order.
struct bike_by_speed {
  double speed;
  bike *b;
};

// Fastest first: 1 when the first bike is slower.
static int compare_speed(const void *a, const void *b) {
  double sa = ((const bike_by_speed *)a)->speed, sb = ((const bike_by_speed *)b)->speed;
  return sa < sb ? 1 : sa > sb ? -1 : 0;
}

void collide_bike_pairs(bike **bikes, int n) {
  if (n < 2) return;
  if (n > BIKE_SLOT_COUNT) n = BIKE_SLOT_COUNT;
  bike_by_speed order[BIKE_SLOT_COUNT];
  for (int i = 0; i < n; i++) order[i] = {bike_speed(bikes[i]), bikes[i]};
  heap_sort(order, n, sizeof order[0], compare_speed);
  for (int i = 0; i < n; i++) bikes[i] = order[i].b;
  bike_bound bounds[BIKE_SLOT_COUNT];
  for (int i = 0; i < n; i++) bounds[i] = bike_bound_of(bikes[i]);
  static_assert((int)BIKE_SLOT_COUNT <= (int)BIKE_BOUNDS_MAX, "the broad phase holds every slot");
  unsigned char near[BIKE_SLOT_COUNT * BIKE_SLOT_COUNT];
  bike_pairs_near(bounds, n, near);
  // The pairs in the same order as without the broad phase: contact joints
  // enter the world in that order. A pair being pulled apart still goes
  // through the call, which ends that.
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (near[i * n + j] || bikes[i]->separating || bikes[j]->separating) bike_collide_pair(bikes[i], bikes[j]);
}
