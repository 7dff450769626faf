// Statue models and their pictures, each covering its collision shape: the
// start gate (a steel plate hinged at the origin, lying forward of the hinge),
// the hay bale (4 x 2 x 2 ft), the tyre stack (tyres 2.2 ft across) and the
// finish arch (posts at x = +-16.5 with a "FINISH" banner overhead) and the
// tuff block (8 x 1.5 x 1.2 ft, yellow plastic).
#include <cmath>
#include <cstdio>

#include "datakit.h"
#include "jm_write.h"
#include "kit_names.h"
#include "kit_pictures.h"

namespace {

bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// Grey steel scaled by noise. Only rows 0 to 31 are striped, because rows 32 to 63 have an odd y /
// 32 and rows from 64 on fail y < 64.
kit_picture gate_picture() {
  kit_picture p = picture_make(256, 256, 3, 150, 154, 160, 255);
  uint32_t s = name_seed(KIT_STARTGATE_PICTURE);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      float n = 0.85f + 0.3f * fbm_periodic(s, x / 16.0f, y / 16.0f, 16, 3);
      bool stripe = (y / 32) % 2 == 0 && y < 64;
      unsigned char *q = picture_at(&p, x, y);
      // fmin caps each channel at 255 where the noise factor pushes it above.
      q[0] = (unsigned char)std::fmin(255.0f, (stripe ? 230 : 150) * n);
      q[1] = (unsigned char)std::fmin(255.0f, (stripe ? 190 : 154) * n);
      q[2] = (unsigned char)std::fmin(255.0f, (stripe ? 30 : 160) * n);
    }
  return p;
}

kit_picture hay_picture() {
  kit_picture p = picture_make(256, 256, 4, 210, 180, 100, 255);
  uint32_t s = name_seed(KIT_HAYBALE_PICTURE);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      // Dividing x by 12 but y by only 1.5 stretches the noise along x, giving long straw streaks.
      // The second, finer noise term adds grain.
      float straw = noise_periodic(s, x / 12.0f, y / 1.5f, 21);
      float n = 0.7f + 0.5f * straw + 0.1f * noise_periodic(s + 1, x / 2.0f, y / 2.0f, 128);
      unsigned char *q = picture_at(&p, x, y);
      q[0] = (unsigned char)std::fmin(255.0f, 214 * n), q[1] = (unsigned char)std::fmin(255.0f, 180 * n);
      q[2] = (unsigned char)std::fmin(255.0f, 96 * n);
    }
  // Two twine bands, each 4 rows tall, starting at rows 80 and 176.
  for (int k : {80, 176}) picture_rect(&p, 0, (float)k, 256, (float)k + 4, 200, 60, 40, 1);  // twine
  return p;
}

kit_picture tyre_picture() {
  kit_picture p = picture_make(256, 256, 4, 30, 30, 32, 255);
  uint32_t s = name_seed(KIT_TYRESTACK_PICTURE);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      // Columns switch every 8 pixels between factors 0.8 and 1.1 to draw tread blocks, then noise
      // varies each block.
      float tread = ((x / 8) % 2 ? 0.8f : 1.1f) * (0.9f + 0.2f * noise_periodic(s, x / 4.0f, y / 4.0f, 64));
      unsigned char *q = picture_at(&p, x, y);
      q[0] = q[1] = (unsigned char)(34 * tread), q[2] = (unsigned char)(36 * tread);
    }
  // A white band over rows 112 to 144, painted over the tread.
  picture_rect(&p, 0, 112, 256, 144, 236, 236, 236, 1);  // painted white band
  return p;
}

kit_picture arch_picture() {
  // The top half (rows 0 to 127) holds the red banner and the bottom half holds the posts.
  kit_picture p = picture_make(512, 256, 4, 230, 40, 36, 255);
  // Dark strips at the banner's top edge and along rows 120 to 128, where the banner meets the
  // post half.
  picture_rect(&p, 0, 0, 512, 8, 30, 30, 34, 1);
  picture_rect(&p, 0, 120, 512, 128, 30, 30, 34, 1);
  // The measured width centres the word: x = (512 - w) / 2.
  float w = kit_text_width("FINISH", 88, 1);
  kit_text_outlined(&p, "FINISH", (512 - w) / 2, 96, 88, 1, 255, 255, 255, 3);
  // Bottom half: the posts, chequered.
  for (int y = 128; y < 256; y += 16)
    for (int x = 0; x < 512; x += 16) {
      // Squares alternate on (x + y) / 16. For x = 16, y = 128 that is 9, which is odd, so the
      // square is light.
      bool dark = ((x + y) / 16) % 2 == 0;
      picture_rect(&p, (float)x, (float)y, x + 16.0f, y + 16.0f, dark ? 24.0f : 240.0f, dark ? 24.0f : 240.0f,
                   dark ? 24.0f : 240.0f, 1);
    }
  return p;
}

