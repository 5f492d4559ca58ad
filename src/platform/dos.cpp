#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/memory.h"

DosWorld dos;

namespace {

// ---------------------------------------------------------------------------------------------
// Names

constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
  // The letter pairs of code page 437 that have both cases: ü ä ö é å ç æ ñ.
  constexpr uint8_t kPairs[][2] = {{0x81, 0x9A}, {0x84, 0x8E}, {0x94, 0x99}, {0x82, 0x90},
                                   {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0xA4, 0xA5}};
  for (const auto& p : kPairs) t[p[0]] = p[1];
  return t;
}
constexpr std::array<uint8_t, 256> kUpper = MakeUpperTable();
static_assert(kUpper['a'] == 'A' && kUpper['Z'] == 'Z' && kUpper[0x84] == 0x8E);
static_assert(kUpper[0x94] == 0x99 && kUpper[0x81] == 0x9A && kUpper[0xE1] == 0xE1);

// Characters a DOS file name may hold.
constexpr std::array<bool, 256> MakeNameCharTable() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) t[static_cast<uint8_t>(c)] = true;
  for (int c = 0x80; c < 0xFF; ++c) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kNameChar = MakeNameCharTable();
static_assert(kNameChar['$'] && kNameChar[0x8E] && !kNameChar[' '] && !kNameChar['.']);
static_assert(!kNameChar['*'] && !kNameChar['?'] && !kNameChar['\\'] && !kNameChar[':']);

bool NameChar(char c) { return kNameChar[static_cast<uint8_t>(c)]; }

