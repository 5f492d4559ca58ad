// The importer's conversion of a module's text (any UTF-8, markup left over, any bytes) into a
// book file. The input is the book's title, a NUL, then verses: a byte that moves on the verse
// (high bit set: the next chapter), the verse's text, a NUL.
//   - a verse text is code page 437 without "$", control characters or blanks at its ends or
//     doubled;
//   - its lines start with the verse's marker, are at most 78 columns wide and hold every
//     character of the text in order (of a verse cut to 9 lines, the first ones);
//   - the book file passes the importer's own check of a written book;
//   - the end of a book in OSIS markup, when found, is the start of a <div element.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "importer/convert.h"

namespace {

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = Bytes(data, size);
  const std::size_t title_end = std::min(in.find('\0'), in.size());
  importer::BookText book;
  book.title = importer::VerseText(in.substr(0, title_end));
  if (book.title.empty()) book.title = "1MOSE.TXT";
  in.remove_prefix(std::min(in.size(), title_end + 1));

  const std::size_t osis_end = importer::OsisBookEnd(in);
  FUZZ_CHECK(osis_end == std::string_view::npos || in.substr(osis_end).starts_with("<div"));

  int chapter = 1, verse = 0;
  while (!in.empty()) {
    const uint8_t step = static_cast<uint8_t>(in[0]);
    const std::size_t end = std::min(in.find('\0', 1), in.size());
    const std::string_view utf8 = in.substr(1, end - 1);
    in.remove_prefix(std::min(in.size(), end + 1));
    if (step & 0x80) {
      chapter += 1 + ((step >> 4) & 7);
      verse = 1 + (step & 15);
    } else {
      verse += 1 + (step & 15);
    }
    if (chapter > 999 || verse > 999) break;  // beyond any versification: the marker has 3 digits

    const std::string text = importer::VerseText(utf8);
    FUZZ_CHECK(text.find('$') == std::string::npos);
    for (char c : text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
    FUZZ_CHECK(text.find("  ") == std::string::npos);

    const std::size_t first = book.lines.size();
    const int cut_before = book.cut_verses;
    const bool whole = importer::AppendVerse(book, chapter, verse, utf8);
    FUZZ_CHECK(whole == (book.cut_verses == cut_before));
    if (text.empty()) {
      FUZZ_CHECK(book.lines.size() == first);
      continue;
    }
    const std::string marker = "$" + std::to_string(chapter) + "/" + std::to_string(verse) + "$";
    FUZZ_CHECK(book.lines.size() > first && book.lines[first].starts_with(marker));
    FUZZ_CHECK(book.lines.size() - first <= static_cast<std::size_t>(importer::kMaxVerseLines));
    std::string written = book.lines[first].substr(marker.size());
    for (std::size_t i = first; i < book.lines.size(); ++i) {
      FUZZ_CHECK(book.lines[i].size() <= importer::kWrapWidth);
      if (i > first) written += book.lines[i];
    }
    const std::string all = WithoutBlanks(text), kept = WithoutBlanks(written);
    if (whole) FUZZ_CHECK(kept == all);
    else FUZZ_CHECK(all.starts_with(kept) && kept.size() < all.size());
  }
  const std::string bytes = importer::BookFileBytes(book);
  const std::string why = importer::CheckBookFile(bytes, book.title, book.verses);
  if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
  FUZZ_CHECK(why.empty());
  return 0;
}
