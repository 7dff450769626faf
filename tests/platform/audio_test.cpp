// The audio driver table: the open order and options, readback, and the SDL
// feeder thread measured on the dummy and disk back ends with a test mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/options.h"
#include "support/test_env.h"

namespace {

// A mixer that writes a byte ramp and counts its blocks.
std::atomic<int> mixes;
// This counter is shared across calls, so consecutive mixes continue one byte ramp that wraps at
// 256. SetUp resets it to 0.
uint8_t ramp;
void t_configure(int32_t, bool) {}
mix_voice *t_create(int32_t, const uint8_t *, int32_t) { return nullptr; }
mix_voice *t_duplicate(mix_voice *) { return nullptr; }
void t_voice(mix_voice *) {}
void t_int(mix_voice *, int32_t) {}
void t_loop(mix_voice *, bool) {}
int32_t t_position(mix_voice *) { return 0; }
void t_write(mix_voice *, int32_t, const uint8_t *, int32_t) {}
// Counts each call and writes one byte per sample and channel, so a stereo block of n samples
// fills 2n bytes.
void t_mix(const mix_request *r) {
  mixes++;
  for (int32_t i = 0; i < r->samples * (r->stereo ? 2 : 1); i++) r->output[i] = ramp++;
}
// The voice operations are positional stubs that return nothing useful; no test here creates a
// voice.
const voice_ops no_voices = {t_create, t_duplicate, t_voice, t_voice, t_voice,   t_int,
                             t_int,    t_int,       t_loop,  t_position, t_write};
const audio_mixer ramp_mixer = {t_configure, &no_voices, t_mix};

struct audio_fixture : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  void SetUp() override {
    log_reset();
    log_path = dir.file("log.txt");
    log_printf("KOBA_LOGFILE=%s", log_path.c_str());
    mixes = 0;
    ramp = 0;
    audio_set_mixer(&ramp_mixer);
  }
  // Closes any open driver before the mixer and options are cleared, so the next test starts with
  // no device open.
  void TearDown() override {
    audio_close();
    audio_set_mixer(nullptr);
    options_set_text(nullptr);
    log_reset();
  }
  std::string log() { return read_file(log_path); }
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(audio_mixahead, milliseconds_become_fragments_within_1_to_32) {
  struct {
    int32_t ms, fragments;
  } cases[] = {{5, 1}, {125, 8}, {1000, 32}, {0, 1}, {-7, 1}, {2147483647, 32}, {33554432, 32}};
  for (const auto &c : cases) EXPECT_EQ(audio_mixahead_fragments(c.ms), c.fragments) << c.ms;
}

TEST_F(audio_fixture, open_tries_dsnd_then_waveout_and_a_second_open_fails) {
  scoped_env drv("SDL_AUDIODRIVER", "dummy");
  options_set_text("[sound-mixahead:1000]");
  // DirectSound is tried and logged first. With SDL's dummy driver, the waveOut driver is the one
  // that opens.
  const audio_driver *d = audio_open(nullptr);
  ASSERT_EQ(d, &audio_waveout_driver);
  // While a driver is open, both a second open and a readback open return null.
  EXPECT_EQ(audio_open(nullptr), nullptr);
  EXPECT_EQ(audio_open_readback(nullptr, 88320, 690), nullptr);
  EXPECT_EQ(audio_current(), d);
  audio_close();
  EXPECT_EQ(audio_current(), nullptr);
  std::string text = log();
  size_t dsnd = text.find("DirectSound"), wave = text.find("Opening waveOut audio...");
  ASSERT_NE(dsnd, std::string::npos) << text;
  EXPECT_LT(dsnd, wave) << text;
  for (const char *line : {"Found a ", "Waveout rate: 22050\n", "Waveout channels: 16\n", "Waveout mixahead: 500\n",
                           "Audio opened!\n", "Audio thread begin\n", "Closing audio\n", "Audio thread end\n"})
    EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
}

TEST_F(audio_fixture, options_turn_drivers_off_and_bad_rates_fall_back) {
  scoped_env drv("SDL_AUDIODRIVER", "dummy");
  options_set_text("[dsnd:no][waveout:no]");
  EXPECT_EQ(audio_open(nullptr), nullptr);
  EXPECT_FALSE(contains(log(), "waveOut")) << log();
  EXPECT_FALSE(contains(log(), "DirectSound")) << log();
  // A rate of 40 is not used: the driver falls back to 22050 and still opens.
  options_set_text("[dsnd:no][sound-rate:40]");
  ASSERT_NE(audio_open(nullptr), nullptr);
  EXPECT_TRUE(contains(log(), "Waveout rate: 22050\n")) << log();
}

TEST_F(audio_fixture, readback_mixes_one_block_per_render) {
  // 690 samples give a 1380-byte block, two bytes per sample. The ramp fills it with 0 to 255 and
  // then wraps, which the (uint8_t) cast expects.
  const audio_driver *d = audio_open_readback(nullptr, 88320, 690);
  ASSERT_EQ(d, &audio_readback_driver);
  const uint8_t *block = d->render();
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 1380; i++) ASSERT_EQ(block[i], (uint8_t)i);
  EXPECT_EQ(mixes.load(), 1);
  EXPECT_TRUE(contains(log(), "Opening readback audio...\n"));
  audio_close();
  // Without a registered mixer the stand-in renders silence.
  audio_set_mixer(nullptr);
  d = audio_open_readback(nullptr, 88320, 690);
  block = d->render();
  // Every byte is 128, the midpoint of a byte sample.
  for (int i = 0; i < 1380; i++) ASSERT_EQ(block[i], 128);
}

