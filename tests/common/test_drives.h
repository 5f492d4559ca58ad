// Tests map their own temporary host directories as DOS drives; nothing touches the user's drives.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"

// Maps drive C: to c_dir (and D: to d_dir when given; no other drive) and starts the DOS world
// from the host's current directory, as kelm4 does at start.
inline void MapTestDrives(const std::filesystem::path& c_dir, const std::filesystem::path& d_dir = {}) {
  for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("KELM_DRIVE_") + d).c_str());
  setenv("KELM_DRIVE_C", c_dir.c_str(), 1);
  if (!d_dir.empty()) setenv("KELM_DRIVE_D", d_dir.c_str(), 1);
  InitDos();
}
