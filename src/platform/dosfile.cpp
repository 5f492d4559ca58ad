#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include "platform/dospath.h"
#include "platform/simd.h"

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
  if (const void* z = std::memchr(f.buffer.get(), '\x1a', f.end)) {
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

bool WriteOut(TextFile& f, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(f.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      last_error = doserr::kWriteFault;
      f.write_failed = true;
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

// An append overwrites the Ctrl-Z that ends a DOS text file, or the text would stay unseen.
void DropTrailingCtrlZ(int fd) {
  struct stat st;
  char last = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\x1a')
    (void)!ftruncate(fd, st.st_size - 1);
}

}  // namespace

uint16_t TextOpen(TextFile& f, std::string_view dos_path, FileMode mode) {
  f = TextFile{};
  HostTarget t;
  const uint16_t err = ResolveDosPath(dos_path, mode == FileMode::create ? PathUse::create : PathUse::existing, t);
  if (err != 0) return Fail(err);
  if (t.exists && (t.directory || !t.regular)) return Fail(doserr::kAccessDenied);
  if (t.exists && mode != FileMode::read && t.read_only) return Fail(doserr::kAccessDenied);
  int flags = O_RDONLY | O_NONBLOCK;  // never wait on what is not a plain file
  if (mode == FileMode::create) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == FileMode::append) flags = O_RDWR | O_APPEND | O_NONBLOCK;
  const int fd = ::open(t.path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(errno == ENOENT ? doserr::kFileNotFound : errno == EMFILE || errno == ENFILE ? doserr::kTooManyFiles : doserr::kAccessDenied);
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(doserr::kAccessDenied);
  }
  if (flags & O_NONBLOCK) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (mode == FileMode::append) DropTrailingCtrlZ(fd);
  f.fd = fd;
  f.mode = mode;
  f.buffer = NewAlignedBytes(kTextBlock);
  last_error = 0;
  return 0;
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
    const void* z = std::memchr(dest + taken, '\x1a', static_cast<std::size_t>(n));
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
  if (f.mode != FileMode::read && (!Flush(f) || f.write_failed)) err = doserr::kWriteFault;
  if (::close(f.fd) != 0 && err == 0) err = doserr::kWriteFault;
  f = TextFile{};
  if (err != 0) last_error = err;
  return err;
}

uint16_t DosLastError() { return last_error; }
