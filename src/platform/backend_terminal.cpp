// The terminal backend: the video memory drawn on an xterm-like terminal, tmux, screen or the
// Linux console through ncursesw, and keys and mouse reports read from the terminal and decoded
// by the key decoder. It restores the terminal at exit, on every signal that ends the program
// (a crash included) and when the program is stopped, and takes it back when it is continued.
#include <curses.h>
#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dosfile.h"
#include "platform/input.h"
#include "platform/keydecode.h"
#include "platform/video.h"

namespace {

enum class ColourMode { none, eight, sixteen };

struct TerminalState {
  SCREEN* screen;                            // the ncurses screen
  struct termios saved_tty;                  // terminal settings before start
  bool tty_saved;                            // saved_tty holds them
  ColourMode colours;                        // how PC attributes are shown
  bool palette_set;                          // the PC palette was loaded with init_color
  bool mouse;                                // mouse reports are switched on
  bool meta_escape;                          // metaSendsEscape was switched on
  bool speaker_fd_ok;                        // fd 1 is a Linux virtual console (KIOCSOUND works)
  bool idle_signal;                          // write the idle OSC before each blocking read
  bool too_small;                            // the terminal is smaller than 80 x 25
  bool full_repaint;                         // every cell is sent at the next presentation
  Cell shown[kScreenRows * kScreenCols];     // what the terminal shows now
  int shown_cursor;                          // cursor visibility last sent (-1 unknown)
  int shown_shape;                           // DECSCUSR shape last sent (-1 unknown)
  KeyTable keys;                             // terminfo key sequences of this terminal
  DecoderState decoder;                      // the key decoder's pending bytes
  uint64_t pending_since;                    // monotonic ms when the pending bytes last grew
  char restore[512];                         // bytes that give the terminal back (signal-safe)
  size_t restore_len;                        // length of restore
  char retake[256];                          // bytes that take it again after a stop
  size_t retake_len;                         // length of retake
  struct termios program_tty;                // the terminal settings the program runs with
  bool program_tty_saved;                    // program_tty holds them
};
TerminalState term;
volatile sig_atomic_t resized = 0;      // SIGWINCH arrived (or the program was continued)
volatile sig_atomic_t continued = 0;    // the program was stopped and continued, or a child program
                                        // had the terminal: all is repainted, the cursor sent again
volatile sig_atomic_t handed_over = 0;  // a child program has the terminal (suspend .. resume)
// A pipe the signal handlers write a byte to after setting `resized`, and the key read polls
// beside the terminal: a signal that comes after the read has looked at `resized` but before it
// blocks still wakes it (without it the repaint and the next idle signal waited for a key).
// Made at the first start and kept for the life of the program.
int wake_read = -1, wake_write = -1;
bool active = false;                    // the backend runs

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr short kPcRgb[16][3] = {  // the PC text palette, 0..1000 per component
    {0, 0, 0},       {0, 0, 667},     {0, 667, 0},     {0, 667, 667},
    {667, 0, 0},     {667, 0, 667},   {667, 333, 0},   {667, 667, 667},
    {333, 333, 333}, {333, 333, 1000}, {333, 1000, 333}, {333, 1000, 1000},
    {1000, 333, 333}, {1000, 333, 1000}, {1000, 1000, 333}, {1000, 1000, 1000},
};
constexpr const char* kIdleSignal = "\x1b]777;kelm-idle\x07";
constexpr int kEscapeDelayMs = 25;  // how long the rest of an incomplete sequence is awaited

int Ansi(int pc) { return kPcToAnsi[pc & 7] + (pc & 8); }

const char* Cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void Add(char* buf, size_t size, size_t& len, const char* s) {
  if (s == nullptr) return;
  const size_t n = std::strlen(s);
  if (len + n >= size) return;
  std::memcpy(buf + len, s, n);
  len += n;
}
void AddRestore(const char* s) { Add(term.restore, sizeof term.restore, term.restore_len, s); }
void AddRetake(const char* s) { Add(term.retake, sizeof term.retake, term.retake_len, s); }

void PrepareRestore() {
  term.restore_len = 0;
  if (term.mouse) AddRestore("\x1b[?1006l\x1b[?1003l\x1b[?1000l");
  if (term.meta_escape) AddRestore("\x1b[?1036l");
  AddRestore(Cap("sgr0"));
  AddRestore(Cap("cnorm"));
  AddRestore(Cap("rmkx"));
  AddRestore(Cap("Se"));
  if (term.palette_set) AddRestore(Cap("oc") ? Cap("oc") : "\x1b]104\x07");
  AddRestore(Cap("rmcup"));
  // After a stop: the screen of the program and its modes again (the repaint does the rest).
  term.retake_len = 0;
  AddRetake(Cap("smcup"));
  if (term.mouse) AddRetake("\x1b[?1003h\x1b[?1006h");
  if (term.meta_escape) AddRetake("\x1b[?1036h");
}

// Every signal whose default ends the process: the terminal is given back first, and no
// half-written output survives.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU, SIGVTALRM,
                                  SIGPROF, SIGIO,     SIGPWR,    SIGSYS};

