// The results file: times, penalised laps, crossing lists and line ends.
#include "race/results.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_tick.h"
#include "data/data.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "support/save_faults.h"
#include "support/test_env.h"
#include "net/session.h"
#include "base/message_log.h"
#include "support/timing_reset.h"

namespace {

// F = 3 gates on the first lap, N = 5 on the others; gates far apart (the
// writer reads only the crossing records).
void course_3_5() {
  // Clears any gates left from an earlier test, so the eight gates below are appended from
  // gate_count 0.
  timing_gates_reset();
  for (int g = 0; g < 8; g++) {
    // Each gate is appended at gate_count, 100 units apart along x and facing +x, so no two of
    // them overlap.
    timing_gate &c = race_course.gates[race_course.gate_count++];
    c.position[0] = 100.0f * g;
    c.direction[0] = 1;
    c.radius = 2;
  }
  for (int e = 0; e < 3; e++) race_course.sequence[race_course.first_count++] = e;
  // Normal-lap entries are stored after the first-lap ones, at first_count + normal_count, so the
  // sequence reads 0..2 and then 3..7.
  for (int e = 3; e < 8; e++) race_course.sequence[race_course.first_count + race_course.normal_count++] = e;
  race_course.first_segments = 3;
  race_course.normal_segments = 5;
  race_course.active = true;
}

struct results_test : ::testing::Test {
  temp_dir dir;
  void SetUp() override {
    course_3_5();
    timing_reset_all();
    // The race starts at tick 100, and the writer shows every total and crossing as an offset from
    // this tick.
    race_start_tick = 100;
  }
  void TearDown() override {
    timing_reset_all();
    timing_gates_reset();
    race_start_tick = 0;
    // Puts back the silent-rider hook that a test replaces with its own lambda.
    results_rider_silent_hook = net_rider_silent;  // as wired
  }
  std::string write(const results_row *rows, int count) {
    std::string path = dir.file("results.txt");
    data_stream *s = data_open(path.c_str(), "wb");
    // These fields come out, in order, as Time, Laps, Track and Date on the file's first line.
    results_header h = {0, 2, "dozavurozu", 1234};
    EXPECT_TRUE(results_write(s, h, rows, count));
    data_close(s);
    return read_file(path);
  }
};

results_row row(int slot, int32_t gates, int32_t total, bool finished) {
  results_row r = {};
  r.slot = slot;
  r.gates_passed = gates;
  r.total_time = total;
  r.finished = finished;
  // The number is 20 plus the slot and the model is KX plus the slot, so slot 0 reads "  20 |
  // KX0" in the table.
  snprintf(r.number, sizeof r.number, "%d", 20 + slot);
  snprintf(r.model, sizeof r.model, "KX%d", slot);
  return r;
}

}  // namespace

TEST_F(results_test, total_times_are_truncated_milliseconds_in_single_precision) {
  struct {
    int32_t ticks;
    const char *text;
  } cases[] = {{0, "  0:00.000"}, {7679, "  0:59.992"}, {7680, "  1:00.000"}, {128 * 3700 + 64, " 61:40.500"}};
  for (const auto &c : cases) {
    timing_bike_clear(0);
    // Eight crossings fill the 3-gate first lap and one 5-gate lap, so the Laps column reads 2.
    for (int32_t k = 0; k < 8; k++) timing_set_crossing(0, k, race_start_tick + 1 + k);
    results_row r = row(0, 8, race_start_tick + c.ticks, true);
    std::string text = write(&r, 1);
    EXPECT_NE(text.find("  20 |          KX0 |    2 | " + std::string(c.text) + " | "), std::string::npos)
        << c.ticks << "\n" << text;
  }
}

