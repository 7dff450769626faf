// The whole program in this process on an offscreen window and a clock the
// test owns: keys pushed as SDL events at set times reach the riding ticks of
// the kit's default track. The clock's readings on the main thread drive the
// test, so every push falls between the program's own pumps.
#include <gtest/gtest.h>

#include <SDL.h>
#include <nettle/ripemd160.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "data/data.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "support/test_env.h"

namespace {

std::atomic<int64_t> fake_us{100000000};
std::thread::id main_thread;
bool driving;

struct tick_seen {
  float throttle;
  int view_mode;
  int menu_state;
};
std::vector<tick_seen> ticks;
void record_tick(const float *values) { ticks.push_back({values[ACTION_THROTTLE], loop.view_mode, loop.menu_state}); }

void push_key(SDL_Scancode s, bool down) {
  SDL_Event e = {};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = s;
  SDL_PushEvent(&e);
}

// Seconds after the loop's first frame: x held from 0.5 to 1.0, the view key
// at 1.5 and 2.0, quit at 2.5. A menu open at the start is closed first.
struct step {
  double at;
  SDL_Scancode key;
  bool down;
  bool done;
} steps[] = {{0.5, SDL_SCANCODE_X, true, false},   {1.0, SDL_SCANCODE_X, false, false},
             {1.5, SDL_SCANCODE_TAB, true, false}, {1.55, SDL_SCANCODE_TAB, false, false},
             {2.0, SDL_SCANCODE_TAB, true, false}, {2.05, SDL_SCANCODE_TAB, false, false}};
double loop_start = -1;
bool quit_asked;

void drive(double now) {
  if (std::this_thread::get_id() != main_thread || driving) return;
  driving = true;
  if (loop_start < 0 && loop.frames > 0) {
    loop_start = now;
    loop.on_tick = record_tick;
  }
  if (loop_start >= 0) {
    if (loop.menu_state >= 0 && now - loop_start < 0.4) {
      push_key(SDL_SCANCODE_ESCAPE, true);
      push_key(SDL_SCANCODE_ESCAPE, false);
    }
    for (step &s : steps)
      if (!s.done && now - loop_start >= s.at) {
        push_key(s.key, s.down);
        s.done = true;
      }
    if (!quit_asked && now - loop_start >= 2.5) {
      request_quit();
      quit_asked = true;
    }
  }
  driving = false;
}

kv_time test_now() {
  int64_t us = fake_us.load();
  drive((double)us * 1e-6);
  return {(int32_t)(us / 1000000), (int32_t)(us % 1000000)};
}
void test_sleep(int32_t sec, int32_t usec) { fake_us += (int64_t)sec * 1000000 + usec; }
const clock_ops TEST_CLOCK = {test_now, test_sleep};

std::string release_digest(const std::string &archive) {
  std::string head = read_file(archive).substr(0, 1048576);
  ripemd160_ctx ctx;
  ripemd160_init(&ctx);
  ripemd160_update(&ctx, head.size(), reinterpret_cast<const uint8_t *>(head.data()));
  uint8_t d[RIPEMD160_DIGEST_SIZE];
  ripemd160_digest(&ctx, sizeof d, d);
  std::string hex;
  char buf[3];
  for (uint8_t b : d) {
    snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

TEST(device_ride, a_held_x_throttles_64_ticks_and_tab_cycles_the_view) {
  temp_dir home, root;
  make_game_root(root.path, {});
  std::string log = home.file("run.log");
  // A robot alone in gate 1: the view keys cycle the views of a robot's race.
  std::string config;
  for (int g = 0; g < 40; g++)
    config += "slot" + std::string(g < 10 ? "0" : "") + std::to_string(g) + (g == 0 ? "=Robot\n" : "=Empty\n");
  // Written by this version: a file without the key keeps the older first-person start.
  config += "start_view=Chase\n";
  write_file(home.file("Korvath/config"), config);
  scoped_env kv("KV_HOME", root.path.c_str()), personal("HOME", home.path.c_str()),
      xdg("XDG_DATA_HOME", home.path.c_str()), logfile("KOBA_LOGFILE", log.c_str());
  data_reset();  // roots found by an earlier test would hide this game root
  main_thread = std::this_thread::get_id();
  clock_install(&TEST_CLOCK);
  std::string digest = release_digest(root.path + "/zzzz.saf");
  const char *argv[] = {"korvath", "--nosound", "--track", "dozavurozu", "--lock-fps", "60"};
  int status = program_main(6, const_cast<char **>(argv), digest.c_str());
  // The quit this test asked for, and its clock, must not reach later tests.
  clock_install(nullptr);
  quit_reset();
  loop.on_tick = nullptr;
  data_reset();
  ASSERT_EQ(status, 0) << read_file(log);
  ASSERT_TRUE(quit_asked) << read_file(log);

  int throttle = 0;
  std::vector<int> views;
  for (const tick_seen &t : ticks) {
    throttle += t.throttle >= 1.0f;
    if (t.menu_state < 0 && (views.empty() || views.back() != t.view_mode)) views.push_back(t.view_mode);
  }
  EXPECT_NEAR(throttle, 64, 1) << ticks.size() << " ticks";
  // A new configuration starts in the chase view.
  EXPECT_EQ(views, (std::vector<int>{VIEW_ORBIT, VIEW_TRACKSIDE, VIEW_RIDE}));
}

}  // namespace