// Yellow moulded plastic with a dark band at the foot and the series name.
kit_picture tuff_picture() {
  kit_picture p = picture_make(512, 128, 4, 232, 186, 28, 255);
  uint32_t s = name_seed(KIT_TUFFBLOCK_PICTURE);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 512; x++) {
      float n = 0.9f + 0.12f * fbm_periodic(s, x / 8.0f, y / 8.0f, 64, 3);
      // Rows 0 to 5 and 122 to 127 are darkened to 78%.
      if (y < 6 || y > 121) n *= 0.78f;  // moulded edges
      unsigned char *q = picture_at(&p, x, y);
      // The noise scales the base yellow already stored in each pixel by picture_make.
      q[0] = (unsigned char)std::fmin(255.0f, q[0] * n), q[1] = (unsigned char)std::fmin(255.0f, q[1] * n);
      q[2] = (unsigned char)std::fmin(255.0f, q[2] * n);
    }
  // A dark foot band over rows 100 to 128, in the same colour as the lettering.
  picture_rect(&p, 0, 100, 512, 128, 24, 36, 84, 1);
  float w = kit_text_width("KORVATH", 64, 1.1f);
  kit_text_draw(&p, "KORVATH", (512 - w) / 2, 86, 64, 1.1f, 24, 36, 84, 1);
  return p;
}

}  // namespace

// Picks geometry by model name and always pushes exactly one mesh. A name matching no branch
// yields a default, empty mesh.
void statue_models(const char *name, std::vector<jm_mesh> *out) {
  out->clear();
  jm_mesh m;
  std::string n = name;
  if (n == KIT_STARTGATE_MODEL) {
    m.shininess = 40, m.specular[0] = m.specular[1] = m.specular[2] = 0.6f;
    // The plate spans z from -1.8 to 0 and y from -0.3 to 0.05. It lies forward of the hinge at
    // the origin and mostly below the ground, matching its collision shape.
    jm_box(&m, -2.25f, -0.3f, -1.8f, 2.25f, 0.05f, 0.0f, {0, 0, 1, 1});        // plate
    jm_box(&m, -2.25f, -0.12f, -0.12f, 2.25f, 0.12f, 0.12f, {0, 0.5f, 1, 1});  // hinge bar
  } else if (n == KIT_HAYBALE_MODEL) {
    m.shininess = 4, m.specular[0] = m.specular[1] = m.specular[2] = 0.05f;
    jm_box(&m, -2, 0, -1, 2, 2, 1, {0, 0, 1, 1});
  } else if (n == KIT_TYRESTACK_MODEL) {
    m.shininess = 8, m.specular[0] = m.specular[1] = m.specular[2] = 0.1f;
    // Four rings whose third and fourth arguments step up by 0.65 per ring, each span being 0.6.
    for (int k = 0; k < 4; k++) jm_ring(&m, 0, 0, 0.65f * k, 0.65f * k + 0.6f, 0.6f, 1.1f, 12, {0, 0, 1, 1});
  } else if (n == KIT_TUFFBLOCK_MODEL) {
    m.shininess = 24, m.specular[0] = m.specular[1] = m.specular[2] = 0.25f;
    const float l = KIT_TUFFBLOCK_HALF_LENGTH, w = KIT_TUFFBLOCK_HALF_WIDTH, h = KIT_TUFFBLOCK_HEIGHT;
    // The body stops 0.2 short of the full height. A cap inset by 0.15 along x and 0.2 along z
    // fills the rest, giving the rounded top.
    jm_box(&m, -l, 0, -w, l, h - 0.2f, w, {0, 0, 1, 1});
    jm_box(&m, -l + 0.15f, h - 0.2f, -w + 0.2f, l - 0.15f, h, w - 0.2f, {0, 0, 1, 0.1f});  // rounded top
  } else if (n == KIT_ARCH_MODEL) {
    m.shininess = 16;
    // Each post is 1.2 ft square and 11 ft tall, centred on x = ±KIT_ARCH_HALF_SPAN. The banner
    // box below runs from 8.5 to 11.5 ft, across both posts.
    for (float x : {-KIT_ARCH_HALF_SPAN, KIT_ARCH_HALF_SPAN}) jm_box(&m, x - 0.6f, 0, -0.6f, x + 0.6f, 11, 0.6f, {0, 0.5f, 0.25f, 1});
    jm_box(&m, -KIT_ARCH_HALF_SPAN - 0.6f, 8.5f, -0.25f, KIT_ARCH_HALF_SPAN + 0.6f, 11.5f, 0.25f, {0, 0, 1, 0.5f});
  }
  out->push_back(m);
}

bool statues_models_write(const std::string &root) {
  struct item {
    const char *model, *picture;
    kit_picture (*paint)();
  } items[] = {{KIT_STARTGATE_MODEL, KIT_STARTGATE_PICTURE, gate_picture},
               {KIT_HAYBALE_MODEL, KIT_HAYBALE_PICTURE, hay_picture},
               {KIT_TYRESTACK_MODEL, KIT_TYRESTACK_PICTURE, tyre_picture},
               {KIT_ARCH_MODEL, KIT_ARCH_PICTURE, arch_picture},
               {KIT_TUFFBLOCK_MODEL, KIT_TUFFBLOCK_PICTURE, tuff_picture}};
  // Each model is written before its picture. The first failure returns at once, so files written
  // earlier stay in place.
  for (const item &it : items) {
    std::vector<jm_mesh> meshes;
    statue_models(it.model, &meshes);
    std::string path = kit_file(root, it.model);
    if (!jm_write(path, meshes, 0, nullptr)) return fail(path);
    path = kit_file(root, it.picture);
    kit_picture p = it.paint();
    // The picture name's extension picks the writer: a path ending in ".ppm" gets PPM, and
    // anything else, including names of four characters or fewer, gets PNG.
    bool ok = path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0 ? picture_write_ppm(path, p)
                                                                               : picture_write_png(path, p, nullptr);
    if (!ok) return fail(path);
  }
  return true;
}
