// Engine voices: pipe taps and pipeinfo files with their search, firing
// rates and misfires on a stub engine, spatial shaping, and the pitch of the
// recorded sound measured by autocorrelation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/data.h"
#include "platform/audio.h"
#include "sound/engine_voice.h"
#include "sound/mixer.h"
#include "support/test_env.h"

namespace {

// A tap's delay in samples is ENGINE_DELAY_LENGTH minus its offset, so offsets count back from the
// line's end and a larger offset means a shorter delay.
int32_t delay(const engine_template &t, int tap) { return ENGINE_DELAY_LENGTH - t.tap_offsets[tap]; }

// Both built-in templates split their total gain evenly over all ENGINE_TAPS taps: -0.85/16 each
// for the four-stroke and -0.75/16 for the two-stroke.
TEST(pipe_taps, built_in_templates) {
  const engine_template &four = *engine_template_four_stroke(), &two = *engine_template_two_stroke();
  EXPECT_EQ(delay(four, 0), 386);
  EXPECT_EQ(delay(four, 1), 382);
  EXPECT_EQ(delay(four, 15), 315);
  EXPECT_EQ(delay(two, 0), 135);
  EXPECT_EQ(delay(two, 15), 112);
  for (int k = 0; k < ENGINE_TAPS; k++) {
    EXPECT_FLOAT_EQ(four.tap_gains[k], -0.85f / 16);
    EXPECT_FLOAT_EQ(two.tap_gains[k], -0.75f / 16);
    if (k) {
      // The four-stroke's delays never grow with the tap index: tap 0 is the longest at 386
      // samples, and tap 15 is the shortest at 315.
      EXPECT_LE(delay(four, k), delay(four, k - 1));
    }
  }
  // (j / r) is a real division: tap 5 of the four-stroke is not at the integer-division delay.
  EXPECT_EQ(delay(four, 5), (int32_t)(2 * (5 - 0.918207 * (5 + 25.0 / 225) / 16) / 1140.63 * 44100));
}

// Each case edits taps first..last of a copy and checks one of them. The lengths trace as 3 ft
// giving 231 samples and 1000 ft reaching the 32767 cap. A zero length still gives 1 sample, and
// non-finite values fall back to the defaults.
TEST(pipe_taps, single_taps_ranges_and_limits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    float length, spread, gain;
    int first, last, tap;
    int32_t delay;
    float tap_gain;
  } cases[] = {
      {3, 1, 0.5f, 4, 4, 4, 231, 0.5f},        // one tap
      {3, 1, 0.5f, 9, 2, 9, 231, 0.5f},        // first > last: only the first
      {3, 1, 0.5f, 20, 30, 15, 231, 0.5f},     // clamped to tap 15
      {1000, 1, 0.5f, 0, 0, 0, 32767, 0.5f},   // would pass 32767 samples
      {nan, 1, 0.5f, 0, 0, 0, 386, 0.5f},      // non-finite: the default length
      {3, 1, nan, 0, 0, 0, 231, -0.85f},       // and the default gain
      {0, 1, 0.5f, 0, 0, 0, 1, 0.5f},          // at least one sample
  };
  for (const auto &c : cases) {
    engine_template t = *engine_template_four_stroke();
    set_pipe_taps(&t, c.length, c.spread, c.gain, c.first, c.last);
    EXPECT_EQ(delay(t, c.tap), c.delay) << c.length << " " << c.first;
    EXPECT_FLOAT_EQ(t.tap_gains[c.tap], c.tap_gain);
    // The untouched tap checked is 1 when the case edits tap 0, and 0 otherwise; none of the cases
    // reaches tap 0 from a range that starts above it.
    int other = c.tap == 0 ? 1 : 0;
    EXPECT_EQ(t.tap_offsets[other], engine_template_four_stroke()->tap_offsets[other]);
  }
}

// Both search roots are pointed at subfolders of the temporary folder. Pipeinfo files are then
// looked up only under tmp/game, where the test writes them. The data layer is reset on both sides
// of each test.
struct pipeinfo_fixture : ::testing::Test {
  temp_dir tmp;
  scoped_env xdg{"XDG_DATA_HOME", (tmp.path + "/xdg").c_str()};
  scoped_env kv_home{"KV_HOME", (tmp.path + "/game").c_str()};
  void SetUp() override { data_reset(); }
  void TearDown() override { data_reset(); }
};

