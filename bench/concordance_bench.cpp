// The concordance search over the 66 book files of a Bible directory, as a whole process writing
// SUCH.DAT, beside `grep -ciw WORD` over the same files, at 1, 2, 4 and 8 times the Bible (each
// book file repeated, the copies divided by an empty line); and at 1 time beside the phrase search
// of the SWORD command-line tool over the module the books were imported from.
//
//   build/bench/concordance_bench DIR [WORD] [ROUNDS] [--sizes 1,2,4,8] [--sword-rounds 5]
//                                 [--module KJV] [--no-sword]
//       DIR holds the book files (build/bin/kelm4-import DIR writes the King James text there);
//       WORD (default Jesus) is searched as a whole word (typed with a blank before and after),
//       case-insensitively, over the whole Bible. --module names the SWORD module as the importer
//       takes it (name or abbreviation); the importer finds the module's name for the SWORD tool.
//   build/bench/concordance_bench --search DIR TYPED_WORD [U|O SECOND_WORD] [case]
//       one run without a screen: SUCH.DAT in the current directory, the hit count on stdout;
//       "case" makes case matter.
//
// What is checked before a time counts: our hit count and SUCH.DAT byte for byte against
// bench/concordance_reference.py, which writes the search list from the rules alone, at every
// size; grep's line count against a count of the bench's own; the SWORD tool's count of verses
// against ours for the same question (the word anywhere in a verse, any case).
#include <fcntl.h>

#include <cctype>
#include <string>
#include <vector>

#include "bench.h"
#include "bible/bookchoice.h"
#include "bible/books.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "tools/concordance.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using bench::Command;
using bench::Outcome;

// One search as the dialog runs it: the Bible directory is drive D:, SUCH.DAT goes into the
// current directory (drive C:).
int Search(const fs::path& bible, const std::vector<std::string>& args) {
  const fs::path work = fs::current_path();
  setenv("KELM_DRIVE_C", work.c_str(), 1);
  setenv("KELM_DRIVE_D", bible.c_str(), 1);
  ResetHeadless();
  InitDos();
  SetDefaultConfiguration();
  config.bible_directory = "D:";
  InitKeyboard();
  InitWindows();
  SearchRequest request{args[0], "", searchop::kNone, true};
  std::size_t i = 1;
  if (args.size() >= 3 && (args[1] == "U" || args[1] == "O")) {
    request.op = args[1][0];
    request.second_word = args[2];
    i = 3;
  }
  if (i < args.size() && args[i] == "case") request.ignore_case = false;
  SearchScope scope{Scope::whole_bible, {}};
  TextFile list;
  if (TextOpen(list, "SUCH.DAT", FileMode::create) != 0) return 1;
  WriteSearchListHeader(list, request);
  RunConcordance(request, scope, list);
  WriteSearchListTrailer(list, concordance.hit_count);
  if (TextClose(list) != 0 || concordance.abort) return 1;
  std::printf("%d\n", concordance.hit_count);
  return 0;
}

std::vector<std::string> BookFiles() {
  std::vector<std::string> names;
  for (const BookRow& row : kBookTable) names.emplace_back(row.file_name);
  return names;
}

// The 66 books, each repeated `times` times with an empty line between the copies (so that the
// title line of a copy does not join the last verse of the one before).
bool WriteScaledBible(const fs::path& from, int times, const fs::path& into) {
  fs::create_directories(into);
  for (const std::string& name : BookFiles()) {
    const std::string book = bench::Slurp(from / name);
    std::string scaled;
    for (int i = 0; i < times; ++i) scaled += (i > 0 ? "\r\n" : "") + book;
    if (!bench::WriteFile(into / name, scaled, true)) return false;
  }
  return true;
}

std::uintmax_t BibleBytes(const fs::path& dir) {
  std::uintmax_t total = 0;
  for (const std::string& name : BookFiles()) total += fs::file_size(dir / name);
  return total;
}

bool WordByte(unsigned char c) { return std::isalnum(c) || c == '_'; }

// The lines of the books in which the word stands as a whole word in any case, ASCII letters
// folded: what `grep -ciw` counts.
long GrepCount(const fs::path& dir, const std::string& word) {
  std::string w = word;
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  long lines = 0;
  for (const std::string& name : BookFiles()) {
    std::string text = bench::Slurp(dir / name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view line(text.data() + start, end - start);
      for (std::size_t at = line.find(w); at != std::string_view::npos; at = line.find(w, at + 1)) {
        const bool before = at == 0 || !WordByte(static_cast<unsigned char>(line[at - 1]));
        const bool after = at + w.size() == line.size() || !WordByte(static_cast<unsigned char>(line[at + w.size()]));
        if (before && after) {
          ++lines;
          break;
        }
      }
      start = end + 1;
    }
  }
  return lines;
}

