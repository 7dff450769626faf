// The ground renderer: a quadtree over the height samples switched on by
// distance and geometric error and drawn as crack-free triangle fans, and the
// ground textures those fans use (4 x 4 composed textures per detail level
// following the camera, one coarse texture per 64 x 64-tile block), composed
// from the tile pictures, the decals and the shading map.
//
// Per frame, the world pass calls, in this order:
//   ground_textures_update();                  // before its view is set up
//   ground_set_camera(position, forward);      // camera position, unit forward
//   ground_draw();                             // depth function ALWAYS
// and the main loop calls terrain_frame_update() (activation and shading
// budgets). ground_install fills the terrain's render operations so loading
// builds all of this; a terrain of size_shift below 6 then fails to load with
// "Bad height field parameters". Main thread (GL context) only.
#pragma once
#include <cstdint>
#include <vector>

struct data_stream;

struct heightfield;

enum { GROUND_LEVELS = 6, GROUND_SLOTS = 16, GROUND_MAX_DECALS_PIECES = 64, DECAL_GRID = 8 };

struct ground_slot {
  uint32_t texture;
  bool valid;     // shows the current contents of its cell
  int32_t mark;   // 0, or the frame counter when its contents went stale
};

struct ground_decal {
  uint32_t texture;
  float x, z, angle, size, aspect, sin_angle, cos_angle;
};

struct ground_corner {
  float s, t, x, y, z;
};

struct ground_record {
  heightfield *hf;
  int32_t n, side;        // size_shift, samples per side
  int32_t node_count;     // base(n + 1)
  // Activation: two arrays, the drawn one and the one a pass writes.
  float *activation, *next_activation;
  int32_t pass_level, pass_node;  // where an unfinished pass resumes (-1: none)
  uint32_t change_count, pass_change, done_change;
  bool done_once;
  unsigned char *active;  // one byte per node, this frame's set
  float camera[3], forward[3];
  int32_t signs;          // bit 0 x >= 0, bit 1 y >= 0, bit 2 z >= 0
  int32_t cell[2];
  float low_y, high_y;    // height range for culling (grows with digging)
  int32_t fans, fan_vertices;  // this frame
  int32_t frame_counter;
  uint32_t last_bound;
  // The fans' triangles waiting for one draw: a draw call costs a software
  // rasteriser far more than a fan's few pixels, so the fans under one
  // texture go together.
  ground_corner *batch;
  int32_t batch_corners, batch_capacity;
  // Textures.
  int32_t dim, detail_level;
  bool use_fbo;
  uint32_t fbo;
  ground_slot slots[GROUND_LEVELS][GROUND_SLOTS];
  int32_t origin[GROUND_LEVELS][2];  // -1 before the first update
  int32_t blocks_per_side;
  uint32_t *blocks;
  bool *block_dirty;
  int32_t atlas_side;                // W
  uint32_t *atlas;
  int32_t *atlas_size;               // texture side per column (and row)
  bool *atlas_dirty;
  // Per shading texture, the samples changed since its last refresh: x0, z0,
  // x1, z1 (inclusive), valid while its dirty flag is set.
  int32_t *atlas_dirty_rect;
  int32_t atlas_cursor;
  int32_t compositions;              // this frame
  bool ati_workaround, force_ati_workaround;
  ground_decal *decals;
  int32_t decal_count, decal_capacity;
  // The decal grid: DECAL_GRID x DECAL_GRID cells over the terrain square,
  // each listing (ascending) the decals whose extent overlaps it. Decals from
  // decal_grid_entered on are entered when a composition next needs the grid.
  std::vector<int32_t> decal_grid[64];
  int32_t decal_grid_entered;
};
extern ground_record ground;

// Fills terrain_render's operations (keeps load_texture and texture_memory).
void ground_install();
void ground_uninstall();

void ground_set_camera(const float position[3], const float forward[3]);
// Resumable: about `budget` units of work (<= 0: unlimited); 1 when done.
int compute_activation(int budget);
void ground_draw();
void ground_textures_update();
// Composes every block texture still waiting (after a load, all of them), so
// that the frames only keep up with changes: the first frame then composes
// one detail slot. Returns the blocks composed. Call outside a frame.
int ground_textures_prepare();
// The texture a node of depth d at (a, b) uses, and its level (0..6).
uint32_t ground_texture_for(int d, int a, int b, int *level);
// Window origin of a level's cells (or of depth n - k's nodes), whole grid
// below 4 cells.
void ground_window(int k, int n, const int cell[2], int out[2], int *count);
void shading_refresh(int count);
void decal_add(float x, float z, float angle, float size, float aspect, uint32_t texture);
// The decals whose extent may overlap the world rectangle, ascending, from
// the decal grid (the cells the rectangle touches, merged without repeats).
void decals_in_area(float lo_x, float lo_z, float hi_x, float hi_z, std::vector<int32_t> *out);
// Call after moving, turning or removing decals: the grid is entered afresh
// when a composition next needs it.
void decals_changed();
// One record of a "decals" file: "[x z] angle size aspect texture".
struct decal_record {
  float x, z, angle, size, aspect;
  char texture[1024];
};
// The next record of an open "decals" stream; false at the end, at a record
// that doesn't parse or at a non-finite number (the rest is not read). No GL.
bool decals_read_next(data_stream *s, decal_record *out);
// The stored shading the lighting gives sample (i, j) (3 bytes).
void shading_of_sample(const heightfield *hf, int i, int j, const float sun_vector[3], const float sun_color[3],
                       const float ambient[3], unsigned char out[3]);

// Internal between the two files.
bool ground_textures_create(heightfield *hf);
void ground_textures_release();
void ground_mark_area(int s0x, int s0z, int s1x, int s1z, bool shading_dirty);
void ground_install_decal_ops();

// A frame of ground only, as the world pass draws it (for the viewer and the
// tests): texture update, the projection for `fov` degrees, a look along
// `forward` from `eye`, the colour and depth buffers cleared, the ground with
// depth function ALWAYS (or LESS when `depth_less`).
void ground_view_frame(const float eye[3], const float forward[3], int width, int height, float fov, bool depth_less);
