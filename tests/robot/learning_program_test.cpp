// The game saves its riding lines into the personal folder at exit, unless
// "--nolearn" is given.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"

TEST(learning_program, nolearn_leaves_no_lines_file) {
  for (bool nolearn : {true, false}) {
    temp_dir home, root;
    make_game_root(root.path, {});
    write_file(home.file("quit.txt"), "0.5 quit\n");
    std::vector<std::string> args = {"--track", "practice"};
    if (nolearn) args.push_back("--nolearn");
    run_result r = run_korvath(args,
                               {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + home.file("run.log"),
                                "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                               home.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The configured skill is the default, novice.
    EXPECT_EQ(file_exists(home.file("Korvath/practice/lines_novice")), !nolearn) << nolearn;
    EXPECT_FALSE(file_exists(root.file("practice/lines_novice")));
  }
}
