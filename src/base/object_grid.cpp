/*
 * Object indices are bucketed into a fixed square of cells so that objects near a point can be
 * found. object_grid_clear sets the side length and empties the cells but keeps their memory.
 * object_grid_insert adds an index to every cell its square of half-width radius covers.
 * object_grid_query gathers the indices from the cells around a point, and object_grid_free
 * releases all memory.
 */
#include "base/object_grid.h"

#include <cmath>
#include <cstdlib>

#include "base/alloc.h"

// A growable list: capacity starts at 16 and doubles.
struct index_list {
  int *items;
  int count, capacity;
};

static index_list cells[OBJECT_GRID_CELLS][OBJECT_GRID_CELLS];
static index_list scratch[2];
static float grid_side = 1;

static void list_push(index_list *l, int v) {
  grow_array(&l->items, &l->capacity, l->count);
  l->items[l->count++] = v;
}

int object_grid_cell(float u, float side) {
  // Only the band from 0.125 to 0.875 of the side spreads over the cells, and values outside it
  // clamp to the edge cells. For example, u = side / 2 gives 0.375 * 4 / 3 = 0.5, the cell at half
  // of OBJECT_GRID_CELLS.
  double c = std::floor(((double)u / side - 0.125) * 4.0 / 3.0 * (double)OBJECT_GRID_CELLS);
  if (!(c >= 0)) return 0;  // also catches NaN
  return c > OBJECT_GRID_CELLS - 1 ? OBJECT_GRID_CELLS - 1 : (int)c;
}

void object_grid_clear(float side) {
  // A side of zero, a negative side or NaN falls back to 1, so the division in object_grid_cell
  // stays finite.
  grid_side = side > 0 ? side : 1;
  for (auto &row : cells)
    for (index_list &l : row) l.count = 0;
}

void object_grid_insert(int index, float x, float z, float radius) {
  int x0 = object_grid_cell(x - radius, grid_side), x1 = object_grid_cell(x + radius, grid_side);
  int z0 = object_grid_cell(z - radius, grid_side), z1 = object_grid_cell(z + radius, grid_side);
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) list_push(&cells[cz][cx], index);
}

// Merges two ascending lists into out without duplicates; a list that can't
// grow drops the rest of the merge.
static void merge(const index_list &a, const index_list &b, index_list *out) {
  out->count = 0;
  int i = 0, j = 0;
  while (i < a.count || j < b.count) {
    int v;
    if (j >= b.count || (i < a.count && a.items[i] < b.items[j]))
      v = a.items[i++];
    else if (i >= a.count || b.items[j] < a.items[i])
      v = b.items[j++];
    else {
      // An index present in both lists is written once, so an object inserted into several cells
      // is returned once.
      v = a.items[i++];
      j++;
    }
    list_push(out, v);
  }
}

const int *object_grid_query(float x, float z, int *count) {
  const float h = OBJECT_QUERY_HALF_SIZE;
  int x0 = object_grid_cell(x - h, grid_side), x1 = object_grid_cell(x + h, grid_side);
  int z0 = object_grid_cell(z - h, grid_side), z1 = object_grid_cell(z + h, grid_side);
  // A query within one cell returns that cell's own list without copying.
  if (x0 == x1 && z0 == z1) {
    *count = cells[z0][x0].count;
    return cells[z0][x0].items;
  }
  // Pairwise merge, alternating between the two scratch lists.
  int current = 0;
  scratch[0].count = 0;
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) {
      // Each cell is merged with the running result into the other scratch list. The returned list
      // is overwritten by the next query that spans more than one cell.
      merge(scratch[current], cells[cz][cx], &scratch[1 - current]);
      current = 1 - current;
    }
  *count = scratch[current].count;
  return scratch[current].items;
}

void object_grid_free() {
  for (auto &row : cells)
    for (index_list &l : row) {
      free(l.items);
      l = index_list{nullptr, 0, 0};
    }
  for (index_list &l : scratch) {
    free(l.items);
    l = index_list{nullptr, 0, 0};
  }
}
