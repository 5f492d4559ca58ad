// pkunzip's unpacking of any bytes as an archive (C:\IN\F.ZIP) into C:\ZIEL, beside files outside
// the target:
//   - nothing on the drive outside C:\ZIEL is created, changed or removed;
//   - every entry in C:\ZIEL and below has a DOS name (8.3, capitals): no temporary file is left;
//   - the exit code is one of the four, and 0 exactly when no report line told of a failure.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "pkunzip/unzip.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

// The entries of a host directory and below except `left_out`, with the bytes of the files.
std::vector<std::string> Listing(const fs::path& dir, const fs::path& left_out) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == left_out) {
      it.disable_recursion_pending();
      continue;
    }
    out.push_back(fs::relative(it->path(), dir).string() + (it->is_regular_file() ? "=" + Slurp(it->path()) : "/"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& c = FuzzDrive();
  static const bool made = [&] {
    WriteHostFile(c / "DRAUSSEN.TXT", "bleibt");
    WriteHostFile(c / "BIBEL" / "1MOSE.TXT", "$1/1$ Am Anfang\r\n");
    return true;
  }();
  (void)made;
  const fs::path target = c / "ZIEL";
  std::error_code ignored;
  fs::remove_all(target, ignored);
  fs::create_directories(target);
  WriteHostFile(c / "IN" / "F.ZIP", Bytes(data, size));
  const std::vector<std::string> before = Listing(c, target);

  bool failure_told = false;
  const int code = Unzip("C:\\IN\\F.ZIP", "C:\\ZIEL", {"*.*"},
                         [&](std::string_view, bool error) { failure_told = failure_told || error; });
  FUZZ_CHECK(code >= unzip::kOk && code <= unzip::kNotWritten);
  FUZZ_CHECK((code == unzip::kOk) == !failure_told);
  FUZZ_CHECK(Listing(c, target) == before);
  for (const auto& e : fs::recursive_directory_iterator(target)) {
    const std::string name = e.path().filename().string();
    FUZZ_CHECK(IsValidShortName(name) && DosUpper(name) == name);
    FUZZ_CHECK(e.is_directory() || e.is_regular_file());
  }
  return 0;
}
