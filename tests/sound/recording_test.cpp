// The game records its engine sound: a hand-made one-bike demo whose engine
// runs 2 s at each of 3000, 6000 and 9000 rpm, played headless with
// "--record-audio" and "--lock-fps 64". The file holds 1380 bytes a tick, its
// pitch rises step by step, and a second run gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data.h"
#include "sound/engine_voice.h"
#include "support/test_env.h"
#include "track/terrain_files.h"

namespace {

// Writes a flat track folder: 65 by 65 zero height samples (size shift 5), even grey shading, one
// dirt surface and a 32 by 32 tilemap of it, asserting each write.
void write_track(const std::string &folder) {
  const int side = 65;
  std::vector<uint16_t> samples((size_t)side * side, 0);
  ASSERT_TRUE(write_terrain_raw((folder + "/terrain.hf").c_str(), 5, 4, 0, 10, samples.data()));
  std::vector<unsigned char> shade((size_t)side * side * 3, 64);
  ASSERT_TRUE(write_shading((folder + "/shading.ppm").c_str(), shade.data(), side, true));
  tileinfo_surface s[1] = {};
  s[0].texture = "@dirt.png";
  ASSERT_TRUE(write_tileinfo((folder + "/tileinfo").c_str(), s, 1));
  std::vector<unsigned char> tiles(32 * 32, 0);
  ASSERT_TRUE(write_tilemap((folder + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
}

// The three engine speeds, each held for STEP_TICKS consecutive demo records.
const double STEP_RPM[3] = {3000, 6000, 9000};
const int STEP_TICKS = 256;

// Header, then 768 records of 39 bytes, one per tick; the records differ only in the two rpm
// bytes, picked by k / 256, so records 0-255 hold 3000 rpm, 256-511 6000 and 512-767 9000.
std::string one_bike_demo() {
  std::string demo = "KV05 1 0 2 1792\nflat\ncrf250||||\n12\n";
  for (int k = 0; k < 3 * STEP_TICKS; k++) {
    std::string r(39, '\0');
    uint32_t x = 8000000;
    r[0] = (char)(x & 255), r[1] = (char)(x >> 8 & 255), r[2] = (char)(x >> 16 & 255);
    r[4] = (char)0x40;
    r[10] = r[9] = (char)0xFF;  // w = 1
    for (int c = 11; c < 17; c += 2) r[c] = (char)0x7F, r[c - 1] = (char)0xFF;
    r[36] = (char)0xF0;  // throttle 15, first gear
    // Scales rpm so that 65535 stands for 32768 rpm: 3000 becomes 6000, 6000 becomes 12000 and
    // 9000 becomes 17999, stored low byte first.
    uint32_t rpm = (uint32_t)std::lround(STEP_RPM[k / STEP_TICKS] / 32768 * 65535);
    r[37] = (char)(rpm & 255), r[38] = (char)(rpm >> 8);
    demo += r;
  }
  return demo;
}

// Normalised autocorrelation: each lag from rate/highest to rate/lowest + 1 gets a correlation
// between -1 and 1, then the smallest lag that is a local peak within 90% of the best wins, so a
// multiple of the true period is not chosen. With rate 22080 and 15 to 400 Hz the lags run from 55
// to 1473. Returns 0 when no lag qualifies.
double pitch_hz(const std::vector<double> &x, double rate, double lowest, double highest) {
  int min_lag = (int)(rate / highest), max_lag = (int)(rate / lowest);
  // Sized max_lag + 2 so the neighbour test at max_lag can read c[max_lag + 1].
  std::vector<double> c((size_t)max_lag + 2, 0);
  double best = -1;
  for (int lag = min_lag; lag <= max_lag + 1; lag++) {
    double s = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i + (size_t)lag < x.size(); i++) {
      s += x[i] * x[i + (size_t)lag];
      e0 += x[i] * x[i];
      e1 += x[i + (size_t)lag] * x[i + (size_t)lag];
    }
    // A silent stretch gives 0 instead of a division by zero.
    c[(size_t)lag] = e0 > 0 && e1 > 0 ? s / std::sqrt(e0 * e1) : 0;
    if (c[(size_t)lag] > best) best = c[(size_t)lag];
  }
  for (int lag = min_lag + 1; lag <= max_lag; lag++)
    if (c[(size_t)lag] >= 0.9 * best && c[(size_t)lag] >= c[(size_t)lag - 1] && c[(size_t)lag] >= c[(size_t)lag + 1])
      return rate / lag;
  return 0;
}

// Tick count from the game's end-of-loop log line; -1 when the line is missing or its tick field
// does not parse.
int ticks_run(const std::string &log) {
  size_t at = log.find("Main loop ended after ");
  if (at == std::string::npos) return -1;
  int frames = 0, ticks = -1;
  sscanf(log.c_str() + at, "Main loop ended after %d frames, %d ticks", &frames, &ticks);
  return ticks;
}

TEST(sound_recording, a_demo_records_its_rising_engine_the_same_way_twice) {
  temp_dir home, root;
  make_game_root(root.path, {});
  write_track(root.file("flat"));
  ASSERT_TRUE(write_file(home.file("rpm.kvdemo"), one_bike_demo()));
  // Past the third step's middle; the stepped clock gives every run 8 s of
  // 1/64 s frames however busy the machine.
  write_file(home.file("s.txt"), "8.0 quit\n");
  std::string files[2];
  for (int run = 0; run < 2; run++) {
    // Each run gets its own recording and log, with the same demo and script.
    files[run] = home.file("rec" + std::to_string(run) + ".raw");
    std::string log = home.file("run" + std::to_string(run) + ".log");
    run_result r = run_korvath({home.file("rpm.kvdemo"), "--record-audio", files[run], "--lock-fps", "64"},
                               {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                                "KOBA_OPTIONS=[video:headless][stepped-clock:on][script:" + home.file("s.txt") + "]"},
                               home.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string text = read_file(log);
    int ticks = ticks_run(text);
    // The third window ends 16 ticks (22080 / 1380) after that step's middle at tick 640, so the
    // run needs more than 672 ticks for every window to lie inside the file.
    ASSERT_GT(ticks, 2 * STEP_TICKS + STEP_TICKS / 2 + 32) << text;
    EXPECT_EQ(read_file(files[run]).size(), (size_t)ticks * 1380) << text;
    EXPECT_EQ(text.find("Opening waveOut"), std::string::npos) << text;
  }
  std::string a = read_file(files[0]), b = read_file(files[1]);
  // Runs may stop at different ticks, so only the shared prefix has to match byte for byte.
  size_t common = a.size() < b.size() ? a.size() : b.size();
  EXPECT_TRUE(a.compare(0, common, b, 0, common) == 0) << "recordings differ";

  // The middle 0.25 s of each step, left channel at 22080 Hz.
  double previous = 0;
  for (int step = 0; step < 3; step++) {
    // Byte offset of the step's middle tick: step 1 gives (256 + 128) * 1380 = 529920.
    size_t centre = ((size_t)step * STEP_TICKS + STEP_TICKS / 2) * 1380;
    std::vector<double> left;
    // Every eighth byte within 22080 bytes on either side of the middle, read as unsigned 8-bit
    // and shifted to -128..127; the size check stops early on a short file.
    for (size_t i = centre - 22080; i < centre + 22080 && i < a.size(); i += 8) left.push_back((uint8_t)a[i] - 128.0);
    // 3000 rpm gives 25 Hz, 6000 gives 50 and 9000 gives 75.
    double expected = STEP_RPM[step] * 0.5 / 60;
    double hz = pitch_hz(left, 22080, 15, 400);
    // For the 25 Hz step the estimate must lie within 2.5 Hz of 25.4.
    EXPECT_NEAR(hz, expected * 1.016, expected * 0.1) << STEP_RPM[step];
    // Must rise from step to step; the first step only has to beat 0, which is what a failed
    // estimate returns.
    EXPECT_GT(hz, previous);
    previous = hz;
  }
}

TEST(sound_recording, default_exhaust_files_restate_the_built_in_taps) {
  temp_dir home, root;
  make_game_root(root.path, {});
  scoped_env xdg("XDG_DATA_HOME", home.path.c_str());
  scoped_env kv("KV_HOME", root.path.c_str());
  // Reset after both variables change so the lookups below start without data loaded by an earlier
  // test, and again at the end so later tests don't keep this root's data.
  data_reset();
  for (bool two : {false, true}) {
    const engine_template *built_in = two ? engine_template_two_stroke() : engine_template_four_stroke();
    engine_template t = *built_in;
    // Overwrites every tap first, so the comparison checks values the lookup wrote rather than
    // ones copied from the template.
    for (int k = 0; k < ENGINE_TAPS; k++) t.tap_offsets[k] = 0, t.tap_gains[k] = 9;
    // No file names this bike image, so this call must still succeed and fill the taps.
    ASSERT_TRUE(engine_template_find_pipeinfo(&t, "@no-such-bike.png", two));
    for (int k = 0; k < ENGINE_TAPS; k++) {
      EXPECT_EQ(t.tap_offsets[k], built_in->tap_offsets[k]) << two << " " << k;
      EXPECT_FLOAT_EQ(t.tap_gains[k], built_in->tap_gains[k]) << two << " " << k;
    }
  }
  data_reset();
}

}  // namespace
