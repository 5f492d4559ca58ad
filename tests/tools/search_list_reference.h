// The search list of one book as reading every verse from its start gives it: the reference for
// the concordance search, which reads only the verses around the places of its words.
#pragma once
#include <string>
#include <string_view>

#include "bible/books.h"
#include "bible/versereader.h"
#include "platform/dosfile.h"
#include "tools/concordance.h"

// The whole search list (header, the book's part, trailer) of the book file in the Bible
// directory, written to the DOS file `scratch` and read back.
inline std::string VerseByVerseSearchList(std::string_view book_file, const SearchRequest& request,
                                          const std::string& scratch) {
  TextFile out, book;
  if (TextOpen(out, scratch, FileMode::create) != 0) return "(the reference cannot be written)";
  WriteSearchListHeader(out, request);
  for (const std::string& l : {std::string(), std::string(), "---- Durchsucht: " + std::string(book_file), std::string()})
    TextWriteLine(out, l);
  int hits = 0;
  if (TextOpen(book, BookFilePath(book_file), FileMode::read) == 0) {
    VerseReader r;
    ResetVerseReader(r, book);
    const PreparedWord first = PrepareWord(request.first_word), second = PrepareWord(request.second_word);
    while (ReadNextVerse(r)) {
      if (!ExamineVerse(r.lines, request, first, second)) continue;
      TextWriteLine(out, "");
      TextWriteLine(out, std::string(book_file) + " " + r.chapter + ", " + r.verse);
      TextWriteLine(out, r.lines[0]);
      for (int i = 1; i < kVerseLines && !r.lines[i].empty(); ++i) TextWriteLine(out, r.lines[i]);
      ++hits;
    }
    TextClose(book);
  }
  WriteSearchListTrailer(out, hits);
  TextClose(out);
  std::string text;
  if (TextOpen(book, scratch, FileMode::read) == 0) {
    for (std::string_view b; !(b = TextBuffered(book)).empty(); TextTake(book, b.size())) text.append(b);
    TextClose(book);
  }
  return text;
}
