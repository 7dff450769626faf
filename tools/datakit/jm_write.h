// Model meshes as the game's ".jm" text files: "JM1" (rigid meshes) or "JM2"
// (skinned, with a bone count and skeleton name), each mesh a header
// "shininess intensity r g b vertices triangles", then per vertex position,
// normal and texture coordinates (t written with 0 at the picture's bottom),
// and bone weights for skinned meshes, then per triangle three indices,
// counter-clockwise seen from the front. Environment meshes (shininess -1)
// are written last. Builders add boxes and rings with outward normals.
#pragma once
#include <string>
#include <vector>

struct jm_vertex {
  float p[3], n[3], uv[2];  // uv: s, and t with 0 at the top row of the picture
};

struct jm_mesh {
  float shininess = 32, intensity = 0, specular[3] = {0.3f, 0.3f, 0.3f};
  std::vector<jm_vertex> vertices;
  std::vector<int> triangles;  // 3 per triangle
  std::vector<float> weights;  // bone_count per vertex, skinned meshes only
};

// A texture region in picture fractions (s to the right, t down from the top).
struct jm_uv {
  float s0, t0, s1, t1;
};

// An axis-aligned box; every face maps the whole region.
void jm_box(jm_mesh *m, float x0, float y0, float z0, float x1, float y1, float z1, jm_uv uv);
// A ring about the y axis from y0 to y1 between radii r0 (inside, 0 for a
// solid cylinder) and r1, with `segments` sides: outer and inner walls, top
// and bottom; the walls map the region around, the caps its centre.
void jm_ring(jm_mesh *m, float cx, float cz, float y0, float y1, float r0, float r1, int segments, jm_uv uv);
int jm_triangle_count(const std::vector<jm_mesh> &meshes);
// Writes "JM1" when bone_count is 0, else "JM2 bone_count skeleton".
bool jm_write(const std::string &path, const std::vector<jm_mesh> &meshes, int bone_count, const char *skeleton);
