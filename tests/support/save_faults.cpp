/*
 * Makes saves fail for tests: fail_after_bytes builds a fault plan for the platform's injection,
 * and the two fork helpers run a check in a child process, under a file-size limit or without
 * root. The child reports only through its exit status, so anything the check changes in memory is
 * lost to the parent.
 */
#include "support/save_faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/message_log.h"

fs_fault_plan fail_after_bytes(int64_t bytes) { return fs_fault_plan{bytes, ENOSPC, 0, 0, 0}; }

bool with_file_size_limit(int64_t bytes, const std::function<bool()> &check) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {(rlim_t)bytes, (rlim_t)bytes};
    // Exit code 2 when the limit can't be set, which the parent reads as failure like any non-zero
    // status.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  // Retries a wait cut short by a signal, so a stray signal is not taken as failure.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool message_posted(const std::string &text) {
  for (int i = 0; i < MESSAGE_LINES; i++)
    if (std::string(message_log.lines[i]).find(text) != std::string::npos) return true;
  return false;
}

bool as_unprivileged_user(const std::function<bool()> &check) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