// Each file is loaded over a fresh copy of the four-stroke template. The cases trace the effects
// of a load: a length on its own spreads all taps with the default spread and gain. Taps named by
// no line are cleared, so tap 3 lands at 62 samples with gain 0. A line with no leading number is
// skipped.
TEST_F(pipeinfo_fixture, files_clear_the_taps_then_apply_each_line) {
  struct {
    const char *text;
    int tap;
    int32_t delay;
    float gain;
  } cases[] = {
      {"pipe 3\n", 15, 160, -0.85f / 16},                               // length only: defaults after it
      {"# comment\npipe 3 1 -0.5 2 2 # tail\n", 2, 231, -0.5f},
      {"pipe 3 1 -0.5 2 2\nnot pipe 9\n", 3, 62, 0.0f},                 // the others cleared: (1, 1, 0)
      {"pipe 1000 1 -0.5 0 0\n", 0, 32767, -0.5f},
      {"pipe abc def\npipe 3 x\n", 0, 231, -0.85f / 16},                     // no number: skipped; then defaults
      {"pipe 3 0.5 -0.5 4 1\n", 4, 231, -0.5f},
  };
  for (const auto &c : cases) {
    std::string path = tmp.file("t.pipeinfo");
    write_file(path, c.text);
    engine_template t = *engine_template_four_stroke();
    ASSERT_TRUE(engine_template_load_pipeinfo(&t, path.c_str()));
    EXPECT_EQ(delay(t, c.tap), c.delay) << c.text;
    EXPECT_FLOAT_EQ(t.tap_gains[c.tap], c.gain) << c.text;
  }
  engine_template t = *engine_template_four_stroke();
  // A missing file makes the load return false. The template copy's contents are not checked
  // afterwards.
  EXPECT_FALSE(engine_template_load_pipeinfo(&t, tmp.file("missing.pipeinfo").c_str()));
}

// The first name swaps the extension for .pipeinfo. Each next name drops the last "-" part, and
// the list ends when no dash is left.
TEST_F(pipeinfo_fixture, search_from_the_texture_name_down_to_the_default_files) {
  std::vector<std::string> names;
  char name[256];
  ASSERT_TRUE(pipeinfo_first_name("bikes/red-dirt-blue.png", name, sizeof name));
  do names.push_back(name);
  while (pipeinfo_next_name(name, sizeof name));
  EXPECT_EQ(names, (std::vector<std::string>{"bikes/red-dirt-blue.pipeinfo", "bikes/red-dirt.pipeinfo",
                                             "bikes/red.pipeinfo"}));
  // The name fails when the only dot sits in a folder name rather than the file name. It also
  // fails when the result would not fit the 256-byte buffer.
  EXPECT_FALSE(pipeinfo_first_name("some.folder/name", name, sizeof name));
  EXPECT_FALSE(pipeinfo_first_name(std::string(300, 'a').append(".png").c_str(), name, sizeof name));

  // Across these files the delays run at 77 samples per foot: 1 ft gives 77, 2 ft gives 154 and 3
  // ft gives 231. The data layer is reset after the writes, before the searches.
  std::string game = tmp.path + "/game/";
  write_file(game + "crf250.pipeinfo", "pipe 3 1 -0.5 0 0\n");
  write_file(game + "default250f.pipeinfo", "pipe 2 1 -0.5 0 0\n");
  write_file(game + "default125.pipeinfo", "pipe 1 1 -0.5 0 0\n");
  data_reset();
  struct {
    const char *texture;
    bool two_stroke;
    int32_t delay;
  } cases[] = {{"@crf250-alt1.png", false, 231}, {"@crf250.png", false, 231}, {"@yz-alt1.png", false, 154},
               {"@kx125.png", true, 77}, {nullptr, true, 77}};
  for (const auto &c : cases) {
    engine_template t = *engine_template_four_stroke();
    EXPECT_TRUE(engine_template_find_pipeinfo(&t, c.texture, c.two_stroke));
    EXPECT_EQ(delay(t, 0), c.delay) << (c.texture ? c.texture : "none");
  }
}

