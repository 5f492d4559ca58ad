// pkunzip ARCHIV [ZIELVERZEICHNIS] [DATEIEN ...]: unpacks a ZIP archive into a directory; paths
// are DOS paths over the drives of KELM_DRIVE_A ... Z, the files wildcard names (*.* all).
#include <unistd.h>

#include <string>
#include <vector>

#include "pkunzip/unzip.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"
#include "platform/memory.h"

namespace {

void Say(std::string_view line, bool error) {
  const std::string text = cp437::ToUtf8Text(line) + "\n";
  const int fd = error ? STDERR_FILENO : STDOUT_FILENO;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool LooksLikeDirectory(std::string_view arg) {
  if (arg.find_first_of("*?") != std::string_view::npos) return false;
  if (!arg.empty() && (arg.back() == '\\' || arg.back() == ':')) return true;
  SearchRec rec;
  DosFindFirst(std::string(arg) + "\\*.*", dosattr::kAnyFile, rec);
  return dos.dos_error != doserr::kPathNotFound;
}

}  // namespace

int main(int argc, char** argv) {
  InitMemory();
  InitDos();
  CatchFileSizeLimit();  // a file past ulimit -f is a failed write (exit code 3)
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(cp437::FromUtf8(argv[i]));
  if (args.empty() || args[0].empty() || args[0][0] == '-') {
    Say("Aufruf: pkunzip ARCHIV [ZIELVERZEICHNIS] [DATEIEN ...]", true);
    return 2;
  }
  std::string target;
  std::size_t first_spec = 1;
  if (args.size() > 1 && LooksLikeDirectory(args[1])) {
    target = args[1];
    first_spec = 2;
  }
  const std::vector<std::string> specs(args.begin() + static_cast<std::ptrdiff_t>(first_spec), args.end());
  return Unzip(args[0], target, specs, Say);
}
