/*
 * Copies verse ranges out of a small book on disk and checks where the result lands: the passage
 * in the line queue of dialogs, the progress line and message in the console rows, and the file
 * handle closed. The queue and the console outlive a copy, so the fixture clears both before each
 * run. The marker strings built from a range and the splitting of a reference line are tested
 * without any file.
 */
#include "bible/verserange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bible_fixture.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace {

using namespace bibletest;

std::vector<std::string> Queued() {
  std::vector<std::string> lines;
  for (const QueuedLine* l = dialogs.line_queue.first; l != nullptr; l = l->next)
    lines.emplace_back(TextOf(l->text));
  return lines;
}

const std::string kDashes(60, '-');

// Verses that each start a line, a dot line, a two-verse line and the turn of a chapter.
const std::string kBook =
    "Titel\r\n"
    "$3/14$ A vierzehn\r\n"
    "$3/15$ B f\x81nfzehn\r\n"
    ".Punktzeile\r\n"
    "$3/16$ C sechzehn\r\n"
    "weiter sechzehn\r\n"
    "$3/17$ D $3/18$ E\r\n"
    "$3/19$ F letzter Vers\r\n"
    "$4/1$ G erster von vier\r\n"
    "$4/2$ H\r\n";

struct CopyCase {
  const char* what;
  VerseRange range;
  std::vector<std::string> passage;  // queued after the header and the dash line
  std::string message;               // the window line after the progress line
};

class VerseRangeTest : public BibleTest {
 protected:
  // The ASSERT leaves only this helper when the open fails; the caller's checks still run, then
  // against whatever the queue and rows held before.
  void Copy(const std::string& body, const VerseRange& range) {
    Write("BUCH.TXT", body);
    TextFile f;
    ASSERT_EQ(TextOpen(f, Dos("BUCH.TXT"), FileMode::read), 0);
    ClearLineQueue();
    ConsoleClearArea();
    CopyVerseRange("BUCH.TXT", range, f);
    EXPECT_LT(f.fd, 0) << "the book file is closed";
  }
};

TEST_F(VerseRangeTest, MarkersOfARange) {
  // Fields in order: start chapter, start verse, end chapter, end verse, next chapter.
  const VerseRange r = {"3", "16", "3", "19", "4"};
  EXPECT_EQ(StartMarker(r), "$3/16$");
  EXPECT_EQ(EndMarker(r), "$3/19$");
  EXPECT_EQ(NextChapterPrefix(r), "$4/");
}

TEST_F(VerseRangeTest, StoppingRules) {
  // The end verse is where copying stops and is not part of the passage. The piece of its line
  // before the marker is still queued: an empty entry when the marker starts the line, "$3/17$ D "
  // when it stands inside.
  const CopyCase cases[] = {
      {"up to the line before the following verse, dot lines left out",
       {"3", "14", "3", "17", "4"},
       {"$3/14$ A vierzehn", "$3/15$ B f\x81nfzehn", "$3/16$ C sechzehn", "weiter sechzehn", ""},
       ""},
      {"the end of a chapter: the next chapter's first line, whole",
       {"3", "19", "3", "20", "4"},
       {"$3/19$ F letzter Vers", "$4/1$ G erster von vier"},
       "Endmarke nicht gefunden!"},
      {"start and end in one two-verse line",
       {"3", "17", "3", "18", "4"},
       {"$3/17$ D "},
       ""},
      {"a start marker inside a line: copied from the marker on",
       {"3", "18", "3", "19", "4"},
       {"$3/18$ E", ""},
       ""},
      {"neither marker: to the end of the book, silently",
       {"4", "1", "4", "6", "5"},
       {"$4/1$ G erster von vier", "$4/2$ H"},
       ""},
      {"a leading zero: the start marker does not exist",
       {"03", "16", "3", "17", "4"},
       {},
       "Fehler! Versangabe nicht gefunden"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Copy(kBook, c.range);
    // Header and dash line are queued even if the start marker is missing; in the last case they
    // are the whole queue.
    std::vector<std::string> expected = {"BUCH.TXT " + c.range.start_chapter + "," +
                                             c.range.start_verse + "ff:",
                                         kDashes};
    expected.insert(expected.end(), c.passage.begin(), c.passage.end());
    EXPECT_EQ(Queued(), expected);
    EXPECT_EQ(RowText(1), "BUCH.TXT " + c.range.start_chapter + "," + c.range.start_verse + "...");
    EXPECT_EQ(RowText(2), c.message);
    EXPECT_EQ(RowText(3), "");
  }
}

TEST_F(VerseRangeTest, ALineThatEndsTheRangeAndStartsTheNextChapterIsCopiedOnce) {
  // The second line holds both the end marker $3/18$ and the prefix $4/. The end marker wins, so
  // the line adds just the empty piece before it.
  Copy("$3/17$ D\r\n$3/18$ E $4/1$ F\r\n", {"3", "17", "3", "18", "4"});
  EXPECT_EQ(Queued(), (std::vector<std::string>{"BUCH.TXT 3,17ff:", kDashes, "$3/17$ D", ""}));
  EXPECT_EQ(RowText(2), "");  // the end marker was found
}

TEST_F(VerseRangeTest, LinesAreTakenUpTo255Characters) {
  // The end marker behind column 255 is not seen: the copy runs on to the next chapter.
  const std::string tail = std::string(255, 'x') + "$3/2$ hinten";
  Copy("$3/1$ A\r\n" + tail + "\r\nnoch\r\n$4/1$ B\r\n", {"3", "1", "3", "2", "4"});
  // The long line is one queue entry cut to 80 characters; the 12 characters behind column 255 do
  // not come back as a line of their own.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"BUCH.TXT 3,1ff:", kDashes, "$3/1$ A",
                                                std::string(80, 'x'), "noch", "$4/1$ B"}));
  EXPECT_EQ(RowText(2), "Endmarke nicht gefunden!");
}

TEST(ReferenceLine, Fields) {
  struct Case {
    const char* line;
    ReferenceLine want;
  };
  // Both / and $ separate fields, missing fields stay empty and text after the fifth is dropped. A
  // chapter of 14 digits keeps 10, and the next field still starts after its separator.
  const Case cases[] = {
      {"$ab/3/16/3/18$", {"ab", "3", "16", "3", "18"}},
      {"$ab$", {"ab", "", "", "", ""}},
      {"$JOHANN.TXT/3/16/3/18$ und was folgt", {"JOHANN.TXT", "3", "16", "3", "18"}},
      {"$ab$3$16/4", {"ab", "3", "16", "4", ""}},
      {"$ab/12345678901234/1/2/3", {"ab", "1234567890", "1", "2", "3"}},
      {"$", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ReferenceLine r = ParseReferenceLine(c.line);
    EXPECT_EQ(r.book, c.want.book);
    EXPECT_EQ(r.start_chapter, c.want.start_chapter);
    EXPECT_EQ(r.start_verse, c.want.start_verse);
    EXPECT_EQ(r.end_chapter, c.want.end_chapter);
    EXPECT_EQ(r.end_verse, c.want.end_verse);
  }
}

}  // namespace
