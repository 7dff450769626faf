// Demos are recorded into a temporary file: the last demo stays whole until
// the new one replaces it at the end, and a full disk ends the recording
// (said once) but never the race.
#include <cerrno>
#include <string>

#include "base/message_log.h"
#include "replay/demo_fixture.h"
#include "sim/bike.h"
#include "support/save_faults.h"

namespace {

int times_posted(const std::string &text) {
  int n = 0;
  for (int i = 0; i < MESSAGE_LINES; i++) n += std::string(message_log.lines[i]).find(text) != std::string::npos;
  return n;
}

struct demo_save : demo_test {
  void SetUp() override {
    demo_test::SetUp();
    message_log_clear();
    make("crf250(2009)", 0);
  }
};

const demo_race ORDINARY = {0, 3, 1800, false}, TIME_TRIAL = {0, 1000, 0, true};

}  // namespace

TEST_F(demo_save, the_old_demo_stays_whole_until_the_race_ends) {
  ASSERT_TRUE(write_file(personal("demos/default.kvdemo"), "the last race"));
  ASSERT_TRUE(demo_start_recording("trk", &ORDINARY));
  for (int i = 0; i < 50; i++) demo_record_tick();
  EXPECT_EQ(read_file(personal("demos/default.kvdemo")), "the last race");
  demo_stop_recording();
  std::string now = read_file(personal("demos/default.kvdemo"));
  EXPECT_EQ(now.substr(0, 5), "KV05 ");
  EXPECT_FALSE(file_exists(personal("demos/default.kvdemo.tmp")));
}

// The disk fills during the race: the recording stops with one message, the
// game goes on ticking, and the last good demo is untouched.
TEST_F(demo_save, a_full_disk_stops_the_recording_once) {
  struct {
    const char *name;
    demo_race race;
    std::string file;
  } cases[] = {{"race", ORDINARY, "demos/default.kvdemo"}, {"time trial", TIME_TRIAL, "trk/lastlap.kvdemo"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    message_log_clear();
    ASSERT_TRUE(write_file(personal(c.file), "the last good one"));
    {
      scoped_faults full(fail_after_bytes(300));
      ASSERT_TRUE(demo_start_recording("trk", &c.race));
      for (int i = 0; i < 200; i++) demo_tick();
      EXPECT_FALSE(demo_is_recording());
      demo_stop_recording();
    }
    EXPECT_EQ(times_posted("Can't save demo: no space left on device"), 1);
    EXPECT_EQ(read_file(personal(c.file)), "the last good one");
    EXPECT_FALSE(file_exists(personal(c.file + ".tmp")));
    if (c.race.time_trial) {
      // A faster lap that never reached the disk doesn't make the old lap the best one.
      ASSERT_TRUE(write_file(personal("trk/fastlap.kvdemo"), "old best"));
      demo_time_trial_next_lap("trk", true, 5, 4, 100, nullptr);
      EXPECT_EQ(read_file(personal("trk/fastlap.kvdemo")), "old best");
    }
  }
  // The real limit, in a child process.
  EXPECT_TRUE(with_file_size_limit(2000, [this] {
    if (!demo_start_recording("trk", &ORDINARY)) return false;
    for (int i = 0; i < 200; i++) demo_tick();
    return !demo_is_recording() && times_posted("Can't save demo: file too large") == 1;
  }));
  EXPECT_EQ(read_file(personal("demos/default.kvdemo")), "the last good one");
  EXPECT_FALSE(file_exists(personal("demos/default.kvdemo.tmp")));
}

TEST_F(demo_save, failures_at_the_start_and_at_the_end_keep_the_old_files) {
  ASSERT_TRUE(write_file(personal("demos/default.kvdemo"), "the last race"));
  {
    scoped_faults read_only({-1, 0, EROFS, 0, 0});
    EXPECT_FALSE(demo_start_recording("trk", &ORDINARY));
  }
  EXPECT_EQ(times_posted("Can't save demo: read-only file system"), 1);
  ASSERT_TRUE(demo_start_recording("trk", &ORDINARY));
  for (int i = 0; i < 5; i++) demo_record_tick();
  {
    scoped_faults no_rename({-1, 0, 0, 0, EIO});
    demo_stop_recording();
  }
  EXPECT_EQ(times_posted("Can't save demo: input/output error"), 1);
  EXPECT_EQ(read_file(personal("demos/default.kvdemo")), "the last race");

  // The best lap is copied through a temporary too.
  ASSERT_TRUE(write_file(personal("trk/fastlap.kvdemo"), "old best"));
  ASSERT_TRUE(demo_start_recording("trk", &TIME_TRIAL));
  for (int i = 0; i < 40; i++) demo_record_tick();
  demo_stop_recording();
  {
    scoped_faults full(fail_after_bytes(1500));
    EXPECT_FALSE(demo_time_trial_copy_lap("trk"));
  }
  EXPECT_EQ(read_file(personal("trk/fastlap.kvdemo")), "old best");
  EXPECT_FALSE(file_exists(personal("trk/fastlap.kvdemo.tmp")));
  EXPECT_TRUE(demo_time_trial_copy_lap("trk"));
  EXPECT_EQ(read_file(personal("trk/fastlap.kvdemo")), read_file(personal("trk/lastlap.kvdemo")));
}
