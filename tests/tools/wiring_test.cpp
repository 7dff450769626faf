// Each tool's wiring fills every table and hook it lists, on its own (the
// test program's game wiring is emptied first and put back after).
#include <gtest/gtest.h>

#include "support/test_wiring.h"
#include "tools/race/race_wiring.h"
#include "tools/server/server_wiring.h"
#include "tools/view/view_wiring.h"

TEST(tool_wiring, each_program_fills_what_it_lists) {
  const struct {
    const char *program;
    void (*wire)();
    const char *(*first_missing)();
  } programs[] = {
      {"korvath-race", wire_race_tool, wiring_first_missing_race_tool},
      {"korvath-server", wire_server, wiring_first_missing_server},
      {"korvath-view", wire_view_tool, wiring_first_missing_view_tool},
  };
  for (const auto &p : programs) {
    unwire_all();
    EXPECT_STREQ(p.first_missing(), "message_sink") << p.program;  // the check sees an empty one
    p.wire();
    const char *missing = p.first_missing();
    EXPECT_EQ(missing, nullptr) << p.program << ": " << missing;
  }
  wire_tests();
}
