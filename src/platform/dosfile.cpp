#include "platform/dosfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include "platform/dospath.h"
#include "platform/simd.h"

TextFileLayer text_files = {true};

namespace {

uint16_t last_error = 0;  // the DOS error of the last failed operation

uint16_t Fail(uint16_t err) {
  last_error = err;
  return err;
}

// Called when every byte of the buffer has been taken.
bool Fill(TextFile& f) {
  f.base += static_cast<int64_t>(f.end);
  f.pos = f.end = 0;
  if (f.at_end) return false;
  ssize_t n;
  do n = ::read(f.fd, f.buffer.get(), kTextBlock);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    f.at_end = true;
    if (n < 0) last_error = doserr::kReadFault;
    return false;
  }
  f.end = static_cast<std::size_t>(n);
  if (const void* z = f.binary ? nullptr : std::memchr(f.buffer.get(), '\x1a', f.end)) {
    f.end = static_cast<std::size_t>(static_cast<const char*>(z) - f.buffer.get());
    f.at_end = true;
  }
  return f.end > 0;
}

// The offset of the first CR or LF in the n bytes at p, or n. Lines are short, so both are looked
// for in one pass.
std::size_t LineEnd(const char* p, std::size_t n) { return simd::FindEither(p, n, '\r', '\n'); }

bool Available(TextFile& f) { return f.pos < f.end || Fill(f); }

void SkipLineEnd(TextFile& f) {
  if (!Available(f)) return;
  const char c = f.buffer[f.pos];
  if (c == '\r') {
    f.pos += 1;
    if (Available(f) && f.buffer[f.pos] == '\n') f.pos += 1;
  } else if (c == '\n') {
    f.pos += 1;
  }
}

// The DOS error of a write the host refused: a full disk (or a quota, or a file size limit), or
// any other write fault.
uint16_t WriteError(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG ? doserr::kDiskFull : doserr::kWriteFault;
}

void FailWrite(TextFile& f, uint16_t err) {
  if (!f.write_failed) f.write_error = err;
  f.write_failed = true;
  last_error = f.write_error;
}

