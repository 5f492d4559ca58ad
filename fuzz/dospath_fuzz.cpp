// DOS path resolution on a host tree with lower-case, long, colliding, hidden and non-CP437
// names and links, beside a directory no DOS path may reach. For any path:
//   - what it names lies inside the drive's host directory;
//   - every name the directory search finds resolves back to an existing entry, and is found
//     again under that name;
//   - a name to create is an 8.3 name in capitals, and once created it is the file the same path
//     opens.
// The input is the DOS path (code page 437).
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_world.h"
#include "platform/dos.h"
#include "platform/dospath.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Tree() {
  static const fs::path c = [] {
    const fs::path base = FuzzDrive();
    const fs::path c = base / "c";
    for (const char* f : {"bibel/1mose.txt", "Texte/Offenbarung des Johannes.txt", "Texte/readme.txt",
                          "Texte/README.TXT", "Texte/.hidden", "Texte/\xc3\x9c" "ber.txt",
                          "Texte/\xe6\x97\xa5\xe6\x9c\xac.txt", "Texte/TEXT1234.TXT", "KELM/KELM4.CFG"})
      WriteHostFile(c / f, "x");
    fs::create_directories(c / "Texte" / "sub");
    WriteHostFile(base / "outside" / "secret.txt", "geheim");
    fs::create_directory_symlink("../outside", c / "link");
    fs::create_directory_symlink("KELM", c / "inlink");
    fs::create_symlink("../outside/secret.txt", c / "Texte" / "geheim.txt");
    MapTestDrives(c);
    char real[PATH_MAX];
    return fs::path(realpath(c.c_str(), real));
  }();
  return c;
}

bool Inside(const std::string& host) {
  char real[PATH_MAX];
  if (realpath(host.c_str(), real) == nullptr) {  // not there (yet): its directory must be
    const std::string dir = fs::path(host).parent_path().string();
    if (realpath(dir.c_str(), real) == nullptr) return false;
  }
  const std::string r = real, root = Tree().string();
  return r.compare(0, root.size(), root) == 0 && (r.size() == root.size() || r[root.size()] == '/');
}

ino_t Inode(const std::string& host) {
  struct stat st = {};
  return stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tree();
  const std::string path(Bytes(data, size > 255 ? 255 : size));
  dos.current_drive = 2;
  dos.current[2] = {"Texte"};

  HostTarget found;
  if (ResolveDosPath(path, PathUse::existing, found) == 0) {
    FUZZ_CHECK(found.exists && Inside(found.path));
    HostTarget again;  // creating the same path names the same file
    FUZZ_CHECK(ResolveDosPath(path, PathUse::create, again) == 0 && again.exists);
    FUZZ_CHECK(Inode(again.path) == Inode(found.path));
  }

  HostTarget created;
  if (ResolveDosPath(path, PathUse::create, created) == 0 && !created.exists) {
    FUZZ_CHECK(Inside(created.path));
    const std::string name = fs::path(created.path).filename().string();
    FUZZ_CHECK(!name.empty());
    const int fd = ::open(created.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      ::close(fd);
      HostTarget opened;
      const uint16_t err = ResolveDosPath(path, PathUse::existing, opened);
      FUZZ_CHECK(err == 0 && Inode(opened.path) == Inode(created.path));
      SearchRec rec;
      DosFindFirst(path, dosattr::kAnyFile, rec);
      FUZZ_CHECK(dos.dos_error == 0 && IsValidShortName(rec.name) && rec.name == DosUpper(rec.name));
      ::unlink(created.path.c_str());
    }
  }

  // Every name found resolves back and is found again under it.
  const std::size_t sep = path.find_last_of("\\/:");
  const std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  SearchRec rec;
  int n = 0;
  for (DosFindFirst(path, dosattr::kAnyFile, rec); dos.dos_error == 0 && n < 64; DosFindNext(rec), ++n) {
    if (rec.name == "." || rec.name == "..") continue;
    HostTarget back;
    FUZZ_CHECK(ResolveDosPath(dir + rec.name, PathUse::existing, back) == 0 && Inside(back.path));
    SearchRec again;
    DosFindFirst(dir + rec.name, dosattr::kAnyFile, again);
    FUZZ_CHECK(dos.dos_error == 0 && again.name == rec.name);
  }
  return 0;
}
