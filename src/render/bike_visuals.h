// What a bike is drawn with: its bike_spec models (by stable id), its textures
// (the rider's choice, else the bike_spec one) with their companion maps, and its
// number plate. Created with the bike and deleted with it; which part draws
// with which texture is the world pass's business. Main thread only.
#pragma once
#include <cstdint>

struct bike;

enum bike_model_part {
  BIKE_MODEL_FRAME,
  BIKE_MODEL_FORK_UPPER,
  BIKE_MODEL_FORK_LOWER,
  BIKE_MODEL_SWINGARM,
  BIKE_MODEL_FRONT_WHEEL,
  BIKE_MODEL_REAR_WHEEL,
  BIKE_MODEL_RIDER_HEAD,
  BIKE_MODEL_RIDER_BODY,
  BIKE_MODEL_RIDER_BODY_FP,
  BIKE_MODEL_SIDE_PLATES,
  BIKE_MODEL_FRONT_PLATE,
  BIKE_MODEL_RIDER_PLATE,
  BIKE_MODEL_COUNT
};

enum bike_texture_part { BIKE_TEXTURE_GRAPHICS, BIKE_TEXTURE_WHEELS, BIKE_TEXTURE_RIDER, BIKE_TEXTURE_HELMET, BIKE_TEXTURE_COUNT };

enum { NUMBER_PLATE_SIDE = 128 };

struct bike_visuals {
  uint32_t models[BIKE_MODEL_COUNT];  // model ids, 0 where the file failed
  uint32_t textures[BIKE_TEXTURE_COUNT], normal_maps[BIKE_TEXTURE_COUNT], spec_maps[BIKE_TEXTURE_COUNT];
  uint32_t number_plate;  // uncached, deleted with the bike
};

bike_visuals *bike_visuals_load(const bike *b, const char *graphics_texture, const char *wheel_texture,
                                const char *gear_texture, const char *helmet_texture);
// With `gl` false (the context is gone) only the record is freed.
void bike_visuals_free(bike_visuals *v, bool gl);
