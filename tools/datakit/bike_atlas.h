// The texture atlas layouts of the bike graphics ("@<prefix>.png", 512 x 512,
// one per prefix, shared by its variants), the wheels ("@wheels.png", 512 x
// 512), the riding gear ("@rider_body.png", 512 x 512) and the helmet
// ("@rider_head.png", 256 x 256). Regions are in pixels, rows from the top;
// models map their faces into these regions (v = 1 - row / side). A variant
// ("-alt1" ...) keeps its base's layout and changes only the colours.
#pragma once

struct atlas_region {
  const char *part;
  int x0, y0, x1, y1;
};

// Bike graphics.
constexpr atlas_region BIKE_ATLAS[] = {
    {"shroud_left", 0, 0, 256, 128},   {"shroud_right", 256, 0, 512, 128}, {"front_fender", 0, 128, 256, 192},
    {"rear_fender", 256, 128, 512, 192}, {"side_plate", 0, 192, 256, 256}, {"front_plate", 256, 192, 512, 256},
    {"seat", 0, 256, 256, 320},        {"frame", 256, 256, 512, 320},      {"engine", 0, 320, 256, 384},
    {"exhaust", 256, 320, 512, 384},   {"fork", 0, 384, 256, 448},         {"swingarm", 256, 384, 512, 448},
    {"radiator", 0, 448, 256, 512},    {"controls", 256, 448, 512, 512},
};
// Wheels: the tread strip (knobs), the sidewall ring, rim, spokes (alpha
// cut-outs on a transparent ground), hub and brake disc.
constexpr atlas_region WHEEL_ATLAS[] = {
    {"tread", 0, 0, 512, 128}, {"sidewall", 0, 128, 256, 384}, {"spokes", 256, 128, 512, 384},
    {"rim", 0, 384, 256, 448}, {"hub", 256, 384, 384, 512},    {"disc", 384, 384, 512, 512},
};
// Riding gear.
constexpr atlas_region RIDER_ATLAS[] = {
    {"jersey_front", 0, 0, 256, 192}, {"jersey_back", 256, 0, 512, 192}, {"sleeves", 0, 192, 512, 288},
    {"pants", 0, 288, 512, 416},      {"gloves", 0, 416, 256, 512},      {"boots", 256, 416, 512, 512},
};
// Helmet: the shell (wrapped round), the peak, the chin bar, the goggles.
constexpr atlas_region HELMET_ATLAS[] = {
    {"shell", 0, 0, 256, 128}, {"peak", 0, 128, 128, 192}, {"chin_bar", 128, 128, 256, 192}, {"goggles", 0, 192, 256, 256},
};