// A host name (UTF-8) in code page 437; what the code page lacks, and control characters,
// become '_' and clear `exact`.
std::string HostToCp(std::string_view host, bool& exact) {
  std::string out;
  exact = true;
  std::size_t i = 0;
  while (i < host.size()) {
    const char32_t cp = cp437::DecodeUtf8(host, i);
    const int b = cp == 0xFFFD ? -1 : cp437::FromCodePoint(cp);
    if (b < 0x20 || b == 0x7F) {
      out.push_back('_');
      exact = false;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

std::string CpToHost(std::string_view cp) { return cp437::ToUtf8(cp); }

// The 8.3 name DOS makes of a name it creates: capitals, base cut to 8 and extension to 3
// characters; empty when the name cannot be a DOS name.
std::string CreateName(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return {};
  for (char c : base)
    if (!NameChar(c)) return {};
  for (char c : ext)
    if (!NameChar(c)) return {};
  std::string out = DosUpper(base.substr(0, 8));
  if (!ext.empty()) out += "." + DosUpper(ext.substr(0, 3));
  return out;
}

// The stem of a short alias: what is left of the long name as DOS characters.
void AliasParts(std::string_view cp, std::string& base, std::string& ext) {
  while (!cp.empty() && cp.front() == '.') cp.remove_prefix(1);
  std::string s;
  for (char c : cp)
    if (c != ' ') s.push_back(c);
  const std::size_t dot = s.rfind('.');
  auto clean = [](std::string_view part, std::size_t max) {
    std::string out;
    for (char c : part) {
      if (c == '.') continue;
      out.push_back(NameChar(c) ? static_cast<char>(DosUpperChar(static_cast<uint8_t>(c))) : '_');
      if (out.size() == max) break;
    }
    return out;
  };
  base = clean(std::string_view(s).substr(0, dot), 255);
  ext = dot == std::string::npos ? std::string() : clean(std::string_view(s).substr(dot + 1), 3);
  if (base.empty()) base = "_";
}

// One name of a host directory with its DOS names.
struct DirName {
  std::string host;        // the host's name
  std::string long_upper;  // the host's name in code page 437 capitals
  bool exact;              // the host's name has a code page 437 form
  std::string dos;         // the 8.3 name or the short alias
  unsigned char type;      // the kind of entry as the directory read tells it (DT_REG, DT_DIR,
                           // ...; DT_UNKNOWN where the file system does not say)
};

// The names of a host directory, sorted, each with its DOS name. A valid 8.3 name that is written
// in capitals keeps it; other valid 8.3 names get their capitals unless taken; every other name
// gets an alias NAME~n.EXT that no other name of the directory has.
bool ReadDirNames(const std::string& dir, std::vector<DirName>& names) {
  names.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::pair<std::string, unsigned char>> read;  // the names and kinds, sorted before
  while (const dirent* e = readdir(d)) {                    // they become DirNames
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    read.emplace_back(std::string(n), e->d_type);
  }
  closedir(d);
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  names.reserve(read.size());
  for (auto& [host, type] : read) names.push_back({std::move(host), {}, true, {}, type});
  std::unordered_set<std::string> taken(2 * names.size());
  std::vector<std::string> cps(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    cps[i] = HostToCp(names[i].host, names[i].exact);
    names[i].long_upper = DosUpper(cps[i]);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      DirName& n = names[i];
      if (!n.dos.empty() || !n.exact || !IsValidShortName(cps[i])) continue;
      if (pass == 0 && cps[i] != n.long_upper) continue;  // capitals first
      if (taken.insert(n.long_upper).second) n.dos = n.long_upper;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    DirName& n = names[i];
    if (!n.dos.empty()) continue;
    std::string base, ext;
    AliasParts(cps[i], base, ext);
    for (int k = 1;; ++k) {
      const std::string suffix = "~" + std::to_string(k);
      std::string alias = base.substr(0, 8 - suffix.size()) + suffix;
      if (!ext.empty()) alias += "." + ext;
      if (taken.insert(alias).second) {
        n.dos = alias;
        break;
      }
    }
  }
  return true;
}

std::string HostJoin(const std::string& root, const std::vector<std::string>& parts,
                     std::size_t count = SIZE_MAX) {
  std::string s = root;
  for (std::size_t i = 0; i < parts.size() && i < count; ++i) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    s += parts[i];
  }
  return s;
}

std::string HostChild(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool Inside(const std::string& path, const std::string& root) {
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// Whether a host path, links resolved, still lies in the drive's host directory.
bool RealInside(const std::string& path, const std::string& root) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) return false;
  return Inside(real, root);
}

// The DOS name of one host name in a host directory.
std::string DosNameOf(const std::string& dir, const std::string& host) {
  bool exact = true;
  const std::string cp = HostToCp(host, exact);
  const std::string up = DosUpper(cp);
  if (exact && cp == up && IsValidShortName(cp)) return up;
  std::vector<DirName> names;
  if (ReadDirNames(dir, names))
    for (const DirName& n : names)
      if (n.host == host) return n.dos;
  return up;
}

// The entry of a directory whose DOS name, else whose long name, is `up` (capitals).
const DirName* FindName(const std::vector<DirName>& names, std::string_view up) {
  for (const DirName& n : names)
    if (n.dos == up) return &n;
  for (const DirName& n : names)
    if (n.exact && n.long_upper == up) return &n;
  return nullptr;
}

// Finds the host name for a DOS name in a host directory: the exact name first, then the DOS
// name (8.3 name or alias), then the long name, each without regard to case. Last, as DOS itself
// reads a name, the name cut to 8.3: "brief.txtx" is BRIEF.TXT, "text12345.txt" TEXT1234.TXT.
bool FindInDir(const std::string& dir, std::string_view name, std::string& host, bool& link) {
  struct stat st;
  host = CpToHost(name);
  if (lstat(HostChild(dir, host).c_str(), &st) == 0) {
    link = S_ISLNK(st.st_mode);
    return true;
  }
  std::vector<DirName> names;
  if (!ReadDirNames(dir, names)) return false;
  const std::string up = DosUpper(name);
  const DirName* hit = FindName(names, up);
  if (hit == nullptr) {
    const std::string cut = CreateName(name);
    if (!cut.empty() && cut != up) hit = FindName(names, cut);
  }
  if (hit == nullptr) return false;
  host = hit->host;
  link = lstat(HostChild(dir, host).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  return true;
}

bool ValidPathName(std::string_view name) {
  for (char c : name) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr) return false;
  }
  return !name.empty();
}

// A component as DOS reads it: trailing blanks and a trailing dot do not count ("NAME." is NAME).
std::string_view TrimComponent(std::string_view c) {
  while (!c.empty() && c.back() == ' ') c.remove_suffix(1);
  if (c != "." && c != ".." && !c.empty() && c.back() == '.') c.remove_suffix(1);
  return c;
}

int DriveIndex(char letter) {
  const auto c = static_cast<uint8_t>(kUpper[static_cast<uint8_t>(letter)]);
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Splits off the drive: the index of the drive named (or the current one) and the rest.
int SplitDrive(std::string_view& path) {
  if (path.size() >= 2 && path[1] == ':') {
    const int d = DriveIndex(path[0]);
    path.remove_prefix(2);
    return d;
  }
  return dos.current_drive;
}

// A DOS path walked down the host tree.
struct Walked {
  int drive = 0;                   // drive the path is on
  std::vector<std::string> parts;  // host names of the existing components from the root
  std::string missing;             // name to create for a last component that does not exist
  std::string last;                // the last component as written (trimmed)
};

uint16_t Walk(std::string_view path, PathUse use, Walked& w) {
  w = Walked{};
  w.drive = SplitDrive(path);
  if (w.drive < 0 || dos.root[w.drive].empty()) return doserr::kPathNotFound;
  const std::string& root = dos.root[w.drive];
  if (!path.empty() && (path[0] == '\\' || path[0] == '/'))
    path.remove_prefix(1);
  else
    w.parts = dos.current[w.drive];
  std::vector<std::string_view> comps;
  while (!path.empty()) {
    const std::size_t sep = path.find_first_of("\\/");
    const std::string_view c = path.substr(0, sep);
    if (!c.empty()) comps.push_back(c);
    path.remove_prefix(sep == std::string_view::npos ? path.size() : sep + 1);
  }
  bool link = false;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const bool last = i + 1 == comps.size();
    const std::string_view c = TrimComponent(comps[i]);
    if (last) w.last = c;
    if (c == ".") continue;
    if (c == "..") {
      if (!w.parts.empty()) w.parts.pop_back();  // the root's parent is the root
      continue;
    }
    if (!ValidPathName(c)) return doserr::kPathNotFound;
    const std::string dir = HostJoin(root, w.parts);
    std::string host;
    bool is_link = false;
    if (FindInDir(dir, c, host, is_link)) {
      link = link || is_link;
      if (!last) {
        struct stat st;
        if (stat(HostChild(dir, host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          return doserr::kPathNotFound;
      }
      w.parts.push_back(host);
      continue;
    }
    if (!last) return doserr::kPathNotFound;
    if (use != PathUse::create) return doserr::kFileNotFound;
    w.missing = CreateName(c);
    if (w.missing.empty()) return doserr::kPathNotFound;
    w.missing = CpToHost(w.missing);
  }
  if (link && !RealInside(HostJoin(root, w.parts), root)) return doserr::kAccessDenied;
  return 0;
}

// Who the program runs as, for telling read-only entries: taken once per question (a search asks
// for every entry of a directory).
struct Identity {
  uid_t uid = geteuid();
  gid_t gid = getegid();
};

bool ReadOnly(const struct stat& st, const Identity& id = Identity{}) {
  if (id.uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (st.st_uid == id.uid) return (st.st_mode & S_IWUSR) == 0;
  if (st.st_gid == id.gid) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

uint16_t FromErrno(int e) {
  switch (e) {
    case ENOENT: return doserr::kFileNotFound;
    case ENOTDIR: return doserr::kPathNotFound;
    case EXDEV: return doserr::kNotSameDevice;
    case EMFILE: case ENFILE: return doserr::kTooManyFiles;
    default: return doserr::kAccessDenied;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeDirectories(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// ---------------------------------------------------------------------------------------------
// Directory search

uint32_t PackDosTime(time_t t) {
  struct tm tm = {};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // before 1980: 1 January 1980
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  const uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  const uint32_t tod = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | tod;
}

// Whether a host name is hidden in the DOS world: one that begins with a dot (but "..").
bool HiddenName(const std::string& host_name) {
  return host_name.size() > 1 && host_name[0] == '.' && host_name != "..";
}

// The directory entry of a host name from the host's facts about it.
void FillEntry(const struct stat& st, const std::string& host_name, const Identity& id, DosDirEntry& e) {
  e.attr = S_ISDIR(st.st_mode) ? dosattr::kDirectory
           : S_ISREG(st.st_mode) ? dosattr::kArchive
                                 : dosattr::kSystem;
  if (HiddenName(host_name)) e.attr |= dosattr::kHidden;
  if (ReadOnly(st, id)) e.attr |= dosattr::kReadOnly;
  e.size = S_ISDIR(st.st_mode) ? 0
           : st.st_size > INT32_MAX ? INT32_MAX
                                    : static_cast<int32_t>(st.st_size);
  e.time = PackDosTime(st.st_mtime);
}

// The directory entry of a host path; false when the host cannot show it (a broken link, or a
// link that leads outside the drive).
bool StatEntry(const std::string& path, const std::string& host_name, const std::string& root,
               DosDirEntry& e, const Identity& id) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && (!RealInside(path, root) || stat(path.c_str(), &st) != 0)) return false;
  FillEntry(st, host_name, id, e);
  return true;
}

// The same for the name host_name of the host directory dir, open as dir_fd: looked at from the
// open directory, so that the host does not walk the path for every name of a large directory.
bool StatEntryAt(int dir_fd, const std::string& dir, const std::string& host_name, const std::string& root,
                 DosDirEntry& e, const Identity& id) {
  struct stat st;
  if (fstatat(dir_fd, host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) return StatEntry(HostChild(dir, host_name), host_name, root, e, id);
  FillEntry(st, host_name, id, e);
  return true;
}

// The attributes of an entry as the kind the directory read tells gives them (read-only, size
// and time left 0); false when it tells none that does (an unknown kind, or a link).
bool KindEntry(unsigned char type, const std::string& host_name, DosDirEntry& e) {
  if (type == DT_DIR) e.attr = dosattr::kDirectory;
  else if (type == DT_REG) e.attr = dosattr::kArchive;
  else if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) e.attr = dosattr::kSystem;
  else return false;
  if (HiddenName(host_name)) e.attr |= dosattr::kHidden;
  return true;
}

// Whether an entry of the kind the directory read tells (and of that name) is one the search
// leaves out whatever the host says of it further: hidden, a directory or a system file
// where the search does not ask for them.
bool LeftOutByKind(unsigned char type, const std::string& host_name, uint8_t search_attr) {
  if (HiddenName(host_name) && (search_attr & dosattr::kHidden) == 0) return true;
  if (type == DT_DIR) return (search_attr & dosattr::kDirectory) == 0;
  if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) return (search_attr & dosattr::kSystem) == 0;
  return false;  // a file, a link (whose target decides) or unknown
}

// A name in the 11-character form of a DOS directory entry (8 + 3, padded with blanks).
std::string FcbName(std::string_view name) {
  std::string out(11, ' ');
  if (name == "." || name == "..") {
    out.replace(0, name.size(), name);
    return out;
  }
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  for (std::size_t i = 0; i < base.size() && i < 8; ++i) out[i] = static_cast<char>(DosUpperChar(base[i]));
  for (std::size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = static_cast<char>(DosUpperChar(ext[i]));
  return out;
}

// A wildcard pattern in the same form: "*" fills the rest of its field with "?".
std::string FcbPattern(std::string_view pattern) {
  std::string out(11, ' ');
  const std::size_t dot = pattern.find('.');
  auto field = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0, k = 0; i < part.size() && k < width; ++i) {
      if (part[i] == '*') {
        for (; k < width; ++k) out[at + k] = '?';
        break;
      }
      out[at + k++] = static_cast<char>(DosUpperChar(part[i]));
    }
  };
  field(pattern.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) field(pattern.substr(dot + 1), 8, 3);
  return out;
}

bool FcbMatch(const std::string& pattern, const std::string& name) {
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool Wanted(uint8_t entry_attr, uint8_t search_attr) {
  const uint8_t special = dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory;
  return (entry_attr & special & ~search_attr) == 0;
}

void Deliver(SearchRec& rec) {
  if (rec.next >= rec.found.size()) {
    dos.dos_error = doserr::kNoMoreFiles;
    return;
  }
  const DosDirEntry& e = rec.found[rec.next++];
  rec.name = e.name;
  rec.attr = e.attr;
  rec.time = e.time;
  rec.size = e.size;
  dos.dos_error = 0;
}

std::string DirectoryText(int drive) {
  std::string out(1, static_cast<char>('A' + drive));
  out += ":\\";
  const std::vector<std::string>& parts = dos.current[drive];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += DosNameOf(HostJoin(dos.root[drive], parts, i), parts[i]);
  }
  return out;
}

}  // namespace

// -----------------------------------------------------------------------------------------------

uint8_t DosUpperChar(uint8_t c) { return kUpper[c]; }

std::string DosUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(kUpper[static_cast<uint8_t>(c)]);
  return out;
}

bool IsValidShortName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    for (char c : ext)
      if (!NameChar(c)) return false;
  }
  for (char c : base)
    if (!NameChar(c)) return false;
  return true;
}

uint16_t ResolveDosPath(std::string_view dos_path, PathUse use, HostTarget& target) {
  target = HostTarget{};
  Walked w;
  const uint16_t err = Walk(dos_path, use, w);
  if (err != 0) return err;
  // "NAME" names a directory: a file of that name is not found and none is made.
  const bool directory_only = !dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/');
  target.path = HostJoin(dos.root[w.drive], w.parts);
  if (!w.missing.empty()) {
    if (directory_only) return doserr::kPathNotFound;
    target.path = HostChild(target.path, w.missing);
    return 0;
  }
  struct stat st;
  if (stat(target.path.c_str(), &st) != 0) return use == PathUse::create ? 0 : doserr::kFileNotFound;
  if (directory_only && !S_ISDIR(st.st_mode)) return doserr::kPathNotFound;
  target.exists = true;
  target.directory = S_ISDIR(st.st_mode);
  target.regular = S_ISREG(st.st_mode);
  target.read_only = ReadOnly(st);
  return 0;
}

void ResetDos() {
  for (int d = 0; d < kDriveCount; ++d) {
    dos.root[d].clear();
    dos.current[d].clear();
  }
  dos.current_drive = 2;
  dos.dos_error = 0;
}

void InitDos() {
  ResetDos();
  for (int d = 0; d < kDriveCount; ++d) {
    std::string name = "KELM_DRIVE_";
    name.push_back(static_cast<char>('A' + d));
    std::string dir;
    if (const char* v = std::getenv(name.c_str()); v != nullptr && *v != 0) {
      dir = v;
    } else if (d == 2) {
      const char* xdg = std::getenv("XDG_DATA_HOME");
      const char* home = std::getenv("HOME");
      if (xdg != nullptr && xdg[0] == '/')
        dir = std::string(xdg) + "/kelm4/c";
      else if (home != nullptr && home[0] == '/')
        dir = std::string(home) + "/.local/share/kelm4/c";
      if (!dir.empty()) MakeDirectories(dir);
    }
    char real[PATH_MAX];
    if (!dir.empty() && realpath(dir.c_str(), real) != nullptr && IsDirectory(real)) dos.root[d] = real;
  }
  // The start directory: the host's current directory when a drive holds it.
  char here[PATH_MAX], cwd[PATH_MAX];
  int best = -1;
  if (getcwd(here, sizeof here) != nullptr && realpath(here, cwd) != nullptr) {
    for (int d = 0; d < kDriveCount; ++d)
      if (!dos.root[d].empty() && Inside(cwd, dos.root[d]) &&
          (best < 0 || dos.root[d].size() > dos.root[best].size()))
        best = d;
  }
  if (best >= 0) {
    dos.current_drive = best;
    std::string_view rest = std::string_view(cwd).substr(dos.root[best].size());
    while (!rest.empty()) {
      const std::size_t sep = rest.find('/');
      if (sep != 0) dos.current[best].emplace_back(rest.substr(0, sep));
      rest.remove_prefix(sep == std::string_view::npos ? rest.size() : sep + 1);
    }
    return;
  }
  dos.current_drive = 2;
  if (!DosDriveExists('C')) return;
  Walked w;
  if (Walk("C:\\KELM", PathUse::existing, w) == 0 && IsDirectory(HostJoin(dos.root[2], w.parts)))
    dos.current[2] = w.parts;
}

char DosCurrentDrive() { return static_cast<char>('A' + dos.current_drive); }

bool DosDriveExists(char letter) {
  const int d = DriveIndex(letter);
  return d >= 0 && !dos.root[d].empty();
}

uint16_t DosSetCurrentDrive(char letter) {
  if (!DosDriveExists(letter)) return doserr::kInvalidDrive;
  dos.current_drive = DriveIndex(letter);
  return 0;
}

std::string DosCurrentDirectory() { return DirectoryText(dos.current_drive); }

uint16_t DosDriveDirectory(char letter, std::string& directory) {
  if (!DosDriveExists(letter)) return doserr::kInvalidDrive;
  directory = DirectoryText(DriveIndex(letter));
  return 0;
}

uint16_t DosChDir(std::string_view path) {
  Walked w;
  const uint16_t err = Walk(path, PathUse::existing, w);
  if (err == doserr::kAccessDenied) return err;
  if (err != 0 || !IsDirectory(HostJoin(dos.root[w.drive], w.parts))) return doserr::kPathNotFound;
  dos.current[w.drive] = w.parts;
  return 0;
}

uint16_t DosMkDir(std::string_view path) {
  Walked w;
  const uint16_t err = Walk(path, PathUse::create, w);
  if (err != 0) return err == doserr::kFileNotFound ? doserr::kPathNotFound : err;
  if (w.missing.empty()) return doserr::kAccessDenied;  // the name exists
  if (mkdir(HostChild(HostJoin(dos.root[w.drive], w.parts), w.missing).c_str(), 0755) != 0)
    return FromErrno(errno) == doserr::kFileNotFound ? doserr::kPathNotFound : FromErrno(errno);
  return 0;
}

uint16_t DosRmDir(std::string_view path) {
  Walked w;
  const uint16_t err = Walk(path, PathUse::existing, w);
  if (err == doserr::kAccessDenied) return err;
  const std::string host = HostJoin(dos.root[w.drive], w.parts);
  if (err != 0 || !IsDirectory(host)) return doserr::kPathNotFound;
  if (w.parts.empty()) return doserr::kAccessDenied;  // a drive's root
  if (w.parts == dos.current[w.drive]) return doserr::kCurrentDirectory;
  if (rmdir(host.c_str()) != 0) return FromErrno(errno) == doserr::kFileNotFound ? doserr::kPathNotFound : doserr::kAccessDenied;
  return 0;
}

uint16_t DosRename(std::string_view from, std::string_view to) {
  Walked a, b;
  uint16_t err = Walk(from, PathUse::existing, a);
  if (err != 0) return err;
  if (a.parts.empty()) return doserr::kAccessDenied;
  err = Walk(to, PathUse::create, b);
  if (err != 0) return err == doserr::kFileNotFound ? doserr::kPathNotFound : err;
  if (a.drive != b.drive) return doserr::kNotSameDevice;
  const std::string& root = dos.root[a.drive];
  const std::string old_path = HostJoin(root, a.parts);
  std::string new_name = b.missing;
  const bool case_only = new_name.empty();
  if (case_only) {
    // The new name exists: only a new spelling of the same entry is allowed.
    if (b.parts != a.parts) return doserr::kAccessDenied;
    new_name = CreateName(b.last);
    if (new_name.empty()) return doserr::kPathNotFound;
    new_name = CpToHost(new_name);
    b.parts.pop_back();
    if (new_name == a.parts.back()) return 0;
  }
  const std::vector<std::string> parent(a.parts.begin(), a.parts.end() - 1);
  const bool is_dir = IsDirectory(old_path);
  if (is_dir) {
    if (parent != b.parts) return doserr::kAccessDenied;  // directories stay in their parent
    const std::vector<std::string>& cur = dos.current[a.drive];  // and keep a current one's name
    if (cur.size() >= a.parts.size() && std::equal(a.parts.begin(), a.parts.end(), cur.begin()))
      return doserr::kAccessDenied;
  }
  const std::string new_path = HostChild(HostJoin(root, b.parts), new_name);
  struct stat was, now;
  if (case_only && lstat(new_path.c_str(), &now) == 0 &&
      (lstat(old_path.c_str(), &was) != 0 || was.st_ino != now.st_ino || was.st_dev != now.st_dev))
    return doserr::kAccessDenied;  // the new spelling names another entry
  if (renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), case_only ? 0 : RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
    if (!case_only && access(new_path.c_str(), F_OK) == 0) return doserr::kAccessDenied;
    if (rename(old_path.c_str(), new_path.c_str()) != 0) return FromErrno(errno);
  }
  return 0;
}

