// kelm4-command over any text: the line splitter, redirection, % expansion, IF, GOTO, CALL, FOR
// and the built-ins, on a scratch drive C: (with D:) that is made anew for every input. The
// input is a byte of choices, the text, and after a NUL what is typed at the console (answers
// to J/N questions, PAUSE, COPY CON). Bit 0 of the choice byte runs the text as the lines of a
// batch file C:\FUZZ.BAT called with arguments, else line by line at the prompt; bit 1 writes
// outputs under a temporary name. No host program ever starts: the process may not execute
// any (a sandbox filter refuses execve), and a batch stops after a few hundred lines.
//   - nothing beside the drives changes, and no temporary file is left on them;
//   - the interpreter ends with no batch running (unless EXIT ends it), its output and input given back, no file
//     descriptor left open, and an ERRORLEVEL of 0..255.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "command/command.h"
#include "fuzz_world.h"
#include "platform/dosfile.h"

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "no sandbox filter for this processor: the harness would start host programs"
#endif

// From here on the process cannot execute a program: execve and execveat fail with EPERM (the
// start of a program then fails as for a file that may not be run).
void ForbidPrograms() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#if defined(__x86_64__)
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 2, 0),  // the x32 numbers
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  FUZZ_CHECK(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0);
  FUZZ_CHECK(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0);
}

// While it lives no file grows past 256 KiB: a copy that doubles a file in a loop meets a full
// disk instead of filling the host's memory. Only while the interpreter runs: the fuzzer's own
// log and corpus are not limited.
struct SmallFiles {
  SmallFiles() {
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~SmallFiles() { setrlimit(RLIMIT_FSIZE, &old); }
  struct rlimit old {};
};

struct World {
  fs::path c, d, outside, printer;
};

const World& TheWorld() {
  static const World w = [] {
    const fs::path& root = FuzzDrive();
    ForbidPrograms();
    signal(SIGXFSZ, SIG_IGN);  // a write beyond the file size limit fails as on a full disk
    World world{root / "c", root / "d", root / "outside", root / "lpt1"};
    WriteHostFile(world.outside / "KEEP.TXT", "bleibt\r\n");
    setenv("KELM_LPT1", world.printer.c_str(), 1);
    return world;
  }();
  return w;
}

void MakeDrives(const World& w, std::string_view batch) {
  std::error_code ignored;
  fs::permissions(w.c / "NUR.TXT", fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(w.c, ignored);
  fs::remove_all(w.d, ignored);
  WriteHostFile(w.c / "A.TXT", "eins\r\n");
  WriteHostFile(w.c / "B.TXT", "zwei\r\n\x1a");
  WriteHostFile(w.c / "NUR.TXT", "fest");
  fs::permissions(w.c / "NUR.TXT", fs::perms::owner_read);
  WriteHostFile(w.c / "TEXTE" / "BRIEF.TXT", "Brief\r\n");
  WriteHostFile(w.c / "UNTER.BAT", "@ECHO unter %1 %2\r\nIF \"%1\"==\"\" GOTO ENDE\r\nSHIFT\r\n:ENDE\r\n");
  WriteHostFile(w.c / "FUZZ.BAT", batch);
  fs::create_directories(w.d / "LEER");
  WriteHostFile(w.printer, "");
  MapTestDrives(w.c, w.d);
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

bool TemporaryFileIn(const fs::path& dir) {
  std::error_code ignored;
  for (const auto& e : fs::recursive_directory_iterator(dir, ignored))
    if (e.path().filename().string().starts_with(".kelm4-")) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const World& w = TheWorld();
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::string_view rest = Bytes(data + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view text = rest.substr(0, nul);
  std::string typed(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));

  MakeDrives(w, text);
  text_files.unnamed_outputs = (choice & 2) == 0;
  InitInterpreter();
  interp.env = {"PATH=C:\\", "PROMPT=$P$G", "LW=A", "BPF=C:\\BIBEL"};
  interp.host_path.clear();
  std::string out;
  interp.captured = &out;
  interp.typed = &typed;
  interp.batch_lines_left = 300;
  const int descriptors = OpenDescriptors();

  int level = 0;
  {
    const SmallFiles limit;
    if (choice & 1) {
      level = RunCommandLine("FUZZ eins zwei,drei \"vier f\x81nf\" C:\\TEXTE\\BRIEF.TXT");
    } else {
      for (std::size_t at = 0; at < text.size() && !interp.exit_requested;) {
        const std::size_t nl = std::min(text.find_first_of("\r\n", at), text.size());
        level = RunCommandLine(text.substr(at, nl - at));
        at = nl + 1;
      }
    }
  }

  FUZZ_CHECK(level >= 0 && level <= 255);
  FUZZ_CHECK(interp.batches.empty() || interp.exit_requested);  // EXIT leaves the interpreter
  FUZZ_CHECK(interp.out == nullptr && interp.in == nullptr);
  FUZZ_CHECK(OpenDescriptors() == descriptors);
  FUZZ_CHECK(!TemporaryFileIn(w.c) && !TemporaryFileIn(w.d));
  FUZZ_CHECK(Slurp(w.outside / "KEEP.TXT") == "bleibt\r\n");
  int beside = 0;
  for (const auto& e : fs::directory_iterator(w.outside)) beside += e.path().filename() == "KEEP.TXT" ? 0 : 1;
  for (const auto& e : fs::directory_iterator(w.c.parent_path()))
    beside += e.path() == w.c || e.path() == w.d || e.path() == w.outside || e.path() == w.printer ? 0 : 1;
  FUZZ_CHECK(beside == 0);
  interp.captured = nullptr;
  interp.typed = nullptr;
  text_files.unnamed_outputs = true;
  return 0;
}
