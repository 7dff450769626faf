// The mixer on constant buffers: level tables and levels, the budget, the
// zero-crossing hold, silent advance, ends, wrapping writes, the limiter, and a
// second thread changing voices while one mixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio_internal.h"
#include "sound/mixer.h"

namespace {

struct block {
  std::vector<int32_t> left, right;
  std::vector<uint8_t> out;
  mix_request r;
  block(int n, bool stereo, int channels = 16, int rate = 22050)
      : left((size_t)n), right((size_t)n), out((size_t)n * 2) {
    r = {out.data(), left.data(), right.data(), channels, stereo, rate, n};
  }
  void run() { mix(&r); }
  int at(int i, int side = 0) const { return r.stereo ? out[(size_t)i * 2 + side] : out[(size_t)i]; }
};

struct mixer_fixture : ::testing::Test {
  std::vector<mix_voice *> made;
  void SetUp() override { mixer_configure(22050, true); }
  void TearDown() override {
    for (mix_voice *v : made) sound_voices.destroy(v);
  }
  mix_voice *voice(std::vector<uint8_t> bytes, bool loop = true, int32_t volume = 32767, int32_t pan = 0) {
    mix_voice *v = sound_voices.create((int32_t)bytes.size(), bytes.data(), 0);
    EXPECT_NE(v, nullptr);
    sound_voices.set_loop(v, loop);
    sound_voices.set_volume(v, volume);
    sound_voices.set_pan(v, pan);
    sound_voices.play(v);
    made.push_back(v);
    return v;
  }
};

TEST_F(mixer_fixture, level_table_rows) {
  struct {
    int level, sample, value;
  } cases[] = {{31, 255, 122}, {31, 0, -123}, {31, 128, 0}, {31, 129, 0}, {31, 127, 0},
               {16, 200, 35},  {16, 56, -35}, {1, 255, 3},  {1, 0, -3},   {0, 255, 0}};
  for (const auto &c : cases) EXPECT_EQ(mix_level_value(c.level, (uint8_t)c.sample), c.value) << c.level << " " << c.sample;
}

TEST_F(mixer_fixture, volume_and_pan_give_left_and_right_levels) {
  struct {
    int32_t volume, pan, left, right;
  } cases[] = {{32767, 0, 15, 15}, {32767, -32768, 31, 0}, {32767, 32767, 0, 31},
               {0, 0, 0, 0},       {16384, -32768, 15, 0}, {99999, -99999, 31, 0}};
  for (const auto &c : cases) {
    mix_voice *v = voice(std::vector<uint8_t>(8, 128), true, c.volume, c.pan);
    EXPECT_EQ(v->left.level, c.left) << c.volume << " " << c.pan;
    EXPECT_EQ(v->right.level, c.right) << c.volume << " " << c.pan;
  }
  // A mono mixer keeps every voice fully left: its one output at full level.
  mixer_configure(22050, false);
  mix_voice *m = voice(std::vector<uint8_t>(8, 200), true, 32767, 32767);
  EXPECT_EQ(m->pan, -32768);
  EXPECT_EQ(m->left.level, 31);
  block b(4, false);
  b.run();
  EXPECT_EQ(b.at(0), 128 + mix_level_value(31, 200));
}

TEST_F(mixer_fixture, budget_mixes_the_loudest_outputs_and_advances_the_rest) {
  // 10 loud voices (level 15 a side) and 10 quieter (level 7): 16 outputs
  // mixed, all at level 15, alternating left and right.
  std::vector<mix_voice *> voices;
  for (int k = 0; k < 20; k++) voices.push_back(voice(std::vector<uint8_t>(64, 160), true, k < 10 ? 32767 : 16384));
  block b(32, true);
  b.run();
  EXPECT_EQ(b.at(0, 0), 128 + 8 * mix_level_value(15, 160));
  EXPECT_EQ(b.at(0, 1), 128 + 8 * mix_level_value(15, 160));
  for (mix_voice *v : voices) EXPECT_EQ(sound_voices.position(v), 32);  // the silent ones kept their place
}

TEST_F(mixer_fixture, a_level_change_waits_for_the_zero_crossing) {
  std::vector<uint8_t> wave(20);
  for (int i = 0; i < 20; i++) wave[(size_t)i] = i < 10 ? 200 : 60;
  mix_voice *v = voice(wave, true, 32767, -32768);  // left level 31
  block b(5, true);
  b.run();
  sound_voices.set_volume(v, 16384);  // level 15, from the next crossing on
  block c(10, true);
  c.run();
  for (int i = 0; i < 5; i++) EXPECT_EQ(c.at(i), 128 + mix_level_value(31, 200)) << i;
  for (int i = 5; i < 10; i++) EXPECT_EQ(c.at(i), 128 + mix_level_value(15, 60)) << i;
}

TEST_F(mixer_fixture, a_silent_voice_keeps_its_place) {
  std::vector<uint8_t> wave(1000);
  for (int i = 0; i < 1000; i++) wave[(size_t)i] = (uint8_t)(i % 256);
  mix_voice *v = voice(wave, true, 0);
  block b(300, true);
  b.run();
  b.run();
  EXPECT_EQ(sound_voices.position(v), 600);
  sound_voices.set_volume(v, 32767);
  sound_voices.set_pan(v, -32768);
  b.run();
  EXPECT_EQ(b.at(0), 128 + mix_level_value(31, (uint8_t)(600 % 256)));
  // 3000 samples at 1 MHz: the step count needs 64 bits.
  sound_voices.set_volume(v, 0);
  sound_voices.set_pan(v, 0);
  b.run();  // the old level holds to the buffer's end (no crossing before it), then 200 silent
  ASSERT_EQ(sound_voices.position(v), 200);
  sound_voices.set_frequency(v, 1000000);
  block big(3000, true);
  big.run();
  EXPECT_EQ(sound_voices.position(v), (int32_t)((200 + 3000LL * 1000000 / 22050) % 1000));
  sound_voices.set_frequency(v, -5);
  EXPECT_EQ(v->frequency, 0);
}

TEST_F(mixer_fixture, a_non_looping_voice_ends_mid_block_and_leaves_the_lists) {
  mix_voice *v = voice(std::vector<uint8_t>(50, 255), false, 32767, -32768);
  block b(100, true);
  b.run();
  EXPECT_EQ(b.at(49), 128 + 122);
  EXPECT_EQ(b.at(50), 128);
  EXPECT_EQ(b.at(99), 128);
  EXPECT_FALSE(v->flags & MIX_PLAYING);
  EXPECT_EQ(sound_voices.position(v), 0);
  b.run();
  EXPECT_EQ(b.at(0), 128);
}

TEST_F(mixer_fixture, writes_wrap_and_creation_resamples) {
  mix_voice *v = voice(std::vector<uint8_t>(32768, 128));
  std::vector<uint8_t> data(100);
  for (int i = 0; i < 100; i++) data[(size_t)i] = (uint8_t)i;
  sound_voices.write(v, 100, data.data(), 32700);
  EXPECT_EQ(v->buffer->bytes[32700], 0);
  EXPECT_EQ(v->buffer->bytes[32767], 67);
  EXPECT_EQ(v->buffer->bytes[0], 68);
  EXPECT_EQ(v->buffer->bytes[31], 99);
  EXPECT_EQ(v->buffer->bytes[32], 128);
  // Longer than the buffer: only the last L bytes, from (b + n - L) mod L.
  mix_voice *s = voice(std::vector<uint8_t>(10, 128));
  sound_voices.write(s, 100, data.data(), 5);
  EXPECT_EQ(s->buffer->bytes[5], 90);
  EXPECT_EQ(s->buffer->bytes[4], 99);

  std::vector<uint8_t> src(100);
  for (int i = 0; i < 100; i++) src[(size_t)i] = (uint8_t)i;
  mix_voice *r = sound_voices.create(100, src.data(), 11025);
  ASSERT_NE(r, nullptr);
  made.push_back(r);
  EXPECT_EQ(r->buffer->length, 200);
  EXPECT_EQ(r->buffer->bytes[199], 99);
  EXPECT_EQ(r->buffer->bytes[101], 50);
  EXPECT_EQ(sound_voices.create(0, src.data(), 0), nullptr);

  mix_voice *d = sound_voices.duplicate(r);
  ASSERT_NE(d, nullptr);
  made.push_back(d);
  EXPECT_EQ(r->buffer->references, 2);
  EXPECT_FALSE(d->flags & MIX_PLAYING);
}

// Full-scale voices that would sum far past the byte are scaled to fit it,
// the same gain on both sides; once they stop, the gain comes back to 1.
TEST_F(mixer_fixture, full_scale_voices_are_limited_not_clipped) {
  std::vector<mix_voice *> loud;
  for (int k = 0; k < 4; k++) loud.push_back(voice(std::vector<uint8_t>(16, 255), true, 32767, -32768));
  for (int k = 0; k < 4; k++) loud.push_back(voice(std::vector<uint8_t>(16, 0), true, 32767, 32767));
  block b(8, true);
  b.run();
  // 4 x 122 against 4 x -123: the larger sum just fits, a step inside the byte's ends.
  EXPECT_EQ(b.at(0, 0), 128 + 125);
  EXPECT_EQ(b.at(0, 1), 128 - 126);
  EXPECT_LT(mixer_limiter_gain(), 0.3f);
  for (mix_voice *v : loud) sound_voices.stop(v);
  block quiet(22050 / 2, true);
  for (int k = 0; k < 4; k++) quiet.run();
  EXPECT_FLOAT_EQ(mixer_limiter_gain(), 1);
}

// A 40-bike start: 40 engine-like voices at full volume, different firing
// rates, phases and pans, two seconds long. Summed plainly they would cut off
// thousands of samples; through the limiter none reaches 0 or 255, the sound
// keeps the shape of the sum far better than cutting it off would, and it
// stays loud.
TEST_F(mixer_fixture, forty_engines_sound_full_without_clipping) {
  std::vector<uint8_t> wave(256);
  for (int i = 0; i < 256; i++) {
    // A firing pulse that rings down, over a little rumble.
    double t = i / 256.0, pulse = std::exp(-t * 9) * std::sin(t * 6.283 * 5);
    wave[(size_t)i] = (uint8_t)std::lround(128 + 110 * pulse + 12 * std::sin(t * 6.283 * 2));
  }
  for (int k = 0; k < 40; k++) {
    std::vector<uint8_t> turned(wave);
    std::rotate(turned.begin(), turned.begin() + (k * 37) % 256, turned.end());
    mix_voice *v = voice(turned, true, 32767, -24000 + k * 1200);
    sound_voices.set_frequency(v, 22050 + k * 977);
  }
  int clipped = 0, would_clip = 0, quietest = 255, blocks = 0;
  double loudness = 0, likeness = 0, likeness_cut = 0;
  block b(512, true, 64);
  for (; blocks < 2 * 22050 / 512; blocks++) {
    b.run();
    // How alike the output is to the plain sum, against the sum cut off at the byte's ends.
    double xy = 0, xx = 0, yy = 0, xc = 0, cc = 0;
    int loudest = 0;
    for (int i = 0; i < 512; i++)
      for (int side = 0; side < 2; side++) {
        int y = b.at(i, side) - 128;
        int32_t x = side ? b.right[(size_t)i] : b.left[(size_t)i];
        int cut = std::max(-128, std::min(127, x));
        clipped += b.at(i, side) == 0 || b.at(i, side) == 255;
        would_clip += x > 127 || x < -128;
        xy += (double)x * y, xx += (double)x * x, yy += (double)y * y;
        xc += (double)x * cut, cc += (double)cut * cut;
        loudest = std::max(loudest, std::abs(y));
      }
    double alike = xy / std::sqrt(xx * yy);
    EXPECT_GT(alike, 0.9) << "block " << blocks;
    likeness += alike;
    likeness_cut += xc / std::sqrt(xx * cc);
    loudness += loudest;
    quietest = std::min(quietest, loudest);
  }
  EXPECT_GT(would_clip, 5000);
  EXPECT_EQ(clipped, 0);
  EXPECT_GT(likeness / blocks, 0.99);
  EXPECT_GT(likeness / blocks, likeness_cut / blocks + 0.02);
  EXPECT_GT(loudness / blocks, 80);  // full: the loudest of a block near the byte's ends
  EXPECT_GE(quietest, 30);
}

TEST_F(mixer_fixture, one_thread_mixes_while_another_changes_voices) {
  audio_set_mixer(&sound_mixer);
  std::atomic<bool> stop{false};
  std::thread mixer_thread([&] {
    block b(344, true);
    while (!stop) {
      audio_mixer_lock();
      b.run();
      audio_mixer_unlock();
    }
  });
  std::vector<uint8_t> data(4096, 200);
  for (int round = 0; round < 300; round++) {
    mix_voice *v = audio_locked_voices.create(4096, data.data(), 0);
    ASSERT_NE(v, nullptr);
    audio_locked_voices.set_loop(v, round % 2 == 0);
    audio_locked_voices.play(v);
    audio_locked_voices.write(v, 1000, data.data(), round * 37);
    audio_locked_voices.set_volume(v, round * 100);
    audio_locked_voices.set_pan(v, round * 200 - 30000);
    audio_locked_voices.position(v);
    std::this_thread::yield();
    audio_locked_voices.destroy(v);
  }
  stop = true;
  mixer_thread.join();
  audio_set_mixer(nullptr);
}

}  // namespace
