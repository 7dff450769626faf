/*
 * Checks the informational options through both parse_info_options and the full
 * parse_command_line, capturing stdout and stderr. It then checks that every documented option row
 * appears in the usage text and in the man page output, and it checks the usage layout on a small
 * table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct run {
  int status;
  std::string out, err;
};

// The program name is prepended so the options start at argv[1]. The char pointers point into
// args, which stays alive until the parse returns. full picks parse_command_line over
// parse_info_options.
run parse_info(std::vector<std::string> args, bool full) {
  args.insert(args.begin(), "korvath");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  run_options o;
  run_options_defaults(&o);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run r;
  r.status = full ? parse_command_line((int)args.size(), argv.data(), &o)
                  : parse_info_options((int)args.size(), argv.data());
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(command_line_help, help_and_version_answer_on_stdout_and_exit_0) {
  for (bool full : {false, true}) {
    run h = parse_info({"--help"}, full);
    EXPECT_EQ(h.status, 0);
    // rfind with position 0 succeeds only at the start, so this tests that the output begins with
    // the usage line.
    EXPECT_EQ(h.out.rfind("usage: korvath ", 0), 0u) << h.out;
    EXPECT_EQ(h.err, "");
    // --version is still answered after an unrelated flag comes before it.
    run v = parse_info({"--warp", "--version"}, full);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("korvath ", 0), 0u);
    EXPECT_EQ(v.out.back(), '\n');
  }
  // After "--" they are file names, not requests.
  EXPECT_EQ(parse_info({"--", "--help"}, false).status, PARSE_CONTINUE);
  // A flag given a joined value is rejected in the full parse.
  EXPECT_EQ(parse_info({"--help=1"}, true).err, "bad option '--help=1'\n");
}

TEST(command_line_help, every_documented_row_is_in_the_help_and_the_manual) {
  run h = parse_info({"--help"}, true);
  EXPECT_NE(h.out.find("XDG_DATA_HOME"), std::string::npos);
  EXPECT_NE(h.out.find("lastlog.txt"), std::string::npos);
  char *man = nullptr;
  size_t man_size = 0;
  FILE *f = open_memstream(&man, &man_size);
  option_print_man_options(f, &KORVATH_OPTIONS);
  fclose(f);
  std::string page(man, man_size);
  free(man);
  for (int32_t i = 0; i < KORVATH_OPTIONS.count; i++) {
    const option_row &r = KORVATH_OPTIONS.rows[i];
    if (!r.meaning) continue;
    // Each name is looked for after two spaces; names that take a value must also be followed by a
    // space.
    EXPECT_NE(h.out.find(std::string("  ") + r.name + (r.takes == OPTION_FLAG ? "" : " ")), std::string::npos)
        << r.name;
    std::string meaning;
    // Dashes in the meaning are escaped as the man output writes them, so the search matches the
    // page text.
    for (const char *c = r.meaning; *c; c++) meaning += *c == '-' ? std::string("\\-") : std::string(1, *c);
    EXPECT_NE(page.find(meaning), std::string::npos) << r.name;
    // Every row's name is unique, or the second would never be reached.
    for (int32_t j = i + 1; j < KORVATH_OPTIONS.count; j++) EXPECT_STRNE(r.name, KORVATH_OPTIONS.rows[j].name);
  }
  // Dashes are escaped for man, so "--fugly" is written "\-\-fugly".
  EXPECT_NE(page.find(".B \\-\\-fugly\n"), std::string::npos);
}

// A handler that changes nothing, for rows whose effect does not matter here.
int nothing(void *, const char *) { return OPTION_APPLIED; }

TEST(command_line_help, usage_lines_up_long_names_and_multi_line_meanings) {
  const option_row rows[] = {
      {"--a", "-a", OPTION_FLAG, nullptr, "first\nsecond", nothing},
      {"--a-very-long-option-name", nullptr, OPTION_VALUE, "N", "long", nothing},
      {"--opt", nullptr, OPTION_OPTIONAL_VALUE, "X", "optional", nothing},
      {"--hidden", nullptr, OPTION_FLAG, nullptr, nullptr, nothing},
  };
  // The table has a program name, an argument synopsis, the rows, and a row count of 4.
  const option_table t = {"prog", "[options]", rows, 4};
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  option_print_usage(f, &t);
  fclose(f);
  // Meanings start at column 23; an overlong name pushes its meaning to the next line,
  // continuation lines are indented to the same column, optional values are bracketed, and the row
  // with no meaning is left out.
  EXPECT_STREQ(text,
               "usage: prog [options]\n"
               "  --a                  first\n"
               "                       second\n"
               "  --a-very-long-option-name N\n"
               "                       long\n"
               "  --opt [X]            optional\n");
  free(text);
  // Finds a row by its short name, finds hidden rows too, and never matches a mere prefix.
  EXPECT_EQ(option_find(&t, "-a"), &rows[0]);
  EXPECT_EQ(option_find(&t, "--hidden"), &rows[3]);
  EXPECT_EQ(option_find(&t, "--a-very"), nullptr);
}

}  // namespace
