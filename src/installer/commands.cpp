/*
 * Carries out the one-character commands of a script held in memory as lines ended by NUL.
 * RunCommand looks the code up in a table built at compile time and hands the rest of the line to
 * its handler. Handlers share the state in inst and the one-letter registers: most results go to
 * A, while K must be set before notes are computed. Conditions, loops and calls do not run lines
 * themselves but move inst.line, push onto inst.returns or set skip_depth; only the list loop runs
 * its body from within, through RunPass.
 */
#include "installer/commands.h"

#include <array>

#include "installer/dosio.h"
#include "installer/dosside.h"
#include "installer/script.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Sound

constexpr unsigned kTopNoteBase = 78036;     // phase increment of note 29 times the speed factor
// The ratio is about 0.9439, and twelve such steps give almost exactly one half, an octave.
constexpr unsigned kSemitone = 61859;        // one semitone down: times kSemitone / 65536
constexpr unsigned kPassesPerSecond = 369726;  // play passes a second at the measured speed factor
constexpr uint16_t kMeasuredSpeed = 210;     // the speed factor measured here: the busy loops of
                                             // a timer tick exceed the upper limit on any host
constexpr int kSemitonesBelowTop[7] = {12, 10, 8, 7, 5, 3, 1};  // C D E F G A B below note 29

// All zero until BuildNoteTable has run; NoteFrequency takes a zero at index 29 as the sign of
// that.
std::array<uint16_t, 30> note_table{};  // phase increments of notes 1..29 (index 0 unused)

