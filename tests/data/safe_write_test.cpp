// Replacing personal files: only a complete write replaces the old file.
#include "data/safe_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/data.h"
#include "support/test_env.h"

namespace {

bool write_new(data_stream *s, void *) { return data_puts(s, "new\n") >= 0; }
bool write_fails(data_stream *s, void *) { return data_puts(s, "half") >= 0 && false; }

struct safe_write_test : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  std::string target;
  void SetUp() override {
    data_reset();
    ASSERT_NE(data_roots(0), nullptr);
    target = std::string(data_roots(0)) + "t/file";
    write_file(target, "old\n");
  }
  void TearDown() override { data_reset(); }
};

}  // namespace

TEST_F(safe_write_test, complete_write_replaces_and_leaves_no_temporary) {
  EXPECT_TRUE(data_save_safely("@t/file", write_new, nullptr));
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_FALSE(file_exists(target + ".tmp"));
}

TEST_F(safe_write_test, failures_keep_the_old_file) {
  EXPECT_FALSE(data_save_safely("@t/file", write_fails, nullptr));
  EXPECT_EQ(read_file(target), "old\n");
  EXPECT_FALSE(file_exists(target + ".tmp"));
  // A folder at the temporary name can't be opened (root ignores permission bits).
  ASSERT_EQ(mkdir((target + ".tmp").c_str(), 0755), 0);
  EXPECT_FALSE(data_save_safely("@t/file", write_new, nullptr));
  EXPECT_EQ(read_file(target), "old\n");
  EXPECT_FALSE(data_save_safely("t/file", write_new, nullptr));  // not a personal-folder name
}
