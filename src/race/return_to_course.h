// Return to Course: a rider who is off the course, stuck or down asks to be
// put back. After a fixed delay the bike is set down standing and at rest on
// the riding line nearest the last gate it passed (the start position before
// any gate), facing along the course. The rider has already been there, so
// with the wait it is never faster than riding on; gates passed are kept, so
// timing counts no gate skipped.
//
// Requests are taken for the local rider and the robots; the move itself
// happens inside the game tick (return_to_course_step), so it is
// deterministic, and what follows it (demos, peers) sees an ordinary change
// of the bike's state. Main thread only.
#pragma once
#include <cstdint>

// Seconds between the request and the bike being set down.
inline constexpr double RETURN_DELAY_SECONDS = 3;

// Where the bike would be set down now: ground position and heading (the
// heading h faces (-sin h, -cos h)). False without a bike or a course.
struct return_spot {
  double x, z, heading;
};
bool return_to_course_spot(int slot, return_spot *out);

// Starts the delay for the slot's bike; false (nothing changes) without a
// bike, before the gate drops, once the rider has finished or while a
// return is already under way.
bool return_to_course_request(int slot);
// Ticks left until the slot's bike is set down; 0 when none is under way.
int32_t return_to_course_pending(int slot);
// Once per tick per slot (the game tick's slot loop, before the bike's own
// step): counts the delay down, holds the bike still and sets it down when
// the delay is over.
void return_to_course_step(int slot);
// Forgets every request (race set-up).
void return_to_course_reset();
