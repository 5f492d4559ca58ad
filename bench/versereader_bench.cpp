// The verse reader over the 66 book files of a Bible directory, beside `wc -l` over the same
// files. Reports the times and their ratio; it never fails on a time.
//
//   build/bench/versereader_bench DIR [ROUNDS]
//
// DIR is a host directory holding the book files, e.g. the one build/bin/kelm4-import wrote.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bible/books.h"
#include "bible/versereader.h"
#include "platform/dos.h"
#include "platform/dosfile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long ReadAllVerses() {
  long verses = 0;
  for (const BookRow& row : kBookTable) {
    TextFile f;
    if (TextOpen(f, "C:\\" + std::string(row.file_name), FileMode::read) != 0) return -1;
    VerseReader r;
    ResetVerseReader(r, f);
    while (ReadNextVerse(r)) ++verses;
    TextClose(f);
  }
  return verses;
}

bool RunWc(const std::vector<std::string>& files) {
  std::vector<char*> argv = {const_cast<char*>("wc"), const_cast<char*>("-l")};
  for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int err = posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return err == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIBLE_DIR [ROUNDS]   (e.g. build/bin/kelm4-import /tmp/bibel first)\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  setenv("KELM_DRIVE_C", dir.c_str(), 1);
  InitDos();
  std::vector<std::string> files;
  long bytes = 0;
  for (const BookRow& row : kBookTable) {
    files.push_back((dir / std::string(row.file_name)).string());
    std::error_code ec;
    bytes += static_cast<long>(std::filesystem::file_size(files.back(), ec));
  }
  const long verses = ReadAllVerses();  // also warms the page cache
  if (verses < 0 || !RunWc(files)) {
    std::fprintf(stderr, "%s does not hold the 66 book files (or wc is missing)\n", dir.c_str());
    return 1;
  }
  std::vector<double> reader, wc;
  for (int i = 0; i < rounds; ++i) {
    Clock::time_point t = Clock::now();
    ReadAllVerses();
    reader.push_back(Seconds(t));
    t = Clock::now();
    RunWc(files);
    wc.push_back(Seconds(t));
  }
  const double r = Median(reader), w = Median(wc);
  std::printf("66 books, %ld bytes, %ld verses; median of %d rounds\n", bytes, verses, rounds);
  std::printf("verse reader   %8.2f ms  (%.0f MB/s)\n", r * 1e3, bytes / r / 1e6);
  std::printf("wc -l          %8.2f ms  (a process started per round)\n", w * 1e3);
  std::printf("ratio reader / wc -l: %.2f\n", r / w);
  return 0;
}
