/*
 * Runs the built race tool through a shell with popen, collects its combined output until the pipe
 * closes, and turns the wait status into the result.
 */
#include "race_runner.h"

#include <sys/wait.h>

#include <cstdio>

runner_result run_runner(const std::string &home, const std::string &args, const std::string &env) {
  std::string cmd = env + "XDG_DATA_HOME='" + home + "' KOBA_LOGFILE='" + home + "/log' '" KV_BUILD_DIR
                    "/tools/race/korvath-race' " + args + " 2>&1";
  runner_result r = {-1, ""};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}