template <typename F>
void ForEachEndingSignal(F f) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void GiveTerminalBack() {
  WriteAll(term.restore, term.restore_len);
  if (term.tty_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &term.saved_tty);
}

void OnFatalSignal(int sig) {
  TextAbandonAllOutputs();
  if (active && !handed_over) GiveTerminalBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Wakes a key read that blocks (or is about to): signal-safe.
void WakeReader() {
  if (wake_write < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  (void)!::write(wake_write, &byte, 1);  // a full pipe wakes the reader all the same
  errno = saved_errno;
}

void DrainWakeUps() {
  char buf[64];
  while (::read(wake_read, buf, sizeof buf) > 0) {
  }
}

void OnResize(int) {
  resized = 1;
  WakeReader();
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// The program's terminal settings and screen again; the next presentation repaints every cell.
void TakeTerminalAgain() {
  if (!active || handed_over) return;
  if (term.program_tty_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &term.program_tty);
  WriteAll(term.retake, term.retake_len);
  continued = 1;
  resized = 1;
  WakeReader();
}

// SIGTSTP: the terminal as it was before the start (cooked, normal screen, no mouse reports),
// then the stop itself. Continued (or not stopped at all: a process group without a parent
// shell ignores the stop), the program takes the terminal again.
void OnStop(int) {
  const int saved_errno = errno;
  if (active && !handed_over) GiveTerminalBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  TakeTerminalAgain();
  errno = saved_errno;
}

// SIGCONT, after our stop, a SIGSTOP or none.
void OnContinue(int) {
  const int saved_errno = errno;
  TakeTerminalAgain();
  errno = saved_errno;
}

void InstallSignals() {
  ForEachEndingSignal([](int sig) { Handle(sig, OnFatalSignal, SA_RESETHAND); });
  Handle(SIGWINCH, OnResize, 0);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  CatchFileSizeLimit();  // a write beyond the file size limit fails and is reported
}

void ResetSignals() {
  ForEachEndingSignal([](int sig) { signal(sig, SIG_DFL); });
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT, SIGXFSZ}) signal(sig, SIG_DFL);
}

bool EnsureUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr || std::setlocale(LC_CTYPE, "C.utf8") != nullptr;
}

bool TermNameHasMouse(const char* name) {
  if (name == nullptr) return false;
  for (const char* p : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty", "vte",
                        "gnome", "konsole", "st-", "wezterm"})
    if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
  return false;
}

void SetUpColours() {
  term.colours = ColourMode::none;
  if (!has_colors()) return;
  start_color();
  if (COLORS >= 16 && COLOR_PAIRS >= 256) {
    term.colours = ColourMode::sixteen;
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is attribute 0, black on black
    for (int a = 1; a < 256; ++a) init_pair(static_cast<short>(a), static_cast<short>(Ansi(a & 15)),
                                            static_cast<short>(Ansi(a >> 4)));
    if (can_change_color()) {
      for (int pc = 0; pc < 16; ++pc)
        init_color(static_cast<short>(Ansi(pc)), kPcRgb[pc][0], kPcRgb[pc][1], kPcRgb[pc][2]);
      term.palette_set = true;
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    term.colours = ColourMode::eight;
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int p = 1; p < 64; ++p)
      init_pair(static_cast<short>(p), static_cast<short>(p % 8), static_cast<short>(p / 8));
  }
}

