// The verse reader over the 66 book files of a Bible directory, as a whole process, beside
// `wc -l` over the same files.
//
//   build/bench/versereader_bench DIR [ROUNDS]
//   build/bench/versereader_bench --read DIR     the child: every verse of the 66 books, through
//                                                the DOS world; prints the number of verses
//
// DIR holds the book files (build/bin/kelm4-import DIR writes them). What is checked before a
// time counts: our number of verses against the verse markers of the files (two "$" each), wc's
// total against the bench's own count of the line ends.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "bible/books.h"
#include "bible/versereader.h"
#include "platform/dos.h"
#include "platform/dosfile.h"

namespace {

namespace fs = std::filesystem;

int ReadAllVerses(const fs::path& dir) {
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  InitDos();
  long verses = 0;
  for (const BookRow& row : kBookTable) {
    TextFile f;
    if (TextOpen(f, "C:\\" + std::string(row.file_name), FileMode::read) != 0) return 1;
    VerseReader r;
    ResetVerseReader(r, f);
    while (ReadNextVerse(r)) ++verses;
    TextClose(f);
  }
  std::printf("%ld\n", verses);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadAllVerses(fs::absolute(argv[2]));
  const bench::Args args(argc, argv);
  if (args.positional.empty()) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS]   (e.g. build/bin/kelm4-import /tmp/bibel first)\n", argv[0]);
    return 2;
  }
  const fs::path dir = fs::absolute(args.positional[0]);
  const int rounds = args.positional.size() > 1 ? std::max(1, std::atoi(args.positional[1].c_str())) : 21;
  std::vector<std::string> wc = {"wc", "-l"};
  long bytes = 0, line_ends = 0, dollars = 0;
  for (const BookRow& row : kBookTable) {
    const fs::path p = dir / std::string(row.file_name);
    if (!fs::exists(p)) {
      std::fprintf(stderr, "%s does not hold %s\n", dir.c_str(), p.filename().c_str());
      return 1;
    }
    const std::string text = bench::Slurp(p);
    bytes += static_cast<long>(text.size());
    line_ends += static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    dollars += static_cast<long>(std::count(text.begin(), text.end(), '$'));
    wc.push_back(p.string());
  }
  const std::string verses = std::to_string(dollars / 2);
  const bench::Command ours{{bench::Self(), "--read", dir.string()}, {}, {}};
  const bench::Check check_ours = [&](const bench::Outcome& o) -> std::string {
    const std::string got = o.out.substr(0, o.out.find('\n'));
    return got == verses ? "" : "read " + got + " verses, the files hold " + verses + " verse markers";
  };
  const bench::Check check_wc = [&](const bench::Outcome& o) -> std::string {
    // the last line: "TOTAL total"
    const std::size_t last = o.out.rfind('\n', o.out.size() >= 2 ? o.out.size() - 2 : 0);
    const long total = std::atol(o.out.c_str() + (last == std::string::npos ? 0 : last + 1));
    return total == line_ends ? "" : "counted " + std::to_string(total) + " lines, the files hold " + std::to_string(line_ends);
  };
  const bench::Paired p = bench::RunPaired(rounds, ours, check_ours, {wc, {}, {}}, check_wc);
  if (p.failed > 0) std::printf("FAILED: %d round(s) left out; %s\n", p.failed, p.why.c_str());
  if (p.a.empty()) return 1;
  const bench::Spread reader = bench::Summarize(p.a), ratio = bench::Summarize(p.ratio);
  std::printf("66 books, %ld bytes, %s verses; medians of %zu paired rounds, a process each, the quartiles in brackets\n",
              bytes, verses.c_str(), p.a.size());
  std::printf("verse reader   %s  (%.0f MB/s)\n", bench::Milliseconds(reader).c_str(), bytes / reader.median / 1e6);
  std::printf("wc -l          %s\n", bench::Milliseconds(bench::Summarize(p.b)).c_str());
  std::printf("ratio reader / wc -l: %s\n", bench::Ratio(ratio).c_str());
  bench::Goal("every verse of the Bible read within twice the time wc -l counts its lines (ratio <= 2)",
              ratio.median <= 2);
  return p.failed > 0 ? 1 : 0;
}
