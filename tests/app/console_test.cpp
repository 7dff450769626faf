// The chat line and the console: every command as a table of line ->
// message, effect and history; editing, history browsing, scroll-back and
// the spam rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/chat.h"
#include "app/console.h"
#include "app/main_loop.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/settings.h"
#include "data/data.h"
#include "render/hud.h"
#include "replay/demo.h"
#include "track/timing_gates.h"
#include "track/track_load.h"
#include "support/test_env.h"

namespace {

struct chat_fixture : ::testing::Test {
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env home{"KV_HOME", dir.path.c_str()};
  void SetUp() override {
    data_reset();
    settings_defaults();
    run_options_defaults(&run_opts);
    action_table_reset();
    controls_resolve();
    main_loop_defaults();
    message_log_clear();
    chat_reset();
    loop.menu_state = MENU_CHAT;
    loop.frames = 10;
    loop.clock = 0;
  }
  void TearDown() override { data_reset(); }
  // The lines posted since the log was last cleared, joined by "|".
  static std::string posted() {
    std::string out;
    for (int i = 0; i < message_log.write_index; i++) out += (i ? "|" : "") + std::string(message_log.lines[i]);
    return out;
  }
  // Types the line into an empty chat line and presses "enter"; returns what was posted.
  static std::string enter(const std::string &line) {
    message_log_clear();
    chat_set_line(line.c_str());
    chat_key(fixed_keys.enter);
    return posted();
  }
  static void type(const std::string &text) {
    for (char c : text) chat_key((unsigned char)c);
  }
};

}  // namespace

TEST_F(chat_fixture, console_commands_as_a_table) {
  struct step {
    const char *line;
    const char *message;  // everything posted, "|" between lines
    bool pushed;          // into the history (else kept in the line)
    std::function<bool()> effect;
  };
  auto none = [] { return true; };
  step steps[] = {
      {"/fov 200", "fov set", true, [] { return settings.fov.value == 170; }},
      {"/fov abc", "Usage: fov <degrees>", true, [] { return settings.fov.value == 170; }},
      {"/fov", "Usage: fov <degrees>", true, [] { return settings.fov.value == 170; }},
      {"\\fov 20", "fov set", true, [] { return settings.fov.value == 20; }},
      {"/fov 5", "fov set", true, [] { return settings.fov.value == 10; }},
      {"/togglespy", "Spy mode ON", true, [] { return settings.spy == 1; }},
      {"\\togglespy", "Spy mode OFF", true, [] { return settings.spy == 0; }},
      {"/togglespy now", "", false, [] { return settings.spy == 0; }},
      {"/bbopt 7", "Billboard optimization window is now 7", true,
       [] { return settings.billboard_optimize_lookahead == 7; }},
      {"/bbopt -3", "Billboard optimization window is now -3", true,
       [] { return settings.billboard_optimize_lookahead == -3; }},
      {"/bbopt 99999999999", "Billboard optimization window is now 2147483647", true,
       [] { return settings.billboard_optimize_lookahead == 2147483647; }},
      {"/bbopt", "Billboard optimization window is now 2147483647", true, none},
      {"/camangle nan 0", "Usage: camangle <yaw> <pitch>", true, none},
      {"/camangle 10 inf", "Usage: camangle <yaw> <pitch>", true, none},
      {"/camangle 10", "Usage: camangle <yaw> <pitch>", true, none},
      {"/camangle", "Usage: camangle <yaw> <pitch>", true, none},
      // No bike in the viewed slot: the camera and the pipe stay as they are.
      {"/camangle 90 10", "", true, [] { return app_camera.trackside.yaw == 0; }},
      {"/pipe 1000", "", true, none},
      {"/namedemo race1", "Not currently recording a demo", true, none},
      {"/renderstats", "", true, [] { return render_stats_shown; }},
      {"/savetrackinfo", "", true, none},  // no track loaded: nothing to save
      {"/savetrackinfo x", "", false, none},
      {"/unknown", "", false, none},
      {"/", "", false, none},
      {"/FOV 30", "", false, [] { return settings.fov.value == 10; }},
  };
  render_stats_shown = false;
  for (const step &s : steps) {
    int count = chat.history_count;
    EXPECT_EQ(enter(s.line), s.message) << s.line;
    if (s.pushed) {
      EXPECT_EQ(chat.history_count, count + 1) << s.line;
      EXPECT_STREQ(chat.history[1], s.line);
      EXPECT_STREQ(chat.line, "") << s.line;
    } else {
      EXPECT_EQ(chat.history_count, count) << s.line;
      EXPECT_STREQ(chat.line, s.line);  // left as typed
    }
    EXPECT_TRUE(s.effect()) << s.line;
  }
  render_stats_shown = false;
}

