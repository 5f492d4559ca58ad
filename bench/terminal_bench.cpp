// Whole-process figures of kelm4 on a pseudo-terminal: time from start to the painted title
// screen, and the bytes sent to the terminal for one move of the main menu bar and for a full
// repaint of the main screen. Prints the figures; never fails on them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"

namespace {

constexpr const char* kIdle = "\x1b]777;kelm-idle\x07";

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct Child {
  pid_t pid = -1;
  int fd = -1;
  std::string out;
};

Child Start(const char* binary, const char* dir) {
  Child c;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    if (chdir(dir) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("KELM_E2E_IDLE", "1", 1);
    setenv("HOME", dir, 1);
    setenv("XDG_DATA_HOME", dir, 1);
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Reads until `needle` appears after position `from`; returns false on timeout.
bool ReadUntil(Child& c, const std::string& needle, std::size_t from, int timeout_ms = 10000) {
  const double end = NowMs() + timeout_ms;
  while (c.out.find(needle, from) == std::string::npos) {
    const int left = static_cast<int>(end - NowMs());
    if (left <= 0) return false;
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n <= 0) return false;
    c.out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Sends keys and returns the bytes the program wrote until it waits again.
long Exchange(Child& c, const std::string& keys) {
  const std::size_t from = c.out.size();
  if (write(c.fd, keys.data(), keys.size()) < 0) return -1;
  if (!ReadUntil(c, kIdle, from)) return -1;
  return static_cast<long>(c.out.find(kIdle, from) - from);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_bench PATH-TO-KELM4 [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  char binary[4096];
  if (realpath(argv[1], binary) == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  char dir[] = "/tmp/kelm-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::vector<double> startup;
  long move = 0, repaint = 0, first = 0;
  for (int i = 0; i < runs; ++i) {
    const double t0 = NowMs();
    Child c = Start(binary, dir);
    if (!ReadUntil(c, "Version 4.0", 0)) {
      std::fprintf(stderr, "the title screen did not appear: %zu bytes\n%s\n", c.out.size(), c.out.substr(c.out.size() > 600 ? c.out.size() - 600 : 0).c_str());
      return 1;
    }
    startup.push_back(NowMs() - t0);
    if (i == 0) {
      ReadUntil(c, kIdle, 0);
      first = static_cast<long>(c.out.find(kIdle));
      Exchange(c, " ");                          // to the main screen
      move = Exchange(c, "\x1b[B");              // Down: one move of the bar
      Exchange(c, "\x1b[20~");                   // F9: the black pause screen
      repaint = Exchange(c, " ");                // back: the whole main screen again
    }
    kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
    close(c.fd);
  }
  const bench::Spread s = bench::Summarize(startup);
  std::printf("start-up to the painted title screen: median %.1f ms (%.1f-%.1f) over %d runs\n", s.median, s.low,
              s.high, runs);
  bench::Goal("start-up to the painted title screen within 20 ms", s.median < 20);
  std::printf("bytes for the title screen (first paint): %ld\n", first);
  std::printf("bytes for one move of the menu bar: %ld\n", move);
  bench::Goal("one move of the menu bar in fewer than 200 bytes", move >= 0 && move < 200);
  std::printf("bytes for a full repaint of the main screen: %ld\n", repaint);
  rmdir(dir);
  return 0;
}
