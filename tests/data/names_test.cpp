// Names read from files become data names that stay inside the data.
#include <gtest/gtest.h>

#include "data/data.h"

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