void MakeCchar(const Cell& c, cchar_t& out) {
  wchar_t wc[2] = {static_cast<wchar_t>(cp437::kGlyph[c.ch]), 0};
  const int fg = c.attr & 15;
  const int bg = c.attr >> 4;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  switch (term.colours) {
    case ColourMode::sixteen:
      pair = c.attr;
      break;
    case ColourMode::eight:
      pair = static_cast<short>(kPcToAnsi[bg & 7] * 8 + kPcToAnsi[fg & 7]);
      if (fg & 8) attrs |= A_BOLD;
      if (bg & 8) attrs |= A_BLINK;
      break;
    case ColourMode::none:
      if ((bg & 7) > (fg & 7)) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      break;
  }
  setcchar(&out, wc, attrs, pair, nullptr);
}

// The notice shown instead of the screen while the terminal is smaller than 80 x 25; what is
// typed meanwhile is not taken (it would act on a screen nobody sees).
constexpr const char* kTooSmall[] = {
    "Das Terminal ist zu klein.",
    "KELM braucht mindestens 80 \xc3\x97 25 Zeichen.",
    "Bis dahin nimmt KELM keine Tasten an.",
};

void ShowTooSmall() {
  erase();
  attrset(A_NORMAL);
  for (int row = 0; row < static_cast<int>(std::size(kTooSmall)) && row < LINES; ++row)
    mvaddstr(row, 0, kTooSmall[row]);
  refresh();
}

void HandleResize() {
  resized = 0;
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  term.full_repaint = true;
}

void TerminalPresent() {
  // While a child has the terminal nothing is drawn: curses would take the screen back.
  if (!active || handed_over) return;
  if (continued) {  // stopped meanwhile, or a child ran: what the terminal shows is unknown
    continued = 0;
    term.full_repaint = true;
    // The stop showed the cursor behind the back of ncurses, and a child may have left it in
    // either state: ncurses is told it shows, so that hiding it is really sent.
    curs_set(1);
    term.shown_cursor = 1;
    term.shown_shape = -1;
  }
  if (resized) HandleResize();
  const bool small = LINES < kScreenRows || COLS < kScreenCols;
  if (small) {
    // After every resize the terminal's contents are undefined (tmux keeps the cells it cut
    // off, others blank them): the notice is drawn again each time.
    if (!term.too_small || term.full_repaint) {
      if (!term.too_small) ReleaseMouseButtons();  // a release made meanwhile is not seen
      term.too_small = true;
      term.full_repaint = false;
      ShowTooSmall();
    }
    return;
  }
  if (term.too_small) {
    term.too_small = false;
    erase();
    term.full_repaint = true;
  }
  bool changed = false;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
    const Cell& c = video.cells[i];
    Cell& s = term.shown[i];
    if (!term.full_repaint && c.ch == s.ch && c.attr == s.attr) continue;
    cchar_t cc;
    MakeCchar(c, cc);
    mvadd_wch(i / kScreenCols, i % kScreenCols, &cc);
    s = c;
    changed = true;
  }
  term.full_repaint = false;
  // The PC display draws the cursor in the foreground colour of the cell under it, so on a cell
  // whose foreground and background are the same colour (the black pause screen) it is unseen.
  const uint8_t under = VideoCell(video.cursor_col, video.cursor_row).attr;
  const bool visible = (video.cursor_start & 0x20) == 0 && video.cursor_start <= video.cursor_end &&
                       (under & 15) != (under >> 4);
  // The PC cursor always blinks: a blinking block or a blinking underline.
  const int shape = visible && video.cursor_end - video.cursor_start >= 3 ? 1 : 3;
  if (visible) move(video.cursor_row - 1, video.cursor_col - 1);
  bool switched_on = false;
  if (term.shown_cursor < 0 || visible != (term.shown_cursor == 1)) {
    curs_set(visible ? 1 : 0);
    switched_on = visible;
    term.shown_cursor = visible ? 1 : 0;
  }
  (void)changed;
  refresh();
  // Showing the cursor again may have stopped its blinking (xterm's cnorm does): the shape is
  // sent again then.
  if (visible && (shape != term.shown_shape || switched_on)) {
    if (const char* ss = Cap("Ss")) {
      putp(tiparm(ss, shape));
      fflush(stdout);
    }
    term.shown_shape = shape;
  }
}

void SwitchModesOn() {
  std::string s;
  if (term.mouse) s += "\x1b[?1003h\x1b[?1006h";
  if (term.meta_escape) s += "\x1b[?1036h";
  fflush(stdout);
  WriteAll(s.data(), s.size());
}

