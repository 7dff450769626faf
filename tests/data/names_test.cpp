// Names read from files become data names that stay inside the data, and
// only regular files are read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/data.h"
#include "data/file_digest.h"
#include "data_fixture.h"

TEST(data_names, names_from_files_stay_inside_the_data) {
  const struct {
    const char *name, *folder, *out;  // out nullptr: refused
  } cases[] = {
      {"@haybale.jm", "tracks/x", "@haybale.jm"},
      {"@models/a.jm", nullptr, "@models/a.jm"},
      {"tree.png", "tracks/x", "@tracks/x/tree.png"},
      {"sub/tree.png", "tracks/x", "@tracks/x/sub/tree.png"},
      {"/dev/zero", "tracks/x", nullptr},
      {"@/etc/passwd", "tracks/x", nullptr},
      {"@../../etc/passwd", "tracks/x", nullptr},
      {"@a/../../b", "tracks/x", nullptr},
      {"..", "tracks/x", nullptr},
      {"a//b", "tracks/x", nullptr},
      {"./a", "tracks/x", nullptr},
      {"a\\..\\b", "tracks/x", nullptr},
      {"c:x", "tracks/x", nullptr},
      {"@", "tracks/x", nullptr},
      {"", "tracks/x", nullptr},
      {"tree.png", "../x", nullptr},
      {"tree.png", nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    char out[64];
    bool ok = data_name_from_file(c.name, c.folder, out, sizeof out);
    EXPECT_EQ(ok, c.out != nullptr);
    if (ok && c.out) {
      EXPECT_STREQ(out, c.out);
    }
  }
  char tiny[8];
  EXPECT_FALSE(data_name_from_file("@12345678", nullptr, tiny, sizeof tiny));
}

// A FIFO or device where an archive or data file is expected is skipped:
// nothing waits for a writer that never comes.
TEST_F(data_roots_fixture, fifos_are_never_opened_for_reading) {
  ASSERT_TRUE(write_file(game + "real.txt", "x"));
  ASSERT_EQ(mkfifo((game + "a.saf").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((game + "b.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (game + "zero.txt").c_str()), 0);
  const char *const *names = data_list();
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(data_open("@b.txt", "rb"), nullptr);
  EXPECT_EQ(data_open("@zero.txt", "rb"), nullptr);
  EXPECT_EQ(data_open((game + "b.txt").c_str(), "rb"), nullptr);
  data_stream *s = data_open("@real.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(data_getc(s), 'x');
  data_close(s);
  uint8_t digest[FILE_DIGEST_BYTES];
  EXPECT_EQ(file_digest((game + "a.saf").c_str(), digest), 0);
}
