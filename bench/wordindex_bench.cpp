// The word index of a whole Bible in one file, as a whole process, beside
// `tr -cs 'A-Za-z' '\n' < FILE | sort | uniq -c` on the same file, with LC_ALL=C and in a UTF-8
// locale, at 1, 2, 4 and 8 times the Bible.
//
//   build/bench/wordindex_bench DIR [ROUNDS] [--sizes 1,2,4,8] [--utf8-locale C.UTF-8]
//   build/bench/wordindex_bench --index DIR [j|n]
//       the child: the real dialog on the headless backend over BIBEL.TXT in DIR (case matters
//       unless j, no limit, counts shown), writing INDEX.TXT there.
//
// DIR holds the 66 book files (build/bin/kelm4-import DIR writes them). At each size the books
// are joined in canonical order into BIBEL.TXT, the whole repeated. What is checked before a time
// counts: the pipeline's lines and the sum of its counts against the bench's own count of the
// letter runs (which is what tr leaves); our INDEX.TXT at each size against the one at 1 time,
// every count multiplied, and its words in strictly ascending order.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench.h"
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

namespace {

namespace fs = std::filesystem;
using bench::Command;
using bench::Outcome;

constexpr const char* kJoined = "BIBEL.TXT";

// The child: the index dialog over BIBEL.TXT in dir, as a user would answer it.
int RunIndex(const fs::path& dir, bool ignore_case) {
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
  // source, whether case matters, INDEX.TXT, every word, with counts, the closing key
  QueueText(std::string(kJoined) + "\r" + (ignore_case ? "j" : "n") + "\r0\rj ");
  MakeWordIndex();
  std::printf("%lld\n", static_cast<long long>(memory.peak));
  return input.keys.empty() && fs::exists(dir / "INDEX.TXT") ? 0 : 1;
}

bool Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the pipeline must print: each run of A-Z and a-z with the number of times it occurs.
std::map<std::string, long> LetterRuns(const std::string& text) {
  std::map<std::string, long> runs;
  for (std::size_t i = 0; i < text.size();) {
    if (!Letter(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && Letter(static_cast<unsigned char>(text[j]))) ++j;
    runs[text.substr(i, j - i)] += 1;
    i = j;
  }
  return runs;
}

// The pipeline's "count word" lines checked against the runs of the text repeated `times` times
// (a leading empty line, for the separators before the first letter, is allowed).
std::string CheckPipeline(const std::string& out, const std::map<std::string, long>& runs, int times) {
  long lines = 0, sum = 0;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = std::min(out.find('\n', start), out.size());
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return "a line without a count";
    const long count = std::atol(line.c_str() + i);
    const std::size_t blank = line.find(' ', i);
    const std::string word = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word.empty()) continue;
    const auto it = runs.find(word);
    if (it == runs.end() || it->second * times != count) return "\"" + line + "\" is not what the text holds";
    ++lines;
    sum += count;
  }
  long want = 0;
  for (const auto& [word, count] : runs) want += count * times;
  if (lines != static_cast<long>(runs.size()) || sum != want)
    return std::to_string(lines) + " words with " + std::to_string(sum) + " occurrences, the text has " +
           std::to_string(runs.size()) + " with " + std::to_string(want);
  return "";
}

// INDEX.TXT at `times` times the text: the header, then the lines of the index at 1 time with
// every count multiplied.
std::string ScaledIndex(const std::string& index, int times) {
  std::string out;
  std::size_t line = 0;
  for (std::size_t start = 0; start < index.size(); ++line) {
    const std::size_t end = std::min(index.find("\r\n", start), index.size());
    const std::string text = index.substr(start, end - start);
    start = end + 2;
    const std::size_t two = text.rfind("  ");
    if (line < 3 || two == std::string::npos) {
      out += text + "\r\n";
      continue;
    }
    out += text.substr(0, two + 2) + std::to_string(std::atol(text.c_str() + two + 2) * times) + "\r\n";
  }
  return out;
}