TEST_F(chat_fixture, prefix_arguments_start_one_character_after_the_word) {
  struct {
    const char *line, *word, *args;
  } cases[] = {
      {"/fov 90", "fov", "90"}, {"/fov", "fov", ""}, {"\\bbopt 3", "bbopt", "3"},
      {"/fovx90", "fov", "90"}, {"/pipe", "pipe", ""}, {"/savetrackinfo", "savetrackinfo", ""},
      {"fov 90", nullptr, nullptr}, {"/renderstats ", nullptr, nullptr},
  };
  for (auto &c : cases) {
    const char *args = nullptr;
    const console_command *cmd = console_find(c.line, &args);
    if (!c.word) {
      EXPECT_EQ(cmd, nullptr) << c.line;
      continue;
    }
    ASSERT_NE(cmd, nullptr) << c.line;
    EXPECT_STREQ(cmd->word, c.word);
    EXPECT_STREQ(args, c.args) << c.line;
  }
  double yaw, pitch;
  EXPECT_TRUE(console_read_angles(" -30.5 12", &yaw, &pitch));
  EXPECT_EQ(yaw, -30.5);
  EXPECT_EQ(pitch, 12);
  EXPECT_FALSE(console_read_angles("1e999 0", &yaw, &pitch));  // overflows to infinity
}

TEST_F(chat_fixture, savetrackinfo_writes_the_track_record_to_the_personal_folder) {
  track_state.loaded = true;
  snprintf(track_state.folder, sizeof track_state.folder, "%s", "hilltop");
  snprintf(track_state.title, sizeof track_state.title, "%s", "Hill %s Top");  // shown as data
  for (int i = 0; i < TRACK_DIGEST_SIZE; i++) track_state.digest[i] = (uint8_t)(i * 13);
  race_course.first_count = 3;
  race_course.normal_count = 9;
  std::string message = enter("\\savetrackinfo");
  track_state.loaded = false;
  track_state.folder[0] = 0;
  EXPECT_EQ(message, "Track info saved to hilltop.trackinfo");
  EXPECT_EQ(read_file(dir.file("Korvath/hilltop.trackinfo")),
            "dir=hilltop\nlongname=Hill %s Top\nfirstlap=3\nnormallap=9\n"
            "hash=000d1a2734414e5b6875828f9ca9b6c3d0ddeaf7\n");
  // A file that can't be created says why (a folder stands in its way; the
  // game data root is never written).
  write_file(dir.file("Korvath/blocked.trackinfo/x"), "");
  write_file(dir.file("blocked.trackinfo/x"), "");
  track_state.loaded = true;
  snprintf(track_state.folder, sizeof track_state.folder, "%s", "blocked");
  message = enter("/savetrackinfo");
  track_state.loaded = false;
  track_state.folder[0] = 0;
  EXPECT_EQ(message, "Can't save track info: is a directory");
}

TEST_F(chat_fixture, namedemo_takes_a_long_line_and_names_the_recording) {
  demo_race race = {0, 3, DEMO_DEFAULT_GATE_DROP, false};
  ASSERT_TRUE(demo_start_recording("hilltop", &race));
  // A 1016-character name fits the line (it would not fit 120 bytes) and is refused.
  EXPECT_EQ(enter("/namedemo " + std::string(1016, 'n')), "Name too long");
  EXPECT_EQ(enter("/namedemo " + std::string(1015, 'n') + " trailing words"), "Demo name updated");
  EXPECT_EQ(enter("/namedemo  mine"), "Demo name updated");
  EXPECT_STREQ(demo_pending_name(), "mine.kvdemo");
  demo_stop_recording();
  EXPECT_TRUE(file_exists(dir.file("Korvath/demos/mine.kvdemo")));
  EXPECT_EQ(enter("/namedemo other"), "Not currently recording a demo");
}

