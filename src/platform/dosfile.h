// DOS text files and directories as the DOS text runtime presents them. Paths are DOS paths (code
// page 437, backslashes); the mapping of drives to host directories lives here too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// DOS error codes of the file layer.
namespace doserr {
inline constexpr uint16_t kOk = 0, kFileNotFound = 2, kPathNotFound = 3, kTooManyFiles = 4;
inline constexpr uint16_t kAccessDenied = 5, kInvalidHandle = 6, kInvalidDrive = 15;
inline constexpr uint16_t kNoMoreFiles = 18, kWriteFault = 29, kReadFault = 30, kFileExists = 80;
}  // namespace doserr

enum class FileMode : uint8_t { read, create, append };

struct TextFile {
  int fd = -1;                 // host file descriptor, -1 when closed
  FileMode mode = FileMode::read;
  std::string buffer;          // bytes read from the host and not yet taken, or waiting to be written
  std::size_t pos = 0;         // next byte of buffer to take (reading)
  bool at_end = false;         // the host file has no more bytes (or Ctrl-Z was met)
};

uint16_t TextOpen(TextFile& f, std::string_view dos_path, FileMode mode);  // 0 or a DOS error
// Reads one line of at most max_chars characters; the rest of the line is skipped. A line ends at
// CR LF, a lone CR or a lone LF; Ctrl-Z ends the file. False when the file was at its end.
bool TextReadLine(TextFile& f, std::string& line, std::size_t max_chars = 255);
// Reads the decimal number at the start of a line (leading blanks skipped) and skips the rest of
// the line. False when the line holds no number (the line is skipped all the same) or at the end.
bool TextReadNumber(TextFile& f, long& value);
bool TextEof(TextFile& f);
// Reads one byte; line ends arrive as their CR and LF bytes. False at the end of the file.
bool TextReadChar(TextFile& f, char& c);
int TextPeekChar(TextFile& f);  // the next byte without taking it, -1 at the end of the file
bool TextWrite(TextFile& f, std::string_view bytes);
bool TextWriteLine(TextFile& f, std::string_view line);  // the line, then CR LF
uint16_t TextClose(TextFile& f);
uint16_t DosLastError();  // the error of the last file operation that failed (0 after success)

// The current directory of the current drive in DOS form, e.g. "C:\KELM".
std::string DosCurrentDirectory();