// The sum of the counts grep -c prints per file ("NAME:COUNT"), -1 when the output is not that.
long SumOfCounts(const std::string& out) {
  long sum = 0, files = 0;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = std::min(out.find('\n', start), out.size());
    const std::string line = out.substr(start, end - start);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos || colon + 1 == line.size()) return -1;
    sum += std::atol(line.c_str() + colon + 1);
    ++files;
    start = end + 1;
  }
  return files == 66 ? sum : -1;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The module the importer takes for a name or abbreviation, "" when there is none.
std::string SwordModule(const std::string& name, std::string& why) {
#ifdef KELM4_IMPORT
  const Outcome o = bench::Run({{KELM4_IMPORT, "--module", name, "--which"}, {}, {}});
  if (o.ran && o.exit_code == 0 && !Trimmed(o.out).empty()) return Trimmed(o.out);
  why = "kelm4-import finds no module " + name + ": " + Trimmed(o.err);
#else
  (void)name;
  why = "kelm4-import was not built (libsword missing), so the module cannot be found";
#endif
  return "";
}

// The verses the SWORD tool's search reports: its last line is "... -- N matches total (MODULE)".
long SwordMatches(const std::string& out, const std::string& module) {
  const std::string tail = " matches total (" + module + ")";
  const std::size_t at = out.rfind(tail);
  if (at == std::string::npos) return -1;
  const std::size_t dashes = out.rfind("-- ", at);
  if (dashes == std::string::npos) return -1;
  return std::atol(out.c_str() + dashes + 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--search") == 0)
    return Search(fs::absolute(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
  const bench::Args args(argc, argv, {"--no-sword"});
  if (args.positional.empty()) {
    std::fprintf(stderr,
                 "usage: %s BIBLE_DIR [WORD] [ROUNDS] [--sizes 1,2,4,8] [--sword-rounds N] [--module KJV] "
                 "[--no-sword]\n   (build/bin/kelm4-import BIBLE_DIR first)\n",
                 argv[0]);
    return 2;
  }
  const fs::path bible = fs::absolute(args.positional[0]);
  const std::string word = args.positional.size() > 1 ? args.positional[1] : "Jesus";
  const int rounds = args.positional.size() > 2 ? std::max(1, std::atoi(args.positional[2].c_str())) : 21;
  const std::vector<int> sizes = args.Numbers("--sizes", "1,2,4,8");
  for (const std::string& name : BookFiles())
    if (!fs::exists(bible / name)) {
      std::fprintf(stderr, "%s does not hold %s\n", bible.c_str(), name.c_str());
      return 1;
    }
  bench::ScratchDir work("kelm-concordance-bench");
  if (work.path.empty()) return 1;
  const std::string self = bench::Self();
  const std::string typed = " " + word + " ";
  bool failed = false;
  auto fail = [&](const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    failed = true;
  };

  const long grep_lines = GrepCount(bible, word);
  std::printf("\"%s\" as a whole word, any case, whole Bible; medians of %d paired rounds, a process each,\n"
              "the quartiles in brackets; grep's output read through a pipe (locale %s)\n",
              word.c_str(), rounds, std::getenv("LC_ALL") ? std::getenv("LC_ALL") : std::getenv("LANG") ? std::getenv("LANG") : "C");
  std::printf("%5s %9s %12s %28s %28s %22s\n", "size", "bytes", "verses", "concordance search", "grep -ciw",
              "search / grep");
  std::vector<int> done_sizes;
  std::vector<double> medians;
  bool goal_met = true;
  for (const int times : sizes) {
    const fs::path dir = times == 1 ? bible : work.path / ("bible" + std::to_string(times));
    if (times != 1 && !WriteScaledBible(bible, times, dir)) {
      fail("cannot write " + dir.string());
      break;
    }
    const fs::path run_dir = work.path / ("run" + std::to_string(times));
    fs::create_directories(run_dir);
    // The reference list, from the rules alone.
    const fs::path ref_list = run_dir / "REFERENCE.DAT";
    const Outcome ref = bench::Run({{"python3", CONCORDANCE_REFERENCE, dir.string(), typed, "--out", ref_list.string()}, {}, {}});
    const std::string ref_why = bench::Verdict(ref, nullptr);
    if (!ref_why.empty()) {
      fail("the reference script (python3 " CONCORDANCE_REFERENCE "): " + ref_why);
      break;
    }
    const std::string expected_list = bench::Slurp(ref_list), expected_count = Trimmed(ref.out);
    const long expected_grep = grep_lines * times;
    if (std::atol(expected_count.c_str()) <= 0 || expected_grep <= 0) {  // a search of nothing times nothing
      fail("\"" + word + "\" is found in no verse (the reference: " + expected_count + ", lines for grep: " +
           std::to_string(expected_grep) + ")");
      break;
    }
    const Command ours{{self, "--search", dir.string(), typed}, run_dir, {}};
    const bench::Check check_ours = [&](const Outcome& o) -> std::string {
      if (Trimmed(o.out) != expected_count) return "found " + Trimmed(o.out) + " verses, the reference " + expected_count;
      if (bench::Slurp(run_dir / "SUCH.DAT") != expected_list) return "SUCH.DAT differs from the reference list";
      return "";
    };
    std::vector<std::string> grep_argv = {"grep", "-ciw", word};
    for (const std::string& name : BookFiles()) grep_argv.push_back(name);
    const Command grep{grep_argv, dir, {}};
    const bench::Check check_grep = [&](const Outcome& o) -> std::string {
      const long sum = SumOfCounts(o.out);
      if (sum != expected_grep)
        return "counted " + std::to_string(sum) + " lines, the bench's own count is " + std::to_string(expected_grep);
      return "";
    };
    const bench::Paired p = bench::RunPaired(rounds, ours, check_ours, grep, check_grep);
    if (p.failed > 0) fail(std::to_string(p.failed) + " round(s) at " + std::to_string(times) + "x left out; " + p.why);
    if (p.a.empty()) break;
    const bench::Spread ratio = bench::Summarize(p.ratio);
    goal_met = goal_met && ratio.median <= 0.8;
    std::printf("%4dx %9ju %12s %28s %28s %22s\n", times, BibleBytes(dir), expected_count.c_str(), bench::Milliseconds(bench::Summarize(p.a)).c_str(),
                bench::Milliseconds(bench::Summarize(p.b)).c_str(), bench::Ratio(ratio).c_str());
    done_sizes.push_back(times);
    medians.push_back(bench::Summarize(p.a).median);
  }
  std::printf("SUCH.DAT the same byte for byte as the reference list at every size: %s\n", failed ? "no" : "yes");
  bench::Goal("search <= 0.8 x grep at every size", goal_met && done_sizes.size() == sizes.size());
  bench::Goal("time growing at most linearly with the size (per byte within 1.2 x that at the smallest)",
              bench::Linear(done_sizes, medians));

  // The SWORD tool, on the module the books came from: the word anywhere in a verse, any case.
  if (!args.Has("--no-sword")) {
    std::string why;
    const std::string module = SwordModule(args.Value("--module", "KJV"), why);
    if (module.empty()) {
      fail(why);
    } else {
      const int sword_rounds = args.Number("--sword-rounds", 5);
      const fs::path run_dir = work.path / "sword";
      fs::create_directories(run_dir);
      const Command ours{{self, "--search", bible.string(), word}, run_dir, {}};
      std::string our_count;
      const bench::Check check_ours = [&](const Outcome& o) -> std::string {
        if (our_count.empty()) our_count = Trimmed(o.out);
        return Trimmed(o.out) == our_count && std::atol(our_count.c_str()) > 0 ? "" : "found " + Trimmed(o.out) + " verses";
      };
      const Command sword{{"diatheke", "-b", module, "-s", "phrase", "-k", word}, run_dir, {}};
      const bench::Check check_sword = [&](const Outcome& o) -> std::string {
        const long n = SwordMatches(o.out, module);
        if (n <= 0) return "reported no matches: " + Trimmed(o.out).substr(0, 200);
        if (std::to_string(n) != our_count) return "found " + std::to_string(n) + " verses, the search " + our_count;
        return "";
      };
      const bench::Paired p = bench::RunPaired(sword_rounds, ours, check_ours, sword, check_sword);
      if (p.failed > 0) fail("diatheke: " + std::to_string(p.failed) + " round(s) left out; " + p.why);
      if (!p.a.empty()) {
        std::vector<double> inverse;
        for (double r : p.ratio) inverse.push_back(1 / r);
        const bench::Spread r = bench::Summarize(inverse);
        std::printf("\"%s\" anywhere in a verse, any case (%s verses), %d paired rounds, module %s:\n", word.c_str(),
                    our_count.c_str(), sword_rounds, module.c_str());
        std::printf("  concordance search %s   diatheke phrase search %s   diatheke / search %s\n",
                    bench::Milliseconds(bench::Summarize(p.a)).c_str(), bench::Milliseconds(bench::Summarize(p.b)).c_str(),
                    bench::Ratio(r).c_str());
        bench::Goal("search faster than the SWORD tool's phrase search", r.median > 1);
      }
    }
  }
  return failed ? 1 : 0;
}
