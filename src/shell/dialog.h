// The dialogs every tool of the main program shares: shadowed dialog windows on the window stack,
// the restoring of the main screen after a tool, the message box, the numbered error messages of
// ShowError (the one way failures reach the user), and the line queue that collects output lines
// in dynamic memory until a tool writes them to its file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

// The numbers of ShowError's messages.
namespace err {
inline constexpr int kPressKey = 0;               // "Bitte Taste drücken."
inline constexpr int kFileNotFound = 1;           // "Fehler: Datei nicht gefunden!"
inline constexpr int kCannotOpen = 2;             // "Fehler: Datei kann nicht geöffnet werden!"
inline constexpr int kNoCommandInterpreter = 3;   // "Fehler: COMMAND.COM nicht verfügbar!"
inline constexpr int kPrinterNotReady = 4;        // "Fehler: Drucker nicht bereit! ..."
inline constexpr int kWrongDirectory = 5;         // "Fehler: Falsches Verzeichnis!"
inline constexpr int kWrongInput = 6;             // "Fehler: Falsche Eingabe"
inline constexpr int kProgramPathWrong = 7;       // "Fehler: Kelm-Pfad falsch angegeben? ..."
inline constexpr int kWrongDrive = 9;             // "Fehler: Falsche Laufwerksangabe!"
inline constexpr int kMemoryTooSmall = 10;        // "Fehler: Speicher ist zu klein! ..."
inline constexpr int kPickFileNotFound = 11;      // ".PIK Datei nicht gefunden!"
inline constexpr int kNoColoursInMonochrome = 12; // "Bei S/W Darstellung keine Farbeinstellung möglich."
inline constexpr int kCannotOpenOrExists = 15;    // "Fehler: Datei kann nicht geöffnet werden oder ..."
inline constexpr int kSameFile = 16;              // "Fehler: Ziel und Quelle sind dieselbe Datei!"
inline constexpr int kDiskFull = 17;              // "Fehler: Datenträger voll! Datei nicht gespeichert."
inline constexpr int kWriteFault = 18;            // "Fehler: Schreibfehler! Datei nicht gespeichert."
inline constexpr int kCannotDelete = 19;          // "Fehler: Datei kann nicht gelöscht werden: ..."
inline constexpr int kOverflowEntry = 20;         // "Überlauf! Kein Dateiname: ..."
}  // namespace err

// One line of the line queue, in dynamic memory.
struct QueuedLine {
  QueuedLine* next;  // the next newer line, nullptr for the newest
  uint8_t* text;     // text block of at most 80 characters
};

// Output lines collected first in, first out.
struct LineQueue {
  QueuedLine* first;  // oldest line, nullptr when the queue is empty
  QueuedLine* last;   // newest line
};

struct Dialogs {
  int window_count;       // stack windows opened by the shadowed dialogs and not yet closed
  LineQueue line_queue;   // lines a tool writes to its output file at its end
  bool memory_full_flag;  // the line queue ran out of memory; its further lines are dropped
};
extern Dialogs dialogs;

inline constexpr int kQueuedLineWidth = 80;     // a queued line holds at most 80 characters
inline constexpr int64_t kLineQueueReserve = 200;  // free bytes a new queued line must leave

// On while shadowed dialog windows are open.
inline bool ShellWindowsOpen() { return dialogs.window_count > 0; }

// A black shadow one column right and one row down, then the window with a single frame and no
// title in attr; output goes into the window. Two stack entries. False when it could not open
// (nothing is left open then and the window count is unchanged).
bool OpenShadowWindow(uint8_t attr, int x1, int y1, int x2, int y2);
// The same with a double frame and the title.
bool OpenTitledWindow(uint8_t attr, int x1, int y1, int x2, int y2, std::string_view title);
// Closes the newest shadowed dialog; when it was the last, the footer shows the function-key bar.
void CloseShadowWindow();
// Closes every shadowed dialog window and repaints the status panel.
void CloseAllShadowWindows();
// Closes the shadowed dialogs still open, gives the whole screen back in the menu colour and,
// while the main screen is shown, repaints it. Most tools end with it.
void RestoreMainScreen();
// The shadowed message box (2,20)-(78,22); output area the whole screen, cursor at (4,21) inside
// the box, attribute the menu colour. False when the box could not open.
bool OpenMessageBox();
// The same box drawn straight onto the screen, not on the window stack.
void DrawMessageBox();

// Shows message `number` in the message box, sounds the error tone, waits for a key (into the
// answer key) and closes every shadowed dialog window. A number without a message shows the
// empty box.
void ShowError(int number);
// Message `number` as the box shows it, "Fehler: " included; empty for a number without a message.
std::string ErrorMessageText(int number);
// Reports an output that did not reach the disk whole (the old file, if any, is unchanged):
// message 17 for a full disk (DOS error 39), else message 18.
void ShowWriteError(uint16_t dos_error);

void ClearLineQueue();  // empties the line queue, releasing its lines
// Appends a line, cut at 80 characters, while more than 200 bytes are free. The first time memory
// runs short the user is told "Speicher voll!" and asked for a key; from then on (until the
// memory-full flag is cleared) lines are dropped silently.
void QueueLine(std::string_view text);
inline bool LineQueueEmpty() { return dialogs.line_queue.first == nullptr; }
// Writes the queued lines oldest first, each with CR LF, to the file the caller opened for
// writing, and closes it; the queue is empty afterwards. 0, or the DOS error of the first write
// or of the close that failed (the lines are released all the same).
uint16_t WriteLineQueue(TextFile& file);
