// The word index of a whole Bible concatenated into one file, as a whole process, beside
// `tr -cs 'A-Za-z' '\n' < FILE | sort | uniq -c` on the same file. Reports the median times,
// their ratio and the peak memory of both; it never fails on a time.
//
//   build/bench/wordindex_bench DIR [ROUNDS]
//
// DIR is a host directory holding the 66 book files, e.g. the one build/bin/kelm4-import wrote.
// The books are joined in canonical order into BIBEL.TXT in a temporary directory; each round
// starts this program again with --index on it: the real dialog runs on the headless backend
// (case matters, no limit, counts shown) and writes INDEX.TXT.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bible/books.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "tools/toolfields.h"
#include "tools/wordindex.h"
#include "ui/keyboard.h"
#include "ui/lineinput.h"
#include "ui/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kJoined = "BIBEL.TXT";

// The child: the index dialog over BIBEL.TXT in dir, as a user would answer it.
int RunIndex(const fs::path& dir) {
  fs::current_path(dir);
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  ResetHeadless();
  InitDos();
  SetDefaultConfiguration();
  config.sound_switch = false;
  InitKeyboard();
  InitLineInput();
  InitWindows();
  InitToolFields();
  dialogs = Dialogs{};
  // source, case matters, INDEX.TXT, every word, with counts, the closing key
  QueueText(std::string(kJoined) + "\rn\r0\rj ");
  MakeWordIndex();
  std::fprintf(stderr, "%lld\n", static_cast<long long>(memory.peak));
  return input.keys.empty() && fs::exists(dir / "INDEX.TXT") ? 0 : 1;
}

struct Run {
  double seconds;  // from the start of the process to its end
  long max_rss_kb; // peak resident set of the process (and of the processes it waited for)
  bool ok;         // exit code 0
};

Run Spawn(const std::vector<std::string>& args, const fs::path& err_file) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const Clock::time_point t = Clock::now();
  pid_t pid;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return {0, 0, false};
  int status = 0;
  rusage ru{};
  const bool waited = wait4(pid, &status, 0, &ru) == pid;
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  return {s, ru.ru_maxrss, waited && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--index") == 0) return RunIndex(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS]   (e.g. build/bin/kelm4-import /tmp/bibel first)\n", argv[0]);
    return 2;
  }
  const fs::path books = fs::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  char tmpl[] = "/tmp/kelm-indexbench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const fs::path work = tmpl;
  {
    std::ofstream joined(work / kJoined, std::ios::binary);
    for (const BookRow& row : kBookTable) {
      const fs::path p = books / std::string(row.file_name);
      if (!fs::exists(p)) {
        std::fprintf(stderr, "%s does not hold %s\n", books.c_str(), std::string(row.file_name).c_str());
        fs::remove_all(work);
        return 1;
      }
      joined << Slurp(p);
    }
  }
  const std::string file = (work / kJoined).string();
  const auto bytes = static_cast<long>(fs::file_size(file));
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string pipeline = "tr -cs 'A-Za-z' '\\n' < '" + file + "' | sort | uniq -c > '" +
                               (work / "uniq.txt").string() + "'";
  const std::vector<std::string> ours = {self, "--index", work.string()};
  const std::vector<std::string> theirs = {"/bin/sh", "-c", pipeline};
  const fs::path err = work / "stderr.txt";

  std::vector<double> ours_s, theirs_s;
  long ours_rss = 0, theirs_rss = 0;
  for (int i = 0; i <= rounds; ++i) {  // round 0 warms the page cache and is not counted
    const Run a = Spawn(ours, err);
    const Run b = Spawn(theirs, work / "stderr-pipeline.txt");
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "a run failed (%s): %s\n", a.ok ? "the pipeline" : "the index",
                   Slurp(a.ok ? work / "stderr-pipeline.txt" : err).c_str());
      fs::remove_all(work);
      return 1;
    }
    if (i == 0) continue;
    ours_s.push_back(a.seconds);
    theirs_s.push_back(b.seconds);
    ours_rss = std::max(ours_rss, a.max_rss_kb);
    theirs_rss = std::max(theirs_rss, b.max_rss_kb);
  }
  long long gauge_peak = 0;
  std::sscanf(Slurp(err).c_str(), "%lld", &gauge_peak);
  const std::string index = Slurp(work / "INDEX.TXT");
  const long distinct = static_cast<long>(std::count(index.begin(), index.end(), '\n')) - 3;
  const std::string uniq = Slurp(work / "uniq.txt");
  const long uniq_lines = static_cast<long>(std::count(uniq.begin(), uniq.end(), '\n'));
  const char* lang = std::getenv("LC_ALL");
  if (lang == nullptr || *lang == 0) lang = std::getenv("LANG");

  const double o = Median(ours_s), t = Median(theirs_s);
  const double o_best = *std::min_element(ours_s.begin(), ours_s.end());
  const double t_best = *std::min_element(theirs_s.begin(), theirs_s.end());
  std::printf("%s: %ld bytes, the 66 books joined; median of %d rounds, each a whole process\n",
              kJoined, bytes, rounds);
  std::printf("word index          %8.1f ms  peak RSS %6ld KiB  (memory gauge peak %lld KiB), %ld words listed\n",
              o * 1e3, ours_rss, gauge_peak / 1024, distinct);
  std::printf("tr | sort | uniq -c %8.1f ms  peak RSS %6ld KiB  (locale %s), %ld lines\n", t * 1e3,
              theirs_rss, lang != nullptr && *lang != 0 ? lang : "C", uniq_lines);
  std::printf("ratio pipeline / word index: %.1f (best runs: %.1f ms and %.1f ms, %.1f)\n", t / o,
              o_best * 1e3, t_best * 1e3, t_best / o_best);
  fs::remove_all(work);
  return 0;
}