void SwitchModesOff() {
  std::string s;
  if (term.mouse) s += "\x1b[?1006l\x1b[?1003l";
  if (term.meta_escape) s += "\x1b[?1036l";
  fflush(stdout);
  WriteAll(s.data(), s.size());
}

struct NeededCapability {
  const char* name;  // terminfo name
  const char* what;  // what the screen does with it, for the refusal
};

// What the screen cannot be drawn without.
constexpr NeededCapability kNeeded[] = {
    {"cup", "die Cursor-Adressierung"},
};

// The first capability of kNeeded that the terminal's description lacks, or nullptr (also for a
// terminal without description: newterm refuses that one).
const NeededCapability* MissingCapability(const char* term_name) {
  TERMINAL* saved = cur_term;
  int err = 0;
  if (term_name == nullptr || setupterm(term_name, -1, &err) != 0) {
    set_curterm(saved);
    return nullptr;
  }
  TERMINAL* mine = cur_term;
  const NeededCapability* missing = nullptr;
  for (const NeededCapability& c : kNeeded)
    if (missing == nullptr && Cap(c.name) == nullptr) missing = &c;
  set_curterm(saved);
  del_curterm(mine);
  return missing;
}

// The name the program was started as (kelm4, installer, ...), for the messages on its
// standard error.
const char* ProgramName() {
  return program_invocation_short_name != nullptr && *program_invocation_short_name != 0 ? program_invocation_short_name
                                                                                        : "kelm4";
}

bool TerminalStart(const BackendOptions& options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: Ein- und Ausgabe m\xc3\xbcssen ein Terminal sein.\n", ProgramName());
    return false;
  }
  term = TerminalState{};
  term.tty_saved = tcgetattr(STDIN_FILENO, &term.saved_tty) == 0;
  EnsureUtf8Locale();
  // Reading the key sequences sets up a second terminfo entry; done first, so that it cannot
  // disturb the screen size ncurses finds for the real one.
  const char* env_term = std::getenv("TERM");
  if (const NeededCapability* c = MissingCapability(env_term)) {
    std::fprintf(stderr, "%s: Das Terminal \"%s\" kann KELM nicht zeigen: ihm fehlt %s (%s).\n", ProgramName(),
                 env_term, c->what, c->name);
    return false;
  }
  term.keys = KeyTableFromTerminfo(env_term != nullptr ? env_term : "");
  term.screen = newterm(nullptr, stdout, stdin);
  if (term.screen == nullptr) {
    std::fprintf(stderr, "%s: Das Terminal \"%s\" ist unbekannt.\n", ProgramName(),
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  term.program_tty_saved = tcgetattr(STDIN_FILENO, &term.program_tty) == 0;
  SetUpColours();
  const char* name = termname();
  const char* env_mouse = std::getenv("KELM_MOUSE");
  const bool mouse_off = env_mouse != nullptr && (std::strcmp(env_mouse, "0") == 0 ||
                                                  std::strcmp(env_mouse, "off") == 0 ||
                                                  std::strcmp(env_mouse, "aus") == 0);
  term.mouse = options.mouse && !mouse_off && (Cap("kmous") != nullptr || TermNameHasMouse(name)) &&
               std::strcmp(name, "linux") != 0;
  term.meta_escape = TermNameHasMouse(name);
  const char* idle = std::getenv("KELM_E2E_IDLE");
  term.idle_signal = idle != nullptr && idle[0] == '1';
  int kb = 0;
  term.speaker_fd_ok = ioctl(STDOUT_FILENO, KDGKBTYPE, &kb) == 0;
  term.full_repaint = true;
  term.shown_cursor = -1;
  term.shown_shape = -1;
  PrepareRestore();
  if (wake_read < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_read = fds[0];
      wake_write = fds[1];
    }
  }
  active = true;
  InstallSignals();
  SwitchModesOn();
  return true;
}

void TerminalStop() {
  if (!active) return;
  if (term.speaker_fd_ok) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
  SwitchModesOff();
  if (const char* se = Cap("Se")) putp(se);
  if (term.palette_set) putp(Cap("oc") ? Cap("oc") : "\x1b]104\x07");
  curs_set(1);
  fflush(stdout);
  endwin();
  delscreen(term.screen);
  term.screen = nullptr;
  if (term.tty_saved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.saved_tty);
  active = false;
  ResetSignals();
}

