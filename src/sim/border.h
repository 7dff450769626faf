// The edge of the world: a fence along all four sides of the terrain square,
// BORDER_INSET feet inside its edge, that every bike part meets as a wall.
// It comes from the terrain's size alone, so every track has one without any
// data of its own. The fence is frictionless (a bike slides along it rather
// than climbing it) and stiff enough that no wheel or part gets through at
// racing speed. Main thread only; needs the world.
#pragma once

struct bike;
struct heightfield;

// Feet between the terrain's edge and the fence line.
inline constexpr double BORDER_INSET = 8;

// The square inside the fence; `active` is false without terrain or when the
// terrain is too small to hold a fence.
struct border_square {
  bool active;
  double low, high;  // on both ground axes
};
border_square border_of(const heightfield *hf);

// Contact joints pushing each part of the bike that reaches past the fence
// line back inside; true when any part touched.
bool bike_border_contacts(bike *b);
