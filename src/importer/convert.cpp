#include "importer/convert.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace importer {

namespace {

struct Replacement {
  char32_t cp;            // a character code page 437 lacks
  std::string_view text;  // what is written for it (may be empty: dropped)
};

// Replacements for characters the code page lacks (or has only among its control glyphs).
constexpr Replacement kReplacements[] = {
    {U'\u2018', "'"}, {U'\u2019', "'"}, {U'\u201A', "'"}, {U'\u201B', "'"}, {U'\u2032', "'"},
    {U'\u02BC', "'"}, {U'\u00B4', "'"}, {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""},
    {U'\u201F', "\""}, {U'\u2033', "\""}, {U'\u2039', "<"}, {U'\u203A', ">"}, {U'\u2010', "-"},
    {U'\u2011', "-"}, {U'\u2012', "-"}, {U'\u2013', "-"}, {U'\u2014', "-"}, {U'\u2015', "-"},
    {U'\u2212', "-"}, {U'\u2026', "..."}, {U'\u00B6', ""}, {U'\u00AD', ""}, {U'\u200B', ""},
    {U'\u200C', ""}, {U'\u200D', ""}, {U'\u2060', ""}, {U'\uFEFF', ""}, {U'\u00A7', "Par."},
    {U'\u2022', "*"}, {U'\u00D7', "x"}, {U'\u00A9', "(c)"}, {U'\u00AE', "(R)"}, {U'\u2122', "TM"},
    {U'\u0152', "OE"}, {U'\u0153', "oe"}, {U'\u00D8', "O"}, {U'\u00F8', "o"}, {U'\u0141', "L"},
    {U'\u0142', "l"}, {U'\u00DE', "Th"}, {U'\u00FE', "th"}, {U'\u00D0', "D"}, {U'\u00F0', "d"},
    {U'\u1E9E', "\xE1"},
};

// Base letters of the Latin letters U+00C0..U+017F ("_": none; the code page has Æ and ß, and
// Œ, Ø and Þ are replaced above).
constexpr char kLatinBase[] =
    "AAAAAA_CEEEEIIIIDNOOOOO__UUUUY__"  // U+00C0
    "aaaaaa_ceeeeiiiidnooooo__uuuuy_y"  // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"  // U+0100
    "GgGgHhHhIiIiIiIiIi__JjKkkLlLlLlL"  // U+0120
    "lLlNnNnNnnNnOoOoOo__RrRrRrSsSsSs"  // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0160
static_assert(sizeof kLatinBase - 1 == 0x180 - 0xC0 && kLatinBase[0xDC - 0xC0] == 'U');

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Appends the code page 437 form of a code point; false when there is none that loses nothing.
bool AppendChar(char32_t cp, std::string& out, bool exact) {
  if (cp == U'\t' || cp == U'\n' || cp == U'\r') {
    out.push_back(static_cast<char>(cp));
    return true;
  }
  // In Bible text a no-break space is written as a plain blank.
  const int b = cp == 0xFFFD || (cp == 0xA0 && !exact) ? -1 : cp437::FromCodePoint(cp);
  if (b >= 0x20 && b != 0x7F) {
    out.push_back(static_cast<char>(b));
    return true;
  }
  if (exact) return false;
  for (const Replacement& r : kReplacements)
    if (r.cp == cp) {
      out += r.text;
      return true;
    }
  if (cp >= 0x300 && cp <= 0x36F) return true;  // combining marks
  if (cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x3000) {
    out.push_back(' ');
    return true;
  }
  if (cp >= 0xC0 && cp < 0x180 && kLatinBase[cp - 0xC0] != '_') {
    // The accented letter itself when the code page has it, else its base letter.
    out.push_back(kLatinBase[cp - 0xC0]);
    return true;
  }
  if (cp < 0x20) {
    out.push_back(' ');
    return true;
  }
  out.push_back('?');
  return true;
}

bool IsMarkerChar(char c) { return c >= '0' && c <= '9'; }

bool IsEscapeLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsMarkerChar(c); }

// The chapter and verse of a line that begins with a well-formed marker "$c/v$ ".
bool ParseMarker(std::string_view line, int& chapter, int& verse) {
  std::size_t i = 1;
  auto number = [&](int& v) {
    const std::size_t from = i;
    v = 0;
    while (i < line.size() && IsMarkerChar(line[i]) && i - from < 3) v = v * 10 + (line[i++] - '0');
    return i > from && line[from] != '0';
  };
  if (line.empty() || line[0] != '$' || !number(chapter) || i >= line.size() || line[i++] != '/') return false;
  if (!number(verse) || i + 1 >= line.size() || line[i] != '$' || line[i + 1] != ' ') return false;
  return true;
}

}  // namespace

std::string ToCodePage437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) AppendChar(cp437::DecodeUtf8(utf8, i), out, false);
  return out;
}

bool ToCodePage437Exactly(std::string_view utf8, std::string& cp437, std::string& error) {
  cp437.clear();
  std::size_t i = 0;
  int line = 1;
  while (i < utf8.size()) {
    const char32_t cp = cp437::DecodeUtf8(utf8, i);
    if (cp == U'\n') ++line;
    if (!AppendChar(cp, cp437, true)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      error = "Zeile " + std::to_string(line) + ": das Zeichen " + hex + " gibt es in Codepage 437 nicht";
      return false;
    }
  }
  return true;
}