uint16_t Clamp(uint16_t v, uint16_t lo, uint16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// One step of a note list: duration units of 312 x K play passes; the first voice that is no
// rest sounds (a terminal has one voice), through the speaker where it can sound, else the bell.
void PlayStep(uint16_t duration, const int (&notes)[3]) {
  unsigned hz = 0;
  for (int n : notes)
    if (hz == 0) hz = NoteFrequency(n);
  // K stretches the time here and divides the increments in BuildNoteTable. One unit at K = 210 is
  // 65520 passes, or 177 ms. The multiplication by 1000 needs the 64 bits when durations are long.
  const uint64_t passes = static_cast<uint64_t>(duration) * 312 * Reg('K');
  const unsigned ms = static_cast<unsigned>(passes * 1000 / kPassesPerSecond);
  if (hz != 0 && backend->speaker()) {
    ConsoleTone(hz);
    ConsoleDelay(ms);
    ConsoleToneOff();
    return;
  }
  if (hz != 0) backend->ring_bell();
  ConsoleDelay(ms);
}

// Variant C sets the speed and plays nothing. B reads a duration and three notes for each step,
// other variants a duration and one note.
void Sound(std::string_view text) {
  if (text.empty()) return;
  const char variant = text[0];
  std::size_t pos = 1;
  if (variant == 'C') {
    bool given = false;
    const uint16_t k = EvaluateExpression(text, pos, 0, 0, &given);
    // The note table depends on K, so it has to be rebuilt after each change here. A given value
    // is held within 2 to 210.
    SetReg('K', given ? Clamp(k, 2, 210) : kMeasuredSpeed);
    BuildNoteTable();
    return;
  }
  const int voices = variant == 'B' ? 3 : 1;
  for (;;) {
    const uint16_t duration = EvaluateExpression(text, pos, 0, 0);
    // A duration of 0 ends the list and is the only way out of the loop.
    if (duration == 0) return;
    int notes[3] = {0, 0, 0};
    for (int v = 0; v < voices; ++v) notes[v] = EvaluateExpression(text, pos, 0, 0);
    if (voices == 1) notes[1] = notes[2] = notes[0];
    PlayStep(duration, notes);
  }
}

// ---------------------------------------------------------------------------------------------
// Keys

constexpr uint8_t kScanEsc = 0x01, kScanEnter = 0x1C, kScanC = 0x2E;

// The limit is in seconds and the clock in milliseconds.
bool Elapsed(uint64_t since, unsigned limit_s) { return backend->clock_ms(false) - since >= limit_s * 1000ULL; }

void KeyInput(std::string_view text) {
  if (text.empty()) return;
  const char variant = text[0];
  std::size_t pos = 1;
  bool given = false;
  // Only the low byte counts, so a limit of 256 is the same as a given 0.
  const unsigned limit = EvaluateExpression(text, pos, 0, 0, &given) & 0xFF;
  // An explicit 0 empties the keyboard buffer instead of waiting. G keeps the scan code of the
  // last key dropped and stays unchanged if there was none; A is not touched.
  if (given && limit == 0) {
    while (KeyWaiting()) SetReg('G', ReadKey() >> 8);
    return;
  }
  const RawKey k = WaitKey(limit);
  // The user ended the run while the key was awaited, so A keeps its value.
  if (inst.stopped) return;
  const uint8_t ch = k & 0xFF;
  // Variants below B deliver the scan code, B the character in upper case, and later ones the
  // character as typed. After a timeout the key is 0.
  if (variant < 'B')
    SetReg('A', k >> 8);
  else if (variant == 'B')
    SetReg('A', DosUpperChar(ch));
  else
    SetReg('A', ch);
}

void Pause(std::string_view text) {
  if (!text.empty() && text[0] == '1') DosWriteLn("Eine beliebige Taste drücken, um fortzusetzen"_cp);
  WaitKey(0);
  // Code 13 takes the cursor back to the start of the line; it is left out when the run was ended
  // at the prompt.
  if (!inst.stopped) DosPutChar(13);
}

void Choice(std::string_view text) {
  // The list may stand in quotes, and what follows the closing one is ignored. In "JN" with its
  // quotes the closing one is at 3, so two characters from position 1 remain. Without a closing
  // quote the rest of the line is the list.
  if (!text.empty() && (text[0] == '"' || text[0] == '\'' || text[0] == script::kQuote)) {
    const std::size_t close = text.find(text[0], 1);
    text = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  std::vector<ChoiceKey> keys;
  for (std::size_t pos = 0; pos < text.size();) keys.push_back(ChoiceEntry(text, pos));
  for (;;) {
    const RawKey k = WaitKey(0);
    if (inst.stopped) return;
    const uint8_t scan = k >> 8, ch = k & 0xFF;
    // Esc is tested before the list, so the user can always leave the choice, with 0 in A.
    if (scan == kScanEsc) {
      SetReg('A', 0);
      return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // An entry with a scan code is matched by the key, any other by its upper-case character.
      // The test for 0 keeps function keys, which carry no character, away from the character
      // entries.
      const bool hit = keys[i].scan != 0 ? keys[i].scan == scan
                                         : ch != 0 && DosUpperChar(ch) == keys[i].ch;
      if (hit) {
        // Positions count from 1 because 0 stands for Esc. With the list JN the key n gives 2; if
        // an entry occurs twice, the first one wins.
        SetReg('A', static_cast<uint16_t>(i + 1));
        return;
      }
    }
  }
}

void Break(std::string_view text) {
  if (text.empty()) return;
  if (text[0] == '0' || text[0] == '1') {
    inst.break_flag = text[0];
    inst.break_check = text[0] == '1';
  } else if (text[0] == '2') {
    DosWriteLn(inst.break_check ? "Break ist eingeschaltet" : "Break ist ausgeschaltet");
  }
}

void Wait(std::string_view text) {
  std::size_t pos = 0;
  bool given = false;
  const uint16_t hundredths = EvaluateExpression(text, pos, 0, 0, &given);
  // 150 waits 1500 ms; a line without an expression does not wait at all.
  if (given) ConsoleDelay(hundredths * 10U);
}

// ---------------------------------------------------------------------------------------------
// Screen

uint8_t border_colour = 0;  // the border colour last set (a terminal has no border to show)

void SetColours(std::string_view text, std::size_t pos) {
  uint16_t i = Reg('I'), j = Reg('J');
  const uint16_t fg = EvaluateExpression(text, pos, i & 15, i & 15) & 15;
  const uint16_t bg = EvaluateExpression(text, pos, i >> 4 & 15, i >> 4 & 15) & 15;
  const uint16_t bg2 = EvaluateExpression(text, pos, j >> 4 & 15, j >> 4 & 15) & 15;
  border_colour = EvaluateExpression(text, pos, border_colour, border_colour) & 15;
  SetReg('I', static_cast<uint16_t>(bg << 4 | fg));
  // The low half of J belongs to the last variant of Colours and is carried over unchanged.
  SetReg('J', static_cast<uint16_t>(bg2 << 4 | (j & 15)));
}

void Colours(std::string_view text) {
  if (text.empty()) return;
  const char variant = text[0];
  if (variant == 'A') {
    SetColours(text, 1);
  } else if (variant == 'B') {
    ClearScreen();
  } else if (variant == 'C') {
    SetColours(text, 1);
    ClearWindow(static_cast<uint8_t>(Reg('I')));
  } else {
    std::size_t pos = 1;
    const uint16_t j = Reg('J');
    const uint16_t lo = EvaluateExpression(text, pos, j & 15, j & 15) & 15;
    const uint16_t hi = EvaluateExpression(text, pos, j >> 4 & 15, j >> 4 & 15) & 15;
    SetReg('J', static_cast<uint16_t>(hi << 4 | lo));
  }
}

void Cursor(std::string_view text) {
  if (text.empty()) return;
  std::size_t pos = 1;
  bool sized = false;
  // Variant 2 has no size operand; its first value is already the row.
  if (text[0] != '2') {
    const uint16_t size = EvaluateExpression(text, pos, 0, 0, &sized);
    if (sized) inst.cursor_size = size % 8;
  }
  const uint16_t row = EvaluateExpression(text, pos, static_cast<uint16_t>(video.cursor_row),
                                          static_cast<uint16_t>(video.cursor_row));
  const uint16_t col = EvaluateExpression(text, pos, static_cast<uint16_t>(video.cursor_col),
                                          static_cast<uint16_t>(video.cursor_col));
  // The script names the row first, the call wants the column first. F then gets the row the
  // screen reports, not the one asked for.
  BiosSetCursorPos(col, row);
  SetReg('F', static_cast<uint16_t>(video.cursor_row));
  if (sized) SetCursorShape(inst.cursor_size);
}

// ---------------------------------------------------------------------------------------------
// Environment, directories, drives

void Set(std::string_view text) {
  if (text.empty()) {
    ListEnv();
    return;
  }
  // The first "=" separates name and value, so a value may contain more of them. A name that is
  // empty or all blanks is refused, and string functions are applied to the value alone.
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || text.substr(0, eq).find_first_not_of(' ') == std::string_view::npos) {
    DosWriteLn("Syntax error");
    return;
  }
  std::string value(text.substr(eq + 1));
  ApplyStringFunctions(value);
  SetEnv(text.substr(0, eq), value);
}

void ShowPath(std::string_view) {
  std::string value;
  if (LookupEnv("PATH", value))
    DosWriteLn("PATH=" + value);
  else
    DosWriteLn("Kein Pfad");
}

void SelectDrive(std::string_view text) {
  if (!text.empty()) DosSetCurrentDrive(static_cast<char>(DosUpperChar(static_cast<uint8_t>(text[0]))));
}

void Directory(std::string_view text) {
  // A starts as 0 and becomes 1 on failure, so a script can test the result even when the message
  // is suppressed.
  SetReg('A', 0);
  if (text.empty()) return;
  const char variant = text[0];
  std::string_view path = text.substr(1);
  // A ">" silences the message and ends the path: "BC:\X >NUL" creates C:\X quietly. The path also
  // ends at its first blank.
  const std::size_t gt = path.find('>');
  const bool quiet = gt != std::string_view::npos;
  if (quiet) path = path.substr(0, gt);
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  path = path.substr(0, path.find(' '));
  auto fail = [&](std::string_view message) {
    SetReg('A', 1);
    if (!quiet) DosWriteLn(message);
  };
  if (variant == 'A') {
    if (path.empty()) {
      std::string dir;
      if (DosDriveDirectory(DosCurrentDrive(), dir) != 0) {
        SetReg('A', 1);
        DosWriteLn("Laufwerk nicht bereit\a");
      } else {
        DosWriteLn(dir);
      }
      return;
    }
    if (DosChDir(path) != 0) fail("Ungültiges Verzeichnis"_cp);
  } else if (variant == 'B') {
    if (path.empty() || DosMkDir(path) != 0) fail("Verzeichnis kann nicht neu angelegt werden");
  } else {
    if (path.empty() || DosRmDir(path) != 0) fail("Verzeichnis kann nicht gelöscht werden"_cp);
  }
}

// ---------------------------------------------------------------------------------------------
// Labels, blocks and loops

void Labels(std::string_view text) {
  if (text.empty()) return;
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
    case 'A':
      GotoLabel(rest);
      return;
    case 'B':
      // The line of the call itself is saved. L counts open calls separately, because WHILE loops
      // put their entries on the same stack.
      inst.returns.push_back(inst.line);
      inst.stack_used += kStackEntry;
      SetReg('L', static_cast<uint16_t>(Reg('L') + 1));
      GotoLabel(rest);
      return;
    case 'C':
      // A label is kept to at most 20 characters.
      inst.error_label = std::string(rest.substr(0, 20));
      return;
    case 'D':
      // Both tests are needed: an entry on the stack may come from a WHILE loop, and L is a
      // register, so it may not match the stack.
      if (Reg('L') == 0 || inst.returns.empty()) {
        DosWrite("RETURN oder DONTRETURN ohne aufrufenden GOSUB-Befehl\a");
        Terminate(Reg('A'));
        return;
      }
      SetReg('L', static_cast<uint16_t>(Reg('L') - 1));
      inst.line = inst.returns.back();
      inst.returns.pop_back();
      inst.stack_used -= kStackEntry;
      return;
    default:
      // Forgets the last call without jumping back. With no call open, nothing happens and no
      // error is shown.
      if (Reg('L') != 0 && !inst.returns.empty()) {
        SetReg('L', static_cast<uint16_t>(Reg('L') - 1));
        inst.returns.pop_back();
        inst.stack_used -= kStackEntry;
      }
      return;
  }
}

