// End-to-end harness: runs a real binary on a pseudo-terminal, feeds everything it writes into a
// terminal emulator (libvterm) and lets a test type keys, move the mouse and read the screen back
// cell by cell in PC terms (code page 437 character, PC text attribute).
//
// The program under test announces each blocking key read with the private OSC string
// ESC ] 777 ; kelm-idle BEL when KELM_E2E_IDLE=1 is set (the harness sets it); WaitIdle() waits
// for the next one after the last input, so tests never sleep.
//
// Every session gets its own sandbox directory with a HOME, an XDG_DATA_HOME and an empty working
// directory, removed again when the session ends; the program's stderr goes to a log file there.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// Which key sequences SendKey() types: those of xterm, of tmux/screen, or of the Linux console.
enum class KeyStyle { kFromTerm, kXterm, kTmux, kLinux };

struct Options {
  std::string term = "xterm-256color";                      // TERM of the child
  int cols = 80;                                           // terminal width
  int rows = 25;                                           // terminal height
  std::vector<std::pair<std::string, std::string>> env;    // extra environment (name, value);
                                                           // replaces a setting of the same name
  std::string workdir;                                     // working directory; empty: the sandbox's
  std::vector<std::string> args;                           // command-line arguments
  int timeout_ms = 10000;                                  // how long WaitIdle/WaitExit wait
  KeyStyle keys = KeyStyle::kFromTerm;                     // key sequences for SendKey
};

enum class Key {
  kEnter, kEsc, kBackspace, kTab, kShiftTab,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kCtrlLeft, kCtrlRight, kCtrlHome, kCtrlEnd,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kShiftF1, kAltF1, kCtrlF1,
};

// The mouse tracking the program asked for (libvterm's view of modes 1000/1002/1003).
enum class MouseMode { kOff = 0, kClick = 1, kDrag = 2, kMove = 3 };
inline std::ostream& operator<<(std::ostream& o, MouseMode m) {
  constexpr const char* kNames[] = {"off", "click", "drag", "move"};
  const int i = static_cast<int>(m);
  return o << (i >= 0 && i < 4 ? kNames[i] : "?");
}

struct ScreenCell {
  char32_t ch;       // Unicode character shown (a blank for an empty cell)
  int cp437;         // the CP437 byte whose glyph that is, -1 when the code page has none
  int attr;          // PC text attribute (background << 4 | foreground), -1 when a colour is not
                     // one of the 16 (24-bit or beyond index 15)
  int fg_index;      // terminal palette index of the foreground, -1 for the default colour
  int bg_index;      // terminal palette index of the background, -1 for the default colour
  bool bold;         // SGR 1 (the Linux console's bright foreground)
  bool blink;        // SGR 5 (the Linux console's bright background)
  bool reverse;      // SGR 7
};

struct ExitStatus {
  bool exited;       // ended through exit(); code is valid
  int code;          // exit code
  int signal;        // the signal that ended it, 0 when it exited
};

struct Session {
  Options options;                // how the child was started
  std::string sandbox;            // temporary root: home/, data/, work/, stderr.log
  std::string workdir;            // the child's working directory
  int master = -1;                // pty master (our side)
  int slave = -1;                 // pty slave, kept open so the tty settings stay readable
  int pidfd = -1;                 // pollable handle of the child, -1 when the kernel has none
  int pid = -1;                   // child process, -1 before start and after it was reaped
  VTerm* vt = nullptr;            // the terminal emulator fed with the child's output
  VTermScreen* screen = nullptr;  // its screen layer
  std::string output;             // every byte the child wrote, in order
  size_t scanned = 0;             // how far output was searched for the idle signal
  int idle_count = 0;             // idle signals seen so far
  int idle_mark = 0;              // idle_count when input was last sent: idle once it is exceeded
  bool alt_screen = false;        // the alternate screen is active
  bool cursor_visible = true;     // the cursor is shown
  int cursor_shape = 0;           // libvterm cursor shape (1 block, 2 underline, 3 bar), 0 unset
  bool cursor_blink = false;      // the cursor blinks
  MouseMode mouse = MouseMode::kOff;  // mouse tracking mode
  bool exited = false;            // the child has been reaped; status holds how it ended
  ExitStatus status = {};         // how the child ended
  std::string error;              // why the last wait failed

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Creates the sandbox and starts the binary on a new pseudo-terminal; false (with error set)
  // when that fails. Files for the working directory can be put there after Prepare().
  bool Prepare(const Options& opts = {});
  bool Start(const std::string& binary);

  // Input. Each call is one write to the terminal; it first waits until the program is idle
  // when a previous input has not been answered yet, so that two inputs never race.
  void Send(std::string_view bytes);
  // One input sent at once, without waiting for idle first: for a program that polls the
  // keyboard instead of waiting for it (a question that blinks on a timer).
  void SendWhileBusy(std::string_view bytes);
  void SendKey(Key key);
  // One input that reaches the program in two parts, gap_ms apart, as over a slow connection.
  void SendSplit(std::string_view first, std::string_view rest, int gap_ms);
  void SendMouseMove(int col, int row);                         // no button held (SGR 35)
  void SendMouseButton(int button, bool pressed, int col, int row);  // button 0 left, 1 middle, 2 right
  std::string KeySequence(Key key) const;

  // Waits until the program waits for a key again after the last input (or, before any input,
  // for its first wait). False on timeout or when the program ended.
  bool WaitIdle();
  // Waits until the program ends; the output it wrote up to then is read in full.
  bool WaitExit();
  // Sends a signal to the child.
  void Signal(int sig);
  // Gives the terminal a new size, as a window manager does (the program gets SIGWINCH). The
  // emulator's screen is blanked first, as on a terminal that does not keep its contents across
  // a resize: what shows afterwards is what the program drew again. Follow it with WaitIdle().
  void Resize(int cols, int rows);

  // Screen read-back; columns and rows from 1.
  ScreenCell Cell(int col, int row) const;
  std::string Text(int col, int row, int len) const;  // UTF-8 text of len cells
  std::string Row(int row) const;                     // UTF-8 text of a whole row
  int CursorCol() const;
  int CursorRow() const;
  // A private mode (1006 SGR mouse, 1036 metaSendsEscape, ...) was last switched on rather than
  // off, judged from the raw output (the separate ESC [ ? n h / l forms).
  bool PrivateMode(int mode) const;
  // The screen as UTF-8 lines with the cursor, the modes and the child's stderr, for failure
  // messages.
  std::string Dump() const;

  // The terminal settings of the pty now and as they were before the child started.
  bool TtyRestored(std::string* diff) const;

  // Reads what the child wrote within timeout_ms (-1 until something comes or the child ends).
  void Pump(int timeout_ms);
  std::string StderrLog() const;

 private:
  bool Reap(bool block);
  void Feed(const char* bytes, size_t n);
  void Drain();  // reads everything the child has written so far, without waiting
  unsigned tty_iflag = 0, tty_oflag = 0, tty_lflag = 0;  // the pty's settings before start
};

// PC colour number (0..15) of a terminal palette index 0..15: ANSI order to PC order.
constexpr int PcColour(int ansi_index) {
  constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiToPc[ansi_index & 7] | (ansi_index & 8);
}
static_assert(PcColour(1) == 4 && PcColour(3) == 6 && PcColour(12) == 9 && PcColour(15) == 15);

}  // namespace e2e