TEST_F(chat_fixture, editing_keys) {
  struct {
    const char *name;
    std::function<void()> keys;
    const char *line;
    int cursor;
  } cases[] = {
      {"typed at the end", [] { type("abc"); }, "abc", 3},
      {"8 deletes before the cursor", [] { type("abc"), chat_key(8); }, "ab", 2},
      {"127 at the cursor", [] { type("abc"), chat_key(fixed_keys.left), chat_key(127); }, "ab", 2},
      {"inserted at the cursor",
       [] { type("ac"), chat_key(fixed_keys.left), type("b"); }, "abc", 2},
      {"8 at the start and 127 at the end do nothing",
       [] { type("ab"), chat_key(127), chat_key(fixed_keys.left), chat_key(fixed_keys.left), chat_key(8); }, "ab",
       0},
      {"left and right stop at the ends",
       [] { type("ab"), chat_key(fixed_keys.right), chat_key(fixed_keys.left), chat_key(fixed_keys.left),
            chat_key(fixed_keys.left); },
       "ab", 0},
      {"control and high characters are not typed", [] { chat_key(9), chat_key(31), chat_key(200), type("x"); },
       "x", 1},
  };
  for (auto &c : cases) {
    chat_set_line("");
    c.keys();
    EXPECT_STREQ(chat.line, c.line) << c.name;
    EXPECT_EQ(chat.cursor, c.cursor) << c.name;
  }
  // The line stops at 2047 characters.
  chat_set_line(std::string(3000, 'q').c_str());
  EXPECT_EQ(chat.length, CHAT_LINE_MAX);
  type("z");
  EXPECT_EQ(chat.length, CHAT_LINE_MAX);
  EXPECT_EQ(chat.line[CHAT_LINE_MAX - 1], 'q');
  chat_key(8);
  type("z");
  EXPECT_EQ(chat.line[CHAT_LINE_MAX - 1], 'z');
  EXPECT_EQ(chat.line[CHAT_LINE_MAX], 0);
}

TEST_F(chat_fixture, history_browsing_keeps_whole_lines) {
  // "up" on a new empty line brings back the last line; "down" returns.
  enter("/fov 90");
  chat_key(fixed_keys.up);
  EXPECT_STREQ(chat.line, "/fov 90");
  chat_key(fixed_keys.down);
  EXPECT_STREQ(chat.line, "");
  // A full-length line goes in and comes back whole; what was being typed is kept.
  std::string full(CHAT_LINE_MAX - 1, 'n');
  full = "/namedemo " + full.substr(10) + "!";
  ASSERT_EQ(full.size(), (size_t)CHAT_LINE_MAX);
  EXPECT_EQ(enter(full), "Not currently recording a demo");
  type("draft");
  chat_key(fixed_keys.up);
  EXPECT_EQ(std::string(chat.line), full);
  EXPECT_EQ(chat.cursor, CHAT_LINE_MAX);
  chat_key(fixed_keys.up);
  EXPECT_STREQ(chat.line, "/fov 90");
  chat_key(fixed_keys.up);  // not past the oldest
  EXPECT_STREQ(chat.line, "/fov 90");
  chat_key(fixed_keys.down);
  EXPECT_EQ(std::string(chat.line), full);
  chat_key(fixed_keys.down);
  EXPECT_STREQ(chat.line, "draft");
  chat_key(fixed_keys.down);
  EXPECT_STREQ(chat.line, "draft");
  // Entering from the history pushes the line as shown and starts afresh.
  chat_key(fixed_keys.up);
  chat_key(fixed_keys.enter);
  EXPECT_STREQ(chat.history[1], full.c_str());
  EXPECT_STREQ(chat.history[0], "");
  EXPECT_EQ(chat.history_index, 0);
  // At most 100 entries: the oldest fall off.
  for (int i = 0; i < 150; i++) enter("/fov " + std::to_string(i));
  EXPECT_EQ(chat.history_count, CHAT_HISTORY_MAX);
  for (int i = 0; i < 200; i++) chat_key(fixed_keys.up);
  EXPECT_STREQ(chat.line, "/fov 51");
}

