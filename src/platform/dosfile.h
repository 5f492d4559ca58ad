// DOS text files as the DOS text runtime presents them, over the drives of dos.h. Paths are DOS
// paths (code page 437, backslashes).
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/dos.h"

// An output is never written in place. A created file is written to a file in the target's
// directory that has no name yet, which TextClose names and renames over the target only when
// every write reached the disk (the old file's permissions are kept); until then, and whenever
// the output fails or is abandoned, the old file stays as it was, byte for byte. A program that
// ends meanwhile, even one killed outright or by a power cut, leaves nothing beside it. Where the
// file system keeps no unnamed file, the output is written under a hidden temporary name
// (.kelm4-XXXXXX) instead, which an output that is abandoned removes. An append that fails, or is
// abandoned, is cut back to the file's old size. A fatal signal abandons every output still open.
enum class FileMode : uint8_t {
  read,    // an existing file, from its start
  create,  // a new file, or an existing one replaced when the new one is complete
  append,  // an existing file, written at its end (a Ctrl-Z at its end is overwritten)
};

struct TextFileLayer {
  bool unnamed_outputs;  // a created file is written unnamed while the host allows it; false
                         // (for tests) takes the hidden temporary name always
};
extern TextFileLayer text_files;

inline constexpr std::size_t kTextBlock = 64 * 1024;  // bytes taken from or given to the host at once

// Buffers the host reads into are aligned to 64 bytes: its copies into them are several times
// quicker than into the 16-byte alignment of an ordinary allocation.
inline constexpr std::align_val_t kBufferAlignment{64};
struct AlignedDelete {
  void operator()(char* p) const { ::operator delete[](p, kBufferAlignment); }
};
using AlignedBytes = std::unique_ptr<char[], AlignedDelete>;
inline AlignedBytes NewAlignedBytes(std::size_t n) { return AlignedBytes(new (kBufferAlignment) char[n]); }

struct TextFile {
  int fd = -1;                       // host file descriptor, -1 when closed
  FileMode mode = FileMode::read;    // how the file was opened
  AlignedBytes buffer;               // kTextBlock bytes: read and not yet taken, or waiting to be
                                     // written
  std::size_t pos = 0;               // next byte of the buffer to take (reading)
  int64_t base = 0;                  // offset in the file of the buffer's first byte (reading)
  std::size_t end = 0;               // bytes held in the buffer
  bool at_end = false;               // the host file has no more bytes (or Ctrl-Z was met, or a
                                     // read failed)
  bool write_failed = false;         // a write to the host failed: the close reports it
  bool binary = false;               // read every byte: a Ctrl-Z does not end the file
  uint16_t write_error = 0;          // the DOS error of that write: 39 disk full, 29 write fault
  int output = -1;                   // an output's entry in the table of unfinished outputs, -1
                                     // when reading or closed

  TextFile() = default;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;  // an output still open here is abandoned
  ~TextFile();                                     // likewise: it never takes effect unclosed
};

// 0 or a DOS error: 2 file not found, 3 path not found, 4 too many outputs open, 5 access
// denied (a directory, a read-only file for writing, a directory that takes no new file, or no
// file the host lets us open).
uint16_t TextOpen(TextFile& f, std::string_view dos_path, FileMode mode);
// Opens an existing file for reading every byte of it, a Ctrl-Z like any other (a binary copy).
uint16_t BinaryOpen(TextFile& f, std::string_view dos_path);
// Reads one line of at most max_chars characters; the rest of the line is skipped. A line ends at
// CR LF, a lone CR or a lone LF; Ctrl-Z ends the file. False when the file was at its end.
bool TextReadLine(TextFile& f, std::string& line, std::size_t max_chars = 255);
// Reads one line of a file's bytes held in memory (as TextReadRaw gives them) from pos on, as
// TextReadLine reads it from the file, and moves pos past its line end. False at the end.
bool TextLineIn(std::string_view bytes, std::size_t& pos, std::string& line, std::size_t max_chars = 255);
// Reads the decimal number at the start of a line (leading blanks skipped) and skips the rest of
// the line. False when the line holds no number (the line is skipped all the same) or at the end.
bool TextReadNumber(TextFile& f, long& value);
// The bytes of a file opened for reading that were read from the host and not yet taken, line
// ends included; when none are left the next block is read first. Empty at the end of the file
// (Ctrl-Z ends it too). A scanner walks them and then takes as many as it used.
// Scanners call these once a word, so the case of bytes in the buffer is inline.
std::string_view TextBufferedAfterBlock(TextFile& f);
inline std::string_view TextBuffered(TextFile& f) {
  if (f.pos < f.end && f.mode == FileMode::read) return {f.buffer.get() + f.pos, f.end - f.pos};
  return TextBufferedAfterBlock(f);
}
// n at most the size TextBuffered gave.
inline void TextTake(TextFile& f, std::size_t n) { f.pos += n <= f.end - f.pos ? n : f.end - f.pos; }
bool TextEof(TextFile& f);
// Reads one byte; line ends arrive as their CR and LF bytes. False at the end of the file.
bool TextReadChar(TextFile& f, char& c);
int TextPeekChar(TextFile& f);  // the next byte without taking it, -1 at the end of the file
// Takes the rest of the file as it stands (line ends included, up to a Ctrl-Z) into dest, at most
// max bytes; the number of bytes taken. When it is max, more may follow.
std::size_t TextReadRaw(TextFile& f, char* dest, std::size_t max);
// The size in bytes the host reports of an open file, -1 when it cannot tell.
int64_t TextSize(TextFile& f);
// Goes to the byte at an offset of a file open for reading (0 is its first byte); false when the
// host cannot.
bool TextSeek(TextFile& f, int64_t offset);
bool TextWrite(TextFile& f, std::string_view bytes);
bool TextWriteLine(TextFile& f, std::string_view line);  // the line, then CR LF
// Closes the file. An output takes effect here: 0 when every byte reached the disk, else the DOS
// error (39 disk full, 29 write fault, 5 the target could not be replaced) and the old file is
// as it was.
uint16_t TextClose(TextFile& f);
// Closes the file without letting an output take effect: a created file leaves the old one (or
// none) behind, an append is cut back to the old size. For a tool that fails or is cancelled
// midway.
void TextAbandon(TextFile& f);
// Abandons every output still open; safe in a signal handler (the terminal backend calls it on a
// fatal signal).
void TextAbandonAllOutputs();
// From now on a write past the host's file-size limit (ulimit -f) fails as on a full disk and is
// reported, instead of the limit's signal ending the program. Programs started afterwards get the
// signal at its default again (exec resets a caught signal).
void CatchFileSizeLimit();
// A file opened for reading as DOS's open-handle service does, for data that is no text (an
// archive): the handle (a host file descriptor that may be handed to a library, which then closes
// it), or the DOS error (2, 3, 5 as TextOpen).
uint16_t DosOpenHandle(std::string_view dos_path, int& handle);
void DosCloseHandle(int handle);
uint16_t DosLastError();  // the error of the last file operation that failed (0 after an open
                          // that succeeded)
