// What the benchmarks share: a program run as a whole process with its output in pipes, paired
// rounds that alternate which program goes first, medians with their spread, the goal line, and
// scratch directories. A round counts only when both programs ran and their outputs were checked;
// a failed round never enters a median, and any failure makes the benchmark end with status 1.
// Times are reported, never judged: a goal missed is printed as such, the status stays 0.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a file; with `on_disk`, waits until it is on the disk: a large input written just
// before the rounds would otherwise still be written back while they run, and slow down a
// program that syncs its own output.
inline bool WriteFile(const fs::path& p, const std::string& bytes, bool on_disk = false) {
  {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    if (!out.flush()) return false;
  }
  if (!on_disk) return true;
  const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  return synced;
}

// A directory under /tmp for one run, removed with everything in it at the end.
struct ScratchDir {
  fs::path path;
  explicit ScratchDir(const char* name) {
    std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// The path of this program, to start it again in one of its child modes.
inline std::string Self() { return fs::canonical("/proc/self/exe").string(); }

// A program to run: argv[0] is looked up on PATH.
struct Command {
  std::vector<std::string> argv;
  fs::path cwd;                                            // where it starts; empty: here
  std::vector<std::pair<std::string, std::string>> env;   // variables set for it
};

struct Outcome {
  bool ran = false;      // it started and ended by exit, not by a signal
  int exit_code = -1;
  double seconds = 0;    // from its start to its end
  std::string out;       // what it wrote to its standard output (a pipe)
  std::string err;       // and to its standard error (another pipe)
};

// Runs a program to its end, its standard output and standard error read through pipes.
inline Outcome Run(const Command& c) {
  Outcome o;
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return o;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return o;
  }
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    if (std::none_of(c.env.begin(), c.env.end(), [&](const auto& kv) { return kv.first == name; }))
      env_text.push_back(var);
  }
  for (const auto& [name, value] : c.env) env_text.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!c.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, c.cwd.c_str());
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned == 0) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* into[2] = {&o.out, &o.err};
    int open_pipes = 2;
    char buf[65536];
    while (open_pipes > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          into[i]->append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open_pipes;
        }
      }
    }
    int status = 0;
    const bool waited = waitpid(pid, &status, 0) == pid;
    o.seconds = SecondsSince(start);
    o.ran = waited && WIFEXITED(status);
    o.exit_code = o.ran ? WEXITSTATUS(status) : -1;
  } else {
    o.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  return o;
}

// Looks at the outcome of a run: "" when it ran and its output is right, else what is wrong.
using Check = std::function<std::string(const Outcome&)>;

// An exit code of 0 and the check passed; the reason otherwise.
inline std::string Verdict(const Outcome& o, const Check& check) {
  if (!o.ran) return o.err.empty() ? "it did not end normally" : o.err;
  if (o.exit_code != 0) {
    std::string why = "exit code " + std::to_string(o.exit_code);
    if (!o.err.empty()) why += ": " + o.err.substr(0, 300);
    return why;
  }
  return check ? check(o) : "";
}

// Median and quartiles.
struct Spread {
  double median = 0, low = 0, high = 0;  // low and high: the first and third quartile
  std::size_t n = 0;
};

inline double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double at = q * static_cast<double>(sorted.size() - 1);
  const std::size_t i = static_cast<std::size_t>(at);
  const double f = at - static_cast<double>(i);
  return i + 1 < sorted.size() ? sorted[i] * (1 - f) + sorted[i + 1] * f : sorted[i];
}

inline Spread Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {Quantile(v, 0.5), Quantile(v, 0.25), Quantile(v, 0.75), v.size()};
}

// "12.34 ms (12.10-12.80)": the median, then the quartiles.
inline std::string Milliseconds(const Spread& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%8.2f ms (%.2f-%.2f)", s.median * 1e3, s.low * 1e3, s.high * 1e3);
  return buf;
}
inline std::string Ratio(const Spread& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%6.2f (%.2f-%.2f)", s.median, s.low, s.high);
  return buf;
}

// The rounds of two programs: each round runs both once, alternating which goes first. A round
// counts when both ran and both outputs were right.
struct Paired {
  std::vector<double> a, b;   // seconds, of the rounds that counted
  std::vector<double> ratio;  // a / b of each such round
  int failed = 0;             // rounds left out
  std::string why;            // what went wrong in the first of them
};

