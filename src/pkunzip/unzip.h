// Unpacking ZIP archives into DOS directories, over the drives of the platform layer. Entries
// keep their stored directories (made under the target as needed) and get their DOS names in
// capitals; an entry whose name would leave the target directory (a "..", an absolute path, a
// drive) is refused. Every file is written beside its target and takes its place only when it is
// whole: a damaged entry, a full disk or an unwritable target leaves no half-written file.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Exit codes.
namespace unzip {
inline constexpr int kOk = 0;          // every matching entry unpacked
inline constexpr int kSkipped = 1;     // an entry was refused or damaged; the others unpacked
inline constexpr int kNoArchive = 2;   // no archive, a damaged one, no target directory, a bad call
inline constexpr int kNotWritten = 3;  // a file could not be written (disk full, access denied)
}  // namespace unzip

// A line of the report (code page 437); error: it tells of a failure.
using ReportLine = std::function<void(std::string_view line, bool error)>;

// Unpacks the entries of the archive (a DOS path; .ZIP is added when the name has no extension
// and is not found) whose names match one of the DOS wildcard specs into the target directory.
int Unzip(std::string_view archive, std::string_view target, const std::vector<std::string>& specs,
          const ReportLine& report);
