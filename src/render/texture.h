// The texture manager: one cache entry per picture name, so a name loaded
// twice yields the same GL texture. It decides wrapping from the name, drops
// the largest levels of big pictures by the texture detail, resamples sides
// that are not powers of two, uploads every level, counts the bytes uploaded,
// plays ".seq" animations, finds companion normal and specular maps, and
// deletes what a new track no longer uses.
//
// Promises: a texture name is a GL texture (non-zero) or 0 for failure;
// failures are never cached. Entries stamped 0 (loaded before the first track)
// live for the whole run. Pictures above the chain cap or GL's largest side
// are refused or reduced, never uploaded whole. Main thread (GL context) only.
#pragma once
#include <cstdint>

enum {
  TEXTURE_SEQ_MAX = 4096,                     // steps and frames of one ".seq"
  TEXTURE_DETAIL_SIDE = 128,                  // sides at or below this are never dropped
};
// Largest mip chain (bytes) a load may build: bigger pictures fail the load.
constexpr uint64_t TEXTURE_CHAIN_CAP = 256ull << 20;

struct texture_entry {
  uint32_t id;          // GL texture name
  int32_t generation;   // 0 = permanent
  int32_t size;         // bytes uploaded when it was loaded
  char *name;           // as requested, without a leading "!"
};

struct texture_frame {
  int32_t width, height, channels;
  unsigned char *pixels;  // whole mip chain
};

struct texture_animation {
  uint32_t id;
  int32_t sequence_length, current_frame, ticks_per_step, loop, start_tick;
  bool stopped;
  int32_t frame_count;
  texture_frame *frames;
  int32_t *sequence;
  int32_t uploads;  // sub-image uploads so far (for tests and statistics)
};

struct texture_manager {
  texture_entry *entries;
  int32_t count, capacity;
  texture_animation *animations;
  int32_t animation_count, animation_capacity;
  int32_t texture_generation;
  uint64_t texture_memory;
  int32_t max_side;          // GL_MAX_TEXTURE_SIZE, read on first use
  bool fake_edge_error;      // tests: pretend GL_CLAMP_TO_EDGE was refused
};
extern texture_manager textures;

// The name's texture from the cache or loaded; 0 on failure. A leading "!"
// keeps every level (no detail drop) and is not part of the cache key.
uint32_t load_texture(const char *name);
// The name a cached texture was loaded under, or nullptr.
const char *texture_name_of(uint32_t texture);
// A GL texture from a whole chain (3 or 4 channels), every level down to 1x1.
uint32_t create_texture(const unsigned char *chain, int width, int height, int channels, bool repeat_s,
                        bool repeat_t);
// Binds to GL_TEXTURE_2D and counts the bind in the render statistics.
void bind_texture(uint32_t texture);

void start_texture_animation(uint32_t texture, int32_t start_tick);
void stop_texture_animation(uint32_t texture);
// Once per frame with the current tick; uploads only when a frame changes.
void update_texture_animations(int32_t tick);
texture_animation *texture_animation_of(uint32_t texture);

// Companion maps. The object rule (statues) tries the texture name, then the
// model name; the part rule (bikes) a primary name, then a fallback. Both
// return 0 when no map loads or the shader path could not use one.
enum texture_map_rule { MAP_RULE_OBJECT, MAP_RULE_PART };
uint32_t find_normal_map(const char *first, const char *second, texture_map_rule rule);
uint32_t find_spec_map(const char *first, const char *second, texture_map_rule rule);

// An uncached, clamped RGBA texture with the text painted in the digit fonts
// and a transparent one-pixel frame on every level.
uint32_t make_text_texture(const char *text, int width, int height);

// A new track: the generation rises and the memory count starts again.
void texture_new_generation();
// Deletes entries stamped with an older non-zero generation, then the
// animations whose texture is gone.
void delete_stale_textures();
// Deletes everything (shutdown, tests).
void textures_release_all();

// --- pieces without GL -------------------------------------------------------
// Wrapping from the name: "-hrepeat." s only, "-vrepeat." t only, "-repeat." both.
void texture_wrap_from_name(const char *name, bool *repeat_s, bool *repeat_t);
// The edge's most common colour in 512 bins (RGB chains only), alpha 0.
void texture_border_colour(const unsigned char *rgb, int width, int height, float out[4]);
// A point-sampled chain of the next powers of two; nullptr when over the cap.
unsigned char *texture_resample(const unsigned char *chain, int width, int height, int channels, int *new_width,
                                int *new_height);
// Levels dropped from a power-of-two picture for `reduction`, then until both
// sides are at most `max_side`.
int texture_levels_dropped(int width, int height, int reduction, int max_side);
