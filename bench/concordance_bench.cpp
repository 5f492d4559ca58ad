// The concordance search over the 66 book files of a Bible directory, timed as a whole process
// beside `grep -ciw WORD *.TXT` and, when installed, the phrase search of the SWORD command-line
// tool over its KJV module. Reports the times, their ratios and the hit count; it never fails on a
// time. The hit count is checked against bench/concordance_reference.py (when python3 is
// installed), which writes the search list straight from the rules, and SUCH.DAT against its list.
//
//   build/bench/concordance_bench DIR [WORD] [ROUNDS]
//       DIR is a host directory holding the book files (build/bin/kelm4-import DIR writes the
//       KJV there). WORD (default Jesus) is searched as a whole word (typed with a blank before
//       and after it), case-insensitively, over the whole Bible.
//   build/bench/concordance_bench --search DIR TYPED_WORD [U|O SECOND_WORD] [case]
//       one run without a screen over the whole Bible: SUCH.DAT in the current directory, the hit
//       count on stdout; "case" makes case matter.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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

// Runs a program to its end; its output goes to `out` (or nowhere). The time it took, or -1
// when it could not run or failed.
double Run(const std::vector<std::string>& args, const fs::path& cwd, const std::string& out = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path old = fs::current_path();
  fs::current_path(cwd);  // the child starts there
  const Clock::time_point t = Clock::now();
  pid_t pid;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  const bool ok = err == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  // grep ends with 1 when nothing matched; only a start that failed counts as failure
  return ok && WEXITSTATUS(status) <= 1 ? s : -1;
}

std::string FirstLine(const fs::path& p) {
  FILE* f = std::fopen(p.c_str(), "r");
  if (f == nullptr) return {};
  char buf[256] = {};
  if (std::fgets(buf, sizeof buf, f) == nullptr) buf[0] = 0;
  std::fclose(f);
  std::string s = buf;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool OnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t colon = std::min(rest.find(':', start), rest.size());
    const std::string dir = rest.substr(start, colon - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--search") == 0)
    return Search(fs::absolute(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [WORD] [ROUNDS]   (build/bin/kelm4-import BIBLE_DIR first)\n", argv[0]);
    return 2;
  }
  const fs::path bible = fs::absolute(argv[1]);
  const std::string word = argc > 2 ? argv[2] : "Jesus";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  const std::string self = fs::canonical("/proc/self/exe").string();

  char tmpl[] = "/tmp/kelm-concordance-bench-XXXXXX";
  const fs::path work = mkdtemp(tmpl);
  const std::string count_file = (work / "count.txt").string();
  const std::vector<std::string> ours = {self, "--search", bible.string(), " " + word + " "};
  std::vector<std::string> grep = {"grep", "-ciw", word};
  for (const BookRow& row : kBookTable) grep.push_back(std::string(row.file_name));
  const bool sword = OnPath("diatheke");
  const std::vector<std::string> diatheke = {"diatheke", "-b", "KJV", "-s", "phrase", "-k", word};

  if (Run(ours, work, count_file) < 0 || Run(grep, bible) < 0) {  // also warms the page cache
    std::fprintf(stderr, "%s does not hold the 66 book files (or grep is missing)\n", bible.c_str());
    fs::remove_all(work);
    return 1;
  }
  const std::string hits = FirstLine(count_file);
  // A second opinion on the hits, from the rules alone.
  std::string reference = "python3 not installed";
  if (OnPath("python3")) {
    const std::string ref_list = (work / "REFERENCE.DAT").string(), ref_count = (work / "reference.txt").string();
    if (Run({"python3", CONCORDANCE_REFERENCE, bible.string(), " " + word + " ", "--out", ref_list}, work, ref_count) >= 0) {
      std::ifstream a(work / "SUCH.DAT", std::ios::binary), b(ref_list, std::ios::binary);
      const std::string ours_list((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
      const std::string their_list((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
      reference = FirstLine(ref_count) + (ours_list == their_list ? ", SUCH.DAT the same byte for byte" : ", SUCH.DAT DIFFERS");
    } else {
      reference = "the reference script failed";
    }
  }
  std::vector<double> t_ours, t_grep, t_sword;
  for (int i = 0; i < rounds; ++i) {
    t_ours.push_back(Run(ours, work));
    t_grep.push_back(Run(grep, bible));
  }
  for (int i = 0; sword && i < std::min(rounds, 3); ++i) t_sword.push_back(Run(diatheke, work));

  const double o = Median(t_ours), g = Median(t_grep);
  std::printf("\"%s\" as a whole word, any case, whole Bible; median of %d rounds, a process each\n",
              word.c_str(), rounds);
  std::printf("verses found        %s\n", hits.c_str());
  std::printf("independent count   %s\n", reference.c_str());
  std::printf("concordance search  %8.2f ms\n", o * 1e3);
  std::printf("grep -ciw           %8.2f ms   ratio search / grep:     %.2f\n", g * 1e3, o / g);
  if (sword && !t_sword.empty() && Median(t_sword) > 0) {
    const double s = Median(t_sword);
    std::printf("diatheke phrase     %8.2f ms   ratio diatheke / search: %.0f\n", s * 1e3, s / o);
  } else {
    std::printf("diatheke            not installed\n");
  }
  fs::remove_all(work);
  return 0;
}