// A voice on the readback output at the recording's settings.
struct synth_fixture : ::testing::Test {
  // The fixture drives slot 0 of the global engine_voices array directly, bypassing the feed.
  engine_voice *v = &engine_voices[0];
  std::vector<uint8_t> recorded;
  void SetUp() override {
    audio_set_mixer(&sound_mixer);
    ASSERT_NE(audio_open_readback(nullptr, 88320, 690), nullptr);
    // A fixed seed makes the random draws repeat from one run to the next.
    sound_random_seed(1);
    engine_voice_prepare(v, false, nullptr);
    ASSERT_NE(v->voice, nullptr);
    listener = {};
  }
  void TearDown() override {
    engine_voice_release(v);
    audio_close();
    audio_set_mixer(nullptr);
  }
  // Frames of two ticks: one update, then two rendered ticks.
  void run(engine_input in, int frames, float gain = 1) {
    // Each rendered tick yields 1380 bytes. The 64 frames of the pitch test make 128 ticks, which
    // its comment counts as one second.
    for (int f = 0; f < frames; f++) {
      engine_voice_synthesize(v, &in, gain);
      for (int t = 0; t < 2; t++) {
        const uint8_t *b = audio_current()->render();
        recorded.insert(recorded.end(), b, b + 1380);
      }
    }
  }
};

engine_input engine_at(double rpm, double torque = 0, double throttle = 0.5) {
  // Every field not set here stays zero, so the engine sits at the listener's position and does
  // not move.
  engine_input in = {};
  in.rpm = rpm;
  in.torque = torque;
  in.throttle = throttle;
  return in;
}

// The cases trace how rpm becomes a firing rate: 6000 rpm gives 50 Hz for a four-stroke (6000 / 60
// / 2) and 100 Hz for a two-stroke. Jitter can add up to 3.2% on top. Zero, negative and NaN rpm
// all hold the 20 Hz floor, and 1e12 rpm is capped at 22050 Hz.
TEST_F(synth_fixture, firing_rates_follow_rpm_within_the_jitter_and_the_limits) {
  struct {
    bool two_stroke;
    double rpm, low, high;
  } cases[] = {{false, 0, 20, 20},          {false, 6000, 50, 51.6},
               {true, 6000, 100, 103.2},    {false, std::nan(""), 20, 20},
               {false, 1e12, 22050, 22050}, {false, -500, 20, 20}};
  for (const auto &c : cases) {
    // The voice is prepared afresh for each case, so the stroke type changes and no period carries
    // over from the previous case.
    engine_voice_release(v);
    engine_voice_prepare(v, c.two_stroke, nullptr);
    for (int k = 0; k < 20; k++) {
      run(engine_at(c.rpm), 1);
      if (k < 4) continue;  // the first firing ends a 10 Hz period
      EXPECT_GE(v->firing_frequency, c.low - 1e-3) << c.rpm;
      EXPECT_LE(v->firing_frequency, c.high + 1e-3) << c.rpm;
    }
  }
}

// Each case counts the frames, out of 60 at 6000 rpm, whose update left the misfire flag set.
// Positive torque never misfires, -2.5 nearly always does, and 0 misfires about half the time.
TEST_F(synth_fixture, misfires_follow_the_torque) {
  struct {
    double torque;
    int least, most;
  } cases[] = {{2.5, 0, 0}, {10, 0, 0}, {-2.5, 55, 60}, {0, 15, 45}};
  for (const auto &c : cases) {
    int misfires = 0;
    for (int k = 0; k < 60; k++) {
      run(engine_at(6000, c.torque), 1);
      misfires += v->misfire;
    }
    EXPECT_GE(misfires, c.least) << c.torque;
    EXPECT_LE(misfires, c.most) << c.torque;
  }
}

