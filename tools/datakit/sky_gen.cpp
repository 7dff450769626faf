// The sky: one direction function (deep blue overhead, a hazy horizon in the
// fog colour, clouds, the sun disc at the kit's sun, distant hills fading into
// haze below the horizon) sampled for the five faces of the sky box and for
// the angular environment map; and the three flare pictures.
//
// The sky box shows each face from texel 1/128 to 127/128, so texel s maps to
// the face coordinate (s - 1/128) / (126/128): neighbouring faces meet.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int FACE = 512, ENV = 256;

struct vec3 {
  float x, y, z;
};
vec3 norm(vec3 v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct sky_rgb {
  float r, g, b;
};
sky_rgb mix(sky_rgb a, sky_rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

const uint32_t SEED = name_seed(KIT_SKY_N);

// Elevation (radians) of the distant hill line at a direction's azimuth.
float hill_top(vec3 d) {
  float az = std::atan2(d.x, -d.z) / (2 * PI) + 0.5f;  // 0..1 round the horizon
  return -0.005f + 0.045f * fbm_periodic(SEED + 3, az * 24, 0.5f, 24, 4) - 0.012f;
}

// One sky's colours and sun; the daylight sky and the dusk sky share the rest.
struct sky_look {
  const char *faces[5];  // north, east, south, west, up
  const char *env;
  vec3 sun;              // towards the sun
  sky_rgb haze, zenith, cloud, glow, hills_near, hills_far;
};

const sky_look DAY = {{KIT_SKY_N, KIT_SKY_E, KIT_SKY_S, KIT_SKY_W, KIT_SKY_U}, KIT_SKY_ENV,
                      {KIT_SUN_VECTOR[0], KIT_SUN_VECTOR[1], KIT_SUN_VECTOR[2]},
                      {KIT_FOG_COLOR[0] * 255, KIT_FOG_COLOR[1] * 255, KIT_FOG_COLOR[2] * 255},
                      {38, 86, 168}, {246, 246, 250}, {255, 250, 236}, {128, 146, 130}, {96, 112, 76}};
// Dusk: the sun low in the west-south-west, an orange band along the horizon
// under a deep blue, clouds lit pink from below, hills dark against it.
const sky_look DUSK = {{KIT_DUSK_SKY_N, KIT_DUSK_SKY_E, KIT_DUSK_SKY_S, KIT_DUSK_SKY_W, KIT_DUSK_SKY_U}, KIT_DUSK_SKY_ENV,
                       {KIT_DUSK_SUN_VECTOR[0], KIT_DUSK_SUN_VECTOR[1], KIT_DUSK_SUN_VECTOR[2]},
                       {KIT_DUSK_FOG_COLOR[0] * 255, KIT_DUSK_FOG_COLOR[1] * 255, KIT_DUSK_FOG_COLOR[2] * 255},
                       {26, 34, 84}, {214, 150, 150}, {255, 196, 110}, {84, 70, 78}, {44, 44, 40}};

sky_rgb sky_at(const sky_look &look, vec3 d) {
  const sky_rgb haze = look.haze;
  const sky_rgb zenith = look.zenith;
  float el = std::asin(std::clamp(d.y, -1.0f, 1.0f));
  vec3 sun = norm(look.sun);
  float sun_angle = std::acos(std::clamp(dot(d, sun), -1.0f, 1.0f));
  sky_rgb c;
  float top = hill_top(d);
  if (el >= top) {
    float up = std::max(0.0f, d.y);
    c = mix(zenith, haze, std::pow(1 - up, 3.0f));
    // Clouds on a plane overhead, thinning towards the horizon and near the sun.
    if (d.y > 0.03f) {
      float px = d.x / d.y * 1.6f, pz = d.z / d.y * 1.6f;
      float n = fbm_periodic(SEED + 1, px + 50, pz + 50, 256, 5);
      float cover = smoothstep01((n - 0.52f) / 0.16f) * smoothstep01((d.y - 0.03f) / 0.15f);
      cover *= smoothstep01((sun_angle - 0.2f) / 0.15f);
      float shade = 0.82f + 0.18f * fbm_periodic(SEED + 2, px * 3 + 9, pz * 3 + 9, 768, 3);
      c = mix(c, {look.cloud.r * shade, look.cloud.g * shade, look.cloud.b * shade}, 0.85f * cover);
    }
  } else {
    // Hills: bluish-green and hazy just under their line, greener further down.
    float depth = std::clamp((top - el) / 0.2f, 0.0f, 1.0f);
    sky_rgb hills = mix(look.hills_near, look.hills_far, depth);
    float tex = fbm_periodic(SEED + 4, (std::atan2(d.x, -d.z) / (2 * PI) + 0.5f) * 96, el * 40 + 50, 96, 3);
    hills = mix(hills, {hills.r * 0.85f, hills.g * 0.9f, hills.b * 0.85f}, tex);
    c = mix(haze, hills, 0.35f + 0.4f * depth);
  }
  // The sun: a white disc and a glow that keeps it above 223 on coarse levels.
  float glow = std::exp(-sun_angle / 0.12f);
  c = mix(c, look.glow, std::min(1.0f, 1.2f * glow));
  if (sun_angle < 0.07f) c = {255, 255, 255};
  // Never exactly the clear colour, so a missed pixel shows.
  if (std::lround(c.r) == 50 && std::lround(c.g) == 153 && std::lround(c.b) == 204) c.b += 1;
  return c;
}

void put(kit_picture *p, int x, int y, sky_rgb c) {
  unsigned char *q = picture_at(p, x, y);
  q[0] = (unsigned char)std::lround(std::clamp(c.r, 0.0f, 255.0f));
  q[1] = (unsigned char)std::lround(std::clamp(c.g, 0.0f, 255.0f));
  q[2] = (unsigned char)std::lround(std::clamp(c.b, 0.0f, 255.0f));
}

struct face_def {
  const char *name;
  vec3 centre, right, up;
};
// Faces seen from inside; the up face has its top edge to the north.
const face_def FACES[5] = {
    {KIT_SKY_N, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {KIT_SKY_E, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {KIT_SKY_S, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {KIT_SKY_W, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {KIT_SKY_U, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
};

bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// White flare elements, the shape in alpha (drawn additively).
kit_picture flare(int kind) {
  const int S = 128;
  kit_picture p = picture_make(S, S, 4, 255, 255, 255, 0);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      float r = std::hypot(x + 0.5f - S / 2.0f, y + 0.5f - S / 2.0f) / (S / 2.0f);
      float a = 0;
      if (kind == 0)
        a = std::exp(-r * 4.0f) * (1 - smoothstep01((r - 0.8f) / 0.2f)) + 0.5f * std::max(0.0f, 1 - r / 0.15f);
      else if (kind == 1)
        a = std::exp(-std::pow((r - 0.82f) / 0.05f, 2.0f)) * 0.9f;
      else
        a = 0.7f * (1 - smoothstep01((r - 0.55f) / 0.35f));
      picture_at(&p, x, y)[3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
    }
  return p;
}

kit_picture sky_face_of(const sky_look &look, int face) {
  kit_picture p = picture_make(FACE, FACE, 3, 0, 0, 0, 255);
  const face_def &f = FACES[face];
  for (int j = 0; j < FACE; j++)
    for (int i = 0; i < FACE; i++) {
      float a = ((i + 0.5f) / FACE - 1 / 128.0f) / (126 / 128.0f), b = ((j + 0.5f) / FACE - 1 / 128.0f) / (126 / 128.0f);
      float X = 2 * a - 1, Y = 1 - 2 * b;
      vec3 d = norm({f.centre.x + X * f.right.x + Y * f.up.x, f.centre.y + X * f.right.y + Y * f.up.y,
                     f.centre.z + X * f.right.z + Y * f.up.z});
      put(&p, i, j, sky_at(look, d));
    }
  return p;
}

}  // namespace

kit_picture sky_face(int face) { return sky_face_of(DAY, face); }

namespace {

bool sky_look_write(const std::string &root, const sky_look &look) {
  for (int k = 0; k < 5; k++) {
    std::string path = kit_file(root, look.faces[k]);
    if (!picture_write_ppm(path, sky_face_of(look, k))) return fail(path);
  }
  // Angular map: radius from the centre grows with the angle from straight up.
  kit_picture env = picture_make(ENV, ENV, 3, 0, 0, 0, 255);
  for (int j = 0; j < ENV; j++)
    for (int i = 0; i < ENV; i++) {
      float dx = (i + 0.5f) / ENV - 0.5f, dz = (j + 0.5f) / ENV - 0.5f, r = std::hypot(dx, dz);
      float th = std::min(r, 0.5f) * 2 * PI;
      vec3 d = r > 0 ? vec3{std::sin(th) * dx / r, std::cos(th), std::sin(th) * dz / r} : vec3{0, 1, 0};
      sky_rgb c = sky_at(look, d);
      if (d.y < -0.05f) c = mix(c, look.hills_far, std::min(1.0f, (-d.y - 0.05f) * 4));  // the ground below
      put(&env, i, j, c);
    }
  std::string path = kit_file(root, look.env);
  return picture_write_ppm(path, env) || fail(path);
}

}  // namespace

bool sky_write(const std::string &root) {
  if (!sky_look_write(root, DAY) || !sky_look_write(root, DUSK)) return false;
  std::string path;
  const char *flares[3] = {KIT_FLARE_SUN_PICTURE, KIT_FLARE_RING_PICTURE, KIT_FLARE_SPOT_PICTURE};
  for (int k = 0; k < 3; k++) {
    path = kit_file(root, flares[k]);
    if (!picture_write_png(path, flare(k), nullptr)) return fail(path);
  }
  return true;
}
