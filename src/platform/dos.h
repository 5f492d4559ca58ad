// The DOS world on the host: drives A: to Z: mapped to host directories, a current directory per
// drive and one current drive, DOS paths, the directory search (find first / find next), rename,
// delete, make / remove / change directory, and free memory.
//
// Paths are DOS paths in code page 437: an optional drive letter and colon, backslashes, "." and
// "..", relative to the drive's current directory. Every component is matched against the host
// directory without regard to case (an exact match first); host names that are no valid 8.3 names
// are also reachable by their short alias (NAME~1.EXT); a name found under no spelling is cut to
// 8.3, as DOS does, and looked up again. A path never leads outside the host
// directory of its drive. Files and directories created here get their DOS name in capitals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error codes.
namespace doserr {
inline constexpr uint16_t kOk = 0, kFileNotFound = 2, kPathNotFound = 3, kTooManyFiles = 4;
inline constexpr uint16_t kAccessDenied = 5, kInvalidHandle = 6, kInvalidDrive = 15;
inline constexpr uint16_t kCurrentDirectory = 16, kNotSameDevice = 17, kNoMoreFiles = 18;
inline constexpr uint16_t kWriteFault = 29, kReadFault = 30, kDiskFull = 39, kFileExists = 80;
}  // namespace doserr

// DOS file attributes.
namespace dosattr {
inline constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolumeId = 0x08;
inline constexpr uint8_t kDirectory = 0x10, kArchive = 0x20, kAnyFile = 0x3F;
}  // namespace dosattr

inline constexpr int kDriveCount = 26;

struct DosWorld {
  std::string root[kDriveCount];                  // host directory of drive A: ... Z: (absolute,
                                                  // links resolved); empty: no such drive
  std::vector<std::string> current[kDriveCount];  // host names from the root down to the drive's
                                                  // current directory (empty: the root)
  int current_drive;                              // 0 = A:, 2 = C:
  uint16_t dos_error;                             // the shared DOS error: result of the last
                                                  // directory search (0 found, else the DOS error
                                                  // code), environment lookup or program start
};
extern DosWorld dos;

// No drive at all, C: current, DOS error 0 (the state of a test before it maps drives).
void ResetDos();
// Maps the drives from KELM_DRIVE_A ... KELM_DRIVE_Z; C: defaults to $XDG_DATA_HOME/kelm4/c
// (~/.local/share/kelm4/c), created when missing. The current drive and directory become those of
// the host's current directory when it lies inside a drive; otherwise C:\KELM when it exists,
// else C:\.
void InitDos();

char DosCurrentDrive();                       // 'A' ... 'Z'
bool DosDriveExists(char letter);
uint16_t DosSetCurrentDrive(char letter);     // 0, or 15 for a drive that does not exist
std::string DosCurrentDirectory();            // of the current drive, e.g. "C:\KELM" or "C:\"
uint16_t DosDriveDirectory(char letter, std::string& directory);  // the same for any drive
// Makes the directory the current one of its drive (the current drive stays as it is).
uint16_t DosChDir(std::string_view path);
uint16_t DosMkDir(std::string_view path);     // 5 when the name exists already
uint16_t DosRmDir(std::string_view path);     // 5 when not empty, 16 for a current directory
// Renames a file within its drive (into another directory too) or a directory in its parent.
// 5 when the new name exists, 17 for another drive.
uint16_t DosRename(std::string_view from, std::string_view to);
uint16_t DosDelete(std::string_view path);    // files only; 5 for read-only files and directories
// True when both paths name one existing file: the same name in another spelling or through
// another directory, or another link to it, or a name DOS cuts to 8.3 ("1MOSE.TXTX" is
// 1MOSE.TXT), exactly as creating the name would resolve it. A tool checks this before it creates
// a file that would replace one it still reads.
bool DosSameFile(std::string_view a, std::string_view b);

struct DosDirEntry {
  std::string name;  // DOS name in capitals: the 8.3 name or the short alias
  uint8_t attr;      // DOS attributes (dosattr)
  uint32_t time;     // packed DOS date (high word) and time (low word) of the last change
  int32_t size;      // size in bytes (files beyond 2 GiB show 2 GiB - 1)
};

struct SearchRec {
  std::string name;                 // the entry found: DOS name
  uint8_t attr = 0;                 // its attributes
  uint32_t time = 0;                // its packed date and time
  int32_t size = 0;                 // its size
  std::vector<DosDirEntry> found;   // all entries of the search, in order
  std::size_t next = 0;             // the next entry DosFindNext delivers
};

// What a directory search looks up of each entry it finds.
enum class SearchDetail : uint8_t {
  full,   // its attributes, size and time, as DOS gives them
  kinds,  // its name and kind only, for a caller that wants no more (a list of names): the
          // directory, archive, hidden and system bits of attr as the host's directory read tells
          // them, while the read-only bit, the size and the time stay 0; an entry whose kind the
          // directory read does not tell, a link, and a name searched without wildcards are looked
          // up in full
};

// Finds the first entry for a path whose last part may hold the wildcards * and ?. Normal,
// read-only and archive files are always found; hidden and system files and directories only
// when attr asks for them. "." and ".." come first in a subdirectory, never in a drive's root.
// Sets dos.dos_error: 0 found, 3 path not found, 18 no (more) entries.
void DosFindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec, SearchDetail detail = SearchDetail::full);
void DosFindNext(SearchRec& rec);
// Whether a file name matches a wildcard pattern as the directory search matches it ("*.*" every
// name, "*" the rest of the name or of the extension, "?" one character; without regard to case).
bool DosNameMatches(std::string_view pattern, std::string_view name);

// The date (DOS get-date service): year (e.g. 1994), month 1-12, day 1-31, weekday 0 = Sunday.
struct DosDate {
  int year, month, day, weekday;
};
DosDate DosGetDate();

// The bytes still free on the drive (what the host lets this user write there); -1 for a drive
// that does not exist.
int64_t DosDiskFree(char letter);

int64_t DosFreeMemory();        // free dynamic memory in bytes (the memory gauge)
int64_t DosLargestFreeBlock();  // the largest free block of it

// Name rules, also used by the file layer.
uint8_t DosUpperChar(uint8_t c);           // capitals of code page 437 (umlauts included)
std::string DosUpper(std::string_view s);
bool IsValidShortName(std::string_view name);  // an 8.3 name of valid characters (any case)