TEST(engine_spatial, doppler_distance_and_pan) {
  sound_listener l = {};
  // The listener's right axis points along +x. A bike at positive x should therefore pan right,
  // and one at negative x should pan left.
  l.right[0] = 1;
  struct {
    double x, z, vz;  // bike position and velocity along z
    bool ok;
    int32_t rate_low, rate_high, volume, pan_sign;
  } cases[] = {
      {0, 0, 0, true, 44100, 44100, 32767, 0},       // at the listener
      {0, 49, 0, true, 44100, 44100, 16383, 0},      // 49 ft: half
      {0, 49, -100, true, 47000, 49000, 16383, 0},   // approaching: higher
      {0, 49, 100, true, 40000, 41000, 16383, 0},    // leaving: lower
      {20, 0, 0, true, 44100, 44100, 23474, 1},      // on the right
      {-20, 0, 0, true, 44100, 44100, 23474, -1},    // on the left
      {std::nan(""), 0, 0, false, 44100, 44100, 0, 0},
  };
  for (const auto &c : cases) {
    engine_input in = {};
    in.position[0] = c.x;
    in.position[2] = c.z;
    in.velocity[2] = c.vz;
    int32_t rate, volume, pan;
    EXPECT_EQ(engine_voice_spatial(&in, &l, 1, 1, &rate, &volume, &pan), c.ok);
    EXPECT_GE(rate, c.rate_low) << c.x << " " << c.z << " " << c.vz;
    EXPECT_LE(rate, c.rate_high) << c.x << " " << c.z << " " << c.vz;
    EXPECT_NEAR(volume, c.volume, 2);
    // The comparison reduces the pan to its sign, -1, 0 or 1, because only its side is checked.
    EXPECT_EQ((pan > 0) - (pan < 0), c.pan_sign) << c.x << " " << pan;
  }
  // A muted voice and a master gain of 0 make no volume.
  engine_input in = {};
  int32_t rate, volume, pan;
  engine_voice_spatial(&in, &l, 1, 0, &rate, &volume, &pan);
  EXPECT_EQ(volume, 0);
}

// The strongest period by normalised autocorrelation, preferring the shortest
// lag within 90% of the best (so a period is not mistaken for two).
double pitch_hz(const std::vector<double> &x, double rate, double lowest, double highest) {
  // With the 22080 Hz samples and the 15 to 400 Hz range used below, the lags run from 55 (22080 /
  // 400, truncated) up to 1472.
  int min_lag = (int)(rate / highest), max_lag = (int)(rate / lowest);
  std::vector<double> c((size_t)max_lag + 1, 0);
  double best = -1;
  for (int lag = min_lag; lag <= max_lag; lag++) {
    double s = 0, e0 = 0, e1 = 0;
    // Only the overlapping part is summed, so longer lags use fewer samples. Dividing by both
    // energies keeps their scores comparable.
    for (size_t i = 0; i + (size_t)lag < x.size(); i++) {
      s += x[i] * x[i + (size_t)lag];
      e0 += x[i] * x[i];
      e1 += x[i + (size_t)lag] * x[i + (size_t)lag];
    }
    // If either side carries no energy, the score is 0, which avoids a division by zero on silent
    // input.
    c[(size_t)lag] = e0 > 0 && e1 > 0 ? s / std::sqrt(e0 * e1) : 0;
    if (c[(size_t)lag] > best) best = c[(size_t)lag];
  }
  // The first lag that is both a local peak and within 90% of the best wins. The two end lags are
  // skipped because each needs two neighbours. When no lag qualifies, the function returns 0.
  for (int lag = min_lag + 1; lag < max_lag; lag++)
    if (c[(size_t)lag] >= 0.9 * best && c[(size_t)lag] >= c[(size_t)lag - 1] && c[(size_t)lag] >= c[(size_t)lag + 1])
      return rate / lag;
  return 0;
}

TEST_F(synth_fixture, recorded_pitch_follows_rpm) {
  for (double rpm : {3000.0, 6000.0, 9000.0, 12000.0}) {
    recorded.clear();
    run(engine_at(rpm, 5, 1), 64);  // 1 s; the last 0.25 s is measured
    std::vector<double> left;
    // The test keeps the last 44160 bytes and takes every 8th byte from there. The 128 offset
    // turns the unsigned bytes into samples centred on zero.
    size_t from = recorded.size() - 22080 * 2;
    for (size_t i = from; i < recorded.size(); i += 8) left.push_back(recorded[i] - 128.0);  // 22080 Hz
    // At 6000 rpm this is 6000 × 0.5 / 60 × 1.016 = 50.8 Hz. The 1.016 factor sits midway in the
    // 50 to 51.6 Hz jitter band of the firing-rate test.
    double expected = rpm * 0.5 / 60 * 1.016;
    EXPECT_NEAR(pitch_hz(left, 22080, 15, 400), expected, expected * 0.03) << rpm;
  }
  // A quiet voice (level 3) still carries the pitch.
  recorded.clear();
  run(engine_at(6000, 5, 1), 64, 0.2f);
  std::vector<double> left;
  for (size_t i = recorded.size() - 22080 * 2; i < recorded.size(); i += 8) left.push_back(recorded[i] - 128.0);
  EXPECT_NEAR(pitch_hz(left, 22080, 15, 400), 50.8, 50.8 * 0.03);
}