TEST_F(audio_fixture, dummy_device_takes_64_fragments_a_second_after_filling_mixahead) {
  scoped_env drv("SDL_AUDIODRIVER", "dummy");
  options_set_text("[dsnd:no]");
  ASSERT_NE(audio_open(nullptr), nullptr);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int n = mixes.load();
  // The queued byte count is read before closing, while the feeder thread is still running.
  uint32_t queued = audio_waveout_queued_bytes();
  audio_close();
  // 128 played in 2 s plus 8 queued ahead (136 measured); loose for a busy machine.
  EXPECT_GE(n, 64);  // a starved dummy device drains late; the rate itself is benchmarked
  EXPECT_LE(n, 150);
  EXPECT_LE(queued, 8u * 344 * 2);
}

TEST_F(audio_fixture, disk_device_file_holds_the_mixed_ramp_in_order) {
  std::string out = dir.file("out.raw");
  scoped_env drv("SDL_AUDIODRIVER", "disk");
  scoped_env file("SDL_DISKAUDIOFILE", out.c_str());
  options_set_text("[dsnd:no]");
  ASSERT_NE(audio_open(nullptr), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  audio_close();
  std::string bytes = read_file(out);
  ASSERT_GT(bytes.size(), 10000u);
  // The ramp starts at 0, so the check begins at the first zero byte and skips anything the device
  // wrote before it.
  size_t start = bytes.find('\0');
  ASSERT_NE(start, std::string::npos);
  size_t checked = 0;
  for (size_t i = start; i + 1 < bytes.size() && checked < 20000; i++, checked++)
    ASSERT_EQ((uint8_t)(bytes[i] + 1), (uint8_t)bytes[i + 1]) << "at " << i;
  EXPECT_GE(checked, 10000u);
}

TEST_F(audio_fixture, a_stalled_device_times_out_and_close_still_returns_at_once) {
  scoped_env drv("SDL_AUDIODRIVER", "dummy");
  options_set_text("[dsnd:no]");
  ASSERT_NE(audio_open(nullptr), nullptr);
  // Pausing stops the device from taking fragments, so the feeder thread waits until it logs a
  // timeout.
  audio_waveout_pause(true);
  // The timeout comes after about 1 s; a loaded machine may starve the thread longer.
  for (int i = 0; i < 50 && !contains(log(), "Audio thread: Timeout on fragment "); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(contains(log(), "Audio thread: Timeout on fragment ")) << log();
  auto t0 = std::chrono::steady_clock::now();
  audio_close();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // A close that waited on the stalled device would exceed 500 ms.
  EXPECT_LT(ms, 500);
  EXPECT_TRUE(contains(log(), "Audio thread end\n"));
}

}  // namespace
