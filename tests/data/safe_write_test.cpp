// Replacing personal files: only a complete write, on disk, replaces the old
// file; every failure keeps the old file, removes the temporary and says why.
#include "data/safe_write.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/message_log.h"
#include "data/data.h"
#include "platform/fs.h"
#include "support/save_faults.h"
#include "support/test_env.h"

namespace {

bool write_new(data_stream *s, void *) { return data_puts(s, "new\n") >= 0; }
bool write_fails(data_stream *s, void *) { return data_puts(s, "half") >= 0 && false; }
// 64 KiB: far more than the stream buffers, so a failure comes during the writes.
bool write_big(data_stream *s, void *) {
  std::string block(1024, 'b');
  for (int i = 0; i < 64; i++)
    if (data_puts(s, block.c_str()) < 0) return false;
  return true;
}

struct safe_write_test : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  std::string target;
  void SetUp() override {
    data_reset();
    message_log_clear();
    data_save_failures_clear();
    ASSERT_NE(data_roots(0), nullptr);
    target = std::string(data_roots(0)) + "t/file";
    write_file(target, "old\n");
  }
  void TearDown() override {
    chmod((std::string(data_roots(0)) + "t").c_str(), 0755);
    data_reset();
  }
  void expect_old_kept() {
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_FALSE(file_exists(target + ".tmp"));
  }
};

}  // namespace

TEST_F(safe_write_test, complete_write_replaces_and_leaves_no_temporary) {
  EXPECT_TRUE(data_save_safely("@t/file", "test", write_new, nullptr));
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_FALSE(file_exists(target + ".tmp"));
  EXPECT_EQ(data_save_failure_count(), 0);
  // A leftover temporary of a killed save is simply written over.
  write_file(target + ".tmp", "torn");
  EXPECT_TRUE(data_save_safely("@t/file", "test", write_big, nullptr));
  EXPECT_EQ(read_file(target).size(), 65536u);
  EXPECT_FALSE(file_exists(target + ".tmp"));
}

// Two savers of one file at once (two programs sharing the personal folder):
// both saves go through and the later rename wins.
TEST_F(safe_write_test, two_saves_of_one_file_at_once_both_work) {
  int error = 0;
  fs_temp_file *first = fs_temp_create(target.c_str(), &error);
  ASSERT_NE(first, nullptr) << error;
  fputs("first\n", fs_temp_stream(first));
  EXPECT_TRUE(data_save_safely("@t/file", "test", write_new, nullptr));
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(fs_temp_commit(first), 0);
  EXPECT_EQ(read_file(target), "first\n");
  EXPECT_FALSE(file_exists(target + ".tmp"));
}

// Every way a save can fail part way: the old file stays whole, the
// temporary goes, and the reason is posted and kept for the run.
TEST_F(safe_write_test, failures_keep_the_old_file_and_say_why) {
  struct fault_case {
    const char *name;
    fs_fault_plan plan;
    bool (*write)(data_stream *, void *);
    const char *said;
  } cases[] = {
      {"the writer's own error", {-1, 0, 0, 0, 0}, write_fails, "Can't save test: input/output error"},
      {"disk full at once", fail_after_bytes(0), write_new, "Can't save test: no space left on device"},
      {"disk full part way", fail_after_bytes(10000), write_big, "Can't save test: no space left on device"},
      {"disk full at the last byte", fail_after_bytes(65535), write_big, "Can't save test: no space left on device"},
      {"quota", {100, EDQUOT, 0, 0, 0}, write_big, "Can't save test: disk quota exceeded"},
      {"read-only file system", {-1, 0, EROFS, 0, 0}, write_new, "Can't save test: read-only file system"},
      {"flush to disk", {-1, 0, 0, EIO, 0}, write_new, "Can't save test: input/output error"},
      {"rename", {-1, 0, 0, 0, EXDEV}, write_new, "Can't save test: invalid cross-device link"},
  };
  for (const fault_case &c : cases) {
    SCOPED_TRACE(c.name);
    message_log_clear();
    {
      scoped_faults faults(c.plan);
      EXPECT_FALSE(data_save_safely("@t/file", "test", c.write, nullptr));
    }
    expect_old_kept();
    EXPECT_TRUE(message_posted(c.said)) << message_log_visible(0);
  }
  EXPECT_EQ(data_save_failure_count(), (int)(sizeof cases / sizeof cases[0]));
  EXPECT_STREQ(data_save_failure(7), "Can't save test: invalid cross-device link");
  EXPECT_EQ(data_save_failure(8), nullptr);
  // With the faults gone the same save works again.
  EXPECT_TRUE(data_save_safely("@t/file", "test", write_new, nullptr));
  EXPECT_EQ(read_file(target), "new\n");
}

TEST_F(safe_write_test, bad_names_and_things_in_the_way_are_refused) {
  // A folder at the temporary name can't be opened (root ignores permission bits).
  ASSERT_EQ(mkdir((target + ".tmp").c_str(), 0755), 0);
  EXPECT_FALSE(data_save_safely("@t/file", "test", write_new, nullptr));
  EXPECT_EQ(read_file(target), "old\n");
  EXPECT_TRUE(file_exists(target + ".tmp")) << "a folder that isn't ours stays";
  rmdir((target + ".tmp").c_str());
  EXPECT_FALSE(data_save_safely("t/file", "test", write_new, nullptr));  // not a personal-folder name
  // A file where a folder should be.
  EXPECT_FALSE(data_save_safely("@t/file/under", "test", write_new, nullptr));
  EXPECT_TRUE(message_posted("Can't save test: not a directory"));
  EXPECT_EQ(read_file(target), "old\n");
}

// The real limit, in a child process: writes past RLIMIT_FSIZE fail with EFBIG.
TEST_F(safe_write_test, a_file_size_limit_fails_the_save_part_way) {
  bool failed_as_expected = with_file_size_limit(20000, [&] {
    return !data_save_safely("@t/file", "test", write_big, nullptr) && data_save_error() == EFBIG &&
           message_posted("Can't save test: file too large");
  });
  EXPECT_TRUE(failed_as_expected);
  expect_old_kept();
}

// chmod 0555 doesn't stop root: as root the save runs as an unprivileged user.
TEST_F(safe_write_test, a_read_only_folder_keeps_the_old_file) {
  std::string folder = std::string(data_roots(0)) + "t";
  for (const std::string &f : {home.path, std::string(data_roots(0))}) chmod(f.c_str(), 0755);
  chmod(target.c_str(), 0644);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  EXPECT_TRUE(as_unprivileged_user([] {
    return !data_save_safely("@t/file", "test", write_new, nullptr) && data_save_error() == EACCES &&
           message_posted("Can't save test: permission denied");
  }));
  expect_old_kept();
}

// A save killed at any moment leaves the target whole: the old content or
// the new, never a mix or a cut.
TEST_F(safe_write_test, a_kill_during_saves_never_tears_the_target) {
  const std::string a(200000, 'a'), b(300000, 'b');
  write_file(target, a);
  for (int round = 0; round < 4; round++) {
    std::string ready = home.file("ready" + std::to_string(round));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; i++) {
        const std::string &text = i % 2 ? a : b;
        data_save_safely("@t/file", "test",
                         [](data_stream *s, void *c) {
                           const std::string &t = *(const std::string *)c;
                           return data_write(s, t.data(), (int)t.size()) == (int)t.size();
                         },
                         (void *)&text);
        if (i == 3) write_file(ready, "");
      }
    }
    // Some saves done, then a kill at a moment that varies with the round.
    while (!file_exists(ready)) usleep(1000);
    usleep(1000 * (1 + 3 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::string now = read_file(target);
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}
