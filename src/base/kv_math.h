// Small math helpers shared by every layer: pi, clamping and 3-vector dot and
// cross products. Plain inline functions over arrays of three, in float and in
// double; the expressions are the ones the simulation's results were made with,
// so swapping a local copy for these changes no result.
#pragma once

inline constexpr double PI = 3.14159265358979323846;

inline double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
inline void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
