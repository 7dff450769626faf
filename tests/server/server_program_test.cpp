// korvath-server on a loopback port with the game joining it, headless.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "net/wire.h"

#include "support/test_env.h"
#include "track/terrain_files.h"

namespace {

// Builds a minimal track folder: a flat terrain file, uniform shading, one dirt surface with every
// tile using it, and a timing-gate file with six starting-gate positions and two checkpoints, both
// laps running checkpoint 0 then 1. Each write is asserted, so a failed write ends the calling
// test at once.
void write_flat_track(const std::string &folder) {
  std::vector<uint16_t> samples(65 * 65, 0);
  ASSERT_TRUE(write_terrain_raw((folder + "/terrain.hf").c_str(), 5, 4, 0, 10, samples.data()));
  std::vector<unsigned char> shade(65 * 65 * 3, 64), tiles(32 * 32, 0);
  ASSERT_TRUE(write_shading((folder + "/shading.ppm").c_str(), shade.data(), 65, true));
  tileinfo_surface s = {};
  s.texture = "@dirt.png";
  ASSERT_TRUE(write_tileinfo((folder + "/tileinfo").c_str(), &s, 1));
  ASSERT_TRUE(write_tilemap((folder + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
  std::string gates = "startinggate:\n";
  for (int k = 0; k < 6; k++) gates += "[" + std::to_string(60 + 10 * k) + " 0 200] 0\n";
  gates += "checkpoints:\n8 [85 0 160] [0 0 -1]\n8 [85 0 100] [0 0 -1]\nfirstlap:\n0 1\nnormallap:\n0 1\n";
  ASSERT_TRUE(write_file(folder + "/timing_gates", gates));
}

// The server as a child process with its standard output on a pipe
// (root "": the built game data).
struct server_process {
  // pid stays -1 when no child runs or it has been reaped; out is the read end of the pipe that
  // carries the child's standard output.
  pid_t pid = -1;
  FILE *out = nullptr;
  server_process(const std::vector<std::string> &args, const std::string &root) {
    int fds[2];
    // If the pipe cannot be made, no child is forked, out stays null and line() reads "".
    if (pipe(fds) != 0) return;
    pid = fork();
    // In the child: standard output goes to the pipe, KV_HOME is set only for a non-empty root,
    // and the program runs with its own path as argv[0]; _exit(127) ends a child whose exec failed
    // without running the parent's exit handlers.
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      if (!root.empty()) setenv("KV_HOME", root.c_str(), 1);
      std::vector<char *> argv = {(char *)KV_SERVER};
      for (const std::string &a : args) argv.push_back((char *)a.c_str());
      argv.push_back(nullptr);
      execv(KV_SERVER, argv.data());
      _exit(127);
    }
    // The parent closes its copy of the write end so that fgets sees end of file as soon as the
    // server closes or exits; otherwise line() would block forever.
    close(fds[1]);
    out = fdopen(fds[0], "r");
  }
  // Returns "" when there is no stream or at end of file; a line read keeps its trailing newline.
  std::string line() {
    char buf[256];
    return out && fgets(buf, sizeof buf, out) ? buf : "";
  }
  // Waits (at most 10 s) for the server to end by itself, then stops it.
  int finish() {
    // Polls up to 1000 times at 10 ms, so about 10 s; a child ended by a signal gives -1.
    int status = 0;
    for (int i = 0; pid > 0 && i < 1000; i++) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        if (out) fclose(out);
        out = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return stop();
  }
  // SIGTERM first, then up to 5 s of polling, then SIGKILL and a blocking wait; a test expecting 0
  // thus needs the server to exit cleanly on SIGTERM.
  int stop() {
    int status = 0;
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10000);
      // Once the loop has reaped the child, waitpid returns -1 here, not 0, so a child that
      // already exited is not killed again.
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
    if (out) fclose(out);
    out = nullptr;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~server_process() {
    if (pid > 0) stop();
  }
};

// A bot client (korvath-race --connect) as a child process, its output in a file.
struct bot_process {
  // status holds -1 until an exit is seen, and stays -1 when the bot is killed.
  pid_t pid = -1;
  std::string output;
  int status = -1;
  bot_process(const std::vector<std::string> &args, const std::string &home, const std::string &output_file)
      : output(output_file) {
    pid = fork();
    if (pid == 0) {
      // Standard output and standard error both go to the truncated output file; HOME and
      // XDG_DATA_HOME point at the test's home, and KV_HOME is removed so the parent's value never
      // reaches the bot.
      int fd = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("XDG_DATA_HOME", home.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      unsetenv("KV_HOME");
      std::vector<char *> argv = {(char *)KV_RACE};
      for (const std::string &a : args) argv.push_back((char *)a.c_str());
      argv.push_back(nullptr);
      execv(KV_RACE, argv.data());
      _exit(127);
    }
  }
  // Its exit code, after at most `seconds` (then it is killed: -1).
  int wait(double seconds) {
    // seconds * 100 polls of 10 ms each; after a timeout the bot is killed and the -1 status is
    // returned.
    for (int i = 0; pid > 0 && i < seconds * 100; i++) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status;
      }
      usleep(10000);
    }
    kill_now();
    return status;
  }
  void kill_now() {
    // A no-op once reaped, so the destructor after wait() or an earlier kill does nothing.
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  std::string text() const { return read_file(output); }
  ~bot_process() { kill_now(); }
};

// The server's port from its first line, 0 when it did not start.
int listening_port(server_process &server) {
  std::string first = server.line();
  if (first.rfind("listening on 127.0.0.1:", 0) != 0) return 0;
  return atoi(first.c_str() + strlen("listening on 127.0.0.1:"));
}

// The rest of the first line starting with `prefix`, "" when none.
std::string line_after(const std::string &text, const std::string &prefix) {
  // Walks the text line by line; a last line without a newline ends at the text's end. For
  // "x\nrace 1 order: 2 1\n" and prefix "race 1 order:" it returns " 2 1", without the newline.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return "";
}

// Waits (at most `seconds`) for the file to contain `what`.
bool wait_for(const std::string &file, const std::string &what, double seconds) {
  // Re-reads the whole file every 50 ms, seconds * 20 times.
  for (int i = 0; i < seconds * 20; i++) {
    if (read_file(file).find(what) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

// Faster than real time, with a short gate drop, on the game's practice track.
std::vector<std::string> fast_server(const std::string &log, std::vector<std::string> more) {
  // Port 0 lets the operating system choose a free port, which the server reports on its first
  // line; extra options are appended after these.
  std::vector<std::string> a = {"--bind", "127.0.0.1", "--port", "0", "--track", "practice", "--time-scale", "8",
                                "--gate-drop-seconds", "3", "--wait-seconds", "30", "--log", log};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}
std::vector<std::string> fast_bot(int port, int rider, std::vector<std::string> more = {}) {
  std::vector<std::string> a = {"--connect", "127.0.0.1:" + std::to_string(port), "--time-scale", "8",
                                "--bot-rider", std::to_string(rider), "--timeout", "60"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

}  // namespace

// The game, headless and driven by a script file, joins a server started on the freshly written
// flat track.
TEST(ServerProgram, TheGameJoinsAndRaces) {
  temp_dir home, root;
  make_game_root(root.path, {});
  write_flat_track(root.file("flat"));
  server_process server({"--bind", "127.0.0.1", "--port", "0", "--track", "flat", "--laps", "2"}, root.path);
  std::string first = server.line();
  ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
  int port = atoi(first.c_str() + strlen("listening on 127.0.0.1:"));
  ASSERT_GT(port, 0);
  write_file(home.file("quit.txt"), "5 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--connect", "127.0.0.1:" + std::to_string(port)},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                              "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                             home.path, 60);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  size_t at = 0;
  // Each line is searched from where the previous one was found, so the lines must appear in this
  // order.
  for (const char *line : {"Contacting server", "Sending client info", "Sending track acknowledgment", "2 laps",
                           "Disconnecting"}) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  // The trailing newline keeps "Disconnecting" from matching; this message alone must not appear.
  EXPECT_EQ(text.find("Disconnected\n"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProgram, BadOptionsAndAMissingTrack) {
  temp_dir root;
  make_game_root(root.path, {});
  // 65536 does not fit a 16-bit port: the server exits with 2. A missing track prints no listening
  // line and exits with 1.
  server_process bad({"--port", "65536"}, root.path);
  EXPECT_EQ(bad.finish(), 2);
  server_process missing({"--bind", "127.0.0.1", "--port", "0", "--track", "nowhere"}, root.path);
  EXPECT_EQ(missing.line(), "");
  EXPECT_EQ(missing.finish(), 1);
}

TEST(ServerProgram, TwoBotsRaceTwoLapsOverAPoorLineAndPrintTheServersOrder) {
  temp_dir home;
  const std::string log = home.file("server.log");
  // Both bots race on a line that loses and delays datagrams, with a fixed seed; the server's
  // order line for race 1 must match what each bot prints.
  server_process server(
      fast_server(log, {"--laps", "2", "--wait-riders", "2", "--fake-loss", "10", "--fake-lag", "50", "--seed", "3"}),
      "");
  int port = listening_port(server);
  ASSERT_GT(port, 0);
  bot_process a(fast_bot(port, 20), home.path, home.file("a.txt")), b(fast_bot(port, 21), home.path, home.file("b.txt"));
  EXPECT_EQ(a.wait(200), 0) << a.text();
  EXPECT_EQ(b.wait(60), 0) << b.text();
  std::string order = line_after(read_file(log), "race 1 order:");
  EXPECT_NE(order, "") << read_file(log);
  EXPECT_EQ(line_after(a.text(), "order:"), order) << a.text();
  EXPECT_EQ(line_after(b.text(), "order:"), order) << b.text();
  EXPECT_NE(a.text().find("2 laps"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProgram, ABotKilledMidRaceTimesOutAndTheOtherFinishes) {
  temp_dir home;
  const std::string log = home.file("server.log");
  server_process server(fast_server(log, {"--laps", "1", "--wait-riders", "2"}), "");
  int port = listening_port(server);
  ASSERT_GT(port, 0);
  bot_process a(fast_bot(port, 20), home.path, home.file("a.txt")), b(fast_bot(port, 21), home.path, home.file("b.txt"));
  // Generous waits: a loaded machine (or a sanitizer build) rides slowly.
  ASSERT_TRUE(wait_for(log, "gate 0 tick", 120)) << read_file(log);
  b.kill_now();
  EXPECT_TRUE(wait_for(log, "timed out", 40)) << read_file(log);
  EXPECT_EQ(a.wait(120), 0) << a.text();
  EXPECT_NE(line_after(a.text(), "order:"), "") << a.text();
  EXPECT_EQ(server.stop(), 0);  // still running
}

TEST(ServerProgram, HostileDatagramsAreCountedThenABotRacesAndAWrongPasswordIsRefused) {
  temp_dir home;
  const std::string log = home.file("server.log");
  // Statistics are logged every half second; the malformed datagrams below must show up in them.
  server_process server(fast_server(log, {"--laps", "1", "--password", "pw", "--stats", "0.5"}), "");
  int port = listening_port(server);
  ASSERT_GT(port, 0);
  // The malformed table over loopback: every type short of its fixed part,
  // unknown types, over-long datagrams, and well-sized ones with bad fields.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto send_bytes = [&](const std::vector<uint8_t> &d) {
    sendto(fd, d.data(), d.size(), 0, (const sockaddr *)&to, sizeof to);
    // A short pause between sends.
    usleep(200);
  };
  int sent = 0;
  for (int type = -2; type <= 20; type++)
    for (int len = 1; len < std::max(wire_client_fixed_size(type), 2); len++, sent++) {
      std::vector<uint8_t> d((size_t)len, 0xee);
      d[0] = (uint8_t)type;
      send_bytes(d);
    }
  // Datagrams of 1500 bytes for each type from 0 to 18.
  for (int type = 0; type <= 18; type++, sent++) send_bytes(std::vector<uint8_t>(1500, (uint8_t)type));
  // Well-sized bodies whose slot field (after the type byte) is out of range or not the sender's,
  // each with id 12345.
  for (int32_t slot : {-1, 40, 41, 1 << 30, 7})
    for (int type : {MSG_CLIENT_INFO, MSG_TRACK_ACK, MSG_STATE, MSG_RELIABLE, MSG_ACK}) {
      std::vector<uint8_t> d(1023, 'x');
      d[0] = (uint8_t)type;
      wire_put_int(d.data() + 1, slot);
      wire_put_int(d.data() + 5, 12345);
      send_bytes(d);
      sent++;
    }
  close(fd);
  // After the first statistics line with no clients, 700 ms leaves room for at least one more
  // half-second report; the last "clients " line must name some drop count.
  ASSERT_TRUE(wait_for(log, "clients 0,", 30));
  usleep(700000);
  std::string stats = read_file(log);
  stats = stats.substr(stats.rfind("clients "));
  EXPECT_NE(stats.find("type "), std::string::npos) << stats;
  EXPECT_EQ(stats.find("type 0 length 0 identity 0"), std::string::npos) << stats;
  // A bot with a wrong password is refused; the right one races.
  bot_process wrong(fast_bot(port, 22, {"--password", "guess"}), home.path, home.file("w.txt"));
  // A wrong password makes the bot exit with 3 and print the server's refusal.
  EXPECT_EQ(wrong.wait(60), 3) << wrong.text();
  EXPECT_NE(wrong.text().find("Wrong password"), std::string::npos) << wrong.text();
  bot_process good(fast_bot(port, 20, {"--password", "pw"}), home.path, home.file("g.txt"));
  EXPECT_EQ(good.wait(200), 0) << good.text();
  EXPECT_NE(line_after(good.text(), "order:"), "") << good.text();
  EXPECT_EQ(server.stop(), 0);
  (void)sent;
}

TEST(ServerProgram, ALateBotRidesTheRunningRaceInWarmUpAndRacesTheNext) {
  temp_dir home;
  const std::string log = home.file("server.log");
  // A short wait before the next race lets a bot that arrives during race 1 ride it in warm-up and
  // then race in race 2.
  server_process server(fast_server(log, {"--laps", "1", "--next-race-seconds", "3"}), "");
  int port = listening_port(server);
  ASSERT_GT(port, 0);
  bot_process a(fast_bot(port, 20, {"--races", "2"}), home.path, home.file("a.txt"));
  // The second bot starts only once a gate crossing in race 1 is logged, so it arrives late.
  ASSERT_TRUE(wait_for(log, "gate 0 tick", 120)) << read_file(log);  // race 1 is under way
  bot_process b(fast_bot(port, 21), home.path, home.file("b.txt"));
  EXPECT_EQ(b.wait(300), 0) << b.text();
  EXPECT_EQ(a.wait(120), 0) << a.text();
  const std::string text = read_file(log);
  EXPECT_NE(text.find("started race 1 in warm-up"), std::string::npos) << text;
  // The late bot reports race 2, and its order must equal the server's order line for race 2.
  EXPECT_EQ(line_after(b.text(), "race: "), "2") << b.text();
  EXPECT_EQ(line_after(b.text(), "order:"), line_after(text, "race 2 order:")) << b.text() << text;
  EXPECT_EQ(server.stop(), 0);
}
