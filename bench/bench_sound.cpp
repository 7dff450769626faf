// Sound costs, each as a share of the time it must fit in:
// - engine_voice_synthesize for 40 voices (all of them, none thinned) making
//   1 s of sound, as a share of one core;
// - mix of one 344-sample fragment with 40 voices at 16 and 80 channels, as a
//   share of a fragment's 15.6 ms;
// - one readback tick (690 frames, 40 voices) as a share of 1/128 s;
// - the device's feeder thread on SDL's dummy back end over 10 s: its CPU share,
//   fragments mixed per second, and the queue's least and most in fragments.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "sound/engine_voice.h"
#include "sound/mixer.h"

namespace {

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

engine_input engine_for(int k) {
  engine_input in = {};
  in.rpm = 3000 + 200 * k;
  in.torque = (k % 5) - 2;
  in.throttle = (k % 4) / 3.0;
  in.position[0] = 5.0 * k;
  in.velocity[2] = k - 20;
  return in;
}

void open_readback_with_voices() {
  audio_set_mixer(&sound_mixer);
  audio_open_readback(nullptr, 88320, 690);
  listener = {};
  listener.right[0] = 1;
  for (int k = 0; k < ENGINE_VOICES; k++) engine_voice_prepare(&engine_voices[k], k % 3 == 0, nullptr);
}

void close_voices() {
  for (engine_voice &v : engine_voices) engine_voice_release(&v);
  audio_close();
}

// 64 frames of two ticks: 1 s of sound; only the updates are timed.
void BM_engine_voice_update_40(benchmark::State &state) {
  open_readback_with_voices();
  double synth = 0;
  for (auto _ : state) {
    synth = 0;
    for (int f = 0; f < 64; f++) {
      auto t0 = clock_type::now();
      for (int k = 0; k < ENGINE_VOICES; k++) {
        engine_input in = engine_for(k);
        engine_voice_synthesize(&engine_voices[k], &in, 1.0f);
      }
      synth += seconds_since(t0);
      audio_current()->render();
      audio_current()->render();
    }
  }
  state.counters["core_share"] = synth / 1.0;
  close_voices();
}

// 40 looping voices of noise at mixed volumes and pans.
void BM_mix_fragment_40(benchmark::State &state) {
  mixer_configure(22050, true);
  std::vector<uint8_t> data(32768);
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(rand() & 255);
  std::vector<mix_voice *> voices;
  for (int k = 0; k < 40; k++) {
    mix_voice *v = sound_voices.create((int32_t)data.size(), data.data(), 0);
    sound_voices.set_loop(v, true);
    sound_voices.set_volume(v, 8000 + k * 600);
    sound_voices.set_pan(v, -30000 + k * 1500);
    sound_voices.set_frequency(v, 30000 + k * 500);
    sound_voices.play(v);
    voices.push_back(v);
  }
  const int n = 344;
  std::vector<int32_t> left(n), right(n);
  std::vector<uint8_t> out(2 * n);
  mix_request r = {out.data(), left.data(), right.data(), (int32_t)state.range(0), true, 22050, n};
  int64_t count = 0;
  auto t0 = clock_type::now();
  for (auto _ : state) {
    mix(&r);
    count++;
  }
  state.counters["fragment_share"] = seconds_since(t0) / (double)count / (344.0 / 22050);
  for (mix_voice *v : voices) sound_voices.destroy(v);
}

void BM_readback_tick_40(benchmark::State &state) {
  open_readback_with_voices();
  for (int k = 0; k < ENGINE_VOICES; k++) {
    engine_input in = engine_for(k);
    engine_voice_synthesize(&engine_voices[k], &in, 1.0f);
  }
  int64_t count = 0;
  auto t0 = clock_type::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio_current()->render());
    count++;
  }
  state.counters["tick_share"] = seconds_since(t0) / (double)count * 128;
  close_voices();
}

// A mixer that counts its fragments and mixes silence.
std::atomic<int> fragments;
void c_configure(int32_t rate, bool stereo) { sound_mixer.configure(rate, stereo); }
void c_mix(const mix_request *r) {
  fragments++;
  mix(r);
}
const audio_mixer counting_mixer = {c_configure, &sound_voices, c_mix};

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_feeder_thread_dummy(benchmark::State &state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KOBA_OPTIONS", "[dsnd:no]", 1);
  audio_set_mixer(&counting_mixer);
  for (auto _ : state) {
    if (!audio_open(nullptr)) {
      state.SkipWithError("no dummy audio device");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first fill
    const double fragment_bytes = 22050 / 64 * 2;
    int first = fragments.load();
    double cpu0 = cpu_seconds();
    auto t0 = clock_type::now();
    double least = 1e9, most = 0;
    while (seconds_since(t0) < 10) {
      double q = audio_waveout_queued_bytes() / fragment_bytes;
      least = q < least ? q : least;
      most = q > most ? q : most;
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    double wall = seconds_since(t0), cpu = cpu_seconds() - cpu0;
    int made = fragments.load() - first;
    audio_close();
    state.counters["fragments_per_s"] = made / wall;
    state.counters["queue_least"] = least;
    state.counters["queue_most"] = most;
    // The sampling loop's own share is in this too; it sleeps almost all the time.
    state.counters["cpu_share"] = cpu / wall;
  }
  audio_set_mixer(nullptr);
}

}  // namespace

BENCHMARK(BM_engine_voice_update_40)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_mix_fragment_40)->Arg(16)->Arg(80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_readback_tick_40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_feeder_thread_dummy)->Iterations(1)->Unit(benchmark::kSecond);