void If(std::string_view text) {
  if (!TestCondition(text)) inst.skip_depth = 1;
}

void Else(std::string_view) { inst.skip_depth = 1; }

// WEND takes off the entry that WHILE pushed, and the next true WHILE pushes a new one, so the
// stack does not grow with the rounds. L stays as it is, since no call ends here.
void PopLoopPointer() {
  if (inst.returns.empty()) return;
  inst.line = inst.returns.back();
  inst.returns.pop_back();
  inst.stack_used -= kStackEntry;
}

void While(std::string_view text) {
  // Set by a WEND that leaves the loop. It still jumps back to its WHILE, which clears the flag
  // and skips the body without testing the condition, so the flag cannot affect a later loop.
  if (inst.leave_loop) {
    inst.leave_loop = false;
    inst.skip_depth = 1;
    return;
  }
  if (!TestCondition(text)) {
    inst.skip_depth = 1;
    return;
  }
  inst.returns.push_back(inst.line - 1);  // one byte before the WHILE line: it runs again
  inst.stack_used += kStackEntry;
}

void Wend(std::string_view text) {
  if (!text.empty() && text[0] != 'A') inst.leave_loop = true;
  PopLoopPointer();
}

// The low two bits hold the state of the innermost choice: 1 means this branch matched, 2 none so
// far, 3 an earlier one did. Conditions false, true, true lead from 0 to 2, 1 and 3. Once a branch
// has matched, later conditions are not evaluated; the upper bits stay unchanged.
void Branch(std::string_view text) {
  const uint8_t state = inst.branch_stack & 3;
  const uint8_t next = state == 1 || state == 3 ? 3 : TestCondition(text) ? 1 : 2;
  inst.branch_stack = static_cast<uint16_t>((inst.branch_stack & ~3u) | next);
}

