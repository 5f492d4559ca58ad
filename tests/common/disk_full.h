// A full disk for tests: while a DiskFullAfter lives, no file grows past the given size and a
// write beyond fails as it does on a full disk.
#pragma once
#include <signal.h>
#include <sys/resource.h>

// While it lives, no file grows past `bytes`: a write beyond fails as on a full disk.
struct DiskFullAfter {
  explicit DiskFullAfter(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~DiskFullAfter() {
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
  }
  rlimit old{};
};
