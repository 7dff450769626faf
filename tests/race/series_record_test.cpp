// Recording a series event from the live standings: robots by number, each
// opponent once, the local rider by its own rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../sim/world_fixture.h"
#include "race/series.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "sim/bike.h"
#include "base/message_log.h"
#include "support/save_faults.h"
#include "support/timing_reset.h"

namespace {

const char *const DISPLAY[] = {"Track A"};
const char *const FOLDERS[] = {"a"};

struct series_record_test : world_test {
  int32_t index = -1;
  void SetUp() override {
    world_test::SetUp();
    std::string events;
    for (int e = 0; e < 2; e++) {
      events += "\"Moto\" \"Track A\" 0 2\n";
      for (int i = 0; i < 80; i++) events += i < 4 ? "10 " : "0 ";
    }
    ASSERT_TRUE(write_file(std::string(data_roots(0)) + "t.series", "\"T\" 3 Expert 20 21 22 2\n" + events));
    data_reset();
    series_load_all(0, {DISPLAY, FOLDERS, 1});
    index = series_find("t.series");  // KV_HOME is the temporary folder too: its path may list it again
    ASSERT_GE(index, 0);
    timing_gates_reset();
    race_course.first_count = 1, race_course.normal_count = 2, race_course.active = true;
    timing_reset_all();
  }
  void TearDown() override {
    series_free_all();
    timing_reset_all();
    timing_gates_reset();
    world_test::TearDown();
  }
  // A bike of the given kind and number whose gate k was its last crossing.
  void rider(int slot, int kind, const char *number, int32_t k, int32_t tick) {
    bike *b = make("crf250(2009)", slot);
    snprintf(b->rider_number, sizeof b->rider_number, "%s", number);
    bike_slot_set(slot, b, kind);
    timing_set_present(slot, true);
    timing_set_crossing(slot, k, tick);
  }
  std::string standings() { return read_file(std::string(data_roots(0)) + "t.series_standings"); }
};

}  // namespace

TEST_F(series_record_test, robots_by_number_once_each_and_the_player_by_its_own_rule) {
  rider(3, BIKE_ROBOT, "20", 3, 100);  // leads
  rider(0, BIKE_LOCAL, "21", 2, 100);  // the player carries opponent 21's number
  rider(1, BIKE_ROBOT, "21", 1, 100);
  rider(2, BIKE_ROBOT, "20", 0, 100);  // a second 20 takes no place
  standings_update();
  series_table.active_series = index, series_table.active_event = 0;
  series_record();
  EXPECT_EQ(series_table.items[index].completed, 1);
  EXPECT_EQ(series_active_event_name(), nullptr);
  EXPECT_EQ(standings(), "1 3 4 2 \n");
}

TEST_F(series_record_test, a_finished_player_with_a_cutting_penalty_takes_no_live_position) {
  rider(0, BIKE_LOCAL, "7", 0, 100);
  timing_set_crossing(0, 2, 200);  // gate 1 skipped, far quicker than the 60 s reference
  race_timing.bikes[0].finished = true;
  rider(1, BIKE_ROBOT, "22", 1, 300);
  standings_update();
  ASSERT_EQ(race_timing.standings[0].slot, 0);
  series_table.active_series = index, series_table.active_event = 0;
  series_record();
  EXPECT_EQ(standings(), "4 4 1 4 \n");
}

TEST_F(series_record_test, reset_rewrites_the_standings_empty) {
  series_table.active_series = index, series_table.active_event = 0;
  series_record();
  ASSERT_EQ(standings(), "4 4 4 4 \n");
  series_reset(index);
  EXPECT_EQ(series_table.items[index].completed, 0);
  EXPECT_EQ(standings(), "");
}

TEST_F(series_record_test, a_failed_save_keeps_the_old_standings) {
  series_table.active_series = index, series_table.active_event = 0;
  ASSERT_TRUE(write_file(std::string(data_roots(0)) + "t.series_standings", "1 2 3 4 \n"));
  message_log_clear();
  {
    scoped_faults full(fail_after_bytes(3));
    series_record();
  }
  EXPECT_TRUE(message_posted("Can't save standings: no space left on device"));
  EXPECT_EQ(standings(), "1 2 3 4 \n");
  EXPECT_FALSE(file_exists(std::string(data_roots(0)) + "t.series_standings.tmp"));
}