std::string_view RawLineAt(std::size_t at) {
  const std::size_t nul = inst.image.find('\0', at);
  return inst.image.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
}

// Without a further NUL the result is the image size, which ends the scan in ListLoop.
std::size_t AfterLine(std::size_t at) {
  const std::size_t nul = inst.image.find('\0', at);
  return nul == std::string_view::npos ? inst.image.size() : nul + 1;
}

// Runs the loop body once with the loop variable set; false when the run ended in it.
bool LoopBody(LoopSlot& slot, std::string value, std::size_t loop_line) {
  // The body always starts on the line after the loop line, wherever the previous round left
  // inst.line.
  slot.value = std::move(value);
  inst.line = AfterLine(loop_line);
  return RunPass();
}

void ListLoop(std::string_view text) {
  if (text.empty()) return;
  LoopSlot* slot = nullptr;
  for (LoopSlot& s : inst.loops)
    if (s.letter == 0 && slot == nullptr) slot = &s;
  // Fails in the same way when no slot is free and when 256 bytes cannot be had. A slot with
  // letter 0 counts as free.
  void* block = slot != nullptr ? MemAlloc(256) : nullptr;
  if (block == nullptr) {
    DosWrite("Hauptspeicher aufgebraucht - Prozeß abgebrochen"_cp);
    Terminate(Reg('A'));
    return;
  }
  slot->letter = static_cast<char>(DosUpperChar(static_cast<uint8_t>(text[0])));
  slot->block = block;
  const std::string list(text.substr(1));
  // Kept in a local variable because the body moves inst.line.
  const std::size_t loop_line = inst.line;
  inst.loop_depth += 1;
  inst.stack_used += kLoopFrame;
  bool running = true;
  for (std::size_t i = 0; running && i < list.size();) {
    while (i < list.size() && static_cast<uint8_t>(list[i]) <= ' ') ++i;
    std::size_t end = i;
    while (end < list.size() && static_cast<uint8_t>(list[end]) > ' ') ++end;
    const std::string item = list.substr(i, end - i);
    i = end;
    // Only blanks were left at the end of the list.
    if (item.empty()) continue;
    // A plain word is passed on as it stands, whether or not a file of that name exists.
    if (item.find_first_of("*?") == std::string::npos) {
      running = LoopBody(*slot, item, loop_line);
      continue;
    }
    const std::size_t dir_end = item.find_last_of("\\:");
    const std::string dir = dir_end == std::string::npos ? std::string() : item.substr(0, dir_end + 1);
    SearchRec rec;
    DosFindFirst(item, dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem, rec);
    while (running && dos.dos_error == 0) {
      running = LoopBody(*slot, dir + rec.name, loop_line);
      // The search goes on only after the body has run, so the loop tests the error state of this
      // search and not one left by the body's own commands.
      DosFindNext(rec);
    }
  }
  inst.loop_depth -= 1;
  inst.stack_used -= kLoopFrame;
  // Done before the check for an ended run, so the block is given back in both cases.
  FreeLoopBlock(*slot);
  if (!running) return;
  // Behind the matching "n": "m" and "<" lines open a level, "n" lines close one.
  int level = 1;
  std::size_t at = AfterLine(loop_line);
  for (; at < inst.image.size(); at = AfterLine(at)) {
    // The scan reads the raw lines without running them. It is also how an empty list passes over
    // its body.
    const std::string_view raw = RawLineAt(at);
    if (raw.size() >= 2 && raw[0] == 'Q' && raw[1] == 'U') break;
    if (!raw.empty() && (raw[0] == 'm' || raw[0] == '<')) ++level;
    if (!raw.empty() && raw[0] == 'n' && --level == 0) break;
  }
  // This is the closing line itself, or the line or image end at which the scan stopped without
  // finding one.
  inst.line = at;
}

