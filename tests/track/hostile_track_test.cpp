// Strangers' track files: names must stay inside the game's data, and a name
// that leads to a device or FIFO must neither hang nor flood the loader.
#include <sys/stat.h>

#include <string>

#include "data/data.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/track_load.h"
#include "track_fixture.h"

struct hostile_track : track_files {
  void TearDown() override {
    track_unload();
    track_files::TearDown();
  }
};

TEST_F(hostile_track, devices_fifos_and_outside_names_are_not_read) {
  write_track();
  ASSERT_EQ(mkfifo(path("pipe.jm").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
  ASSERT_TRUE(write_file(dir.file("outside.jm"), "model"));
  ASSERT_TRUE(write_file(path("statues"),
                         "[8 0 8] 0 /dev/zero @a.png null\n"
                         "[9 0 8] 0 pipe.jm @a.png null\n"
                         "[10 0 8] 0 @../../outside.jm /dev/zero @../x.shp\n"
                         "[11 0 8] 0 @ok.jm @ok.png null\n"));
  ASSERT_TRUE(write_file(path("billboards"), "[8 0 10] 3 2 #ff0000#/dev/zero\n[9 0 10] 3 2 @pipe.png\n"));
  // The data layer itself reads regular files only, and never waits on a FIFO.
  EXPECT_EQ(data_open(path("pipe.jm").c_str(), "rb"), nullptr);
  EXPECT_EQ(data_open("@pipe.png", "rb"), nullptr);
  EXPECT_EQ(data_open("/dev/zero", "rb"), nullptr);

  ASSERT_TRUE(track_load("tracks/test"));
  int first = statues.first_editable;
  ASSERT_EQ(statues.count - first, 4);  // every statue kept, without the bad piece
  EXPECT_EQ(statues.items[first].model_name, nullptr);
  EXPECT_STREQ(statues.items[first + 1].model_name, "pipe.jm");  // inside the track: kept, not readable
  EXPECT_EQ(statues.items[first + 2].model_name, nullptr);
  EXPECT_EQ(statues.items[first + 2].texture_name, nullptr);
  EXPECT_EQ(statues.items[first + 2].shape_name, nullptr);
  EXPECT_STREQ(statues.items[first + 3].model_name, "@ok.jm");
  int b = billboards.first_editable;
  ASSERT_EQ(billboards.count - b, 2);
  EXPECT_EQ(billboards.names[b], nullptr);  // tint kept, picture dropped
  EXPECT_EQ(billboards.items[b].colour[1], 0);
  EXPECT_STREQ(billboards.names[b + 1], "@pipe.png");

  // The digest is that of the same track without the refused models.
  uint8_t digest[TRACK_DIGEST_SIZE];
  memcpy(digest, track_state.digest, sizeof digest);
  track_unload();
  ASSERT_TRUE(write_file(path("statues"),
                         "[8 0 8] 0 /dev/zero @a.png null\n"
                         "[9 0 8] 0 pipe.jm @a.png null\n"
                         "[10 0 8] 0 @../../outside.jm /dev/zero @../x.shp\n"
                         "[11 0 8] 0 @ok.jm @ok.png null\n"));
  ASSERT_EQ(unlink(dir.file("outside.jm").c_str()), 0);
  ASSERT_TRUE(track_load("tracks/test"));
  EXPECT_EQ(memcmp(digest, track_state.digest, sizeof digest), 0);
}
