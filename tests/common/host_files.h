// Host files for tests: a whole file read or written at once, and temporary directories that the
// test leaves behind as it found them.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// The bytes of a host file; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a host file by the bytes, making the directories above it when they are missing.
inline void WriteHostFile(const std::filesystem::path& p, std::string_view bytes) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A new empty host directory /tmp/kelm-<name>-XXXXXX (the caller removes it).
inline std::filesystem::path MakeTempDir(const std::string& name) {
  std::string tmpl = "/tmp/kelm-" + name + "-XXXXXX";
  return mkdtemp(tmpl.data());
}

// A temporary directory for one test: made empty when the test object is built, removed with
// all it holds when the object goes. Once entered (it or a folder in it) it is the host's current
// directory; the old one comes back before it is removed.
class TempDir {
 public:
  explicit TempDir(const std::string& name) : path(MakeTempDir(name)) {}
  ~TempDir() {
    if (!old_.empty()) std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  void Enter(const std::filesystem::path& below = {}) {
    if (old_.empty()) old_ = std::filesystem::current_path();
    std::filesystem::current_path(path / below);
  }
  const std::filesystem::path path;

 private:
  std::filesystem::path old_;  // the current directory before Enter
};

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
  DiskFullAfter(const DiskFullAfter&) = delete;
  DiskFullAfter& operator=(const DiskFullAfter&) = delete;
  rlimit old{};
};