uint64_t TerminalClock(bool wall);

// Reads what the terminal sent within timeout_ms (-1: until something comes) and decodes it.
bool TerminalPollInput(int timeout_ms) {
  if (!active) return false;
  const size_t keys_before = input.keys.size();
  const size_t mouse_before = input.mouse.size();
  int wait = timeout_ms;
  for (;;) {
    if (resized) TerminalPresent();
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read, POLLIN, 0}};
    const nfds_t nfds = wake_read >= 0 ? 2 : 1;
    struct pollfd& pfd = fds[0];
    // The idle signal promises that the read will block: not while typed bytes wait unread, nor
    // while a wake-up is pending (its repaint comes first, then one idle signal for it).
    if (wait < 0 && term.decoder.pending.empty() && term.idle_signal && poll(fds, nfds, 0) == 0) {
      fflush(stdout);
      WriteAll(kIdleSignal, std::strlen(kIdleSignal));
    }
    // An incomplete sequence waits for its rest until the escape delay has passed since its
    // bytes came, also across calls: a poll that does not wait leaves it pending before then.
    int t = wait;
    if (!term.decoder.pending.empty()) {
      const uint64_t waited = TerminalClock(false) - term.pending_since;
      const int left = waited >= kEscapeDelayMs ? 0 : kEscapeDelayMs - static_cast<int>(waited);
      if (wait < 0 || wait > left) t = left;
    }
    const int r = poll(fds, nfds, t);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (wake_read >= 0 && (fds[1].revents & POLLIN) != 0) {
      DrainWakeUps();
      if ((pfd.revents & POLLIN) == 0) continue;  // a resize or a continue: presented at the top
    }
    DecodedInput out;
    if (r == 0) {
      if (term.decoder.pending.empty()) return false;
      if (TerminalClock(false) - term.pending_since < kEscapeDelayMs) {
        if (wait == 0) return false;
        continue;
      }
      DecodeInput(term.keys, term.decoder, {}, true, out);
    } else {
      char buf[512];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {  // the terminal went away: end as after a hang-up
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) raise(SIGHUP);
        continue;
      }
      DecodeInput(term.keys, term.decoder, std::string_view(buf, static_cast<size_t>(n)), false, out);
      if (!term.decoder.pending.empty()) term.pending_since = TerminalClock(false);
    }
    if (resized) TerminalPresent();
    if (term.too_small) continue;  // typed blind: dropped
    for (RawKey k : out.keys) PushKey(k);
    for (const MouseReport& m : out.mouse) PushMouse(m);
    if (input.keys.size() != keys_before || input.mouse.size() != mouse_before) return true;
    if (wait == 0 && term.decoder.pending.empty()) return false;
  }
}

bool TerminalMouseAvailable() { return term.mouse; }

void TerminalTone(unsigned hz) {
  if (term.speaker_fd_ok && hz > 0) ioctl(STDOUT_FILENO, KIOCSOUND, 1193180 / hz);
}

void TerminalToneOff() {
  if (term.speaker_fd_ok) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

void TerminalBell() {
  if (active) {
    beep();
    fflush(stdout);
  }
}

uint64_t TerminalClock(bool wall) {
  struct timespec ts = {};
  if (!wall) {
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
  }
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm lt = {};
  localtime_r(&ts.tv_sec, &lt);
  return (static_cast<uint64_t>(lt.tm_hour) * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000 +
         static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void TerminalSleep(unsigned ms) {
  struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void TerminalSuspend() {
  if (!active) return;
  handed_over = 1;  // a stop or continue meanwhile leaves the terminal to the child
  SwitchModesOff();
  def_prog_mode();
  endwin();
}

void TerminalResume() {
  if (!active) return;
  reset_prog_mode();
  handed_over = 0;
  SwitchModesOn();
  clearok(curscr, TRUE);
  continued = 1;  // as after a stop: every cell, the cursor and its shape are sent again
  TerminalPresent();
}

bool TerminalHasSpeaker() { return term.speaker_fd_ok; }

}  // namespace

const Backend kTerminalBackend = {
    "terminal",       TerminalStart,   TerminalStop,  TerminalPresent, TerminalPollInput,
    TerminalMouseAvailable, TerminalTone, TerminalToneOff, TerminalBell, TerminalClock,
    TerminalSleep,    TerminalSuspend, TerminalResume, TerminalHasSpeaker,
};
