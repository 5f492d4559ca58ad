// The terminal as a line console: what the command interpreter writes and reads at its prompt,
// and what the main program writes on the terminal while it has handed it over to started
// programs. Text is code page 437; on a terminal it goes out as UTF-8 with control codes kept,
// elsewhere (a file, a pipe) as the bytes it is. Keys are read in raw mode and decoded as the
// backend decodes them.
#pragma once
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/input.h"
#include "platform/keydecode.h"

struct Teletype {
  bool in_terminal;          // standard input is a terminal
  bool out_terminal;         // standard output is a terminal
  bool keys_loaded;          // keys holds the terminal's sequences
  KeyTable keys;             // terminfo key sequences of the terminal
  DecoderState decoder;      // bytes of a key sequence not yet complete
  std::deque<RawKey> typed;  // decoded keys not yet taken
  bool raw;                  // the terminal is in raw mode for key reading
  struct termios cooked;     // its settings before raw mode
  bool write_failed;         // a write to standard output failed
  std::string in_buffer;     // bytes read from standard input (no terminal) and not yet taken
  std::size_t in_pos;        // the next of them
  bool idle_signal;          // the idle signal goes out before a key read waits (KELM_E2E_IDLE)
  bool after_cr;             // the last line ended with CR: an LF right after it is no line
};
extern Teletype tty;

void TtyInit();  // looks at standard input and output; cooked mode

void TtyWrite(std::string_view cp437);
// The text in a PC attribute (on a terminal; elsewhere as TtyWrite); the colours are reset after.
void TtyWriteColoured(std::string_view cp437, uint8_t attr);
void TtyClearScreen();  // a terminal's screen blank, the cursor at its top left

// Raw mode for reading keys one at a time (no echo, no line editing, Ctrl-C a key); off gives
// the terminal its settings back. Only on a terminal.
void TtyRaw(bool on);
// The next key from the terminal (raw mode is switched on for it when off); 0 at the end of
// input. Typed characters arrive in code page 437.
RawKey TtyReadKey();
// A key is waiting (raw mode only; never waits).
bool TtyKeyWaiting();
// One line from standard input when it is no terminal (CR LF, LF or CR ends it; code page 437
// bytes as they are). False at the end of input.
bool TtyReadLine(std::string& line);
// One byte from standard input when it is no terminal; -1 at its end.
int TtyReadByte();
// The terminal width in columns (80 when it cannot be told).
int TtyColumns();

// Ctrl-C while a command runs: caught (the program goes on) and reported once by TtyInterrupted.
void TtyCatchInterrupt();
bool TtyInterrupted();
