// The text editor on the whole King James text joined into one file (about 4.4 MB, 71,949
// lines): loading and saving it as a whole process beside `cp` of the same file; replacing every
// whole word "the" by "THE" without questions (^QA with the options G, N and W) as a whole
// process that loads, replaces and saves, beside `sed -i 's/\<the\>/THE/g'` on a copy; and kelm4
// on a pseudo-terminal paging through it with ^C held down and making that replacement. Reports
// the times, their ratios, the bytes sent to the terminal for one page, per held key and for the
// replacement with its progress shown, and the peak memory beside the memory budget; it never
// fails on a figure.
//
//   build/bench/editor_bench DIR [ROUNDS] [--kelm4 PATH]
//
// DIR holds the 66 book files (build/bin/kelm4-import DIR writes them). They are joined in
// canonical order into BIBEL.TXT of a scratch directory. Each round starts this program again
// with --load-save: LoadText of BIBEL.TXT and SaveText to KOPIE.TXT on the headless backend,
// checked byte for byte, as is cp's copy. With --replace it loads BIBEL.TXT, replaces in the
// editor's window and saves ERSETZT.TXT, which must be sed's result byte for byte. The paging
// runs kelm4 (default: beside this program, build/bin/kelm4) with the joined text as its current
// book.
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"
#include "bible/books.h"
#include "editor/editor.h"
#include "editor/editscreen.h"
#include "editor/search.h"
#include "editor/textbuffer.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJoined = "BIBEL.TXT";
constexpr const char* kCopy = "KOPIE.TXT";
constexpr const char* kPageDown = "\x03";
constexpr const char* kReplaced = "ERSETZT.TXT";
constexpr const char* kSedCopy = "SED.TXT";
// ^QA the, THE, options G N W: every whole word, no questions.
constexpr const char* kReplaceKeys = "\x11" "athe\rTHE\rgnw\r";

// The child: the text loaded and saved as the editor does it; its line count and the memory
// gauge's peak on stdout.
int LoadAndSave(const fs::path& dir) {
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  fs::current_path(dir);
  ResetHeadless();
  InitDos();
  LoadedText text = LoadText(kJoined);
  if (text.error != 0 || text.partial) return 1;
  if (SaveText(kCopy, text.head) != 0) return 1;
  long lines = 0;
  for (const TextLine* l = text.head; l != nullptr; l = l->next) ++lines;
  FreeText(text.head);
  std::printf("%ld %lld %ld\n", lines, static_cast<long long>(memory.peak), bench::PeakRssKb(getpid()));
  return 0;
}

// The child: the text loaded, every whole "the" replaced by "THE" in the editor's window as ^QA
// does it, and saved; the replacement's own milliseconds on stdout.
int LoadReplaceSave(const fs::path& dir) {
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  fs::current_path(dir);
  ResetHeadless();
  InitDos();
  InitEditor();
  LoadedText text = LoadText(kJoined);
  if (text.error != 0 || text.partial) return 1;
  ConsoleSetArea(1, 2, kScreenCols, 24);
  EditState st = NewEditState(text.head, 1, 1, 1, kEditFileWidth, kEditFileHeight, true);
  InitView(st);
  editor.search_term = "the";
  editor.replace_text = "THE";
  editor.options_text = "gnw";
  editor.search_options = DecodeSearchOptions(editor.options_text);
  const double t0 = bench::NowMs();
  ReplaceCommand(st, false);
  const double ms = bench::NowMs() - t0;
  StoreLine(st);
  if (SaveText(kReplaced, st.head) != 0) return 1;
  FreeText(st.head);
  std::printf("%.1f\n", ms);
  return 0;
}

struct PagingFigures {
  long open_bytes = -1;      // the editor's first screen
  long page_bytes = -1;      // one ^C from the text start
  long held_keys = 0;        // ^C sent held down
  long held_bytes = 0;       // bytes sent for all of them
  double held_ms = 0;        // from the first of them to the wait after the last
  long rss_kb = 0;           // peak resident set of kelm4
  long replace_bytes = -1;   // bytes sent while ^QA replaced every "the" with its progress shown
  double replace_ms = 0;     // from the keys to the wait after the replacement
};