// ---------------------------------------------------------------------------------------------
// The remaining commands and the table

void Nothing(std::string_view) {}
void Echo(std::string_view text) { DosWriteLn(text); }
void StringOnly(std::string_view text) {
  std::string value(text);
  ApplyStringFunctions(value);
}
void Quit(std::string_view) { Terminate(Reg('A')); }
void Program(std::string_view text) { LaunchProgram(text); }
void ShellLine(std::string_view text) { LaunchShellCommand(text); }

using Handler = void (*)(std::string_view);
constexpr int kFirstCode = '0', kLastCode = 'r';

struct Entry {
  std::string_view codes;
  Handler handler;
};
// Each character of the first text is a command code of its own; the handler gets the text after
// the code, and where several codes share one, it tells variants apart by the first character of
// that text.
constexpr Entry kHandlers[] = {
    {"0:CO\\_n", Nothing},   {"@", Echo},           {"5NY", Set},        {"I", ShowPath},
    {"6BP", Labels},         {"D", If},             {"T", Else},         {"U", While},
    {"V", Wend},             {"X", Branch},         {"m", ListLoop},
    {"18;?FHMRbdefghjkq", Program},                 {"Z", ShellLine},    {"l<", SelectDrive},
    {"7", Directory},        {"=", Colours},        {">[", Cursor},      {"ALSo", KeyInput},
    {"EJ", Pause},           {"9]", Choice},        {"W", Break},        {"3`", Sound},
    {"r", Wait},             {"Gci", StringOnly},   {"Q", Quit},
};

