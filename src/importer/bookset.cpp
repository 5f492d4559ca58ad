/*
 * Puts the converted books on the host disk in two stages. Each book is turned into bytes, written
 * to a fresh staging directory inside the target, read back and checked against its title and
 * verse count; the sizes read back feed the size list. Then the staged books are renamed over the
 * target's files, and the list is copied to its own path. Errors travel as message texts, an empty
 * one meaning success.
 */
#include "importer/bookset.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace importer {

namespace fs = std::filesystem;

namespace {

// Closing before the test makes a failed flush of the last buffered bytes count as a failed write.
bool WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// Only the input stream decides the result: an empty file sets the fail bit of s, not of in, and
// so reads as empty text with true.
bool ReadFile(const fs::path& p, std::string& bytes) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return !in.bad() && in.is_open();
}

// Folds a to z only and compares with the table names as they stand; book is set only when the
// result is true.
bool IsBookName(const std::string& name, std::size_t& book) {
  std::string up = name;
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (std::size_t i = 0; i < kBookTable.size(); ++i)
    if (up == kBookTable[i].file_name) {
      book = i;
      return true;
    }
  return false;
}

}  // namespace

bool HoldsBookFiles(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::size_t book;
    if (IsBookName(e.path().filename().string(), book)) return true;
  }
  return false;
}

std::string WriteBookSet(const fs::path& target, const std::vector<BookText>& books,
                         const fs::path& sze_file, bool replace) {
  // The loops below use one index for books, kBookTable and sizes, so books must come in table
  // order.
  if (books.size() != kBookTable.size()) return "intern: " + std::to_string(books.size()) + " Bücher statt 66";
  std::error_code ec;
  fs::create_directories(target, ec);
  if (!fs::is_directory(target)) return target.string() + " ist kein Verzeichnis und kann nicht angelegt werden";
  if (!replace && HoldsBookFiles(target))
    return target.string() + " enthält schon Buchdateien (--force ersetzt sie)";
  std::string stage_name = (target / ".kelm4-import-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so stage_name is the real path only after
  // this call.
  if (mkdtemp(stage_name.data()) == nullptr)
    return "in " + target.string() + " kann nicht geschrieben werden";
  const fs::path stage = stage_name;
  // remove_all overwrites ec, so callers build their message, ec.message() included, before the
  // call.
  auto fail = [&](const std::string& why) {
    fs::remove_all(stage, ec);
    return why;
  };
  std::array<int64_t, kBookCount> sizes{};
  for (std::size_t i = 0; i < books.size(); ++i) {
    const std::string bytes = BookFileBytes(books[i]);
    const fs::path p = stage / std::string(kBookTable[i].file_name);
    if (!WriteFile(p, bytes)) return fail(p.string() + " kann nicht geschrieben werden");
    // The check reads what the disk holds, not what was meant to be written.
    std::string back;
    if (!ReadFile(p, back)) return fail(p.string() + " kann nicht gelesen werden");
    const std::string why = CheckBookFile(back, books[i].title, books[i].verses);
    if (!why.empty()) return fail(std::string(kBookTable[i].file_name) + ": " + why);
    sizes[i] = static_cast<int64_t>(back.size());
  }
  const fs::path sze_stage = stage / "KELM4.SZE";
  if (!WriteFile(sze_stage, SizeListText(sizes))) return fail(sze_stage.string() + " kann nicht geschrieben werden");
  fs::create_directories(sze_file.parent_path(), ec);
  // Into place: other spellings of a replaced book go first, or the program might find them.
  std::vector<fs::path> other_spellings;
  // Paths are gathered first because removing files during the iteration could disturb it.
  for (const fs::directory_entry& e : fs::directory_iterator(target, ec)) {
    std::size_t book;
    const std::string name = e.path().filename().string();
    if (IsBookName(name, book) && name != kBookTable[book].file_name) other_spellings.push_back(e.path());
  }
  for (const fs::path& p : other_spellings) fs::remove(p, ec);
  for (std::size_t i = 0; i < books.size(); ++i) {
    const std::string name(kBookTable[i].file_name);
    // Staging inside the target normally keeps both names on one file system, which a rename
    // needs.
    fs::rename(stage / name, target / name, ec);
    if (ec) return fail(name + " kann nicht nach " + target.string() + " gebracht werden: " + ec.message());
  }
  // A copy, since sze_file may lie on another file system.
  fs::copy_file(sze_stage, sze_file, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(sze_file.string() + " kann nicht geschrieben werden: " + ec.message());
  for (std::size_t i = 0; i < books.size(); ++i)
    if (!fs::is_regular_file(target / std::string(kBookTable[i].file_name)))
      return fail(std::string(kBookTable[i].file_name) + " fehlt nach dem Schreiben");
  fs::remove_all(stage, ec);
  return {};
}

}  // namespace importer