// One untimed round first (it warms the page cache and is checked like every other).
inline Paired RunPaired(int rounds, const Command& a, const Check& check_a, const Command& b,
                        const Check& check_b) {
  Paired p;
  for (int i = -1; i < rounds; ++i) {
    Outcome oa, ob;
    if (i % 2 == 0) {
      oa = Run(a);
      ob = Run(b);
    } else {
      ob = Run(b);
      oa = Run(a);
    }
    const std::string wa = Verdict(oa, check_a), wb = Verdict(ob, check_b);
    if (!wa.empty() || !wb.empty()) {
      if (p.failed++ == 0)
        p.why = !wa.empty() ? a.argv[0] + " (" + std::to_string(i + 1) + ". round): " + wa
                            : b.argv[0] + " (" + std::to_string(i + 1) + ". round): " + wb;
      if (i < 0) break;  // the first round failed: the rest would too
      continue;
    }
    if (i < 0) continue;
    p.a.push_back(oa.seconds);
    p.b.push_back(ob.seconds);
    p.ratio.push_back(oa.seconds / ob.seconds);
  }
  return p;
}

// The goal line every benchmark ends a figure with.
inline void Goal(const std::string& goal, bool met) {
  std::printf("goal: %s -- %s\n", goal.c_str(), met ? "met" : "NOT met");
}

// Options of the form --name VALUE, and the arguments that are none.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  Args(int argc, char** argv, const std::vector<std::string>& flags = {}) {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a.rfind("--", 0) != 0) {
        positional.push_back(a);
      } else if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
        options.emplace_back(a, "");
      } else if (i + 1 < argc) {
        options.emplace_back(a, argv[++i]);
      }
    }
  }
  bool Has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& kv) { return kv.first == name; });
  }
  std::string Value(const std::string& name, const std::string& fallback) const {
    for (const auto& [k, v] : options)
      if (k == name) return v;
    return fallback;
  }
  int Number(const std::string& name, int fallback) const {
    const int v = std::atoi(Value(name, std::to_string(fallback)).c_str());
    return v > 0 ? v : fallback;
  }
  // A list such as 1,2,4,8.
  std::vector<int> Numbers(const std::string& name, const std::string& fallback) const {
    std::vector<int> out;
    const std::string list = Value(name, fallback);
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t comma = std::min(list.find(',', i), list.size());
      const int v = std::atoi(list.substr(i, comma - i).c_str());
      if (v > 0) out.push_back(v);
      i = comma + 1;
    }
    return out;
  }
};

// Whether time grows at most linearly with the size: at each size the time per unit of size is
// at most `slack` times that at the smallest size.
inline bool Linear(const std::vector<int>& sizes, const std::vector<double>& seconds, double slack = 1.2) {
  const std::size_t n = std::min(sizes.size(), seconds.size());
  std::size_t base = 0;  // the smallest size
  for (std::size_t i = 1; i < n; ++i)
    if (sizes[i] < sizes[base]) base = i;
  for (std::size_t i = 0; i < n; ++i)
    if (seconds[i] / sizes[i] > slack * seconds[base] / sizes[base]) return false;
  return n > 0;
}

// kelm4 on a pseudo-terminal of 80 x 25 that announces each blocking key read (KELM_E2E_IDLE):
// what it writes is collected, so that the bytes one input costs can be counted. Programs using
// it link libutil.
struct PtyProgram {
  pid_t pid = -1;
  int fd = -1;       // the pty's master side
  std::string out;   // every byte the program wrote
};

inline constexpr const char* kIdleSignal = "\x1b]777;kelm-idle\x07";

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Starts the binary in dir (also its HOME and XDG_DATA_HOME) with TERM=xterm-256color and the
// variables given.
inline PtyProgram StartOnPty(const std::string& binary, const fs::path& dir,
                             const std::vector<std::pair<std::string, std::string>>& env = {}) {
  PtyProgram c;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("KELM_E2E_IDLE", "1", 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Reads until `needle` appears after position `from`; false on timeout or when the program ended.
inline bool ReadUntil(PtyProgram& c, const std::string& needle, std::size_t from, int timeout_ms = 20000) {
  const double end = NowMs() + timeout_ms;
  while (c.out.find(needle, from) == std::string::npos) {
    const int left = static_cast<int>(end - NowMs());
    if (left <= 0) return false;
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n <= 0) return false;
    c.out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Sends keys in one write (at most a few KiB, so that it never blocks) and returns the bytes the
// program wrote until it waited again, -1 when it did not. The program announces a wait only
// when no typed byte is left unread, so the count covers every key.
inline long Exchange(PtyProgram& c, const std::string& keys) {
  const std::size_t from = c.out.size();
  if (write(c.fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
  if (!ReadUntil(c, kIdleSignal, from)) return -1;
  return static_cast<long>(c.out.find(kIdleSignal, from) - from);
}

// The peak resident set of a running process (VmHWM) in KiB, 0 when unknown. Unlike the rusage of
// a child started with posix_spawn, it does not take in the memory of the parent before exec.
inline long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Ends the program with SIGTERM; its peak resident set in KiB (as PeakRssKb).
inline long EndOnPty(PtyProgram& c) {
  const long peak = PeakRssKb(c.pid);
  kill(c.pid, SIGTERM);
  rusage ru{};
  int status = 0;
  wait4(c.pid, &status, 0, &ru);
  close(c.fd);
  return peak;
}

}  // namespace bench
