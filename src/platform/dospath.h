// The host side of DOS paths, for the platform's own use (the file layer opens what a DOS path
// names). Nothing above the platform sees host paths.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class PathUse : uint8_t {
  existing,  // every component must exist
  create,    // the last component may be missing: it then gets its DOS name in capitals
};

struct HostTarget {
  std::string path;  // host path of what the DOS path names
  bool exists;       // the host has it
  bool directory;    // it is a directory (the root of a drive included)
  bool regular;      // it is a regular file
  bool read_only;    // nobody may write it (the DOS read-only attribute)
};

// 0, or the DOS error: 2 file not found, 3 path not found (no drive, a missing or invalid
// directory, an invalid name), 5 access denied (a link that leads outside the drive).
uint16_t ResolveDosPath(std::string_view dos_path, PathUse use, HostTarget& target);
