// The file manager on a directory of many files (default 10,000), beside `ls -f DIR | sort` of
// the same directory (LC_ALL=C), which reads and orders the same names:
//  1. kelm4 on a pseudo-terminal: the time from the key "Datei-Manager" to the painted grid
//     (the program waiting for the next key), each round paired with a whole run of the
//     pipeline; the grid must show "[Laufw.]" and end with "Überlauf!".
//  2. whole processes: this program again with --grid, which builds and paints the grid headless
//     and prints its entries, beside the pipeline; both outputs are checked.
// Reports medians with their quartiles and the ratios; never fails on a time.
//
//   build/bench/filemgr_bench [--files N (at least 100)] [--rounds N] [--kelm4 PATH]
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../tests/common/program_state.h"
#include "bench.h"
#include "filemgr/dirtable.h"
#include "filemgr/filemanager.h"
#include "filemgr/sortlist.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/video.h"
#include "shell/config.h"

namespace {

namespace fs = std::filesystem;

// The child: the file manager headless in dir as drive C:, left with F10 once the grid is
// painted; prints the grid's entries, one a line (code page 437).
int RunGrid(const fs::path& dir) {
  fs::current_path(dir);
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  ResetHeadless();
  InitDos();
  ResetProgramState();
  config.sound_switch = false;
  InitSortList();
  std::string grid;
  headless.on_wait = [&] {
    if (grid.empty())  // the first wait: the grid is painted
      for (int i = 1; i <= kDirectoryEntries; ++i) {
        const int col = kGridX + ((i - 1) / 20) * kGridWidth, row = kGridY + (i - 1) % 20;
        std::string s = ScreenRow(row, col, col + kGridWidth - 1);
        s.erase(s.find_last_not_of(' ') + 1);
        grid += s + "\n";
      }
    PushKey(0x4400);  // F10
  };
  FileManager();
  std::fwrite(grid.data(), 1, grid.size(), stdout);
  return grid.empty() ? 1 : 0;
}

// n distinct names of 8 capitals and ".TXT", in the order they are made.
std::vector<std::string> MakeNames(int n) {
  std::mt19937 rng(4711);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::set<std::string> seen;
  std::vector<std::string> names;
  while (static_cast<int>(names.size()) < n) {
    std::string s(8, 'A');
    for (char& c : s) c = static_cast<char>(letter(rng));
    s += ".TXT";
    if (seen.insert(s).second) names.push_back(s);
  }
  return names;
}

// What the grid must show: "[Laufw.]", the first 98 names in order, "Überlauf!" (every name
// here sorts the same by bytes and by the grid's folded order).
std::string WantedGrid(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string want = "[Laufw.]\n";
  const std::size_t shown = names.size() > 99 ? 98 : names.size();
  for (std::size_t i = 0; i < shown; ++i) want += names[i] + "\n";
  if (names.size() > 99) want += std::string(kOverflowEntry) + "\n";
  return want;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--grid") return RunGrid(argv[2]);
  const bench::Args args(argc, argv);
  const int files = std::max(args.Number("--files", 10000), kDirectoryEntries);  // a full grid
  const int rounds = args.Number("--rounds", 11);
  const std::string kelm4 = fs::absolute(args.Value("--kelm4", KELM4_BINARY)).string();

  bench::ScratchDir scratch("kelm-filemgrbench");
  if (scratch.path.empty()) return 1;
  const fs::path dir = scratch.path / "c";
  fs::create_directories(dir);
  const std::vector<std::string> names = MakeNames(files);
  for (const std::string& n : names)
    if (!bench::WriteFile(dir / n, "")) {
      std::fprintf(stderr, "cannot write %s\n", (dir / n).c_str());
      return 1;
    }
  const std::string wanted = WantedGrid(names);

  const bench::Command pipeline{{"/bin/sh", "-c", "ls -f . | sort"}, dir, {{"LC_ALL", "C"}}};
  const bench::Check check_pipeline = [&](const bench::Outcome& o) -> std::string {
    const long lines = static_cast<long>(std::count(o.out.begin(), o.out.end(), '\n'));
    if (lines != files + 2) return "it listed " + std::to_string(lines) + " names";
    if (o.out.compare(0, 5, ".\n..\n") != 0) return "its order begins " + o.out.substr(0, 40);
    return "";
  };

  // 1. kelm4 on a pseudo-terminal: the key to the painted grid.
  bench::PtyProgram k = bench::StartOnPty(kelm4, scratch.path, {{"KELM_DRIVE_C", dir.string()}});
  if (!bench::ReadUntil(k, bench::kIdleSignal, 0) || bench::Exchange(k, " ") < 0) {
    std::fprintf(stderr, "kelm4 did not start on the pty\n");
    return 1;
  }
  const std::string overflow = cp437::ToUtf8(kOverflowEntry);
  std::vector<double> grid_s, pipe_s, ratio;
  int failed = 0;
  std::string why;
  for (int i = -1; i < rounds; ++i) {
    const bench::Outcome p = bench::Run(pipeline);
    const std::size_t from = k.out.size();
    const bench::Clock::time_point t = bench::Clock::now();
    const long bytes = bench::Exchange(k, "d");  // "Datei-Manager"
    const double s = bench::SecondsSince(t);
    const std::string painted = bytes < 0 ? "" : k.out.substr(from);
    std::string wrong = bench::Verdict(p, check_pipeline);
    if (wrong.empty() && bytes < 0) wrong = "kelm4 did not wait for a key again";
    // (the names themselves may reach the terminal as repeats of a letter; the whole-process
    // rounds below check them)
    if (wrong.empty() && (painted.find("Laufw.]") == std::string::npos || painted.find(overflow) == std::string::npos))
      wrong = "the grid did not show [Laufw.] and the overflow entry";
    if (bench::Exchange(k, "\x1b[21~") < 0) wrong = "F10 did not end the file manager";  // back to the menu
    if (!wrong.empty()) {
      if (failed++ == 0) why = wrong;
      if (i < 0) break;
      continue;
    }
    if (i < 0) continue;  // the first round warms the caches
    grid_s.push_back(s);
    pipe_s.push_back(p.seconds);
    ratio.push_back(s / p.seconds);
  }
  bench::EndOnPty(k);

  std::printf("%d files in one directory; %d rounds\n", files, rounds);
  if (grid_s.empty()) {
    std::printf("key to painted grid: no round counted (%s)\n", why.c_str());
    return 1;
  }
  const bench::Spread r1 = bench::Summarize(ratio);
  std::printf("key to painted grid (pty)  %s\n", bench::Milliseconds(bench::Summarize(grid_s)).c_str());
  std::printf("ls -f | sort (LC_ALL=C)    %s\n", bench::Milliseconds(bench::Summarize(pipe_s)).c_str());
  std::printf("ratio grid / pipeline      %s\n", bench::Ratio(r1).c_str());
  bench::Goal("key to painted grid under 3 times ls -f | sort", r1.median < 3);

  // 2. whole processes.
  const bench::Command grid{{bench::Self(), "--grid", dir.string()}, {}, {}};
  const bench::Check check_grid = [&](const bench::Outcome& o) -> std::string {
    return o.out == wanted ? "" : "the grid differs from the sorted names: " + o.out.substr(0, 80);
  };
  const bench::Paired pp = bench::RunPaired(rounds, grid, check_grid, pipeline, check_pipeline);
  if (pp.a.empty()) {
    std::printf("whole processes: no round counted (%s)\n", pp.why.c_str());
    return 1;
  }
  std::printf("grid, whole process        %s\n", bench::Milliseconds(bench::Summarize(pp.a)).c_str());
  std::printf("ls -f | sort, whole        %s\n", bench::Milliseconds(bench::Summarize(pp.b)).c_str());
  std::printf("ratio grid / pipeline      %s\n", bench::Ratio(bench::Summarize(pp.ratio)).c_str());
  if (failed + pp.failed > 0) std::printf("rounds left out: %d (%s)\n", failed + pp.failed, failed ? why.c_str() : pp.why.c_str());
  return failed + pp.failed > 0 ? 1 : 0;
}
