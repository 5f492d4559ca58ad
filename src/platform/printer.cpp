#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

PrinterPort printer = {-1, 0, false, {}};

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

// A device or file. A file is written at its end, so earlier printouts stay; no file is ever
// created among the devices (a printer that is not attached has no device file).
bool OpenDestination(const std::string& name) {
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (name.rfind("/dev/", 0) != 0) flags |= O_CREAT;
  const int fd = ::open(name.c_str(), flags, 0644);
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  printer.fd = fd;
  return true;
}

// Starts a program whose standard input is the job; what it writes goes nowhere, so the screen
// stays as it is.
bool StartCommand(const std::string& program, char* const argv[]) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, p[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(p[0]);
  if (rc != 0) {
    ::close(p[1]);
    return false;
  }
  printer.fd = p[1];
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

// Writes the waiting bytes. A command that has gone makes the write fail instead of ending the
// program with SIGPIPE.
bool WritePending() {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  bool ok = true;
  while (done < printer.pending.size()) {
    const ssize_t n = ::write(printer.fd, printer.pending.data() + done, printer.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &old, nullptr);
  printer.pending.clear();
  return ok;
}

}  // namespace

bool PrinterWrite(uint8_t byte) {
  if (printer.failed) return false;
  if (printer.fd < 0 && !OpenJob()) return Fail();
  printer.pending.push_back(static_cast<char>(byte));
  return printer.pending.size() < kBlock || PrinterFlush();
}

bool PrinterFlush() {
  if (printer.failed) return false;
  if (printer.fd < 0 || printer.pending.empty()) return true;
  return WritePending() || Fail();
}

bool PrinterEndJob() {
  bool ok = PrinterFlush();
  if (printer.fd >= 0 && ::close(printer.fd) != 0 && printer.child == 0) ok = false;
  if (printer.child > 0) {
    int status = 0;
    pid_t r;
    do r = waitpid(printer.child, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != printer.child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  printer = {-1, 0, false, {}};
  return ok;
}
