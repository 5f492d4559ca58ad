// What every harness shares: a DOS world on the headless backend with drive C: in a temporary
// host directory made once per process (and removed at its end), every wait for a key answered
// with Esc, and the check that reports a broken property as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../tests/common/host_files.h"
#include "../tests/common/test_drives.h"
#include "platform/headless.h"
#include "platform/input.h"

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: the property does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// The host directory of drive C:; C:\ is the current directory (the host's stays as it was, so
// that libFuzzer finds its files).
inline const std::filesystem::path& FuzzDrive() {
  static const std::filesystem::path root = [] {
    ResetHeadless();
    // In the scratch directory of run_harness.sh, else in memory where the host has it: every
    // output is synced to its disk when closed.
    const char* scratch = std::getenv("KELM_FUZZ_TMP");
    std::string tmpl = scratch != nullptr && *scratch != 0 ? std::string(scratch) + "/kelm-fuzz-XXXXXX"
                       : std::filesystem::is_directory("/dev/shm") ? "/dev/shm/kelm-fuzz-XXXXXX"
                                                                   : "/tmp/kelm-fuzz-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl.data());
    static std::filesystem::path removed_at_exit = dir;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed_at_exit, ignored);
    });
    MapTestDrives(dir);  // the host's current directory is not on it: C:\ is current
    headless.on_wait = [] { PushKey(27); };
    return dir;
  }();
  return root;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
