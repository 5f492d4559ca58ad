/*
 * Runs a child program on a pseudo-terminal, keeps its output both as raw bytes and as a libvterm
 * screen, and paces input by counting the child's idle signals. Start forks the child; from then
 * on output travels from Pump through Drain to Feed, which updates the raw log, the emulator and
 * idle_count together. Nothing reads in the background, so the screen queries show the state as of
 * the last drain. Sending sets idle_mark to the current idle_count, and WaitIdle pumps until the
 * count passes the mark. Reap collects the child's end once and remembers it, which the waits, the
 * signalling and the destructor rely on.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace e2e {

namespace {

constexpr std::string_view kIdleSignal = "\x1b]777;kelm-idle\x07";

// Environment variables passed through from the test's own environment: the sanitizer settings
// and the search path; everything else the child sees is set here.
constexpr const char* kPassThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"};

// libvterm calls this while it parses output. The result is 1 even for properties ignored here,
// because on 0 libvterm would skip its own update for the property.
int OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* s = static_cast<Session*>(user);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN: s->alt_screen = val->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: s->cursor_visible = val->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: s->cursor_shape = val->number; break;
    case VTERM_PROP_CURSORBLINK: s->cursor_blink = val->boolean != 0; break;
    // The cast holds because MouseMode uses the same numbers 0 to 3 as libvterm's mouse property.
    case VTERM_PROP_MOUSE: s->mouse = static_cast<MouseMode>(val->number); break;
    default: break;
  }
  return 1;
}

// Answers the terminal sends (device status and the like) go back to the program, as a real
// terminal's would.
void OnOutput(const char* s, size_t len, void* user) {
  // Runs from inside vterm_input_write, so an answer leaves while Feed is still working on the
  // chunk that asked for it.
  auto* session = static_cast<Session*>(user);
  while (len > 0 && session->master >= 0) {
    const ssize_t w = ::write(session->master, s, len);
    if (w <= 0) return;
    s += w;
    len -= static_cast<size_t>(w);
  }
}

// The initialiser is positional: OnSetTermProp must stay in the fourth slot. libvterm keeps the
// pointer to this table, so it needs static lifetime.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
};

// The steady clock keeps deadlines unaffected by changes of the system time. The values are
// meaningful as differences, not as a time of day.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The CP437 byte drawn as this glyph (► is 0x10 on screen), -1 when the code page has none.
int Cp437Of(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return -1;  // a terminal shows no control character
  return cp437::FromCodePoint(ch);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example │ (U+2502) gives E2 94 82: the top 4 bits are 2, the middle six 0x14 and the low
    // six 0x02.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Key sequences: xterm, tmux (Home/End as \e[1~ / \e[4~), the Linux console (F1..F5 as \e[[A..,
// Ctrl with the cursor keys sends the plain key, Shift-F1 is \e[25~).
struct KeyBytes {
  Key key;
  const char* xterm;
  const char* tmux;
  const char* linux_console;
};
constexpr KeyBytes kKeyBytes[] = {
    {Key::kEnter, "\r", "\r", "\r"},
    {Key::kEsc, "\x1b", "\x1b", "\x1b"},
    {Key::kBackspace, "\x7f", "\x7f", "\x7f"},
    {Key::kTab, "\t", "\t", "\t"},
    {Key::kShiftTab, "\x1b[Z", "\x1b[Z", "\x1b[Z"},
    {Key::kUp, "\x1b[A", "\x1b[A", "\x1b[A"},
    {Key::kDown, "\x1b[B", "\x1b[B", "\x1b[B"},
    {Key::kLeft, "\x1b[D", "\x1b[D", "\x1b[D"},
    {Key::kRight, "\x1b[C", "\x1b[C", "\x1b[C"},
    {Key::kHome, "\x1b[H", "\x1b[1~", "\x1b[1~"},
    {Key::kEnd, "\x1b[F", "\x1b[4~", "\x1b[4~"},
    {Key::kPgUp, "\x1b[5~", "\x1b[5~", "\x1b[5~"},
    {Key::kPgDn, "\x1b[6~", "\x1b[6~", "\x1b[6~"},
    {Key::kIns, "\x1b[2~", "\x1b[2~", "\x1b[2~"},
    {Key::kDel, "\x1b[3~", "\x1b[3~", "\x1b[3~"},
    {Key::kCtrlLeft, "\x1b[1;5D", "\x1b[1;5D", "\x1b[D"},
    {Key::kCtrlRight, "\x1b[1;5C", "\x1b[1;5C", "\x1b[C"},
    {Key::kCtrlHome, "\x1b[1;5H", "\x1b[1;5H", "\x1b[1~"},
    {Key::kCtrlEnd, "\x1b[1;5F", "\x1b[1;5F", "\x1b[4~"},
    {Key::kF1, "\x1bOP", "\x1bOP", "\x1b[[A"},
    {Key::kF2, "\x1bOQ", "\x1bOQ", "\x1b[[B"},
    {Key::kF3, "\x1bOR", "\x1bOR", "\x1b[[C"},
    {Key::kF4, "\x1bOS", "\x1bOS", "\x1b[[D"},
    {Key::kF5, "\x1b[15~", "\x1b[15~", "\x1b[[E"},
    {Key::kF6, "\x1b[17~", "\x1b[17~", "\x1b[17~"},
    {Key::kF7, "\x1b[18~", "\x1b[18~", "\x1b[18~"},
    {Key::kF8, "\x1b[19~", "\x1b[19~", "\x1b[19~"},
    {Key::kF9, "\x1b[20~", "\x1b[20~", "\x1b[20~"},
    {Key::kF10, "\x1b[21~", "\x1b[21~", "\x1b[21~"},
    {Key::kF11, "\x1b[23~", "\x1b[23~", "\x1b[23~"},
    {Key::kF12, "\x1b[24~", "\x1b[24~", "\x1b[24~"},
    {Key::kShiftF1, "\x1b[1;2P", "\x1b[1;2P", "\x1b[25~"},
    {Key::kAltF1, "\x1b[1;3P", "\x1b[1;3P", "\x1b[1;3P"},
    {Key::kCtrlF1, "\x1b[1;5P", "\x1b[1;5P", "\x1b[1;5P"},
};
// The last enumerator is named by hand. A key appended to Key has to take its place here, or its
// missing row would go unnoticed by both assertions.
static_assert(sizeof kKeyBytes / sizeof kKeyBytes[0] == static_cast<size_t>(Key::kCtrlF1) + 1);

// Checked at compile time, because KeySequence uses the key's number directly as the row index: a
// swapped pair of rows would type the wrong key without any error.
constexpr bool KeysInOrder() {
  for (size_t i = 0; i < sizeof kKeyBytes / sizeof kKeyBytes[0]; ++i)
    if (static_cast<size_t>(kKeyBytes[i].key) != i) return false;
  return true;
}
static_assert(KeysInOrder(), "kKeyBytes is indexed by Key");

bool MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

}  // namespace

// The child is killed and collected before its sandbox is deleted, so it cannot write there during
// the removal.
Session::~Session() {
  if (pid > 0 && !exited) {
    ::kill(pid, SIGKILL);
    // Waits without a limit, which is fine after SIGKILL; without this the ended child would
    // remain as a zombie.
    Reap(true);
  }
  if (pidfd >= 0) ::close(pidfd);
  if (master >= 0) ::close(master);
  if (slave >= 0) ::close(slave);
  master = slave = pidfd = -1;
  if (vt != nullptr) vterm_free(vt);
  if (!sandbox.empty()) {
    std::error_code ec;
    // The error_code form is used so that a failed removal does not throw out of the destructor. A
    // workdir from the options is left alone when it lies outside the sandbox.
    std::filesystem::remove_all(sandbox, ec);
  }
}

bool Session::Prepare(const Options& opts) {
  options = opts;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelm-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
  if (::mkdtemp(templ.data()) == nullptr) {
    error = "mkdtemp: " + std::string(std::strerror(errno));
    return false;
  }
  sandbox = templ;
  if (!MakeDir(sandbox + "/home") || !MakeDir(sandbox + "/data") || !MakeDir(sandbox + "/work")) {
    error = "mkdir in " + sandbox + ": " + std::strerror(errno);
    return false;
  }
  // A directory given in the options is not created here; it has to exist by the time the child
  // changes into it.
  workdir = options.workdir.empty() ? sandbox + "/work" : options.workdir;
  return true;
}

// True means that the fork worked, not that the binary runs: a failed exec shows up later as exit
// code 127, failed preparation in the child as 126. A session holds one child, since a second call
// would overwrite the descriptors and the emulator.
bool Session::Start(const std::string& binary) {
  if (sandbox.empty() && !Prepare(options)) return false;
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    error = "openpty: " + std::string(std::strerror(errno));
    return false;
  }
  struct termios tio = {};
  ::tcgetattr(slave, &tio);
  // Taken before the child exists, as the reference that TtyRestored compares with.
  tty_iflag = tio.c_iflag;
  tty_oflag = tio.c_oflag;
  tty_lflag = tio.c_lflag;
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  vt = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt, 1);
  // The emulator keeps this pointer, so a Session must stay at its address; copying is deleted in
  // the header.
  vterm_output_set_callback(vt, OnOutput, this);
  screen = vterm_obtain_screen(vt);
  // Without this libvterm keeps a single buffer, and a program's switch to the alternate screen
  // would not be tracked.
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_set_callbacks(screen, &kScreenCallbacks, this);
  // The reset follows the callback registration so that the initial cursor properties reach the
  // fields of the session.
  vterm_screen_reset(screen, 1);

  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  std::vector<std::string> env_strings = {
      "TERM=" + options.term,
      "HOME=" + sandbox + "/home",
      "XDG_DATA_HOME=" + sandbox + "/data",
      "LANG=C.UTF-8",
      "KELM_E2E_IDLE=1",
      "KELM_DRIVE_C=" + workdir,  // the working directory is the root of drive C:
  };
  for (const char* name : kPassThrough)
    if (const char* v = std::getenv(name)) env_strings.push_back(std::string(name) + "=" + v);
  for (const auto& [name, value] : options.env) {  // an extra setting replaces a default one
    // The equals sign belongs to the prefix: LANG removes LANG=C.UTF-8 but would spare an entry
    // LANGUAGE=de. Removing the old entry matters because a lookup usually takes the first match.
    std::erase_if(env_strings, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    env_strings.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  // envp points into the strings of env_strings, so that vector must not change from here until
  // exec. The same goes for argv and arg_strings.
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = {binary};
  for (const std::string& a : options.args) arg_strings.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = sandbox + "/stderr.log";

  const pid_t child = ::fork();
  if (child < 0) {
    error = "fork: " + std::string(std::strerror(errno));
    return false;
  }
  if (child == 0) {
    ::close(master);
    const int slave_fd = ::dup(slave);  // login_tty closes it; the CLOEXEC copy goes at exec
    if (::login_tty(slave_fd) != 0) ::_exit(126);
    // Keeps stderr off the emulated screen. If the log cannot be opened, stderr stays on the
    // terminal.
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) {
      ::dup2(err, STDERR_FILENO);
      ::close(err);
    }
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    // The signal mask and ignored signals survive exec, so both are reset; otherwise the child
    // would inherit them from the test runner.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  pid = child;
  // Called by number, without a libc wrapper. On failure pidfd is -1, and the waits fall back to
  // short polling steps.
  pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return true;
}

// The emulator gets the bytes before the signals are counted, so once idle_count rises the screen
// already includes everything up to that signal.
void Session::Feed(const char* bytes, size_t n) {
  output.append(bytes, n);
  vterm_input_write(vt, bytes, n);
  // Steps back 15 bytes, one less than the 16-byte signal, to find one split between two reads. If
  // 10 of its bytes arrive at offset 100, scanned becomes 110; with the other 6 the search starts
  // at 95, finds it at 100, and its end 116 lies past 110, so it counts once.
  const size_t from = scanned >= kIdleSignal.size() ? scanned - (kIdleSignal.size() - 1) : 0;
  size_t at = from;
  while ((at = output.find(kIdleSignal, at)) != std::string::npos) {
    if (at + kIdleSignal.size() > scanned) ++idle_count;  // not counted in an earlier scan
    at += kIdleSignal.size();
  }
  scanned = output.size();
}

// Waits for one event at most, so it can return well before the timeout; callers that need the
// full time loop.
void Session::Pump(int timeout_ms) {
  if (master < 0) return;
  struct pollfd fds[2] = {{master, POLLIN, 0}, {pidfd, POLLIN, 0}};
  // The handle of an ended process stays readable, so once the child is reaped it is left out;
  // otherwise poll would return at once each time.
  const int nfds = pidfd >= 0 && !exited ? 2 : 1;
  const int r = ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
  if (r > 0) Drain();
}

void Session::Drain() {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    // The master is non-blocking, so an empty terminal ends the loop with EAGAIN instead of
    // hanging.
    if (n <= 0) break;
    Feed(buf, static_cast<size_t>(n));
  }
}

// True once the child has ended. waitpid can deliver the status a single time, so later calls
// answer from exited.
bool Session::Reap(bool block) {
  if (pid <= 0 || exited) return exited;
  int st = 0;
  const pid_t r = ::waitpid(pid, &st, block ? 0 : WNOHANG);
  if (r != pid) return false;
  exited = true;
  status.exited = WIFEXITED(st);
  status.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  status.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return true;
}

void Session::Send(std::string_view bytes) {
  // Both counters start at 0, so the first input waits for the program's first key read. A failed
  // wait does not hold the input back; its reason stays in error.
  if (idle_count <= idle_mark && !exited) WaitIdle();
  SendWhileBusy(bytes);
}

void Session::SendWhileBusy(std::string_view bytes) {
  // Set before writing, because the Pump below may already read the answer; a mark taken
  // afterwards would swallow it.
  idle_mark = idle_count;
  while (!bytes.empty() && master >= 0) {
    const ssize_t w = ::write(master, bytes.data(), bytes.size());
    // The terminal's input queue is full. Reading output meanwhile matters, as the child may
    // itself be stuck writing until somebody reads.
    if (w < 0 && errno == EAGAIN) {
      Pump(10);
      continue;
    }
    if (w <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(w));
  }
}

std::string Session::KeySequence(Key key) const {
  KeyStyle style = options.keys;
  if (style == KeyStyle::kFromTerm) {
    const std::string& t = options.term;
    // Matched by prefix, so tmux-256color and screen-256color both select the tmux column, where
    // Home is ESC [ 1 ~ instead of xterm's ESC [ H. Unknown names fall to xterm.
    style = t.rfind("linux", 0) == 0                                  ? KeyStyle::kLinux
            : t.rfind("tmux", 0) == 0 || t.rfind("screen", 0) == 0   ? KeyStyle::kTmux
                                                                      : KeyStyle::kXterm;
  }
  const KeyBytes& k = kKeyBytes[static_cast<size_t>(key)];
  return style == KeyStyle::kLinux ? k.linux_console : style == KeyStyle::kTmux ? k.tmux : k.xterm;
}

void Session::SendKey(Key key) { Send(KeySequence(key)); }

void Session::SendSplit(std::string_view first, std::string_view rest, int gap_ms) {
  Send(first);
  const int64_t until = NowMs() + gap_ms;
  // Pump returns at the first output, so the remaining time is recomputed until the whole gap has
  // passed.
  for (int64_t left = gap_ms; left > 0; left = until - NowMs()) Pump(static_cast<int>(left));
  Drain();
  idle_mark = idle_count;  // only a wait after the rest counts
  // Not done through Send: with the mark just set it would wait for an idle signal, which a
  // half-received input need not bring.
  while (!rest.empty() && master >= 0) {
    const ssize_t w = ::write(master, rest.data(), rest.size());
    if (w < 0 && errno == EAGAIN) {
      Pump(10);
      continue;
    }
    if (w <= 0) return;
    rest.remove_prefix(static_cast<size_t>(w));
  }
}

void Session::SendMouseMove(int col, int row) {
  Send("\x1b[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M");
}

// SGR encoding keeps the button number on release and tells the two apart by the final letter:
// left pressed at column 10, row 5 is ESC [ < 0 ; 10 ; 5 M, released the same with m.
void Session::SendMouseButton(int button, bool pressed, int col, int row) {
  Send("\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
       (pressed ? "M" : "m"));
}

bool Session::WaitIdle() {
  // A fixed end time, so a program that keeps writing cannot prolong the wait.
  const int64_t deadline = NowMs() + options.timeout_ms;
  while (idle_count <= idle_mark) {
    if (Reap(false)) {
      // Takes in the last output so that Dump shows what the program wrote before it ended.
      Drain();
      error = "the program ended while a key read was awaited";
      return false;
    }
    const int64_t left = deadline - NowMs();
    // Must come before the Pump: poll treats a negative timeout as waiting forever.
    if (left <= 0) {
      error = "no idle signal within " + std::to_string(options.timeout_ms) + " ms";
      return false;
    }
    // Without a process handle the child's end is noticed at the latest after 50 ms.
    Pump(pidfd >= 0 ? static_cast<int>(left) : static_cast<int>(std::min<int64_t>(left, 50)));
  }
  return true;
}

bool Session::WaitExit() {
  const int64_t deadline = NowMs() + options.timeout_ms;
  // Output is read during the wait as well, so a child with much left to write is not blocked by a
  // full terminal.
  while (!Reap(false)) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      error = "the program did not end within " + std::to_string(options.timeout_ms) + " ms";
      return false;
    }
    Pump(pidfd >= 0 ? static_cast<int>(left) : static_cast<int>(std::min<int64_t>(left, 50)));
  }
  Drain();  // the slave is still open on our side, so everything written is readable now
  return true;
}

void Session::Signal(int sig) {
  // After reaping, the process number may belong to another process, so nothing is sent any more.
  if (pid > 0 && !exited) ::kill(pid, sig);
}

void Session::Resize(int cols, int rows) {
  if (idle_count <= idle_mark && !exited) WaitIdle();
  // Makes the next WaitIdle wait for a signal that follows the redraw.
  idle_mark = idle_count;
  options.cols = cols;
  options.rows = rows;
  vterm_set_size(vt, rows, cols);
  // Cursor and pen saved and restored around the blanking, so that the program's idea of the
  // current attributes still holds.
  constexpr std::string_view kBlank = "\x1b" "7\x1b[m\x1b[2J\x1b" "8";
  // Goes straight to the emulator and not through Feed, so the raw log holds nothing but the
  // child's own bytes.
  vterm_input_write(vt, kBlank.data(), kBlank.size());
  // The pty is resized last, since that raises SIGWINCH: the redraw must meet an emulator that
  // already has the new size and is blank.
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master, TIOCSWINSZ, &ws);
}

ScreenCell Session::Cell(int col, int row) const {
  ScreenCell out = {U' ', 0x20, -1, -1, -1, false, false, false};
  VTermScreenCell c = {};
  // libvterm takes the row first and counts from 0. A position outside the screen yields the blank
  // cell above, with attr -1.
  if (vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c) == 0) return out;
  out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.cp437 = Cp437Of(out.ch);
  out.bold = c.attrs.bold != 0;
  out.blink = c.attrs.blink != 0;
  out.reverse = c.attrs.reverse != 0;
  // The default test comes first because a default colour also carries an indexed or RGB type. 256
  // stands for a colour given as RGB.
  out.fg_index = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : VTERM_COLOR_IS_INDEXED(&c.fg) ? c.fg.indexed.idx : 256;
  out.bg_index = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1 : VTERM_COLOR_IS_INDEXED(&c.bg) ? c.bg.indexed.idx : 256;
  if (out.fg_index >= 0 && out.fg_index < 16 && out.bg_index >= 0 && out.bg_index < 16) {
    // Bold and blink supply the bright bits. Bold with palette 3 on 4 gives 6 | 8 = 14 on 1, so
    // attr is 0x1E, yellow on blue; palette 11 without bold gives the same.
    int fg = PcColour(out.fg_index) | (out.bold ? 8 : 0);
    int bg = PcColour(out.bg_index) | (out.blink ? 8 : 0);
    // Swapped after the bright bits are added, so they move with their colour: 0x1E becomes 0xE1.
    if (out.reverse) std::swap(fg, bg);
    out.attr = bg << 4 | fg;
  }
  return out;
}

std::string Session::Text(int col, int row, int len) const {
  std::string s;
  // Clipped at the right edge: column 78 with len 5 on 80 columns yields three characters.
  for (int i = 0; i < len && col + i <= options.cols; ++i) AppendUtf8(s, Cell(col + i, row).ch);
  return s;
}

std::string Session::Row(int row) const { return Text(1, row, options.cols); }

int Session::CursorCol() const {
  VTermPos p = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
  return p.col + 1;
}

int Session::CursorRow() const {
  VTermPos p = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
  return p.row + 1;
}

bool Session::PrivateMode(int mode) const {
  // The final letter is part of each search, so asking for mode 100 does not match 1006.
  const std::string set = "\x1b[?" + std::to_string(mode);
  const size_t on = output.rfind(set + "h");
  const size_t off = output.rfind(set + "l");
  // The later of the two sequences decides; a mode that was never mentioned counts as off.
  return on != std::string::npos && (off == std::string::npos || off < on);
}

// Reads the file afresh on each call, so it also works while the child runs. A missing log gives
// an empty string.
std::string Session::StderrLog() const {
  std::ifstream in(sandbox + "/stderr.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Needs a started session, because the cursor and the rows are read from the emulator that Start
// creates.
std::string Session::Dump() const {
  std::ostringstream o;
  o << "\n" << (error.empty() ? "" : error + "\n");
  o << "TERM=" << options.term << "  idle signals " << idle_count << "  cursor (" << CursorCol()
    << "," << CursorRow() << ") " << (cursor_visible ? "visible" : "hidden")
    << (cursor_blink ? " blinking" : " steady") << " shape " << cursor_shape << "  alt screen "
    << (alt_screen ? "on" : "off") << "  mouse " << mouse << "  "
    << output.size() << " bytes written\n";
  if (exited)
    o << "ended: " << (status.exited ? "exit " + std::to_string(status.code)
                                     : "signal " + std::to_string(status.signal)) << "\n";
  o << "    +" << std::string(static_cast<size_t>(options.cols), '-') << "+\n";
  for (int r = 1; r <= options.rows; ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d ", r);
    o << num << "|" << Row(r) << "|\n";
  }
  o << "    +" << std::string(static_cast<size_t>(options.cols), '-') << "+\n";
  const std::string err = StderrLog();
  if (!err.empty()) o << "stderr:\n" << err << "\n";
  return o.str();
}

bool Session::TtyRestored(std::string* diff) const {
  struct termios tio = {};
  // Asks through our own slave descriptor, which still works after the child has ended.
  if (::tcgetattr(slave, &tio) != 0) {
    if (diff != nullptr) *diff = "tcgetattr failed";
    return false;
  }
  // Input, output and local flags are compared; control flags and control characters are not.
  const bool same = tio.c_iflag == tty_iflag && tio.c_oflag == tty_oflag && tio.c_lflag == tty_lflag;
  if (!same && diff != nullptr) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "iflag %#x -> %#x, oflag %#x -> %#x, lflag %#x -> %#x", tty_iflag,
                  tio.c_iflag, tty_oflag, tio.c_oflag, tty_lflag, tio.c_lflag);
    *diff = buf;
  }
  return same;
}

}  // namespace e2e