bool WriteOut(TextFile& f, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(f.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FailWrite(f, n == 0 ? doserr::kDiskFull : WriteError(errno));
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Flush(TextFile& f) {
  const bool ok = WriteOut(f, f.buffer.get(), f.end);
  f.end = 0;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Unfinished outputs: every output open for writing has an entry, so that a fatal signal can
// still remove a named temporary file or cut an append back (an unnamed file goes by itself).
// The signal handler reads only the entries that are complete (in_use set last) and calls only
// unlink, ftruncate and pwrite.

struct UnfinishedOutput {
  volatile sig_atomic_t in_use;  // the entry describes an open output
  int fd;                        // its host file descriptor
  char* temporary;               // created file under a temporary name: that name (malloc); null
                                 // for an unnamed file and an append
  char* target;                  // created file: the host file it replaces when complete (malloc);
                                 // null for an append
  bool target_existed;           // created file: the target was there when the output was opened
  off_t old_size;                // append: the size to cut the file back to
  bool old_ctrl_z;               // append: a Ctrl-Z ended the file and was written over
};
constexpr int kMaxOutputs = 16;
UnfinishedOutput outputs[kMaxOutputs];

int TakeOutputEntry() {
  for (int i = 0; i < kMaxOutputs; ++i)
    if (!outputs[i].in_use) return i;
  return -1;
}

void ReleaseOutputEntry(int i) {
  UnfinishedOutput& o = outputs[i];
  o.in_use = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::free(o.temporary);
  std::free(o.target);
  o = UnfinishedOutput{};
}

// Puts an append back as it was before it was opened (safe in a signal handler).
void CutBack(const UnfinishedOutput& o) {
  if (ftruncate(o.fd, o.old_size) == 0 && o.old_ctrl_z) (void)!pwrite(o.fd, "\x1a", 1, o.old_size);
}

// An append overwrites the Ctrl-Z that ends a DOS text file, or the text would stay unseen; true
// when there was one.
bool DropTrailingCtrlZ(int fd, off_t& size) {
  struct stat st;
  char last = 0;
  size = fstat(fd, &st) == 0 ? st.st_size : 0;
  if (size > 0 && pread(fd, &last, 1, size - 1) == 1 && last == '\x1a' && ftruncate(fd, size - 1) == 0) {
    size -= 1;
    return true;
  }
  return false;
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string HostDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path through which the host links an unnamed file that fd holds into a directory.
std::string UnnamedFilePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file of the host in `directory`, which can be given a name later; -1 where the file
// system keeps none (or the host cannot name one afterwards).
int OpenUnnamed(const std::string& directory) {
  if (!text_files.unnamed_outputs) return -1;
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;  // not on this file system (or this kernel); the named way says why not
  char link[PATH_MAX];
  if (readlink(UnnamedFilePath(fd).c_str(), link, sizeof link) <= 0) {  // no /proc to name it by
    ::close(fd);
    return -1;
  }
  return fd;
}

// A name beside `target` that is most likely free: ".kelm4-" and six random letters or digits,
// as mkostemp names its files (the caller tries another when it is taken).
std::string TemporaryName(const std::string& target) {
  std::string name = HostDirectoryOf(target) + "/.kelm4-XXXXXX";
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint32_t counter = 0;  // where the host has no random bytes yet: the process and a count
  uint32_t random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    for (uint32_t& r : random) r = static_cast<uint32_t>(getpid()) * 7919u + counter++;
  for (std::size_t i = 0; i < std::size(random); ++i)
    name[name.size() - std::size(random) + i] = kLetters[random[i] % (sizeof kLetters - 1)];
  return name;
}

// Gives the complete unnamed file of an output its target's name: linked straight in where no
// file has the name, else linked beside it under a temporary name and renamed over it. No
// catchable signal comes between the link and the rename. 0 or the DOS error.
uint16_t NameUnnamed(const UnfinishedOutput& o) {
  const std::string unnamed = UnnamedFilePath(o.fd);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  uint16_t err = 0;
  if (o.target_existed || linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, o.target, AT_SYMLINK_FOLLOW) != 0) {
    if (!o.target_existed && errno != EEXIST) {
      err = errno == ENOSPC || errno == EDQUOT ? doserr::kDiskFull : doserr::kAccessDenied;
    } else {
      std::string temp;
      int linked = -1;
      for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
        temp = TemporaryName(o.target);
        linked = linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) break;
      }
      if (linked != 0) {
        err = errno == ENOSPC || errno == EDQUOT ? doserr::kDiskFull : doserr::kAccessDenied;
      } else if (rename(temp.c_str(), o.target) != 0) {
        err = doserr::kAccessDenied;
        unlink(temp.c_str());
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return err;
}

// Opens the file an output is written to beside the host file `target` (an existing one reached
// through links is the file they lead to): unnamed where the host keeps such a file, else under
// a temporary name; and enters it as an unfinished output.
uint16_t OpenTemporary(TextFile& f, std::string target, bool exists) {
  struct stat old = {};
  if (exists) {
    char real[PATH_MAX];
    if (realpath(target.c_str(), real) == nullptr || stat(real, &old) != 0) return doserr::kAccessDenied;
    target = real;
  }
  const int entry = TakeOutputEntry();
  if (entry < 0) return doserr::kTooManyFiles;
  std::string temp;
  int fd = OpenUnnamed(HostDirectoryOf(target));
  if (fd < 0) {
    temp = HostDirectoryOf(target) + "/.kelm4-XXXXXX";
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? doserr::kTooManyFiles : doserr::kAccessDenied;
  }
  // The new file gets the old one's permissions (and owner, where the host allows it).
  if (exists) {
    (void)!fchown(fd, old.st_uid, old.st_gid);
    fchmod(fd, old.st_mode & 07777);
  } else {
    fchmod(fd, NewFileMode());
  }
  UnfinishedOutput& o = outputs[entry];
  o.fd = fd;
  o.temporary = temp.empty() ? nullptr : strdup(temp.c_str());
  o.target = strdup(target.c_str());
  o.target_existed = exists;
  if ((!temp.empty() && o.temporary == nullptr) || o.target == nullptr) {
    ::close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    ReleaseOutputEntry(entry);
    return doserr::kTooManyFiles;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  o.in_use = 1;
  f.fd = fd;
  f.output = entry;
  return 0;
}

uint16_t OpenAppend(TextFile& f, const std::string& path) {
  const int entry = TakeOutputEntry();
  if (entry < 0) return doserr::kTooManyFiles;
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? doserr::kFileNotFound : errno == EMFILE || errno == ENFILE ? doserr::kTooManyFiles : doserr::kAccessDenied;
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return doserr::kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  UnfinishedOutput& o = outputs[entry];
  o.fd = fd;
  o.old_ctrl_z = DropTrailingCtrlZ(fd, o.old_size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  o.in_use = 1;
  f.fd = fd;
  f.output = entry;
  return 0;
}

// Ends an output: committed, it takes effect (the file written named as the target, replacing
// it); otherwise, or when a byte did not reach the disk, the file written goes and an append is
// cut back. 0 or the DOS error.
uint16_t FinishOutput(TextFile& f, bool commit) {
  UnfinishedOutput& o = outputs[f.output];
  uint16_t err = 0;
  if (commit) {
    if (!Flush(f) || f.write_failed) err = f.write_error != 0 ? f.write_error : doserr::kWriteFault;
    if (err == 0 && fsync(f.fd) != 0 && errno != EINVAL) err = WriteError(errno);
  }
  const bool keep = commit && err == 0;
  if (o.target != nullptr && o.temporary == nullptr) {  // unnamed: a name only when complete
    if (keep) err = NameUnnamed(o);
    ::close(f.fd);  // after fsync the bytes are on the disk; unnamed, the file goes with it
  } else if (o.temporary != nullptr) {
    if (::close(f.fd) != 0 && keep) err = WriteError(errno);
    if (err == 0 && keep && rename(o.temporary, o.target) != 0) err = doserr::kAccessDenied;
    if (!keep || err != 0) unlink(o.temporary);
  } else {
    if (!keep) CutBack(o);
    ::close(f.fd);  // after fsync the bytes are on the disk, whatever the close says
  }
  ReleaseOutputEntry(f.output);
  f.output = -1;
  f.fd = -1;
  return err;
}

void Release(TextFile& f, bool commit) {
  if (f.fd >= 0) {
    if (f.output >= 0)
      FinishOutput(f, commit);
    else
      ::close(f.fd);
  }
  f.fd = -1;
}

}  // namespace

TextFile::TextFile(TextFile&& other) noexcept
    : fd(other.fd), mode(other.mode), buffer(std::move(other.buffer)), pos(other.pos),
      base(other.base), end(other.end), at_end(other.at_end), write_failed(other.write_failed),
      write_error(other.write_error), output(other.output) {
  other.fd = -1;
  other.output = -1;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this == &other) return *this;
  Release(*this, false);
  fd = other.fd;
  mode = other.mode;
  buffer = std::move(other.buffer);
  pos = other.pos;
  base = other.base;
  end = other.end;
  at_end = other.at_end;
  write_failed = other.write_failed;
  write_error = other.write_error;
  output = other.output;
  other.fd = -1;
  other.output = -1;
  return *this;
}

TextFile::~TextFile() { Release(*this, false); }

namespace {

// Opens a regular host file for reading; 0 or the DOS error.
uint16_t OpenForReading(const std::string& path, int& handle) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never wait on what
                                                                           // is not a plain file
  if (fd < 0) return errno == ENOENT ? doserr::kFileNotFound : errno == EMFILE || errno == ENFILE ? doserr::kTooManyFiles : doserr::kAccessDenied;
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return doserr::kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return 0;
}

}  // namespace

uint16_t DosOpenHandle(std::string_view dos_path, int& handle) {
  handle = -1;
  HostTarget t;
  const uint16_t err = ResolveDosPath(dos_path, PathUse::existing, t);
  if (err != 0) return Fail(err);
  if (t.directory || !t.regular) return Fail(doserr::kAccessDenied);
  if (const uint16_t e = OpenForReading(t.path, handle); e != 0) return Fail(e);
  last_error = 0;
  return 0;
}

void DosCloseHandle(int handle) {
  if (handle >= 0) ::close(handle);
}

uint16_t TextOpen(TextFile& f, std::string_view dos_path, FileMode mode) {
  f = TextFile{};
  HostTarget t;
  const uint16_t err = ResolveDosPath(dos_path, mode == FileMode::create ? PathUse::create : PathUse::existing, t);
  if (err != 0) return Fail(err);
  if (t.exists && (t.directory || !t.regular)) return Fail(doserr::kAccessDenied);
  if (t.exists && mode != FileMode::read && t.read_only) return Fail(doserr::kAccessDenied);
  if (mode == FileMode::create) {
    if (const uint16_t e = OpenTemporary(f, t.path, t.exists); e != 0) return Fail(e);
  } else if (mode == FileMode::append) {
    if (const uint16_t e = OpenAppend(f, t.path); e != 0) return Fail(e);
  } else {
    if (const uint16_t e = OpenForReading(t.path, f.fd); e != 0) return Fail(e);
  }
  f.mode = mode;
  f.buffer = NewAlignedBytes(kTextBlock);
  last_error = 0;
  return 0;
}

uint16_t BinaryOpen(TextFile& f, std::string_view dos_path) {
  const uint16_t err = TextOpen(f, dos_path, FileMode::read);
  f.binary = err == 0;
  return err;
}

bool TextReadLine(TextFile& f, std::string& line, std::size_t max_chars) {
  line.clear();
  if (f.fd < 0 || f.mode != FileMode::read || !Available(f)) return false;
  for (;;) {
    const char* start = f.buffer.get() + f.pos;
    const std::size_t n = f.end - f.pos;
    const std::size_t k = LineEnd(start, n);
    if (line.size() < max_chars) line.append(start, std::min(k, max_chars - line.size()));
    f.pos += k;
    if (k < n || !Fill(f)) break;  // a line end, or the end of the file
  }
  SkipLineEnd(f);
  return true;
}

bool TextLineIn(std::string_view bytes, std::size_t& pos, std::string& line, std::size_t max_chars) {
  line.clear();
  if (pos >= bytes.size()) return false;
  const char* start = bytes.data() + pos;
  const std::size_t n = bytes.size() - pos;
  const std::size_t k = LineEnd(start, n);
  line.assign(start, std::min(k, max_chars));
  pos += k;
  if (k < n) pos += start[k] == '\r' && k + 1 < n && start[k + 1] == '\n' ? 2 : 1;  // CR LF, CR or LF
  return true;
}

bool TextReadNumber(TextFile& f, long& value) {
  std::string line;
  if (!TextReadLine(f, line, 255)) return false;
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  long v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    if (v < LONG_MAX / 10 - 10) v = v * 10 + (line[i] - '0');
    ++i;
  }
  value = negative ? -v : v;
  return true;
}

// When every buffered byte was taken: the next block from the host.
std::string_view TextBufferedAfterBlock(TextFile& f) {
  if (f.fd < 0 || f.mode != FileMode::read || !Available(f)) return {};
  return {f.buffer.get() + f.pos, f.end - f.pos};
}

bool TextEof(TextFile& f) { return f.fd < 0 || f.mode != FileMode::read || !Available(f); }

bool TextReadChar(TextFile& f, char& c) {
  if (f.fd < 0 || f.mode != FileMode::read || !Available(f)) return false;
  c = f.buffer[f.pos++];
  return true;
}

int TextPeekChar(TextFile& f) {
  if (f.fd < 0 || f.mode != FileMode::read || !Available(f)) return -1;
  return static_cast<unsigned char>(f.buffer[f.pos]);
}

std::size_t TextReadRaw(TextFile& f, char* dest, std::size_t max) {
  if (f.fd < 0 || f.mode != FileMode::read) return 0;
  std::size_t taken = std::min(f.end - f.pos, max);
  std::memcpy(dest, f.buffer.get() + f.pos, taken);
  f.pos += taken;
  if (f.pos < f.end || f.at_end) return taken;
  // The rest goes straight from the host into dest; the buffer is empty afterwards.
  f.base += static_cast<int64_t>(f.end);
  f.pos = f.end = 0;
  while (taken < max) {
    ssize_t n;
    do n = ::read(f.fd, dest + taken, max - taken);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      f.at_end = true;
      if (n < 0) last_error = doserr::kReadFault;
      break;
    }
    const void* z = f.binary ? nullptr : std::memchr(dest + taken, '\x1a', static_cast<std::size_t>(n));
    const std::size_t kept = z ? static_cast<std::size_t>(static_cast<const char*>(z) - (dest + taken)) : static_cast<std::size_t>(n);
    taken += kept;
    f.base += static_cast<int64_t>(kept);
    if (z != nullptr) {
      f.at_end = true;
      break;
    }
  }
  return taken;
}

int64_t TextSize(TextFile& f) {
  struct stat st = {};
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool TextSeek(TextFile& f, int64_t offset) {
  if (f.fd < 0 || f.mode != FileMode::read || offset < 0) return false;
  if (offset >= f.base && offset <= f.base + static_cast<int64_t>(f.end)) {
    f.pos = static_cast<std::size_t>(offset - f.base);
    return true;
  }
  if (::lseek(f.fd, offset, SEEK_SET) != offset) return false;
  f.base = offset;
  f.pos = f.end = 0;
  f.at_end = false;
  return true;
}

bool TextWrite(TextFile& f, std::string_view bytes) {
  if (f.fd < 0 || f.mode == FileMode::read || f.write_failed) return false;
  if (f.end + bytes.size() > kTextBlock) {
    if (!Flush(f)) return false;
    if (bytes.size() > kTextBlock) return WriteOut(f, bytes.data(), bytes.size());
  }
  std::memcpy(f.buffer.get() + f.end, bytes.data(), bytes.size());
  f.end += bytes.size();
  return true;
}

bool TextWriteLine(TextFile& f, std::string_view line) {
  return TextWrite(f, line) && TextWrite(f, "\r\n");
}

uint16_t TextClose(TextFile& f) {
  if (f.fd < 0) return doserr::kInvalidHandle;
  uint16_t err = 0;
  if (f.output >= 0)
    err = FinishOutput(f, true);
  else
    ::close(f.fd);
  f.fd = -1;
  f = TextFile{};
  if (err != 0) last_error = err;
  return err;
}

void TextAbandon(TextFile& f) {
  Release(f, false);
  f = TextFile{};
}

namespace {
void OnFileSizeLimit(int) {}
}  // namespace

void CatchFileSizeLimit() {
  struct sigaction sa = {};
  sa.sa_handler = OnFileSizeLimit;  // not SIG_IGN: an ignored signal would stay so in children
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &sa, nullptr);
}

void TextAbandonAllOutputs() {
  for (UnfinishedOutput& o : outputs) {
    if (!o.in_use) continue;
    if (o.temporary != nullptr)
      unlink(o.temporary);
    else if (o.target == nullptr)
      CutBack(o);
  }
}

uint16_t DosLastError() { return last_error; }