// kelm4 edits the joined text as its book: open the editor, one page, then ^C held (sent in
// bursts of 1000, each waited for) until the end of the text.
PagingFigures Page(const std::string& kelm4, const fs::path& dir, long lines) {
  PagingFigures f;
  fs::create_directories(dir / "BIBEL");
  fs::copy_file(dir / kJoined, dir / "BIBEL" / "1MOSE.TXT", fs::copy_options::overwrite_existing);
  bench::PtyProgram c = bench::StartOnPty(kelm4, dir, {{"KELM_DRIVE_C", dir.string()}});
  if (!bench::ReadUntil(c, bench::kIdleSignal, 0) || bench::Exchange(c, " ") < 0) {
    bench::EndOnPty(c);
    return f;
  }
  f.open_bytes = bench::Exchange(c, "e");
  f.page_bytes = bench::Exchange(c, kPageDown);
  const long pages = (lines + 18) / 19;
  const double t0 = bench::NowMs();
  for (long sent = 0; sent < pages; sent += 1000) {
    const long n = std::min(1000L, pages - sent);
    const long bytes = bench::Exchange(c, std::string(static_cast<std::size_t>(n), kPageDown[0]));
    if (bytes < 0) break;
    f.held_keys += n;
    f.held_bytes += bytes;
  }
  f.held_ms = bench::NowMs() - t0;
  const double r0 = bench::NowMs();
  f.replace_bytes = bench::Exchange(c, kReplaceKeys);
  f.replace_ms = bench::NowMs() - r0;
  bench::Exchange(c, "\x1b");  // the save question
  bench::Exchange(c, "n");
  f.rss_kb = bench::EndOnPty(c);
  return f;
}

