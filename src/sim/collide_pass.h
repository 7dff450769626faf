// The collision pass of one game tick, before the world step: each bike
// against the ground and the placed objects near it, then the bike pairs,
// fastest bike first. The game tick and the collision tests both run it, so
// the contact joints enter the world in the same order in both.
// Main thread only; needs the world, the object grid and the placed objects.
#pragma once

struct bike;

// Ground contacts, the fence at the terrain's edge (sim/border.h), then contacts with each placed object in the bike's grid
// cell (a touched object remembers the tick).
void collide_with_objects(bike *b);
// Sorts bikes[0..n) fastest first (n <= the slot count) and joins each pair
// the broad phase finds near, or that is still being pulled apart.
void collide_bike_pairs(bike **bikes, int n);
