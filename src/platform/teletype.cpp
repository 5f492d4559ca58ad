/*
 * Moves bytes between the standard streams and the state kept in tty. Keys travel from a raw-mode
 * read through Decode into the typed queue, while lines and bytes come out of in_buffer, and
 * neither path looks into the other's store. Output ends in WriteOut, which records a failure in
 * tty instead of returning it. TtyInit has to run first: until then both terminal flags are false,
 * so text goes out unconverted and raw mode does not start.
 */
#include "platform/teletype.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

Teletype tty;

namespace {

volatile sig_atomic_t interrupted = 0;  // Ctrl-C arrived and was not yet reported

void OnInterrupt(int) { interrupted = 1; }

constexpr int kEscapeDelayMs = 25;  // how long the rest of an incomplete key sequence is awaited
// PC colours keep blue in bit 0 and red in bit 2, ANSI the reverse, so 1 (blue) becomes 4 and 4
// (red) becomes 1.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::string_view kIdleSignal = "\x1b]777;kelm-idle\x07";  // KELM_E2E_IDLE, as the backend

// A write may take only part of the bytes, so the loop goes on with the rest. The failure flag
// stays set until the next TtyInit.
void WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      tty.write_failed = true;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// SGR of a PC attribute: foreground 30-37 or 90-97, background 40-47 or 100-107.
std::string Sgr(uint8_t attr) {
  const int fg = attr & 15, bg = attr >> 4;
  return "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]) + ";" +
         std::to_string((bg & 8 ? 100 : 40) + kPcToAnsi[bg & 7]) + "m";
}

// Decodes what arrived; waits the escape delay for the rest of an incomplete sequence.
void Decode(std::string_view bytes) {
  DecodedInput out;
  DecodeInput(tty.keys, tty.decoder, bytes, false, out);
  while (!tty.decoder.pending.empty()) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, kEscapeDelayMs) > 0) {
      char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        DecodeInput(tty.keys, tty.decoder, std::string_view(buf, static_cast<std::size_t>(n)), false, out);
        continue;
      }
    }
    // Reached when the delay passes in silence or the read brings nothing. The loop ends only once
    // this call has emptied pending.
    DecodeInput(tty.keys, tty.decoder, {}, true, out);
  }
  for (RawKey k : out.keys) tty.typed.push_back(k);
}

}  // namespace

void TtyInit() {
  // Comes first so that a terminal still in raw mode gets its saved settings back before the state
  // is reset.
  TtyRaw(false);
  tty.in_terminal = isatty(STDIN_FILENO) == 1;
  tty.out_terminal = isatty(STDOUT_FILENO) == 1;
  tty.typed.clear();
  tty.decoder = DecoderState{};
  tty.write_failed = false;
  tty.in_buffer.clear();
  tty.in_pos = 0;
  tty.after_cr = false;
  const char* idle = std::getenv("KELM_E2E_IDLE");
  tty.idle_signal = idle != nullptr && idle[0] == '1';
}

void TtyWrite(std::string_view text) {
  if (tty.out_terminal)
    WriteOut(cp437::ToUtf8Text(text));
  else
    WriteOut(text);
}

void TtyWriteColoured(std::string_view text, uint8_t attr) {
  if (!tty.out_terminal) return TtyWrite(text);
  WriteOut(Sgr(attr) + cp437::ToUtf8Text(text) + "\x1b[0m");
}

void TtyClearScreen() {
  if (tty.out_terminal) WriteOut("\x1b[0m\x1b[H\x1b[2J");
}

void TtyRaw(bool on) {
  if (on == tty.raw) return;
  if (!on) {
    tcsetattr(STDIN_FILENO, TCSANOW, &tty.cooked);
    tty.raw = false;
    return;
  }
  if (!tty.in_terminal || tcgetattr(STDIN_FILENO, &tty.cooked) != 0) return;
  struct termios raw = tty.cooked;
  // Without ISIG Ctrl-C arrives as a byte and raises no SIGINT; without ICRNL below, Enter stays
  // CR.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) tty.raw = true;
}

RawKey TtyReadKey() {
  if (!tty.keys_loaded) {
    // Reading terminfo sets the screen size of the curses library; the backend's stays as it was.
    const int lines = LINES, cols = COLS;
    const char* term = std::getenv("TERM");
    tty.keys = KeyTableFromTerminfo(term != nullptr ? term : "");
    LINES = lines;
    COLS = cols;
    tty.keys_loaded = true;
  }
  TtyRaw(true);
  // One read can bring several keys, which later calls take from the queue, or none at all, and
  // then the loop reads again.
  while (tty.typed.empty()) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    if (tty.idle_signal && tty.out_terminal && poll(&pfd, 1, 0) == 0) WriteOut(kIdleSignal);
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    Decode(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  const RawKey k = tty.typed.front();
  tty.typed.pop_front();
  return k;
}

bool TtyKeyWaiting() {
  if (!tty.typed.empty()) return true;
  if (!tty.raw) return false;
  struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
  // A positive result means only that a read would not block, which is also so at the end of
  // input.
  return poll(&pfd, 1, 0) > 0;
}

int TtyReadByte() {
  if (tty.in_pos == tty.in_buffer.size()) {
    tty.in_buffer.clear();
    tty.in_pos = 0;
    char buf[4096];
    ssize_t n;
    do n = ::read(STDIN_FILENO, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    tty.in_buffer.assign(buf, static_cast<std::size_t>(n));
  }
  // The cast keeps byte FFh at 255; as a signed char it would be -1 and look like the end of
  // input.
  return static_cast<unsigned char>(tty.in_buffer[tty.in_pos++]);
}

bool TtyReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const int c = TtyReadByte();
    // A last line without a terminator still counts; the call after it returns false.
    if (c < 0) return !line.empty();
    if (c == '\n' && tty.after_cr && line.empty()) {  // the LF of a CR LF pair
      tty.after_cr = false;
      continue;
    }
    // Kept in tty because the LF is met only by the next call: "A", CR, LF, "B" gives "A", then
    // skips the LF and gives "B".
    tty.after_cr = c == '\r';
    if (c == '\n' || c == '\r') return true;
    line.push_back(static_cast<char>(c));
  }
}

int TtyColumns() {
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

void TtyCatchInterrupt() {
  // The zeroed flags leave SA_RESTART off, so Ctrl-C can break off a blocking read or write with
  // EINTR; the loops above retry for that reason.
  struct sigaction sa = {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

bool TtyInterrupted() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}
