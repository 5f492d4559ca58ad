// The lister on the largest book file, from the call to the first painted page, beside a plain
// line-by-line read of the same file. Reports the times and their ratio; it never fails on a time.
//
//   build/bench/lister_bench DIR [ROUNDS]
//
// DIR is a host directory holding the book files, e.g. the one build/bin/kelm4-import wrote.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"

#include "bible/lister.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr const char* kBook = "C:\\PSALM.TXT";

long ReadLines() {
  TextFile f;
  if (TextOpen(f, kBook, FileMode::read) != 0) return -1;
  std::string line;
  long n = 0;
  while (TextReadLine(f, line)) ++n;
  TextClose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS]   (e.g. build/bin/kelm4-import /tmp/bibel first)\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  ResetHeadless();
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  InitDos();
  SetDefaultConfiguration();
  InitKeyboard();
  InitLineInput();
  InitWindows();
  InitLineTable();

  const long lines = ReadLines();
  if (lines < 0) {
    std::fprintf(stderr, "%s: no PSALM.TXT in %s\n", argv[0], dir.c_str());
    return 1;
  }

  std::vector<double> listed, read;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point start = Clock::now(), painted;
    bool shown = false;
    headless.on_wait = [&] {
      painted = Clock::now();
      shown = VideoCell(1, 2).ch != ' ' && lister.b == 23;
      PushKey(27);  // Esc: the page is on the screen, the lister waits for its first key
    };
    ListFile(kBook);
    headless.on_wait = nullptr;
    listed.push_back(Milliseconds(start, painted));
    if (!shown) {
      std::fprintf(stderr, "%s: the first page was not painted\n", argv[0]);
      return 1;
    }
    start = Clock::now();
    ReadLines();
    read.push_back(Milliseconds(start, Clock::now()));
  }
  const bench::Spread l = bench::Summarize(listed), p = bench::Summarize(read);
  std::printf("PSALM.TXT: %ld lines, %lld bytes; medians of %d rounds, the quartiles in brackets\n", lines,
              static_cast<long long>(std::filesystem::file_size(dir / "PSALM.TXT")), rounds);
  std::printf("ListFile to the first painted page: %.3f ms (%.3f-%.3f)\n", l.median, l.low, l.high);
  std::printf("plain line read of the file:        %.3f ms (%.3f-%.3f); ratio %.2f\n", p.median, p.low, p.high,
              p.median > 0 ? l.median / p.median : 0.0);
  bench::Goal("the first page painted within 10 ms of the call", l.median < 10);
  ReleaseLineTable();
  CloseAllWindows();
  return 0;
}
