// korvath-race with points series and results: the shipped series listed,
// an event recorded from the live standings at the tick limit, a complete
// series refused until it is reset, and the results file of a finished race.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/test_env.h"

namespace {

struct program_result {
  int status;
  std::string out;
};

program_result run_race_program(const std::string &home, const std::string &args) {
  std::string cmd = "XDG_DATA_HOME='" + home + "' KOBA_LOGFILE='" + home + "/log' '" KV_BUILD_DIR
                    "/tools/race/korvath-race' " + args + " 2>&1";
  program_result r = {-1, ""};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

struct series_program : ::testing::Test {
  temp_dir home;
  std::string standings() const { return home.file("Korvath/korvath_cup.series_standings"); }
  void SetUp() override {
    if (!file_exists(KV_BUILD_DIR "/tools/race/korvath-race")) GTEST_SKIP() << "korvath-race not built";
  }
};

}  // namespace

TEST_F(series_program, an_event_stopped_at_the_tick_limit_records_the_live_standings) {
  program_result list = run_race_program(home.path, "--list-series");
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("korvath_cup.series \"Korvath Cup\" skill Amateur, 9 opponents, 6 events, 0 completed"),
            std::string::npos)
      << list.out;

  // Nobody has moved before the drop: the live standings go by slot, and the
  // player's gate pick (after the nine opponents) is the last slot.
  program_result r = run_race_program(home.path, "--series korvath_cup.series --ticks 200");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(standings()), "1 2 3 4 5 6 7 8 9 10 \n");
  EXPECT_NE(r.out.find("Next Event: Practice Loop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("999      5 | 5 (10)"), std::string::npos) << r.out;  // every event closes a round

  // A practice run records nothing.
  ASSERT_EQ(run_race_program(home.path, "--series korvath_cup.series --practice-event --ticks 10").status, 0);
  EXPECT_EQ(read_file(standings()), "1 2 3 4 5 6 7 8 9 10 \n");
}

TEST_F(series_program, a_complete_series_is_refused_until_reset) {
  write_file(standings(), "1 2 3 4 5 6 7 8 9 10 \n10 9 8 7 6 5 4 3 2 1 \n1 2 3 4 5 6 7 8 9 10 \n"
                          "10 9 8 7 6 5 4 3 2 1 \n1 2 3 4 5 6 7 8 9 10 \n10 9 8 7 6 5 4 3 2 1 \n");
  EXPECT_NE(run_race_program(home.path, "--list-series").out.find("6 events, 6 completed"), std::string::npos);
  EXPECT_EQ(run_race_program(home.path, "--series korvath_cup.series --ticks 10").status, 1);
  EXPECT_EQ(run_race_program(home.path, "--series nowhere.series").status, 1);
  EXPECT_EQ(run_race_program(home.path, "--series korvath_cup.series --laps 2").status, 2);
  ASSERT_EQ(run_race_program(home.path, "--series korvath_cup.series --reset-series").status, 0);
  EXPECT_EQ(read_file(standings()), "");
  EXPECT_NE(run_race_program(home.path, "--list-series").out.find("6 events, 0 completed"), std::string::npos);
}

TEST_F(series_program, a_bad_series_in_the_personal_folder_is_skipped_with_a_log_line) {
  write_file(home.file("Korvath/broken.series"), "\"Broken\"\n40 Expert\n");
  program_result r = run_race_program(home.path, "--list-series");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("broken.series"), std::string::npos) << r.out;
  std::string log = read_file(home.file("log"));
  EXPECT_NE(log.find("series broken.series: 40 opponents, skipped"), std::string::npos) << log;
}
