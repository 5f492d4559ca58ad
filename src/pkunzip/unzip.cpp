/*
 * Unpacks a ZIP archive through libzip into a DOS directory and turns what happened into an exit
 * code. Unzip opens the archive through the DOS layer, hands the descriptor to libzip and walks
 * the entries in stored order. Each wanted name is split and vetted, its directories are made one
 * level at a time, and its data is copied in chunks into an output file that is either closed or
 * abandoned. A refused or damaged entry lets the walk go on; a failed write ends it.
 */
#include "pkunzip/unzip.h"

#include <zip.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dosfile.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string ErrorText(uint16_t err) {
  switch (err) {
    case doserr::kFileNotFound:
    case doserr::kPathNotFound: return "Pfad nicht gefunden";
    case doserr::kAccessDenied: return "Zugriff verweigert";
    case doserr::kDiskFull: return std::string("Datenträger voll"_cp);
    case doserr::kTooManyFiles: return "zu viele offene Dateien";
    default: return "Schreibfehler";
  }
}

// Whether DOS can create a file or directory of this name: an over-long base or extension is
// cut to 8.3 as DOS cuts it; a blank, a second dot or an empty base cannot be.
bool CreatableName(std::string_view part) {
  // Without a dot, substr(0, npos) makes the base the whole part. Only the cut form is tested:
  // "longfilename.text" is judged as "longfile.tex".
  const std::size_t dot = part.find('.');
  const std::string_view base = part.substr(0, dot);
  if (dot == std::string_view::npos) return IsValidShortName(base.substr(0, 8));
  const std::string_view ext = part.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return false;
  return IsValidShortName(std::string(base.substr(0, 8)) + "." + std::string(ext.substr(0, 3)));
}

// The parts of a stored name, or false when the name would leave the target directory (an
// absolute path, a drive, a "..") or is no name DOS can create.
bool NameParts(std::string_view name, std::vector<std::string>& parts) {
  // Both slash kinds separate parts, and empty and "." parts are dropped, so "a//./b.txt" gives
  // "A", "B.TXT". On false, parts may hold the ones accepted so far and must not be used.
  parts.clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t i = 0;
  while (i <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", i), name.size());
    const std::string_view part = name.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    if (!CreatableName(part)) return false;
    parts.push_back(DosUpper(part));
  }
  // A name made only of separators and dots, such as "./", names nothing to create and is refused
  // too.
  return !parts.empty();
}

// The directory must not be empty, as back() is called on it. Only "path not found" counts as
// missing; a search that merely matches no file still means the directory is there.
bool DirectoryExists(const std::string& dir) {
  SearchRec rec;
  DosFindFirst(dir + (dir.back() == '\\' || dir.back() == ':' ? "*.*" : "\\*.*"), dosattr::kAnyFile, rec);
  return dos.dos_error != doserr::kPathNotFound;
}

std::string Join(std::string dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir.push_back('\\');
  return dir + std::string(name);
}

}  // namespace

