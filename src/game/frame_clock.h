// Pacing real time into fixed ticks, shared by the game's loop and the bot
// client: how much time a frame grants, and how an online client stretches
// or shrinks it to follow the server's tick.
#pragma once
#include <cstdint>

// The real time one frame grants: lock-fps, warp and the 0.125 s cap; sleeps
// through the platform clock while the frame is shorter than one tick. The
// frame's length widens *shortest and *longest (each may be nullptr).
double frame_time_grant(double *now, double previous, float lock_fps, bool warp, double *shortest,
                        double *longest);
// Stretches or shrinks frame_dt so that sim_tick follows the server's tick.
double scale_to_server(double frame_dt, int32_t server_tick, int32_t sim_tick, int32_t race_start_tick);
