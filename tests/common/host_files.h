// Host files for tests: a whole file read or written at once, and temporary directories that the
// test leaves behind as it found them.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Runs a program (argv[0] its path) in dir with the settings added to the environment, under a
// file-size limit of `bytes` with the limit's signal at its default, as a shell with ulimit -f
// starts it. The wait status and what the program wrote to its standard output and error.
inline std::pair<int, std::string> RunUnderFileSizeLimit(const std::vector<std::string>& argv,
                                                         const std::filesystem::path& dir,
                                                         const std::vector<std::pair<std::string, std::string>>& env,
                                                         rlim_t bytes) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, {}};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    const rlimit small = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &small);
    signal(SIGXFSZ, SIG_DFL);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  return {status, out};
}
