/*
 * Test environment helpers: a temporary folder removed with rm -rf when it goes out of scope, an
 * environment variable set for one scope and restored after, whole-file reads and writes, and
 * run_korvath. run_korvath forks, redirects the child's output and error into unlinked temp files,
 * and execs the game binary with a rebuilt environment. The parent then polls it every 10 ms, can
 * interrupt it once and kills it at the timeout, and finally reads both files back. make_game_root
 * copies the build's archive and writes a stub terrain file for each track name.
 */
#include "support/test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

temp_dir::temp_dir() {
  const char *base = getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kvtest.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  // On failure path stays empty; the test main checks for this, and the destructor then removes
  // nothing.
  if (mkdtemp(buf.data())) path = buf.data();
}

temp_dir::~temp_dir() {
  // Length guard: an empty or very short path such as "/tmp" is never handed to rm -rf.
  if (path.size() > 8) {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
  }
}

scoped_env::scoped_env(const char *n, const char *value) : name(n) {
  const char *old = getenv(n);
  // Kept apart from old_value so a variable that was set to "" is restored rather than unset.
  had_value = old != nullptr;
  if (old) old_value = old;
  if (value)
    setenv(n, value, 1);
  else
    unsetenv(n);
}

scoped_env::~scoped_env() {
  if (had_value)
    setenv(name.c_str(), old_value.c_str(), 1);
  else
    unsetenv(name.c_str());
}

// Creates each prefix that ends before a '/', ignoring errors from folders that already exist;
// "a/b/c.txt" makes "a" and then "a/b". Starting at 1 skips a leading '/'.
static void make_parents(const std::string &path) {
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
}

bool write_file(const std::string &path, const std::string &bytes) {
  make_parents(path);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked too, since buffered data can still fail to write at close.
  return fclose(f) == 0 && ok;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool file_contains(const std::string &path, const std::string &text) {
  return read_file(path).find(text) != std::string::npos;
}

bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Rewinds first, because the child wrote through a shared file offset that now sits at the end.
static std::string slurp_fd(int fd) {
  std::string s;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
  return s;
}

run_result run_korvath(const std::vector<std::string> &args, const std::vector<std::string> &env,
                       const std::string &home, int timeout_seconds, const std::function<bool()> &interrupt_when) {
  run_result r{-1, "", ""};
  char out_name[] = "/tmp/kvout.XXXXXX", err_name[] = "/tmp/kverr.XXXXXX";
  int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return r;
  // Unlinked at once, so only the open descriptors keep the files and they vanish when closed.
  unlink(out_name);
  unlink(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    int null_fd = open("/dev/null", O_RDONLY);
    // Standard input comes from /dev/null so the program can never wait on the terminal.
    if (null_fd >= 0) dup2(null_fd, 0);
    // The base environment is reset before the caller's entries are applied, so any entry given in
    // env wins.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("KOBA_LOGFILE");
    unsetenv("KOBA_OPTIONS");
    unsetenv("KV_HOME");
    for (const std::string &e : env) {
      size_t eq = e.find('=');
      // An entry with no '=' is skipped.
      if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(KV_BINARY));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(KV_BINARY, argv.data());
    // Reached only if execv failed.
    _exit(127);
  }
  int status = 0;
  bool interrupted = false;
  for (int waited = 0;; waited++) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (interrupt_when && !interrupted && interrupt_when()) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    // Each poll sleeps 10 ms, so the default of 60 allows about 6000 polls before SIGKILL.
    if (waited > timeout_seconds * 100) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  // A run ended by a signal reports 128 plus the signal number, so a run killed at the timeout
  // reports 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  r.out = slurp_fd(out_fd);
  r.err = slurp_fd(err_fd);
  close(out_fd);
  close(err_fd);
  return r;
}

void make_game_root(const std::string &root, const std::vector<std::string> &tracks) {
  write_file(root + "/zzzz.saf", read_file(std::string(KV_BUILD_DIR) + "/game/zzzz.saf"));
  for (const std::string &t : tracks) write_file(root + "/" + t + "/terrain.hf", "3 1.0 0.0 10.0 \n");
}
