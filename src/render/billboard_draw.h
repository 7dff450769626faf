// Billboard drawing: every billboard and roost particle in front of the
// camera, farthest first, as camera-facing quads standing on their bottom
// edge, blended and batched by texture.
//
// The order comes from keys (depth along the camera's backward axis, biased
// by the camera and clamped, so order holds on any terrain size) sorted by a
// stable radix sort, then regrouped by the batching lookahead
// (`billboard_optimize_lookahead`, read every frame; 1 or less is off).
// Main thread only; the pieces below the drawing call make no GL call.
#pragma once
#include <cstdint>
#include <vector>

struct billboard;

// Draws the table from the camera (position, rotation as in render/camera.h)
// and counts binds and billboards in the render statistics.
void billboards_draw(const float camera_position[3], const float camera_rotation[9]);

// --- pieces without GL (tests, benchmarks) ------------------------------------------
// The key of a point at depth `along` (v . (p - camera)) ahead: ascending is
// farthest first; the camera itself has BILLBOARD_CAMERA_KEY.
constexpr uint32_t BILLBOARD_CAMERA_KEY = 0x80000000u;
uint32_t billboard_key(double along);
// Indices of the billboards that take part (texture and alpha not 0, in
// front of the camera) with their keys; the first `pool` of the table are
// particles, whose key adds their width to the depth and which take part only
// from particle_clearance(width) in front of the camera (three widths, at
// least 1.5 ft), so no particle covers much of the view.
double particle_clearance(double width);
void billboard_collect(const billboard *items, int count, int pool, const float camera_position[3],
                       const float backward[3], std::vector<int32_t> *order, std::vector<uint32_t> *keys);
// Sorts `order` by `keys` (parallel), ascending, equal keys kept in order.
void billboard_radix_sort(std::vector<int32_t> *order, std::vector<uint32_t> *keys);
// Moves, for each position, the first billboard with the same texture within
// the next lookahead - 1 positions up behind it, unless a billboard between
// overlaps it; `right` is the horizontal axis across the view (x, z).
void billboard_batch(const billboard *items, std::vector<int32_t> *order, int lookahead, const float right[2]);
// The horizontal axis across the view for the backward axis, or the
// camera's right axis (x, z of `camera_right`) when looking straight up or down.
void billboard_right(const float backward[3], const float camera_right[3], float out[2]);