// Codes not listed stay null. A character outside the range would index past the array, which a
// constant expression does not allow, so the build fails.
constexpr std::array<Handler, kLastCode - kFirstCode + 1> MakeTable() {
  std::array<Handler, kLastCode - kFirstCode + 1> t{};
  for (const Entry& e : kHandlers)
    for (char c : e.codes) t[static_cast<std::size_t>(c - kFirstCode)] = e.handler;
  return t;
}
constexpr auto kTable = MakeTable();
static_assert(kTable['2' - kFirstCode] == nullptr && kTable['a' - kFirstCode] == nullptr);
static_assert(kTable['Z' - kFirstCode] == ShellLine && kTable['q' - kFirstCode] == Program);

// The second operand of a string comparison: up to the first blank.
std::string_view UpToBlank(std::string_view s) { return s.substr(0, s.find(' ')); }

// An empty text counts as all digits.
bool OnlyDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool FileExists(std::string_view path) {
  while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
  if (path.empty()) return false;
  SearchRec rec;
  // Read-only, hidden and system files count as present too.
  DosFindFirst(path, dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem, rec);
  return dos.dos_error == 0;
}

}  // namespace

void RunCommand(char code, std::string_view text) {
  // The cast keeps characters above 127 from turning negative. Codes outside the table or without
  // a handler are ignored.
  const int i = static_cast<uint8_t>(code) - kFirstCode;
  if (i < 0 || i >= static_cast<int>(kTable.size()) || kTable[static_cast<std::size_t>(i)] == nullptr) return;
  kTable[static_cast<std::size_t>(i)](text);
}

// The first character selects the test and the rest holds its operands. An empty text is false.
// Codes up to 2 compare only the low byte of A with the low byte of the operand.
bool TestCondition(std::string_view text) {
  if (text.empty()) return false;
  const auto code = static_cast<uint8_t>(text[0]);
  const std::string_view ops = text.substr(1);
  std::size_t pos = 0;
  const uint8_t errorlevel = Reg('A') & 0xFF;
  if (code < '2') return errorlevel >= (EvaluateExpression(ops, pos, 0, 0) & 0xFF);
  if (code == '2') return errorlevel < (EvaluateExpression(ops, pos, 0, 0) & 0xFF);
  if (code == '3') return FileExists(ops);
  if (code == '4') return !FileExists(ops);
  if (code == '5' || code == '6') {
    const std::size_t eq = ops.find('=');
    // Without "=" the whole text is the left side and is compared with an empty right side. Only
    // the right side ends at a blank.
    const std::string_view left = ops.substr(0, eq);
    const std::string_view right = eq == std::string_view::npos ? std::string_view() : UpToBlank(ops.substr(eq + 1));
    return SameText(left, right) == (code == '5');
  }
  if (code == '7') return OnlyDigits(ops);
  if (code == '8') return !OnlyDigits(ops);
  // The two reads share pos and must stay in this order, since the second operand starts where the
  // first ended.
  const uint16_t a = EvaluateExpression(ops, pos, 0, 0);
  const uint16_t b = EvaluateExpression(ops, pos, 0, 0);
  if (code <= 'A') return a < b;
  if (code == 'B') return a <= b;
  if (code == 'C') return a == b;
  if (code == 'D') return a >= b;
  if (code == 'E') return a > b;
  return a != b;
}

