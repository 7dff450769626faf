// The small 3-vector the model writers build their meshes with (float, in
// the model's own frame). Plain inline arithmetic; unit() of a zero vector is
// +z so a degenerate face still gets a normal.
#pragma once
#include <cmath>

namespace kit {

struct v3 {
  float x, y, z;
};
inline v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline v3 operator*(v3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(v3 a) { return std::sqrt(dot(a, a)); }
inline v3 unit(v3 a) {
  float l = length(a);
  return l > 0 ? a * (1 / l) : v3{0, 0, 1};
}
inline v3 of(const float *p) { return {p[0], p[1], p[2]}; }
inline v3 lerp(v3 a, v3 b, float t) { return a + (b - a) * t; }

}  // namespace kit