TEST_F(chat_fixture, scroll_back_stays_within_0_and_950) {
  for (int i = 0; i < 1000; i++) chat_key(fixed_keys.page_up);
  EXPECT_EQ(chat.view_offset, CHAT_VIEW_OFFSET_MAX);
  chat_key(fixed_keys.page_down);
  EXPECT_EQ(chat.view_offset, CHAT_VIEW_OFFSET_MAX - 1);
  for (int i = 0; i < 2000; i++) chat_key(fixed_keys.page_down);
  EXPECT_EQ(chat.view_offset, 0);
}

TEST_F(chat_fixture, chat_messages_and_the_spam_rule) {
  loop.clock = 0.5;  // the first message passes even right after start-up
  EXPECT_EQ(enter("hello"), "Not connected to server");
  EXPECT_STREQ(chat.history[1], "hello");
  loop.clock = 2.4;
  EXPECT_EQ(enter("again"), "No one likes a spammer");
  EXPECT_STREQ(chat.line, "again");  // kept, not sent
  EXPECT_STREQ(chat.history[1], "hello");
  loop.clock = 2.5;
  message_log_clear();
  chat_key(fixed_keys.enter);
  EXPECT_EQ(posted(), "Not connected to server");
  EXPECT_STREQ(chat.history[1], "again");
  // An empty line does nothing.
  int count = chat.history_count;
  EXPECT_EQ(enter(""), "");
  EXPECT_EQ(chat.history_count, count);
  // Outside text is never a format.
  loop.clock = 10;
  EXPECT_EQ(enter("%s%n%d"), "Not connected to server");
  EXPECT_STREQ(chat.history[1], "%s%n%d");
}

TEST_F(chat_fixture, enter_key_and_its_character_run_the_line_once) {
  loop.clock = 100;
  message_log_clear();
  chat_set_line("hi");
  chat_key(fixed_keys.enter);
  chat_key(13);  // the same press, as the keyboard sends it
  EXPECT_EQ(posted(), "Not connected to server");
  // In a later frame a 13 is a press of its own (the empty line does nothing).
  loop.clock = 150;
  chat_set_line("/togglespy");
  chat_key(fixed_keys.enter);
  chat_set_line("/togglespy");
  loop.frames++;
  message_log_clear();
  chat_key(13);
  EXPECT_EQ(posted(), "Spy mode OFF");
  // A character 13 alone (a script's "char 13") runs the line.
  loop.clock = 200;
  message_log_clear();
  chat_set_line("/fov 100");
  chat_key(13);
  EXPECT_EQ(posted(), "fov set");
  EXPECT_EQ(settings.fov.value, 100);
  // 27 closes the line and keeps it.
  type("abc");
  chat_key(27);
  EXPECT_EQ(loop.menu_state, -1);
  EXPECT_STREQ(chat.line, "abc");
}

TEST_F(chat_fixture, the_chat_key_opens_the_line_without_typing_itself) {
  loop.menu_state = -1;
  loop.view_mode = VIEW_RIDE;
  int32_t t = binding_key_code(BIND_CONSOLE);
  ASSERT_GE(t, 0);
  route_event(t, 1);
  route_event('t', 1);  // the key's own character, in the same frame
  EXPECT_EQ(loop.menu_state, MENU_CHAT);
  EXPECT_EQ(loop.selected_item, 0);
  EXPECT_STREQ(chat.line, "");
  loop.frames++;
  loop.menu_changed = false;  // a new frame
  route_event('t', 1);
  route_event(t, 1);  // the key itself types nothing
  EXPECT_STREQ(chat.line, "t");
  route_event(fixed_keys.esc, 1);
  EXPECT_EQ(loop.menu_state, -1);
}