// Even with gain 0, the voice's write position leaves 11025, its value after prepare, and its
// delay line fills. Meanwhile the last tick of the output stays at 128, the unsigned midpoint.
TEST_F(synth_fixture, a_muted_voice_still_synthesises) {
  v->gain = 0;
  run(engine_at(6000, 5, 1), 8);
  EXPECT_NE(v->write_position, 11025);
  bool nonzero = false;
  for (float y : v->delay_line) nonzero |= y != 0;
  EXPECT_TRUE(nonzero);
  for (size_t i = recorded.size() - 1380; i < recorded.size(); i++) ASSERT_EQ(recorded[i], 128);
}

// The budget counts outputs, two per voice, and a voice sounds if any of its outputs is among the
// loudest. With a budget of 3, a tie at the third place lets all four outputs at level 10 through.
// A level of 0 never sounds, and the arrays hold at most 8 voices.
TEST(engine_thinning, only_outputs_within_the_mixers_budget_are_audible) {
  struct {
    const char *what;
    int32_t budget;
    std::vector<std::vector<int32_t>> levels;  // left, right per voice
    std::vector<bool> audible;
  } cases[] = {
      {"silent and muted voices", 16, {{0, 0}, {3, 1}, {0, 0}}, {false, true, false}},
      {"under the budget all sound", 16, {{31, 31}, {1, 0}, {0, 2}}, {true, true, true}},
      {"the loudest four outputs", 4, {{31, 31}, {20, 10}, {15, 15}, {5, 2}, {1, 0}},
       {true, true, true, false, false}},
      {"a tie at the last place sounds", 3, {{10, 10}, {10, 10}, {9, 0}}, {true, true, false}},
      {"no budget", 0, {{31, 31}}, {false}},
  };
  for (const auto &c : cases) {
    int32_t levels[8][2];
    bool audible[8];
    int n = (int)c.levels.size();
    for (int k = 0; k < n; k++) levels[k][0] = c.levels[k][0], levels[k][1] = c.levels[k][1];
    engine_voices_audible(levels, n, c.budget, audible);
    for (int k = 0; k < n; k++) EXPECT_EQ(audible[k], c.audible[k]) << c.what << ", voice " << k;
  }
}

// Two voices fed by the mixer on the readback output, as the game records.
struct feed_fixture : ::testing::Test {
  engine_input inputs[ENGINE_VOICES] = {};
  bool present[ENGINE_VOICES] = {};
  float gains[ENGINE_VOICES] = {};
  sound_listener heard = {};
  void SetUp() override {
    audio_set_mixer(&sound_mixer);
    // With the feed installed, the renders drive the synthesis. The tests below therefore only set
    // inputs and render, with no call to engine_voice_synthesize.
    mixer_set_feed(engine_voices_feed);
    ASSERT_NE(audio_open_readback(nullptr, 88320, 690), nullptr);
    sound_random_seed(1);
    for (int k = 0; k < 2; k++) {
      engine_voice_prepare(&engine_voices[k], false, nullptr);
      ASSERT_NE(engine_voices[k].voice, nullptr);
      // Voice 0 runs at 6000 rpm and voice 1 at 7500, both 10 ft ahead along z. The remaining
      // slots stay absent.
      inputs[k].rpm = 6000 + 1500 * k;
      inputs[k].torque = 0;  // some misfires: the random draws matter
      inputs[k].throttle = 0.5;
      inputs[k].position[2] = 10;
      present[k] = true;
      gains[k] = 1;
    }
    heard.right[0] = 1;
  }
  void TearDown() override {
    for (int k = 0; k < 2; k++) engine_voice_release(&engine_voices[k]);
    audio_close();
    mixer_set_feed(nullptr);
    audio_set_mixer(nullptr);
  }
  void set() { engine_voices_set_inputs(inputs, present, gains, 1, &heard); }
};