// A limit of 0 goes straight to ReadKey. G receives the scan code, or 0 on a timeout, when the
// returned key is 0 as well.
RawKey WaitKey(unsigned limit_s) {
  const uint64_t since = backend->clock_ms(false);
  if (limit_s != 0) {
    while (!KeyWaiting()) {
      if (Elapsed(since, limit_s)) {
        SetReg('G', 0);
        return 0;
      }
      // The idle call: the terminal is watched for a while (the headless clock just advances).
      PresentNow();
      const uint64_t before = backend->clock_ms(false);
      // Sleeps only if the poll returned at once and the clock stood still; otherwise the loop
      // would use a whole processor while waiting.
      if (!backend->poll_input(20) && backend->clock_ms(false) == before) backend->sleep_ms(20);
    }
  }
  const RawKey k = ReadKey();
  SetReg('G', k >> 8);
  // Ctrl-C asks whether to end the run. If so, the key is not passed on and callers look at
  // inst.stopped; if not, it is returned like any other.
  if ((k & 0xFF) == 3 && (k >> 8) == kScanC && AskAbort()) return 0;
  return k;
}

// Reads one entry and moves pos past it, so pos must be inside the list. The result has either a
// character or a scan code, the other being 0.
ChoiceKey ChoiceEntry(std::string_view list, std::size_t& pos) {
  const auto c = static_cast<uint8_t>(list[pos++]);
  // $1 to $9 are F1 to F9, from 0x3B on, and $0 is F10, 0x44. A "$" without a digit after it
  // stands for itself.
  if (c == '$' && pos < list.size() && list[pos] >= '0' && list[pos] <= '9') {
    const int n = list[pos++] - '0';
    return {0, static_cast<uint8_t>(n == 0 ? 0x44 : 0x3B + n - 1)};
  }
  switch (c) {
    case '@': return {0, kScanEnter};
    case '(': return {0, 0x47};
    case '^': return {0, 0x48};
    case '!': return {0, 0x49};
    case '{': return {0, 0x4B};
    case '}': return {0, 0x4D};
    case ')': return {0, 0x4F};
    case '_': return {0, 0x50};
    case '&': return {0, 0x51};
    // The umlauts and ß are matched by their place on the German keyboard, so Shift and the
    // character delivered do not matter.
    case 0x84: case 0x8E: return {0, 0x28};  // ä Ä
    case 0x94: case 0x99: return {0, 0x27};  // ö Ö
    case 0x81: case 0x9A: return {0, 0x1A};  // ü Ü
    case 0xE1: return {0, 0x0C};             // ß
    default: return {DosUpperChar(c), 0};
  }
}

void BuildNoteTable() {
  if (Reg('K') == 0) SetReg('K', kMeasuredSpeed);
  // K = 210 gives 371. The smallest factor Sound sets, 2, gives 39018, which still fits the 16
  // bits of the table.
  const unsigned top = kTopNoteBase / Reg('K');
  note_table[29] = static_cast<uint16_t>(top);
  for (int i = 0; i < 7; ++i) {
    unsigned inc = top;
    // Each step multiplies and drops the fraction: 371 becomes 350 after one semitone. The count
    // always starts again from the top note, so errors do not carry over from note to note.
    for (int s = 0; s < kSemitonesBelowTop[i]; ++s) inc = inc * kSemitone >> 16;
    note_table[22 + i] = static_cast<uint16_t>(inc);
    // Halving the increment lowers a note by an octave, seven places down in the table: i = 0
    // fills 22, then 15, 8 and 1.
    for (int octave = 1; octave <= 3; ++octave) note_table[22 + i - 7 * octave] = static_cast<uint16_t>(inc >> octave);
  }
}

unsigned NoteFrequency(int note) {
  // 0 stands for a rest. Numbers outside 1 to 29 and a table not yet built give the same, so the
  // caller stays silent.
  if (note < 1 || note > 29 || note_table[29] == 0) return 0;
  // Note 29 at K = 210 gives 371 * 369726 / 65536, that is 2093 Hz.
  return static_cast<unsigned>(static_cast<uint64_t>(note_table[static_cast<std::size_t>(note)]) * kPassesPerSecond / 65536);
}

void FreeLoopBlock(LoopSlot& slot) {
  // The size must equal the one ListLoop allocated. A slot without a block is simply reset.
  if (slot.block != nullptr) MemFree(slot.block, 256);
  slot = LoopSlot{};
}