std::string VerseText(std::string_view utf8) {
  const std::string cp = ToCodePage437(utf8);
  std::string out;
  out.reserve(cp.size());
  for (std::size_t i = 0; i < cp.size(); ++i) {
    const char c = cp[i];
    if (c == '$') continue;
    if (c == '\\') {  // a markup escape: "\", "+" for a nested one, its letters, "*" at its end
      std::size_t j = i + 1;
      if (j < cp.size() && cp[j] == '+') ++j;
      while (j < cp.size() && IsEscapeLetter(cp[j])) ++j;
      if (j < cp.size() && cp[j] == '*') ++j;
      i = j - 1;
      continue;
    }
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::size_t OsisBookEnd(std::string_view osis) {
  for (std::size_t at = osis.find("<div"); at != std::string_view::npos; at = osis.find("<div", at + 1)) {
    const std::size_t end = osis.find('>', at);
    if (end == std::string_view::npos) return std::string_view::npos;
    const std::string_view tag = osis.substr(at, end - at);
    if (tag.size() > 4 && IsBlank(tag[4]) && tag.find(" eID=") != std::string_view::npos &&
        tag.find(" type=\"book\"") != std::string_view::npos)
      return at;
  }
  return std::string_view::npos;
}

std::vector<std::string> WrapVerse(int chapter, int verse, std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string cur = "$" + std::to_string(chapter) + "/" + std::to_string(verse) + "$";
  bool fresh = false;        // cur is a new continuation line with nothing on it yet
  bool marker_only = true;   // cur is the marker line with no word on it yet
  auto next_line = [&] {
    lines.push_back(cur);
    cur.clear();
    fresh = true;
  };
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (word.empty()) continue;
    while (!word.empty()) {
      // A continuation line that would start with "." starts with a blank.
      const std::string_view gap = fresh ? (word[0] == '.' ? " " : "") : " ";
      if (cur.size() + gap.size() + word.size() <= width) {
        cur += gap;
        cur += word;
        fresh = marker_only = false;
        break;
      }
      const std::size_t own_line = (word[0] == '.' ? 1 : 0) + word.size();
      // A marker never stands alone on its line (the line is no verse start then): a first word
      // that does not fit beside it is cut like one too long for any line.
      if (!fresh && !marker_only && own_line <= width && cur.size() >= 2) {
        next_line();
        continue;
      }
      // Too long for any line (or the line would stay too short): cut the word to fill it.
      const std::size_t room = width - std::min(width, cur.size() + gap.size());
      if (room == 0) {
        next_line();
        continue;
      }
      cur += gap;
      cur += word.substr(0, room);
      word.remove_prefix(room);
      marker_only = false;
      next_line();
    }
  }
  if (!fresh || lines.empty()) lines.push_back(cur);
  return lines;
}

bool AppendVerse(BookText& book, int chapter, int verse, std::string_view utf8_text) {
  const std::string text = VerseText(utf8_text);
  if (text.empty()) return true;
  std::vector<std::string> lines = WrapVerse(chapter, verse, text);
  const bool whole = lines.size() <= static_cast<std::size_t>(kMaxVerseLines);
  if (!whole) {
    lines.resize(kMaxVerseLines);
    book.cut_verses += 1;
  }
  book.lines.insert(book.lines.end(), lines.begin(), lines.end());
  book.verses += 1;
  return whole;
}

std::string BookFileBytes(const BookText& book) {
  std::string out = book.title + "\r\n";
  for (const std::string& l : book.lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string CheckBookFile(std::string_view bytes, std::string_view title, int verses) {
  int line_no = 0, found = 0, verse_lines = 0, last_c = 0, last_v = 0;
  while (!bytes.empty()) {
    ++line_no;
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos) return "Zeile " + std::to_string(line_no) + " endet nicht mit CR LF";
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 2);
    const std::string where = "Zeile " + std::to_string(line_no) + ": ";
    if (line.find_first_of("\r\n") != std::string_view::npos) return where + "Zeilenende ohne CR LF";
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return where + "Steuerzeichen";
    if (line_no == 1) {
      if (line != title) return where + "der Titel fehlt";
      if (line.find('$') != std::string_view::npos) return where + "\"$\" im Titel";
      continue;
    }
    if (line.size() > kWrapWidth) return where + "breiter als 78 Spalten";
    if (line.size() < 2 && !bytes.empty() && bytes.substr(0, 1) != "$")
      return where + "zu kurz (sie beendete den Vers)";
    if (line.empty() || line[0] == '.') return where + "leere Zeile oder Punktzeile";
    const std::size_t dollars = static_cast<std::size_t>(std::count(line.begin(), line.end(), '$'));
    if (dollars == 0) {
      if (found == 0) return where + "Text vor dem ersten Vers";
      if (++verse_lines > kMaxVerseLines) return where + "Vers mit mehr als 9 Zeilen";
      continue;
    }
    int c = 0, v = 0;
    if (dollars != 2 || !ParseMarker(line, c, v)) return where + "fehlerhafte Versmarke";
    if (c < last_c || (c == last_c && v <= last_v)) return where + "Versmarke nicht in der Reihenfolge";
    last_c = c;
    last_v = v;
    verse_lines = 1;
    ++found;
  }
  if (line_no == 0) return "leere Datei";
  if (found != verses)
    return std::to_string(found) + " Verse statt " + std::to_string(verses);
  return {};
}

std::string SizeListText(const std::array<int64_t, kBookCount>& sizes) {
  std::string out;
  for (int i = 0; i < kBookCount; ++i) {
    out += kBookTable[i].file_name;
    out += "\r\n" + std::to_string(sizes[i]) + "\r\n";
  }
  return out;
}

}  // namespace importer