// The main thread sets the inputs once and stalls for a second: the feed
// keeps every block's samples written ahead of playback.
TEST_F(feed_fixture, a_stalled_main_thread_never_starves_the_voice) {
  set();
  engine_voice &v = engine_voices[0];
  int32_t written = 0, last = -1;
  for (int tick = 0; tick < 128; tick++) {
    audio_current()->render();
    int32_t at = sound_voices.position(v.voice);
    // The write position wraps around the delay line, so the lead is taken modulo
    // ENGINE_DELAY_LENGTH. It must stay above half of ENGINE_LEAD and never pass ENGINE_LEAD.
    int32_t ahead = (v.write_position - at + ENGINE_DELAY_LENGTH) % ENGINE_DELAY_LENGTH;
    ASSERT_GT(ahead, ENGINE_LEAD / 2) << "tick " << tick;
    ASSERT_LE(ahead, ENGINE_LEAD) << "tick " << tick;
    if (last >= 0) written += (v.write_position - last + ENGINE_DELAY_LENGTH) % ENGINE_DELAY_LENGTH;
    last = v.write_position;
  }
  // Over the 127 measured steps, the samples written should come within 400 of ENGINE_RATE ×
  // 127/128. That is the share of a second those ticks span.
  EXPECT_NEAR(written, ENGINE_RATE * 127 / 128, 400);
}

// A far voice is left out of the synthesis, and the near one sounds the same
// whether or not the far one is synthesised.
TEST_F(feed_fixture, thinning_a_far_voice_changes_no_other) {
  std::vector<float> near_line[2];
  for (int run = 0; run < 2; run++) {
    if (run == 1) {
      for (int k = 0; k < 2; k++) engine_voice_release(&engine_voices[k]);
      // The second pass re-prepares both voices so they restart from their prepared state. Voice 1
      // is then moved 5000 ft away.
      for (int k = 0; k < 2; k++) engine_voice_prepare(&engine_voices[k], false, nullptr);
      inputs[1].position[2] = 5000;  // level 0 on both sides
    }
    for (int frame = 0; frame < 32; frame++) {
      set();
      audio_current()->render();
      audio_current()->render();
    }
    // Voice 0's whole delay line is copied after each pass. The two passes are then compared
    // element by element.
    near_line[run].assign(engine_voices[0].delay_line, engine_voices[0].delay_line + ENGINE_DELAY_LENGTH);
  }
  EXPECT_TRUE(engine_voices[1].thinned);
  EXPECT_EQ(engine_voices[1].write_position, 11025) << "the far voice was synthesised";
  EXPECT_TRUE(near_line[0] == near_line[1]);
  bool sounded = false;
  for (float y : near_line[1]) sounded |= y != 0;
  EXPECT_TRUE(sounded);
}

}  // namespace

namespace {

// A 1000 ft pipe from a file: every read stays inside the delay line.
TEST_F(pipeinfo_fixture, a_1000_ft_pipe_plays) {
  audio_set_mixer(&sound_mixer);
  ASSERT_NE(audio_open_readback(nullptr, 88320, 690), nullptr);
  // This test uses slot 1 and opens and closes the readback output itself, because
  // pipeinfo_fixture sets up no audio.
  engine_voice *v = &engine_voices[1];
  engine_voice_prepare(v, false, nullptr);
  // The first line spreads a 1000 ft pipe over all 16 taps. The second line feeds a huge length
  // and non-finite spread and gain into tap 3.
  write_file(tmp.file("long.pipeinfo"), "pipe 1000 0.5 -0.9 0 15\npipe 1e30 nan inf 3 3\n");
  ASSERT_TRUE(engine_template_load_pipeinfo(&v->engine, tmp.file("long.pipeinfo").c_str()));
  engine_input in = {};
  in.rpm = 9000;
  in.throttle = 1;
  for (int f = 0; f < 32; f++) {
    engine_voice_synthesize(v, &in, 1);
    audio_current()->render();
    audio_current()->render();
  }
  // Every sample in the delay line must be finite and lie within ±16.
  for (float y : v->delay_line) ASSERT_TRUE(std::isfinite(y) && y >= -16 && y <= 16);
  engine_voice_release(v);
  audio_close();
  audio_set_mixer(nullptr);
}

}  // namespace
