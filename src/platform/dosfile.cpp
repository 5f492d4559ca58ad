#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

uint16_t last_error = 0;  // the DOS error of the last failed operation

uint16_t FromErrno(int e) {
  switch (e) {
    case ENOENT: return doserr::kFileNotFound;
    case ENOTDIR: return doserr::kPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return doserr::kAccessDenied;
    case EMFILE: case ENFILE: return doserr::kTooManyFiles;
    case EEXIST: return doserr::kFileExists;
    default: return doserr::kAccessDenied;
  }
}

// The host path of a DOS path. Until drives are mapped, names are taken relative to the host's
// current directory with backslashes as separators.
std::string HostPath(std::string_view dos_path) {
  std::string s(dos_path);
  if (s.size() >= 2 && s[1] == ':') s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

constexpr std::size_t kReadBuffer = 10240;

bool Fill(TextFile& f) {
  if (f.at_end) return false;
  if (f.pos > 0) {
    f.buffer.erase(0, f.pos);
    f.pos = 0;
  }
  const std::size_t old = f.buffer.size();
  f.buffer.resize(old + kReadBuffer);
  ssize_t n;
  do n = ::read(f.fd, f.buffer.data() + old, kReadBuffer);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    f.buffer.resize(old);
    f.at_end = true;
    if (n < 0) last_error = doserr::kReadFault;
    return false;
  }
  f.buffer.resize(old + static_cast<std::size_t>(n));
  const std::size_t z = f.buffer.find('\x1a', old);
  if (z != std::string::npos) {
    f.buffer.resize(z);
    f.at_end = true;
  }
  return true;
}

// The next byte, or -1 at the end of the file.
int Peek(TextFile& f) {
  while (f.pos >= f.buffer.size())
    if (!Fill(f)) return -1;
  return static_cast<unsigned char>(f.buffer[f.pos]);
}

void SkipLineEnd(TextFile& f) {
  const int c = Peek(f);
  if (c == '\r') {
    f.pos += 1;
    if (Peek(f) == '\n') f.pos += 1;
  } else if (c == '\n') {
    f.pos += 1;
  }
}

bool Flush(TextFile& f) {
  std::size_t done = 0;
  while (done < f.buffer.size()) {
    const ssize_t n = ::write(f.fd, f.buffer.data() + done, f.buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      last_error = doserr::kWriteFault;
      f.buffer.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  f.buffer.clear();
  return true;
}

}  // namespace

uint16_t TextOpen(TextFile& f, std::string_view dos_path, FileMode mode) {
  f = TextFile{};
  const std::string host = HostPath(dos_path);
  int flags = O_RDONLY;
  if (mode == FileMode::create) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == FileMode::append) flags = O_WRONLY | O_APPEND;
  const int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    last_error = FromErrno(errno);
    return last_error;
  }
  struct stat st = {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    last_error = doserr::kAccessDenied;
    return last_error;
  }
  f.fd = fd;
  f.mode = mode;
  last_error = 0;
  return 0;
}

bool TextReadLine(TextFile& f, std::string& line, std::size_t max_chars) {
  line.clear();
  if (f.fd < 0 || f.mode != FileMode::read) return false;
  if (Peek(f) < 0) return false;
  for (;;) {
    const int c = Peek(f);
    if (c < 0 || c == '\r' || c == '\n') break;
    if (line.size() < max_chars) line.push_back(static_cast<char>(c));
    f.pos += 1;
  }
  SkipLineEnd(f);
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

bool TextEof(TextFile& f) { return f.fd < 0 || f.mode != FileMode::read || Peek(f) < 0; }

bool TextReadChar(TextFile& f, char& c) {
  if (f.fd < 0 || f.mode != FileMode::read) return false;
  const int next = Peek(f);
  if (next < 0) return false;
  c = static_cast<char>(next);
  f.pos += 1;
  return true;
}

int TextPeekChar(TextFile& f) {
  if (f.fd < 0 || f.mode != FileMode::read) return -1;
  return Peek(f);
}

bool TextWrite(TextFile& f, std::string_view bytes) {
  if (f.fd < 0 || f.mode == FileMode::read) return false;
  f.buffer.append(bytes);
  return f.buffer.size() < kReadBuffer || Flush(f);
}

bool TextWriteLine(TextFile& f, std::string_view line) {
  return TextWrite(f, line) && TextWrite(f, "\r\n");
}

uint16_t TextClose(TextFile& f) {
  if (f.fd < 0) return doserr::kInvalidHandle;
  uint16_t err = 0;
  if (f.mode != FileMode::read && !Flush(f)) err = doserr::kWriteFault;
  if (::close(f.fd) != 0 && err == 0) err = doserr::kWriteFault;
  f = TextFile{};
  if (err != 0) last_error = err;
  return err;
}

uint16_t DosLastError() { return last_error; }

std::string DosCurrentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "C:\\";
  std::string dos = "C:";
  for (const char* p = buf; *p != 0; ++p) {
    const char c = *p;
    dos.push_back(c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  if (dos.size() == 2) dos.push_back('\\');
  return dos;
}
