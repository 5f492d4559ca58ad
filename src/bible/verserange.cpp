/*
 * Finds a passage in a book file by searching its lines for marker texts and puts it into the line
 * queue. A VerseRange supplies the chapter and verse texts, and the marker functions turn them
 * into the strings that CopyVerseRange searches for, so the book must write its markers in exactly
 * that form. CopyVerseRange reads the open file forward once and closes it on each way out.
 * ParseReferenceLine works apart from this and only splits a line into fields.
 */
#include "bible/verserange.h"

#include <algorithm>
#include <initializer_list>

#include "platform/console.h"
#include "shell/dialog.h"

namespace {

std::string Field(std::string_view s) { return std::string(s.substr(0, kRangeFieldWidth)); }

}  // namespace

std::string StartMarker(const VerseRange& r) {
  return "$" + Field(r.start_chapter) + "/" + Field(r.start_verse) + "$";
}

std::string EndMarker(const VerseRange& r) {
  return "$" + Field(r.end_chapter) + "/" + Field(r.following_verse) + "$";
}

std::string NextChapterPrefix(const VerseRange& r) { return "$" + Field(r.following_chapter) + "/"; }

ReferenceLine ParseReferenceLine(std::string_view line) {
  ReferenceLine ref;
  std::string* fields[] = {&ref.book, &ref.start_chapter, &ref.start_verse, &ref.end_chapter,
                           &ref.end_verse};
  // The first character is skipped without a check: "$Mt/5/3/5/12$" gives "Mt", "5", "3", "5" and
  // "12".
  std::size_t pos = line.empty() ? 0 : 1;
  for (std::string* field : fields) {
    // After a field that ran to the end of the line, pos is size + 1, for which substr would
    // throw; the remaining fields stay empty.
    if (pos > line.size()) break;
    std::size_t stop = line.find_first_of("$/", pos);
    if (stop == std::string_view::npos) stop = line.size();
    *field = std::string(line.substr(pos, stop - pos));
    pos = stop + 1;
  }
  ref.book.resize(std::min(ref.book.size(), kCopiedLineWidth));
  for (std::string* field : {&ref.start_chapter, &ref.start_verse, &ref.end_chapter, &ref.end_verse})
    field->resize(std::min(field->size(), kRangeFieldWidth));
  return ref;
}

bool CopyVerseRange(std::string_view book_label, const VerseRange& range, TextFile& book) {
  const std::string start = StartMarker(range);
  const std::string end = EndMarker(range);
  const std::string next_chapter = NextChapterPrefix(range);
  const std::string place =
      std::string(book_label) + " " + Field(range.start_chapter) + "," + Field(range.start_verse);
  QueueLine(place + "ff:");
  QueueLine(std::string(kDashLineWidth, '-'));
  ConsoleWriteLn(place + "...");

  std::string line;
  std::size_t at = std::string::npos;
  while (at == std::string::npos && TextReadLine(book, line, kCopiedLineWidth)) at = line.find(start);
  if (at == std::string::npos) {
    ConsoleWriteLn("Fehler! Versangabe nicht gefunden");
    TextClose(book);
    return false;
  }
  // With the start marker at index 0, the search for the end marker cannot hit one that stood
  // before the passage.
  line.erase(0, at);
  if (const std::size_t e = line.find(end); e != std::string::npos) {
    QueueLine(std::string_view(line).substr(0, e));
    TextClose(book);
    return true;
  }
  QueueLine(line);

  bool told = false;
  while (TextReadLine(book, line, kCopiedLineWidth)) {
    const std::size_t e = line.find(end);
    if (e != std::string::npos) {
      // The range ends before the marker of the verse after it (a line that also starts the next
      // chapter behind that marker is cut there all the same, and once).
      QueueLine(std::string_view(line).substr(0, e));
      break;
    }
    if (line.find(next_chapter) != std::string::npos) {
      // The last verse closes its chapter: the copy ends with the line that starts the next one.
      QueueLine(line);
      ConsoleWriteLn("Endmarke nicht gefunden!");
      told = true;
      break;
    }
    if (line.empty() || line[0] != '.') QueueLine(line);  // dot lines belong to no verse
  }
  TextClose(book);
  // Also true when the book ends before either marker turns up; the passage then runs to the end
  // of the file.
  return !told;
}
