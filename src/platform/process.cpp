/*
 * Starts other programs, waits for them, and carries environments between them and this program.
 * RunProcess is the centre: it resolves the program and directory, builds arguments and
 * environment, opens redirections and spawns, then either just waits or pumps the output pipes,
 * and finally releases what it holds and fills in the result. Failures to start come back as DOS
 * error codes. A started program can return its environment through a temporary file named in
 * KELM_ENVFILE, which HandBackEnvironment writes and ReadEnvironmentFile reads in the same
 * quoting. RunProcess and the hand-over functions share one flag that tells who holds the
 * terminal.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/printer.h"

extern char** environ;

namespace {

// The terminal hand-over.
struct HandOver {
  bool handed_over;  // the terminal belongs to started programs until it is taken back
};
HandOver hand_over = {false};

// The POSIX shells, by the last part of their path.
constexpr std::string_view kPosixShells[] = {"sh", "bash", "dash", "ash", "ksh", "ksh93", "mksh",
                                             "pdksh", "zsh", "yash", "posh", "busybox"};

constexpr std::string_view kEnvFileName = "KELM_ENVFILE";

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

uint16_t SpawnError(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: case ELOOP: case ENAMETOOLONG: return doserr::kFileNotFound;
    case EACCES: case EPERM: case ETXTBSY: case EISDIR: return doserr::kAccessDenied;
    case E2BIG: return doserr::kBadEnvironment;
    case ENOEXEC: case EINVAL: return doserr::kBadFormat;
    default: return doserr::kNotEnoughMemory;
  }
}

// The host form of an argument.
std::string HostArgument(const ProcessArg& a) {
  if (a.dos_path) {
    HostTarget t;
    if (ResolveDosPath(a.text, PathUse::create, t) == 0) return t.path;
  }
  return cp437::ToUtf8Text(a.text);
}

// An open redirection of one standard stream.
struct Redirection {
  int fd = -1;          // what the child gets (-1: its own)
  TextFile file;        // the DOS file behind fd
  int printer_pipe = -1;  // our end of the pipe whose bytes go to the printer
};

// Fills r with what the child is to get and returns 0 or a DOS error. With inherit, fd stays -1,
// which later means that no dup2 is set up for the stream. The null device and the pipe are
// close-on-exec, so the child keeps just the copies placed on its standard streams.
uint16_t OpenRedirection(Stream kind, const std::string& path, bool input, Redirection& r) {
  switch (kind) {
    case Stream::inherit:
      return 0;
    case Stream::null:
      r.fd = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      return r.fd < 0 ? doserr::kAccessDenied : 0;
    case Stream::printer: {
      if (input) return doserr::kAccessDenied;
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) return doserr::kTooManyFiles;
      r.fd = p[1];
      r.printer_pipe = p[0];
      return 0;
    }
    case Stream::file:
    case Stream::append: {
      const FileMode mode = input ? FileMode::read : kind == Stream::append ? FileMode::append : FileMode::create;
      uint16_t err = TextOpen(r.file, path, mode);
      if (err == doserr::kFileNotFound && mode == FileMode::append) err = TextOpen(r.file, path, FileMode::create);
      if (err != 0) return err;
      r.fd = r.file.fd;
      return 0;
    }
  }
  return 0;
}

// Closes what the parent still holds of a redirection; false when output was lost. An output
// of a program that never ran is abandoned: the old file stays.
bool CloseRedirection(Redirection& r, bool ran = true) {
  // For a DOS file r.fd is the same descriptor as r.file.fd, so it is closed through the file
  // alone; closing both would hit a number that may have been reused.
  bool ok = true;
  if (r.file.fd >= 0 && !ran) {
    TextAbandon(r.file);
  } else if (r.file.fd >= 0) {
    ok = TextClose(r.file) == 0;
  } else if (r.fd >= 0) {
    ::close(r.fd);
  }
  r.fd = -1;
  return ok;
}

bool PrintBytes(const char* bytes, ssize_t n) {
  bool ok = true;
  // The call stands left of && so that it is made for every byte, whatever ok holds.
  for (ssize_t i = 0; i < n; ++i) ok = PrinterWrite(static_cast<uint8_t>(bytes[i])) && ok;
  return ok;
}

// Feeds what the child writes into the pipe to the printer until the child closes it.
bool PrintPipe(int fd) {
  // Reading goes on after a printer failure: a child whose pipe is no longer emptied would block
  // once it is full, and the wait for it would not end. PrinterEndJob stands first in the result
  // so that the job is closed even when a byte was lost.
  bool ok = true;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ok = PrintBytes(buf, n) && ok;
  }
  ::close(fd);
  return PrinterEndJob() && ok;
}

uint64_t MonotonicMs() {
  struct timespec ts = {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// The output pipes of a watched child: what it writes is shown, what it prints goes to the printer.
struct WatchedPipes {
  int shown;       // output the caller shows, -1 once closed
  int printer;     // output for the printer, -1 once closed (or none)
  bool print_ok;   // every printed byte was delivered
};

// Reads what the pipes hold, waiting at most timeout_ms (and pidfd, when there is one, ending the
// wait); a pipe at its end is closed. False when nothing was ready.
bool PumpPipes(WatchedPipes& p, int pidfd, int timeout_ms, const ProcessStart& start) {
  // At most one block is read from each pipe per call, so neither pipe holds up the other and
  // WatchChild gets to ask keep_going in between. With all three descriptors at -1, poll gets an
  // empty set and serves as a plain sleep.
  struct pollfd fds[3];
  nfds_t n = 0;
  if (p.shown >= 0) fds[n++] = {p.shown, POLLIN, 0};
  if (p.printer >= 0) fds[n++] = {p.printer, POLLIN, 0};
  if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
  if (poll(fds, n, timeout_ms) <= 0) return false;
  char buf[4096];
  for (nfds_t i = 0; i < n; ++i) {
    // The pidfd is never read: it becomes readable when the child ends and serves to wake poll. A
    // hang-up also sets revents, which leads to the read of 0 bytes that closes a pipe.
    if (fds[i].revents == 0 || fds[i].fd == pidfd) continue;
    const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    const bool printer_pipe = fds[i].fd == p.printer;
    if (got <= 0) {
      ::close(fds[i].fd);
      if (printer_pipe) {
        p.print_ok = PrinterEndJob() && p.print_ok;
        p.printer = -1;
      } else {
        p.shown = -1;
      }
    } else if (printer_pipe) {
      p.print_ok = PrintBytes(buf, got) && p.print_ok;
    } else {
      start.show(std::string_view(buf, static_cast<std::size_t>(got)));
    }
  }
  return true;
}

// Watches a child whose output the caller shows until it has ended (status): its output to
// start.show, its printer output to the printer, keep_going asked. The child leads its own
// process group, which a stop ends whole. True when keep_going stopped it.
bool WatchChild(pid_t pid, WatchedPipes& pipes, const ProcessStart& start, int& status) {
  // Where the kernel gives no pidfd this is -1, and the child's end is noticed through the
  // timeouts instead: 50 ms while a pipe is open, 5 ms when nothing is left to wait on.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool stopped = false;
  uint64_t kill_at = 0;
  for (;;) {
    const bool waiting_on_something = pidfd >= 0 || pipes.shown >= 0 || pipes.printer >= 0;
    PumpPipes(pipes, pidfd, waiting_on_something ? 50 : 5, start);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (!stopped && start.keep_going && !start.keep_going()) {
      stopped = true;
      // The negative pid addresses the whole process group. It has 1000 ms to end by itself before
      // SIGKILL follows, and kill_at then returns to 0 so that SIGKILL is sent once.
      kill(-pid, SIGTERM);
      kill_at = MonotonicMs() + 1000;
    }
    if (kill_at != 0 && MonotonicMs() >= kill_at) {
      kill(-pid, SIGKILL);
      kill_at = 0;
    }
  }
  // What it wrote before it ended is still shown; a program it left behind is not waited for.
  for (int rounds = 0; rounds < 1000 && (pipes.shown >= 0 || pipes.printer >= 0); ++rounds)
    if (!PumpPipes(pipes, -1, 0, start)) break;
  if (pipes.shown >= 0) ::close(pipes.shown);
  if (pipes.printer >= 0) {
    ::close(pipes.printer);
    pipes.print_ok = PrinterEndJob() && pipes.print_ok;
  }
  if (pidfd >= 0) ::close(pidfd);
  return stopped;
}

// One statement of an environment file, export NAME='value' with the quoting of a POSIX shell.
bool ParseExportLine(std::string_view line, std::string& out) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // The result in out is NAME=value without the quotes. The value is pieced together from adjacent
  // segments: 'it'\''s' gives it, then the escaped quote, then s, hence it's. A line without
  // export, without a name or with an unclosed quote is refused, and out can then hold a partial
  // value.
  if (!line.starts_with("export ")) return false;
  line.remove_prefix(7);
  const std::size_t eq = line.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  out.assign(line.substr(0, eq + 1));
  for (std::size_t i = eq + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      out.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '\\' && i + 1 < line.size()) {
      out.push_back(line[++i]);
    } else if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      out.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Takes one statement off the front of the text: up to a line end outside quotes (the quoting as
// ParseExportLine reads it), so that a value holding line ends stays one statement.
std::string_view TakeStatement(std::string_view& rest) {
  // An escaped character is skipped unread, so \' outside quotes opens nothing. A backslash at the
  // very end moves i one past the size, which is why both uses below are capped. From a non-empty
  // text at least one character is taken, so a loop until rest is empty ends.
  char quote = 0;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\n') {
      break;
    }
  }
  const std::string_view statement = rest.substr(0, std::min(i, rest.size()));
  rest.remove_prefix(std::min(i + 1, rest.size()));
  return statement;
}

bool ShellName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

std::string SingleQuoted(std::string_view text) {
  // A quote cannot be escaped inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting reopened; ParseExportLine undoes this.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// A temporary file for the environment a program hands back.
std::string MakeEnvFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kelm-env-XXXXXX";
  // mkostemp fills in the X's in name itself and creates the file. It stays empty until the
  // program writes to it, which RunProcess uses to tell whether an environment came back.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

// While a started program runs, the keyboard's Ctrl-C and Ctrl-\ are its own (this program
// ignores them), and Ctrl-Z stops this program with it, as a shell's job control expects.
struct SignalsAroundChild {
  // The old actions return when the object goes out of scope, so its block in RunProcess must span
  // the spawn and the whole wait. The child does not inherit the ignoring: the spawn attributes
  // reset its signals to their defaults.
  struct sigaction old_int, old_quit, old_tstp, old_cont;
  SignalsAroundChild() {
    struct sigaction ignore = {}, dfl = {};
    ignore.sa_handler = SIG_IGN;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&ignore.sa_mask);
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGTSTP, &dfl, &old_tstp);
    sigaction(SIGCONT, &dfl, &old_cont);
  }
  ~SignalsAroundChild() {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    sigaction(SIGCONT, &old_cont, nullptr);
  }
};

// Each string counts with its final zero byte and its pointer: "ls" takes 2 + 1 + 8 = 11 bytes on
// a 64-bit host. Checking beforehand reports oversized arguments without starting anything.
bool Fits(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::size_t total = 0;
  for (const std::string& a : argv) {
    if (a.size() + 1 > HostArgumentLimit()) return false;
    total += a.size() + 1 + sizeof(char*);
  }
  for (const std::string& e : env) {
    if (e.size() + 1 > HostArgumentLimit()) return false;
    total += e.size() + 1 + sizeof(char*);
  }
  return total <= HostArgumentsTotalLimit();
}

}  // namespace

std::size_t HostArgumentLimit() {
  // The kernel takes at most 32 pages for one argument or environment string.
  const long page = sysconf(_SC_PAGESIZE);
  // With 4096-byte pages this is 131072 bytes, the final zero byte included.
  return static_cast<std::size_t>(page > 0 ? page : 4096) * 32;
}

std::size_t HostArgumentsTotalLimit() {
  const long max = sysconf(_SC_ARG_MAX);
  // Room is left for the auxiliary vector and the program's name the kernel stores beside.
  const std::size_t limit = max > 0 ? static_cast<std::size_t>(max) : 131072;
  return limit > 8192 ? limit - 4096 : limit;
}

// A name with a slash is taken as a path and not searched for. Empty entries of the list, which a
// shell reads as the current directory, are skipped. An empty result means that nothing executable
// was found.
std::string FindHostProgram(std::string_view name, std::string_view path_list) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    std::string p(name);
    return Executable(p) ? p : std::string();
  }
  while (!path_list.empty()) {
    const std::size_t colon = path_list.find(':');
    const std::string_view dir = path_list.substr(0, colon);
    path_list = colon == std::string_view::npos ? std::string_view{} : path_list.substr(colon + 1);
    if (dir.empty()) continue;
    std::string full(dir);
    if (full.back() != '/') full.push_back('/');
    full += name;
    if (Executable(full)) return full;
  }
  return {};
}

ProgramFile ExamineProgram(std::string_view program, bool dos_path) {
  std::string host;
  if (dos_path) {
    HostTarget t;
    if (ResolveDosPath(program, PathUse::existing, t) != 0 || !t.regular) return ProgramFile::none;
    host = t.path;
  } else {
    host = program;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ProgramFile::none;
  // A DOS name is cut after its last backslash or colon; with neither, npos + 1 wraps to 0 and the
  // name stays whole.
  const std::string_view base = BaseName(dos_path ? std::string_view(program).substr(program.find_last_of("\\:") + 1) : program);
  const std::size_t dot = base.rfind('.');
  const std::string ext = dot == std::string_view::npos ? std::string() : DosUpper(base.substr(dot));
  // A .COM file has no signature to check, so its extension decides; an .EXE must also begin with
  // MZ or ZM. An .EXE without it goes on to the test of its execute permission, like a file of
  // another name.
  if (ext == ".COM") return ProgramFile::dos;
  if (ext == ".EXE") {
    char head[2] = {0, 0};
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool mz = fd >= 0 && ::read(fd, head, 2) == 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
    if (fd >= 0) ::close(fd);
    if (mz) return ProgramFile::dos;
  }
  return access(host.c_str(), X_OK) == 0 ? ProgramFile::host : ProgramFile::none;
}

std::vector<std::string> PathEntries(std::string_view value) {
  std::vector<std::string> out;
  const bool dos_form = value.find(';') != std::string_view::npos || value.find('\\') != std::string_view::npos ||
                        (value.size() >= 2 && value[1] == ':' && value.find('/') == std::string_view::npos);
  const char sep = dos_form ? ';' : ':';
  while (!value.empty()) {
    const std::size_t at = value.find(sep);
    std::string_view entry = value.substr(0, at);
    value = at == std::string_view::npos ? std::string_view{} : value.substr(at + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (!entry.empty()) out.emplace_back(entry);
  }
  return out;
}

std::string HostPathList(std::string_view value) {
  std::string out;
  for (const std::string& entry : PathEntries(value)) {
    std::string host = entry;
    if (entry.front() != '/') {
      HostTarget t;
      if (ResolveDosPath(cp437::FromUtf8(entry), PathUse::existing, t) != 0 || !t.directory) continue;
      host = t.path;
    }
    if (!out.empty()) out.push_back(':');
    out += host;
  }
  return out;
}

std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

bool EnvironmentValue(const std::vector<std::string>& env, std::string_view name, std::string& value) {
  for (const std::string& e : env) {
    // The test for = right after the name keeps PATH from matching an entry for PATHEXT. Upper and
    // lower case differ, and the first match wins.
    if (e.size() > name.size() && e[name.size()] == '=' && std::string_view(e).starts_with(name)) {
      value = e.substr(name.size() + 1);
      return true;
    }
  }
  value.clear();
  return false;
}

void SetEnvironmentValue(std::vector<std::string>& env, std::string_view name, std::string_view value) {
  // Every entry of that name goes, duplicates too, and the new one is added at the end. An empty
  // value therefore deletes the variable, as SET NAME= does in DOS.
  std::erase_if(env, [&](const std::string& e) {
    return e.size() > name.size() && e[name.size()] == '=' && std::string_view(e).starts_with(name);
  });
  if (!value.empty()) env.push_back(std::string(name) + "=" + std::string(value));
}

std::string FindProgramBeside(std::string_view name) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0 || name.empty() || name.find('/') != std::string_view::npos) return {};
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/') + 1) + std::string(name);
  return Executable(path) ? path : std::string();
}

bool ReadsDosPaths(std::string_view program) {
  const std::string_view base = BaseName(program);
  // The name alone does not decide, since an unrelated pkunzip may be installed elsewhere. The
  // program must be the same file as the one beside this executable once realpath has resolved the
  // links in both.
  if (base != "installer" && base != "pkunzip" && base != "kelm4-command") return false;
  const std::string beside = FindProgramBeside(base);
  char a[PATH_MAX], b[PATH_MAX];
  return !beside.empty() && realpath(beside.c_str(), a) != nullptr &&
         realpath(std::string(program).c_str(), b) != nullptr && std::strcmp(a, b) == 0;
}

void ProvideCommandInterpreter() {
  const char* set = std::getenv("COMSPEC");
  if (set != nullptr && set[0] != 0) return;
  const std::string path = FindProgramBeside("kelm4-command");
  if (!path.empty()) setenv("COMSPEC", path.c_str(), 1);
}

bool IsPosixShell(std::string_view program) {
  const std::string_view base = BaseName(program);
  for (std::string_view s : kPosixShells)
    if (base == s) return true;
  return false;
}

std::string HostShellWord(std::string_view dos_path) {
  HostTarget t;
  if (ResolveDosPath(dos_path, PathUse::create, t) == 0) return SingleQuoted(t.path);
  return SingleQuoted(cp437::ToUtf8Text(dos_path));
}

bool HandBackEnvironment(const std::vector<std::string>& env) {
  const char* file = std::getenv(kEnvFileName.data());
  if (file == nullptr || file[0] == 0) return false;
  std::string text;
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    if (eq == std::string::npos || !ShellName(std::string_view(e).substr(0, eq))) continue;
    // The exchange file concerns this one hand-over, so its name is not handed back.
    if (std::string_view(e).substr(0, eq) == kEnvFileName) continue;
    text += "export " + e.substr(0, eq) + "=" + SingleQuoted(std::string_view(e).substr(eq + 1)) + "\n";
  }
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close runs first so that the descriptor is released even after a short write; its error counts
  // too, as some file systems report a failed write just then.
  return ::close(fd) == 0 && done == text.size();
}

bool ReadEnvironmentFile(const std::string& host_path, std::vector<std::string>& env) {
  env.clear();
  FILE* f = std::fopen(host_path.c_str(), "re");
  if (f == nullptr) return false;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string e;
    if (!ParseExportLine(TakeStatement(rest), e)) continue;
    // A name exported again has the value of its last export, as after sourcing the file.
    const std::string_view name = std::string_view(e).substr(0, e.find('=') + 1);
    // name includes the =, so exporting PATH again does not remove PATHEXT.
    std::erase_if(env, [&](const std::string& old) { return std::string_view(old).starts_with(name); });
    env.push_back(std::move(e));
  }
  return !env.empty();
}

void ApplyReturnedEnvironment(std::vector<std::string>& env, const std::vector<std::string>& given,
                              const std::vector<std::string>& returned) {
  auto name_of = [](const std::string& e) { return std::string_view(e).substr(0, e.find('=')); };
  auto carried = [](std::string_view name) { return ShellName(name) && name != kEnvFileName; };
  // Carries over just the changes the program made, found by comparing what it was given with what
  // it returned. If given has A=1 and returned has A=2, env gets A=2; if both have A=1, env keeps
  // its own A, even when that is 5 by now. The names are views into given and returned, so neither
  // may be the same vector as env.
  std::string value;
  for (const std::string& e : given) {
    const std::string_view name = name_of(e);
    // HandBackEnvironment leaves these names out, so they would wrongly look removed.
    if (!carried(name) || e.size() == name.size()) continue;
    if (!EnvironmentValue(returned, name, value))
      SetEnvironmentValue(env, name, "");  // the program removed it
    else if (value != std::string_view(e).substr(name.size() + 1))
      SetEnvironmentValue(env, name, value);
  }
  for (const std::string& e : returned) {
    const std::string_view name = name_of(e);
    if (carried(name) && e.size() > name.size() && !EnvironmentValue(given, name, value))
      SetEnvironmentValue(env, name, std::string_view(e).substr(name.size() + 1));
  }
}

bool HandOverTerminal() {
  // True means that programs may use the terminal, also when it was handed over earlier. The
  // headless backend is refused, having no terminal to give.
  if (hand_over.handed_over) return true;
  if (backend == &kHeadlessBackend) return false;
  PresentNow();
  backend->suspend();
  hand_over.handed_over = true;
  return true;
}

void TakeBackTerminal() {
  if (!hand_over.handed_over) return;
  hand_over.handed_over = false;
  backend->resume();
}

bool TerminalHandedOver() { return hand_over.handed_over; }

ProcessResult RunProcess(const ProcessStart& start) {
  ProcessResult result;
  // The environment and the program.
  std::vector<std::string> env = start.own_environment ? ProgramEnvironment() : start.env;
  std::string program;
  if (start.dos_program) {
    HostTarget t;
    const uint16_t err = ResolveDosPath(start.program, PathUse::existing, t);
    if (err != 0 || !t.regular) {
      result.dos_error = err != 0 ? err : doserr::kAccessDenied;
      return result;
    }
    program = t.path;
  } else {
    std::string path_list;
    if (!EnvironmentValue(env, "PATH", path_list)) path_list = "/usr/local/bin:/usr/bin:/bin";
    program = FindHostProgram(start.program, path_list);
    if (program.empty()) {
      // A path that exists but cannot be run gives access denied. A bare name gives file not
      // found, even if a file of that name without execute permission lies on the path.
      result.dos_error = start.program.find('/') != std::string::npos && access(start.program.c_str(), F_OK) == 0
                             ? doserr::kAccessDenied
                             : doserr::kFileNotFound;
      return result;
    }
  }
  // The directory.
  HostTarget dir;
  const std::string dos_dir = start.directory.empty() ? DosCurrentDirectory() : start.directory;
  if (ResolveDosPath(dos_dir, PathUse::existing, dir) != 0 || !dir.directory) {
    result.dos_error = doserr::kPathNotFound;
    return result;
  }
  std::string env_file;
  if (start.collect_environment) {
    env_file = MakeEnvFile();
    if (!env_file.empty()) SetEnvironmentValue(env, kEnvFileName, env_file);
  }
  std::vector<std::string> argv;
  // argv[0] is the host path for a DOS name, otherwise the name as the caller wrote it, not the
  // path it was found under.
  argv.emplace_back(start.dos_program ? program : start.program);
  for (const ProcessArg& a : start.args) argv.push_back(HostArgument(a));
  auto remove_env_file = [&] {
    if (!env_file.empty()) unlink(env_file.c_str());
  };
  if (!Fits(argv, env)) {
    remove_env_file();
    result.dos_error = doserr::kBadEnvironment;
    return result;
  }
  // The redirections.
  Redirection in, out;
  if (uint16_t err = OpenRedirection(start.in, start.in_path, true, in); err != 0) {
    remove_env_file();
    result.dos_error = err;
    return result;
  }
  if (uint16_t err = OpenRedirection(start.out, start.out_path, false, out); err != 0) {
    CloseRedirection(in);
    remove_env_file();
    result.dos_error = err;
    return result;
  }

  // The pointers lead into the strings of argv and env, so neither vector may change until
  // posix_spawn has returned.
  std::vector<char*> argp, envp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Output the caller shows goes through a pipe; such a program reads NUL, not the terminal.
  const bool watched = static_cast<bool>(start.show);
  int shown[2] = {-1, -1};
  if (watched) {
    if (in.fd < 0) OpenRedirection(Stream::null, {}, true, in);
    if (pipe2(shown, O_CLOEXEC) != 0) {
      CloseRedirection(out);
      CloseRedirection(in);
      remove_env_file();
      result.dos_error = doserr::kTooManyFiles;
      return result;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
  if (in.fd >= 0) posix_spawn_file_actions_adddup2(&actions, in.fd, STDIN_FILENO);
  if (out.fd >= 0) posix_spawn_file_actions_adddup2(&actions, out.fd, STDOUT_FILENO);
  if (watched) {
    // The error stream goes to the caller in either case; standard output joins it unless it was
    // redirected.
    if (out.fd < 0) posix_spawn_file_actions_adddup2(&actions, shown[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, shown[1], STDERR_FILENO);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);  // nothing this program ignores stays ignored
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // An unwatched program stays in this program's process group. In a group of its own it would be
  // in the background of the terminal and be stopped when it reads from it.
  if (watched) {
    posix_spawnattr_setpgroup(&attr, 0);  // a stop ends the program with what it started
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  // True just when this call made the hand-over, so a terminal handed over earlier stays handed
  // over afterwards.
  const bool handed_here = start.hand_over_terminal && !TerminalHandedOver() && HandOverTerminal();
  pid_t pid = 0;
  int status = 0;
  bool output_ok = true;
  {
    SignalsAroundChild signals;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
    // The parent's copies of the write ends must be closed before reading starts: while one is
    // open, read does not report the end of the pipe and PrintPipe would wait forever. fd becomes
    // -1 so that CloseRedirection does not close it again.
    if (out.fd >= 0 && out.printer_pipe >= 0) {
      ::close(out.fd);
      out.fd = -1;
    }
    if (shown[1] >= 0) ::close(shown[1]);
    if (rc != 0) {
      result.dos_error = SpawnError(rc);
      if (out.printer_pipe >= 0) ::close(out.printer_pipe);
      if (shown[0] >= 0) ::close(shown[0]);
    } else if (watched) {
      WatchedPipes pipes = {shown[0], out.printer_pipe, true};
      result.stopped = WatchChild(pid, pipes, start, status);
      output_ok = pipes.print_ok;
    } else {
      // The pipe is read to its end before waitpid; waiting first would deadlock with a child
      // blocked on a full pipe.
      if (out.printer_pipe >= 0) output_ok = PrintPipe(out.printer_pipe);
      pid_t r;
      do r = waitpid(pid, &status, 0);
      while (r < 0 && errno == EINTR);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (handed_here) TakeBackTerminal();
  // CloseRedirection stands first so that it runs whatever output_ok holds. After a failed start
  // it abandons the output file instead of closing it.
  output_ok = CloseRedirection(out, result.dos_error == 0) && output_ok;
  CloseRedirection(in);
  if (result.dos_error == 0) {
    if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
      // A program ended by SIGKILL (9) gives exit code 137, as a shell reports it.
      result.exit_code = 128 + result.signal;
    } else {
      result.exit_code = WEXITSTATUS(status);
    }
    result.output_failed = !output_ok;
    if (!env_file.empty()) {
      struct stat st;
      // An empty file means that the program handed nothing back, so it is not read.
      result.environment_returned = stat(env_file.c_str(), &st) == 0 && st.st_size > 0 &&
                                    ReadEnvironmentFile(env_file, result.environment);
    }
  }
  remove_env_file();
  return result;
}
