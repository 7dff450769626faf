// Helpers for testing saves that fail: the platform's injected faults for one
// scope, a call run in a child process under a real file-size limit, and a
// look at the posted messages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/fs.h"

// Installs a fault plan for the scope; every fault is removed on exit.
struct scoped_faults {
  explicit scoped_faults(const fs_fault_plan &plan) { fs_set_faults(&plan); }
  ~scoped_faults() { fs_set_faults(nullptr); }
};
// A temporary file that takes `bytes` bytes and then fails with ENOSPC.
fs_fault_plan fail_after_bytes(int64_t bytes);

// Runs `check` in a forked child whose files may not grow past `bytes`
// (RLIMIT_FSIZE, with SIGXFSZ ignored so a write fails with EFBIG instead of
// killing it). True when the child ran `check` and it returned true.
bool with_file_size_limit(int64_t bytes, const std::function<bool()> &check);

// True when one of the message log's lines contains `text`.
bool message_posted(const std::string &text);

// Runs `check` in a forked child that has given up root for the unprivileged
// "nobody" ids when the tests run as root (so permission bits count); true
// when it returned true. The files it reaches must be open to that user.
bool as_unprivileged_user(const std::function<bool()> &check);
