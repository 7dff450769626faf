// korvath-server on a loopback port with the game joining it, headless.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/test_env.h"
#include "track/terrain_files.h"

namespace {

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

// The server as a child process with its standard output on a pipe.
struct server_process {
  pid_t pid = -1;
  FILE *out = nullptr;
  server_process(const std::vector<std::string> &args, const std::string &root) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      setenv("KV_HOME", root.c_str(), 1);
      std::vector<char *> argv = {(char *)KV_SERVER};
      for (const std::string &a : args) argv.push_back((char *)a.c_str());
      argv.push_back(nullptr);
      execv(KV_SERVER, argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fdopen(fds[0], "r");
  }
  std::string line() {
    char buf[256];
    return out && fgets(buf, sizeof buf, out) ? buf : "";
  }
  // Waits (at most 10 s) for the server to end by itself, then stops it.
  int finish() {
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
  int stop() {
    int status = 0;
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10000);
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

}  // namespace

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
  for (const char *line : {"Contacting server", "Sending client info", "Sending track acknowledgment", "2 laps",
                           "Disconnecting"}) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(text.find("Disconnected\n"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProgram, BadOptionsAndAMissingTrack) {
  temp_dir root;
  make_game_root(root.path, {});
  server_process bad({"--port", "65536"}, root.path);
  EXPECT_EQ(bad.finish(), 2);
  server_process missing({"--bind", "127.0.0.1", "--port", "0", "--track", "nowhere"}, root.path);
  EXPECT_EQ(missing.line(), "");
  EXPECT_EQ(missing.finish(), 1);
}