int Unzip(std::string_view archive_arg, std::string_view target_arg, const std::vector<std::string>& specs,
          const ReportLine& report) {
  std::string archive = DosUpper(archive_arg);
  int fd = -1;
  uint16_t err = DosOpenHandle(archive, fd);
  const std::size_t last = archive.find_last_of("\\:");
  const std::string_view base = std::string_view(archive).substr(last == std::string::npos ? 0 : last + 1);
  // The second try is made only when the last path component has no dot: "DISK1" becomes
  // "DISK1.ZIP", while "DISK1.DAT" fails at once.
  if (err == doserr::kFileNotFound && base.find('.') == std::string_view::npos) {
    archive += ".ZIP";
    err = DosOpenHandle(archive, fd);
  }
  if (err != 0) {
    report("Archiv nicht gefunden: " + archive, true);
    return unzip::kNoArchive;
  }
  std::string target = target_arg.empty() ? DosCurrentDirectory() : DosUpper(target_arg);
  if (!DirectoryExists(target)) {
    DosCloseHandle(fd);
    report("Zielverzeichnis nicht gefunden: " + target, true);
    return unzip::kNoArchive;
  }
  int zip_error = 0;
  // On success libzip owns the descriptor and zip_discard closes it; on failure it is still ours
  // to close.
  zip_t* za = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &zip_error);
  if (za == nullptr) {
    DosCloseHandle(fd);
    report(std::string("Archiv beschädigt: "_cp) + archive, true);
    return unzip::kNoArchive;
  }
  report("Archiv: " + archive, false);
  int result = unzip::kOk;
  int unpacked = 0;
  std::string buffer(kChunk, '\0');
  const zip_int64_t entries = zip_get_num_entries(za, 0);
  // A result of kNotWritten ends the loop here, so the continue statements after a failed write
  // start no further entry.
  for (zip_int64_t i = 0; i < entries && result != unzip::kNotWritten; ++i) {
    const char* stored = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    const std::string name = cp437::FromUtf8(stored != nullptr ? stored : "");
    const bool directory = !name.empty() && (name.back() == '/' || name.back() == '\\');
    // Without a separator, npos + 1 wraps to 0 and the base is the whole name.
    const std::string_view base = std::string_view(name).substr(name.find_last_of("/\\") + 1);
    // Directory entries bypass the specs, so they are created even when the specs match no file in
    // them.
    const bool wanted = directory || specs.empty() ||
                        std::any_of(specs.begin(), specs.end(), [&](const std::string& s) { return DosNameMatches(s, base); });
    if (!wanted) continue;
    std::vector<std::string> parts;
    if (!NameParts(name, parts)) {
      report(std::string("Eintrag verläßt das Zielverzeichnis oder ist kein DOS-Name, nicht entpackt: "_cp) + name, true);
      // The larger code is the graver one, so max never lowers an earlier result.
      result = std::max(result, unzip::kSkipped);
      continue;
    }
    // The directories above the entry (and a directory entry itself).
    std::string dir = target;
    // For a file the last part is left out: "A/B/C.TXT" makes A and A\B, whereas the directory
    // entry "A/B/" makes both of its parts.
    for (std::size_t p = 0; p + (directory ? 0 : 1) < parts.size(); ++p) {
      dir = Join(dir, parts[p]);
      if (!DirectoryExists(dir) && DosMkDir(dir) != 0) {
        report("Verzeichnis kann nicht angelegt werden: " + dir, true);
        result = unzip::kNotWritten;
        break;
      }
    }
    if (result == unzip::kNotWritten || directory) continue;
    const std::string out = Join(dir, parts.back());
    // Checked before the output is opened, because the archive is still being read from.
    if (DosSameFile(archive, out)) {
      report("Das Archiv kann sich nicht selbst ersetzen: " + out, true);
      result = std::max(result, unzip::kSkipped);
      continue;
    }
    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (zf == nullptr) {
      report(std::string("Eintrag beschädigt, nicht entpackt: "_cp) + name, true);
      result = std::max(result, unzip::kSkipped);
      continue;
    }
    TextFile f;
    if (const uint16_t e = TextOpen(f, out, FileMode::create); e != 0) {
      zip_fclose(zf);
      report(out + ": " + ErrorText(e), true);
      result = unzip::kNotWritten;
      break;
    }
    report("  Entpacke: " + out, false);
    bool damaged = false, failed = false;
    for (;;) {
      const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
      if (n < 0) {
        damaged = true;
        break;
      }
      if (n == 0) break;
      if (!TextWrite(f, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
        failed = true;
        break;
      }
    }
    // zip_fclose stands first so that it runs even when damaged is already set; it can also report
    // an error the reads did not.
    damaged = zip_fclose(zf) != 0 || damaged;
    if (damaged || failed) {
      // The error is fetched before TextAbandon, whose own file operations could otherwise replace
      // it.
      const uint16_t e = DosLastError();
      TextAbandon(f);
      if (damaged) {
        report(std::string("Eintrag beschädigt, nicht entpackt: "_cp) + name, true);
        result = std::max(result, unzip::kSkipped);
      } else {
        report(out + ": " + ErrorText(e), true);
        result = unzip::kNotWritten;
      }
      continue;
    }
    // Closing can still fail, so an entry counts as unpacked only after it succeeds.
    if (const uint16_t e = TextClose(f); e != 0) {
      report(out + ": " + ErrorText(e), true);
      result = unzip::kNotWritten;
      continue;
    }
    ++unpacked;
  }
  // Read-only use leaves nothing to save; discarding frees the archive.
  zip_discard(za);
  report(std::to_string(unpacked) + " Datei(en) entpackt", false);
  return result;
}
