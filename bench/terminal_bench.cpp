// Whole-process figures of kelm4 on a pseudo-terminal: time from start to the painted title
// screen, and the bytes sent to the terminal for one move of the main menu bar and for a full
// repaint of the main screen. Prints the figures; never fails on them.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench.h"

namespace {

using bench::Exchange;
using bench::kIdleSignal;
using bench::NowMs;
using bench::ReadUntil;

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
    bench::PtyProgram c = bench::StartOnPty(binary, dir);
    if (!ReadUntil(c, "Version 4.0", 0)) {
      std::fprintf(stderr, "the title screen did not appear: %zu bytes\n%s\n", c.out.size(), c.out.substr(c.out.size() > 600 ? c.out.size() - 600 : 0).c_str());
      return 1;
    }
    startup.push_back(NowMs() - t0);
    if (i == 0) {
      ReadUntil(c, kIdleSignal, 0);
      first = static_cast<long>(c.out.find(kIdleSignal));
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
