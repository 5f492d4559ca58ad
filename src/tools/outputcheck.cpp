/*
 * Checks an output path against the caller's input files first, then against the program's own
 * data files.
 */
#include "tools/outputcheck.h"

#include "platform/dos.h"
#include "shell/config.h"

namespace {

constexpr std::string_view kDataFiles[] = {"KELM4.ABK", "KELM4.HLP", "KELM4.SZE"};

}  // namespace

bool OutputIsRead(std::string_view output, std::span<const std::string> reads) {
  for (const std::string& read : reads)
    if (DosSameFile(read, output)) return true;
  // The bare names are joined to the program directory because the current directory may be
  // another.
  for (std::string_view data : kDataFiles)
    if (DosSameFile(config.program_directory + "\\" + std::string(data), output)) return true;
  return false;
}