// False when a round could not be checked.
bool ReplaceBesideSed(const fs::path& dir, int rounds) {
  const fs::path joined = dir / kJoined, sed_copy = dir / kSedCopy;
  const bench::Command sed{{"sed", "-i", "s/\\<the\\>/THE/g", kSedCopy}, dir, {{"LC_ALL", "C"}}};
  fs::copy_file(joined, sed_copy, fs::copy_options::overwrite_existing);
  const bench::Outcome first = bench::Run(sed);
  const std::string want = bench::Slurp(sed_copy);
  if (!first.ran || first.exit_code != 0 || want == bench::Slurp(joined)) {
    std::fprintf(stderr, "sed did not replace: %s\n", first.err.c_str());
    return false;
  }
  const bench::Command ours{{bench::Self(), "--replace", dir.string()}, {}, {}};
  std::vector<double> alone_ms;
  const bench::Check same_ours = [&](const bench::Outcome& o) -> std::string {
    alone_ms.push_back(std::atof(o.out.c_str()));
    return bench::Slurp(dir / kReplaced) == want ? "" : "ERSETZT.TXT is not sed's result byte for byte";
  };
  const bench::Check same_sed = [&](const bench::Outcome&) -> std::string {
    const bool same = bench::Slurp(sed_copy) == want;
    fs::copy_file(joined, sed_copy, fs::copy_options::overwrite_existing);
    return same ? "" : "sed's result changed";
  };
  const bench::Paired p = bench::RunPaired(rounds, ours, same_ours, sed, same_sed);
  if (p.a.empty()) {
    std::fprintf(stderr, "the replacement failed: %s\n", p.why.c_str());
    return false;
  }
  const bench::Spread ratio = bench::Summarize(p.ratio);
  const bench::Spread alone = bench::Summarize(alone_ms);
  std::printf("load + replace + save  %s   (the replacement alone %.1f ms, quartiles %.1f-%.1f)\n",
              bench::Milliseconds(bench::Summarize(p.a)).c_str(), alone.median, alone.low, alone.high);
  std::printf("sed -i                 %s\n", bench::Milliseconds(bench::Summarize(p.b)).c_str());
  std::printf("ratio load + replace + save / sed: %s\n", bench::Ratio(ratio).c_str());
  bench::Goal("the replacement alone well under a second (under 250 ms)", alone.median < 250);
  if (p.failed > 0) std::printf("%d rounds left out: %s\n", p.failed, p.why.c_str());
  return p.failed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-save") return LoadAndSave(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--replace") return LoadReplaceSave(argv[2]);
  const bench::Args args(argc, argv);
  if (args.positional.empty()) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS] [--kelm4 PATH]   (build/bin/kelm4-import BIBLE_DIR first)\n", argv[0]);
    return 2;
  }
  const fs::path books = fs::absolute(args.positional[0]);
  const int rounds = args.positional.size() > 1 ? std::max(1, std::atoi(args.positional[1].c_str())) : 11;
  const std::string kelm4 = args.Value("--kelm4", (fs::path(bench::Self()).parent_path().parent_path() / "bin" / "kelm4").string());
  bench::ScratchDir work("kelm-editor-bench");
  std::string joined;
  for (const BookRow& row : kBookTable) {
    const fs::path p = books / std::string(row.file_name);
    if (!fs::exists(p)) {
      std::fprintf(stderr, "%s does not hold %s\n", books.c_str(), std::string(row.file_name).c_str());
      return 1;
    }
    joined += bench::Slurp(p);
  }
  if (work.path.empty() || !bench::WriteFile(work.path / kJoined, joined)) return 1;

  // Load and save beside cp; both copies must be the joined text byte for byte.
  const bench::Command ours{{bench::Self(), "--load-save", work.path.string()}, {}, {}};
  const bench::Command cp{{"cp", kJoined, "CP.TXT"}, work.path, {}};
  long lines = 0;
  long long gauge_peak = 0;
  long ours_rss_kb = 0;
  const bench::Check same_copy = [&](const bench::Outcome& o) -> std::string {
    long rss = 0;
    if (std::sscanf(o.out.c_str(), "%ld %lld %ld", &lines, &gauge_peak, &rss) != 3) return "no line count";
    ours_rss_kb = std::max(ours_rss_kb, rss);
    return bench::Slurp(work.path / kCopy) == joined ? "" : "KOPIE.TXT is not the text byte for byte";
  };
  const bench::Check same_cp = [&](const bench::Outcome&) -> std::string {
    return bench::Slurp(work.path / "CP.TXT") == joined ? "" : "cp's copy differs";
  };
  const bench::Paired p = bench::RunPaired(rounds, ours, same_copy, cp, same_cp);
  if (p.a.empty()) {
    std::fprintf(stderr, "load and save failed: %s\n", p.why.c_str());
    return 1;
  }
  const bench::Spread ratio = bench::Summarize(p.ratio);
  std::printf("%s: %zu bytes, %ld lines, the 66 books joined; %zu rounds, a process each\n", kJoined,
              joined.size(), lines, p.a.size());
  std::printf("load + save    %s   peak RSS %6ld KiB (memory gauge peak %lld KiB)\n",
              bench::Milliseconds(bench::Summarize(p.a)).c_str(), ours_rss_kb, gauge_peak / 1024);
  std::printf("cp             %s\n", bench::Milliseconds(bench::Summarize(p.b)).c_str());
  std::printf("ratio load + save / cp: %s\n", bench::Ratio(ratio).c_str());
  bench::Goal("load + save under 25 x cp", ratio.median < 25);
  const long budget_kb = kDefaultMemoryBudget / 1024;
  bench::Goal("the peak RSS of load + save within the memory budget of " + std::to_string(budget_kb) + " KiB",
              ours_rss_kb > 0 && ours_rss_kb < budget_kb);
  if (p.failed > 0) std::printf("%d rounds left out: %s\n", p.failed, p.why.c_str());

  // Replacing every whole "the" beside sed, both checked against sed's first result. sed's copy
  // is made again after each of its runs, outside the time.
  if (!ReplaceBesideSed(work.path, rounds)) return 1;

  // Paging on the terminal.
  if (!fs::exists(kelm4)) {
    std::printf("paging: %s not found (--kelm4 PATH)\n", kelm4.c_str());
    return p.failed > 0 ? 1 : 0;
  }
  const PagingFigures f = Page(kelm4, work.path, lines);
  if (f.page_bytes < 0 || f.held_keys == 0) {
    std::fprintf(stderr, "paging on the terminal failed\n");
    return 1;
  }
  std::printf("kelm4 on a pty: the editor's first screen %ld bytes; one page down %ld bytes\n", f.open_bytes, f.page_bytes);
  std::printf("^C held through the text: %ld keys, %ld bytes (%.1f per key), %.1f ms (%.3f ms per key)\n",
              f.held_keys, f.held_bytes, static_cast<double>(f.held_bytes) / f.held_keys, f.held_ms,
              f.held_ms / f.held_keys);
  std::printf("kelm4 peak RSS %ld KiB (memory budget %ld KiB)\n", f.rss_kb, budget_kb);
  if (f.replace_bytes >= 0)
    std::printf("^QA the THE gnw on the terminal: %ld bytes sent with the progress shown, %.1f ms\n",
                f.replace_bytes, f.replace_ms);
  else
    std::printf("^QA on the terminal: no answer\n");
  bench::Goal("one page down under 2000 bytes", f.page_bytes < 2000);
  bench::Goal("kelm4's peak RSS within the memory budget", f.rss_kb < budget_kb);
  return p.failed > 0 ? 1 : 0;
}