TEST_F(results_test, file_lists_finished_riders_then_crossings_grouped_by_lap_with_crlf) {
  // Slot 0: 13 gates, gate 4 skipped; its penalty took one lap away (8 gates).
  for (int32_t k = 0; k < 13; k++)
    if (k != 4) timing_set_crossing(0, k, race_start_tick + 128 * (k + 1));
  timing_set_crossing(1, 0, race_start_tick + 64);  // slot 1 did not finish
  // Slot 0's total is 128 * 14 ticks after the start, which is 14 s. Slot 1 has not finished and
  // appears neither in the table nor in the crossing list.
  results_row rows[] = {row(0, 8, race_start_tick + 128 * 14, true), row(1, 1, race_start_tick + 64, false)};
  std::string text = write(rows, 2);
  // Crossings print as seconds from the start, grouped 3, 5 and 5 by the course's laps, with -1
  // for the skipped gate 4. The best lap is lap 2: gate 7 at 8 s less gate 2 at 3 s gives 5 s.
  const std::string expected =
      "Time=0.00|Laps=2|Track=dozavurozu|Date=1234\r\n"
      " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
      "  20 |          KX0 |    2 |   0:14.000 |    2 |   0:05.000\r\n"
      "\r\n13\r\n"
      "   1.000    2.000    3.000\r\n"
      "   4.000       -1    6.000    7.000    8.000\r\n"
      "   9.000   10.000   11.000   12.000   13.000\r\n";
  EXPECT_EQ(text, expected);
  // Every newline must follow a carriage return. The text starts with "Time=", so i is never 0 and
  // text[i - 1] stays in range.
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ASSERT_EQ(text[i - 1], '\r');
}

TEST_F(results_test, no_file_when_the_head_of_the_final_order_has_not_finished) {
  // Points the data roots at the temporary folder; data_reset makes them be looked up again, so
  // the file check lands there.
  scoped_env home("XDG_DATA_HOME", dir.path.c_str());
  data_reset();
  // Slot 1 leads but is a silent remote rider; slot 0 has finished.
  timing_set_present(0, true);
  timing_set_present(1, true);
  timing_set_crossing(0, 2, race_start_tick + 500);
  timing_set_crossing(1, 7, race_start_tick + 400);
  race_timing.bikes[0].finished = true;
  race_timing.race_laps = 1;
  // Only slot 1 counts as silent here.
  results_rider_silent_hook = [](int slot) { return slot == 1; };
  standings_update();  // no hook installed: the standings only
  results_check();
  EXPECT_TRUE(race_timing.results_final);
  EXPECT_EQ(race_results.count, 2);
  // Slot 1 heads the order with gate 7 against slot 0's gate 2, even though slot 0 finished.
  // Because that head is unfinished, results.txt is not written.
  EXPECT_EQ(race_results.rows[0].slot, 1);
  ASSERT_NE(data_roots(0), nullptr);
  EXPECT_FALSE(file_exists(std::string(data_roots(0)) + "results.txt"));
  data_reset();
}

// A results file that can't be written in full leaves the last one whole and
// says why; the race still ends.
TEST_F(results_test, a_failed_save_keeps_the_old_results) {
  scoped_env home("XDG_DATA_HOME", dir.path.c_str());
  data_reset();
  ASSERT_NE(data_roots(0), nullptr);
  const std::string file = std::string(data_roots(0)) + "results.txt";
  // This is the earlier file that the failed save must leave untouched.
  ASSERT_TRUE(write_file(file, "the last race\r\n"));
  for (int slot = 0; slot < TIMING_SLOTS; slot++) timing_set_present(slot, slot == 0);  // the only rider
  for (int32_t k = 0; k < 8; k++) timing_set_crossing(0, k, race_start_tick + 128 * (k + 1));
  race_timing.bikes[0].finished = true;
  race_timing.race_laps = 1;
  message_log_clear();
  {
    // The standings rebuild runs the end-of-race check, which saves.
    scoped_faults full(fail_after_bytes(60));
    standings_update();
    results_check();
  }
  EXPECT_TRUE(race_timing.results_final);
  EXPECT_TRUE(message_posted("Can't save results: no space left on device"));
  // The old text is still whole, and the failed write leaves no .tmp file behind.
  EXPECT_EQ(read_file(file), "the last race\r\n");
  EXPECT_FALSE(file_exists(file + ".tmp"));
  // Clearing results_final lets results_check run again. With the faults gone, the new file
  // replaces the old one and begins with "Time=".
  race_timing.results_final = false;
  results_check();
  EXPECT_EQ(read_file(file).substr(0, 5), "Time=");
  data_reset();
}
