// Runs korvath-race from this build for the tests that race headless.
#pragma once
#include <string>

struct runner_result {
  int status;  // exit status, -1 when it did not exit normally
  std::string out;
};

// korvath-race with `args` (shell words), standard error joined to the
// output; the personal folder and log are in `home`; `env` is prefixed as
// "NAME='value' " assignments.
runner_result run_runner(const std::string &home, const std::string &args, const std::string &env = "");
