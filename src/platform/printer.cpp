#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/backend.h"
#include "platform/input.h"

extern char** environ;

PrinterPort printer;

namespace {

constexpr std::size_t kBlock = 4096;  // bytes collected before they are written

// The spooler commands tried, in order, when KELM_LPT1 is not set.
constexpr const char* kSpoolers[] = {"lp", "lpr"};
static_assert(std::size(kSpoolers) == 2);

bool Fail() {
  printer.failed = true;
  printer.pending.clear();
  return false;
}

// The full name of an executable program found on PATH, empty when there is none.
std::string FindOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;  // the current directory is never searched for a spooler
    std::string full = dir + "/" + std::string(name);
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

int64_t NowMs() {
  struct timespec ts = {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

constexpr int kWaitSliceMs = 50;  // how often the keyboard is looked at while the printer waits

// An Esc among the keys typed while the printer is waited for; it is taken, the other keys stay.
bool EscPressed() {
  backend->poll_input(0);
  for (auto k = input.keys.begin(); k != input.keys.end(); ++k)
    if ((*k & 0xFF) == 0x1B) {
      input.keys.erase(k);
      return true;
    }
  return false;
}

// Whether the job's command has ended (it is reaped then).
bool ChildEnded() {
  if (printer.child <= 0 || printer.child_ended) return printer.child_ended;
  int status = 0;
  pid_t r;
  do r = waitpid(printer.child, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == printer.child || r < 0) {
    printer.child_ended = true;
    printer.child_status = r < 0 ? -1 : status;
  }
  return printer.child_ended;
}

// Ends the job's command and everything it started.
void KillChild() {
  if (printer.child <= 0 || ChildEnded()) return;
  ::kill(-printer.child, SIGKILL);
  ::kill(printer.child, SIGKILL);
  int status = 0;
  while (waitpid(printer.child, &status, 0) < 0 && errno == EINTR) {
  }
  printer.child_ended = true;
  printer.child_status = status;
}

// Waits until the destination takes bytes again; false when it took none for the deadline since
// `since`, when Esc was pressed, or when the command has ended.
bool AwaitWritable(int64_t since) {
  for (;;) {
    if (ChildEnded()) return false;
    if (EscPressed()) {
      printer.cancelled = true;
      return false;
    }
    const int64_t left = printer.deadline_ms - (NowMs() - since);
    if (left <= 0) return false;
    struct pollfd pfd = {printer.fd, POLLOUT, 0};
    const int r = poll(&pfd, 1, static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
    if (r > 0) return true;  // writable, or an error the next write reports
    if (r < 0 && errno != EINTR) return false;
  }
}

// Waits for the command to end after its input was closed, at most the deadline; false when it
// had to be killed (Esc, or the deadline passed).
bool AwaitChild() {
  const int64_t since = NowMs();
  while (!ChildEnded()) {
    if (EscPressed()) {
      printer.cancelled = true;
      break;
    }
    if (NowMs() - since >= printer.deadline_ms) break;
    struct timespec slice = {0, 10 * 1000000L};
    nanosleep(&slice, nullptr);
  }
  if (ChildEnded()) return true;
  KillChild();
  return false;
}

// A device or file. A file is written at its end, so earlier printouts stay; no file is ever
// created among the devices (a printer that is not attached has no device file). A FIFO that
// nobody reads cannot be opened.
bool OpenDestination(const std::string& name) {
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (name.rfind("/dev/", 0) != 0) flags |= O_CREAT;
  const int fd = ::open(name.c_str(), flags, 0644);
  if (fd < 0) return false;
  printer.fd = fd;
  return true;
}

// Starts a program in its own process group whose standard input is the job; what it writes
// goes nowhere, so the screen stays as it is. We keep the pipe's read end too: what is left in
// it when the command ends was never read.
bool StartCommand(const std::string& program, char* const argv[]) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, p[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    ::close(p[0]);
    ::close(p[1]);
    return false;
  }
  fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
  printer.fd = p[1];
  printer.child_input = p[0];
  printer.child = pid;
  return true;
}

bool OpenJob() {
  const char* setting = std::getenv("KELM_LPT1");
  const std::string_view dest = setting != nullptr ? setting : "";
  if (dest.starts_with('|')) {
    std::string command(dest.substr(1));
    char sh[] = "sh", dash_c[] = "-c";
    char* const argv[] = {sh, dash_c, command.data(), nullptr};
    return StartCommand("/bin/sh", argv);
  }
  if (!dest.empty()) return OpenDestination(std::string(dest));
  for (const char* spooler : kSpoolers) {
    const std::string program = FindOnPath(spooler);
    if (program.empty()) continue;
    std::string name = spooler;
    char* const argv[] = {name.data(), nullptr};
    return StartCommand(program, argv);
  }
  return false;
}

// Writes the waiting bytes, waiting while the destination is full, at most the deadline without
// progress. A reader that has gone makes the write fail instead of ending the program with
// SIGPIPE.
bool WritePending() {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  bool ok = true;
  int64_t progress = NowMs();
  while (done < printer.pending.size()) {
    const ssize_t n = ::write(printer.fd, printer.pending.data() + done, printer.pending.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      progress = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && AwaitWritable(progress)) continue;
    ok = false;
    break;
  }
  sigaction(SIGPIPE, &old, nullptr);
  printer.pending.clear();
  return ok;
}

}  // namespace

bool PrinterWrite(uint8_t byte) {
  if (printer.failed) return false;
  if (printer.fd < 0) {
    printer.cancelled = false;
    if (!OpenJob()) return Fail();
  }
  printer.pending.push_back(static_cast<char>(byte));
  return printer.pending.size() < kBlock || PrinterFlush();
}

bool PrinterFlush() {
  if (printer.failed) return false;
  if (printer.fd < 0 || printer.pending.empty()) return true;
  return WritePending() || Fail();
}

bool PrinterEndJob() {
  bool ok = PrinterFlush() && !printer.failed;
  if (printer.fd >= 0 && ::close(printer.fd) != 0 && printer.child == 0) ok = false;
  if (printer.child > 0) {
    if (ok) {
      ok = AwaitChild() && WIFEXITED(printer.child_status) && WEXITSTATUS(printer.child_status) == 0;
      int unread = 0;
      if (ok && ioctl(printer.child_input, FIONREAD, &unread) == 0 && unread > 0) ok = false;
    } else {
      KillChild();  // a failed or cancelled job: the command gets nothing more
    }
  }
  if (printer.child_input >= 0) ::close(printer.child_input);
  const bool cancelled = printer.cancelled;
  const int deadline_ms = printer.deadline_ms;
  printer = PrinterPort{};
  printer.cancelled = cancelled;
  printer.deadline_ms = deadline_ms;
  return ok && !printer.cancelled;
}