uint16_t DosDelete(std::string_view path) {
  HostTarget t;
  const uint16_t err = ResolveDosPath(path, PathUse::existing, t);
  if (err != 0) return err;
  if (t.directory || t.read_only) return doserr::kAccessDenied;
  if (unlink(t.path.c_str()) != 0) return FromErrno(errno);
  return 0;
}

bool DosSameFile(std::string_view a, std::string_view b) {
  HostTarget ta, tb;
  if (ResolveDosPath(a, PathUse::existing, ta) != 0 || ResolveDosPath(b, PathUse::existing, tb) != 0)
    return false;
  struct stat sa, sb;
  if (stat(ta.path.c_str(), &sa) != 0 || stat(tb.path.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void DosFindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec, SearchDetail detail) {
  rec = SearchRec{};
  const std::size_t sep = pattern.find_last_of("\\/:");
  const std::string_view dir_part = sep == std::string_view::npos ? std::string_view() : pattern.substr(0, sep + 1);
  const std::string_view name = TrimComponent(pattern.substr(dir_part.size()));
  Walked w;
  const std::string_view dir_path = dir_part.empty() ? std::string_view(".") : dir_part;
  if (Walk(dir_path, PathUse::existing, w) != 0 || !IsDirectory(HostJoin(dos.root[w.drive], w.parts))) {
    dos.dos_error = doserr::kPathNotFound;
    return;
  }
  if (attr == dosattr::kVolumeId || name.empty()) {
    dos.dos_error = doserr::kNoMoreFiles;
    return;
  }
  const std::string& root = dos.root[w.drive];
  const std::string dir = HostJoin(root, w.parts);
  const bool wild = name.find_first_of("*?") != std::string_view::npos;
  const Identity id;
  auto add = [&](const std::string& host_path, const std::string& host_name, std::string dos_name) {
    DosDirEntry e{std::move(dos_name), 0, 0, 0};
    if (StatEntry(host_path, host_name, root, e, id) && Wanted(e.attr, attr)) rec.found.push_back(std::move(e));
  };
  if (!wild) {
    if (name == "." || name == "..") {
      if (!w.parts.empty()) add(name == "." ? dir : HostJoin(root, w.parts, w.parts.size() - 1), std::string(name), std::string(name));
    } else {
      std::string host;
      bool link = false;
      if (ValidPathName(name) && FindInDir(dir, name, host, link)) add(HostChild(dir, host), host, DosNameOf(dir, host));
    }
    Deliver(rec);
    return;
  }
  const std::string fcb = FcbPattern(name);
  if (!w.parts.empty()) {
    if (detail == SearchDetail::kinds) {  // the directory and its parent are directories
      for (const char* dots : {".", ".."})
        if (FcbMatch(fcb, FcbName(dots)) && Wanted(dosattr::kDirectory, attr))
          rec.found.push_back({dots, dosattr::kDirectory, 0, 0});
    } else {
      if (FcbMatch(fcb, FcbName("."))) add(dir, ".", ".");
      if (FcbMatch(fcb, FcbName(".."))) add(HostJoin(root, w.parts, w.parts.size() - 1), "..", "..");
    }
  }
  std::vector<DirName> names;
  ReadDirNames(dir, names);
  const int dir_fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  rec.found.reserve(rec.found.size() + names.size());
  for (const DirName& n : names) {
    if (!FcbMatch(fcb, FcbName(n.dos)) || LeftOutByKind(n.type, n.host, attr)) continue;
    DosDirEntry e{n.dos, 0, 0, 0};
    const bool seen = (detail == SearchDetail::kinds && KindEntry(n.type, n.host, e)) ||
                      (dir_fd >= 0 ? StatEntryAt(dir_fd, dir, n.host, root, e, id)
                                   : StatEntry(HostChild(dir, n.host), n.host, root, e, id));
    if (seen && Wanted(e.attr, attr)) rec.found.push_back(std::move(e));
  }
  if (dir_fd >= 0) close(dir_fd);
  Deliver(rec);
}

void DosFindNext(SearchRec& rec) { Deliver(rec); }

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  return FcbMatch(FcbPattern(pattern), FcbName(name));
}

DosDate DosGetDate() {
  const time_t now = time(nullptr);
  struct tm tm = {};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

int64_t DosDiskFree(char letter) {
  if (!DosDriveExists(letter)) return -1;
  struct statvfs vfs;
  if (statvfs(dos.root[DriveIndex(letter)].c_str(), &vfs) != 0) return 0;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t DosFreeMemory() { return MemAvail(); }
int64_t DosLargestFreeBlock() { return MaxAvail(); }
