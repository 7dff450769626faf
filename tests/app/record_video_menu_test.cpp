// "--record-video" into a reader that stops after 1 000 000 bytes: the game
// carries on, says once that recording stopped, quits from its script with
// status 0 and writes its configuration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_env.h"

namespace {

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(record_video, a_reader_that_goes_away_stops_the_recording_only) {
  temp_dir root, home;
  make_game_root(root.path, {});
  // One 1280 x 720 frame is more than the reader takes: even a slow first
  // frame meets the closed pipe.
  write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=1280\nyres=720\n");
  write_file(home.file("script.txt"), "5 quit\n");
  std::string log = home.file("run.log");
  std::string command = "cd '" + home.path + "' && env XDG_DATA_HOME='" + home.path + "' HOME='" + home.path +
                        "' KV_HOME='" + root.path + "' KOBA_LOGFILE='" + log +
                        "' SDL_VIDEODRIVER=offscreen KOBA_OPTIONS='[script:" + home.file("script.txt") + "]' '" +
                        KV_BINARY + "' --nosound --track dozavurozu --record-video | head -c 1000000 >/dev/null;" +
                        " exit ${PIPESTATUS[0]}";
  write_file(home.file("run.sh"), command + "\n");
  int status = system(("bash '" + home.file("run.sh") + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string text = read_file(log);
  EXPECT_EQ(count_of(text, "Can't write the video, recording stopped"), 1) << text;
  EXPECT_NE(read_file(home.file("Korvath/config")).find("\nvolume="), std::string::npos);
}

}  // namespace