// The words of an index strictly ascending (by character codes: case matters).
bool Ascending(const std::string& index) {
  std::string last;
  std::size_t line = 0;
  for (std::size_t start = 0; start < index.size(); ++line) {
    const std::size_t end = std::min(index.find("\r\n", start), index.size());
    const std::string text = index.substr(start, end - start);
    start = end + 2;
    if (line < 3) continue;
    const std::string word = text.substr(0, text.find("  "));
    if (line > 3 && !(last < word)) return false;
    last = word;
  }
  return line > 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--index") == 0) return RunIndex(argv[2], argc > 3 && argv[3][0] == 'j');
  const bench::Args args(argc, argv);
  if (args.positional.empty()) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS] [--sizes 1,2,4,8] [--utf8-locale C.UTF-8]\n"
                         "   (build/bin/kelm4-import BIBLE_DIR first)\n", argv[0]);
    return 2;
  }
  const fs::path books = fs::absolute(args.positional[0]);
  const int rounds = args.positional.size() > 1 ? std::max(1, std::atoi(args.positional[1].c_str())) : 11;
  const std::vector<int> sizes = args.Numbers("--sizes", "1,2,4,8");
  const std::string utf8 = args.Value("--utf8-locale", "C.UTF-8");
  bench::ScratchDir work("kelm-indexbench");
  if (work.path.empty()) return 1;
  std::string bible;
  for (const BookRow& row : kBookTable) {
    const fs::path p = books / std::string(row.file_name);
    if (!fs::exists(p)) {
      std::fprintf(stderr, "%s does not hold %s\n", books.c_str(), std::string(row.file_name).c_str());
      return 1;
    }
    bible += bench::Slurp(p);
  }
  const std::map<std::string, long> runs = LetterRuns(bible);
  const std::string self = bench::Self();
  bool failed = false;
  auto fail = [&](const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    failed = true;
  };

  std::printf("the 66 books joined (%zu bytes, %zu different letter runs), repeated; case matters, every word\n"
              "with its count; medians of %d paired rounds, a process each, the quartiles in brackets\n",
              bible.size(), runs.size(), rounds);
  std::printf("%5s %10s %26s %26s %18s %26s %18s\n", "size", "bytes", "word index", "pipeline LC_ALL=C", "ratio",
              ("pipeline " + utf8).c_str(), "ratio");
  // The index of the Bible once, which every other size must give with its counts multiplied.
  std::string index1;
  {
    const fs::path dir = work.path / "reference";
    fs::create_directories(dir);
    const Outcome o = bench::WriteFile(dir / kJoined, bible) ? bench::Run({{self, "--index", dir.string()}, dir, {}})
                                                             : Outcome{};
    const std::string why = bench::Verdict(o, [&](const Outcome&) -> std::string {
      index1 = bench::Slurp(dir / "INDEX.TXT");
      return Ascending(index1) ? "" : "INDEX.TXT is not in ascending order";
    });
    if (!why.empty()) {
      std::printf("FAILED: the word index of the Bible once: %s\n", why.c_str());
      return 1;
    }
    fs::remove_all(dir);
  }
  std::vector<int> done;
  std::vector<double> medians;
  bool c_met = true, utf8_met = true;
  long long gauge_peak = 0;  // the most the word index held of its memory gauge
  for (const int times : sizes) {
    const fs::path dir = work.path / ("x" + std::to_string(times));
    fs::create_directories(dir);
    {
      std::string text;
      for (int i = 0; i < times; ++i) text += bible;
      if (!bench::WriteFile(dir / kJoined, text, true)) {
        fail("cannot write " + (dir / kJoined).string());
        break;
      }
    }
    const std::string file = (dir / kJoined).string();
    const Command ours{{self, "--index", dir.string()}, dir, {}};
    const std::string expected_index = ScaledIndex(index1, times);
    const bench::Check check_ours = [&](const Outcome& o) -> std::string {
      gauge_peak = std::max(gauge_peak, std::atoll(o.out.c_str()));
      return bench::Slurp(dir / "INDEX.TXT") == expected_index ? ""
                                                              : "INDEX.TXT differs from the one at 1 time, its counts multiplied";
    };
    const std::string pipeline = "tr -cs 'A-Za-z' '\\n' < '" + file + "' | sort | uniq -c";
    const bench::Check check_pipeline = [&](const Outcome& o) { return CheckPipeline(o.out, runs, times); };
    const Command c_locale{{"/bin/sh", "-c", pipeline}, dir, {{"LC_ALL", "C"}}};
    const Command utf8_locale{{"/bin/sh", "-c", pipeline}, dir, {{"LC_ALL", utf8}}};
    const bench::Paired pc = bench::RunPaired(rounds, ours, check_ours, c_locale, check_pipeline);
    const bench::Paired pu = bench::RunPaired(rounds, ours, check_ours, utf8_locale, check_pipeline);
    if (pc.failed > 0) fail(std::to_string(pc.failed) + " round(s) at " + std::to_string(times) + "x (LC_ALL=C) left out; " + pc.why);
    if (pu.failed > 0) fail(std::to_string(pu.failed) + " round(s) at " + std::to_string(times) + "x (" + utf8 + ") left out; " + pu.why);
    if (pc.a.empty() || pu.a.empty()) break;
    std::vector<double> c_speedup, u_speedup, ours_all = pc.a;
    for (double r : pc.ratio) c_speedup.push_back(1 / r);
    for (double r : pu.ratio) u_speedup.push_back(1 / r);
    ours_all.insert(ours_all.end(), pu.a.begin(), pu.a.end());
    const bench::Spread cs = bench::Summarize(c_speedup), us = bench::Summarize(u_speedup);
    c_met = c_met && cs.median >= 12;
    utf8_met = utf8_met && us.median >= 20;
    std::printf("%4dx %10zu %26s %26s %18s %26s %18s\n", times, bible.size() * times,
                bench::Milliseconds(bench::Summarize(ours_all)).c_str(), bench::Milliseconds(bench::Summarize(pc.b)).c_str(),
                bench::Ratio(cs).c_str(), bench::Milliseconds(bench::Summarize(pu.b)).c_str(), bench::Ratio(us).c_str());
    done.push_back(times);
    medians.push_back(bench::Summarize(ours_all).median);
    fs::remove(dir / kJoined);
  }
  std::printf("ratio: the pipeline's time / the word index's; the word index held at most %lld KiB of its memory\n",
              gauge_peak / 1024);
  std::printf("INDEX.TXT the same at every size (counts multiplied): %s\n", failed ? "no" : "yes");
  const bool all = done.size() == sizes.size();
  bench::Goal("word index >= 12 x faster than the pipeline with LC_ALL=C at every size", all && c_met);
  bench::Goal("word index >= 20 x faster than the pipeline in " + utf8 + " at every size", all && utf8_met);
  bench::Goal("time growing at most linearly with the size (per byte within 1.2 x that at the smallest)",
              bench::Linear(done, medians));
  return failed ? 1 : 0;
}
