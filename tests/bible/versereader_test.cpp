/*
 * Reads small books verse by verse and compares the chapter, verse and lines that each successful
 * ReadNextVerse leaves in the reader. A reader is bound to an open file by ResetVerseReader and
 * then read until it returns false. Between calls it may hold the second half of a two-verse line,
 * which is why resetting is tested by itself.
 */
#include "bible/versereader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

class VerseReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    MapTestDrives(dir_);
  }

  // Every verse of a fixture book as "chapter|verse|line 1|line 2|...".
  std::vector<std::string> Verses(const std::string& book) {
    // The same file name is rewritten for each book, so the handle is closed before the next call.
    WriteHostFile(dir_ / "BUCH.TXT", book);
    TextFile f;
    EXPECT_EQ(TextOpen(f, "C:\\BUCH.TXT", FileMode::read), 0);
    VerseReader r;
    ResetVerseReader(r, f);
    // The loop below gives up at 100 verses, so a reader that never reports the end fails the
    // comparison instead of hanging the test.
    std::vector<std::string> out;
    while (ReadNextVerse(r) && out.size() < 100) out.push_back(Show(r));
    TextClose(f);
    return out;
  }
  static std::string Show(const VerseReader& r) {
    std::string s = r.chapter + "|" + r.verse;
    // The first empty entry ends the verse; anything in the entries behind it is not shown.
    for (const std::string& l : r.lines) {
      if (l.empty()) break;
      s += "|" + l;
    }
    return s;
  }
  // Must stay declared before dir_, which is initialised from its path.
  TempDir tmp_{"verse"};
  const fs::path dir_ = tmp_.path;
};

using V = std::vector<std::string>;

TEST_F(VerseReaderTest, FormatRules) {
  // "$1/1$ " takes 6 characters, so 74 more fill the line to exactly 80.
  const std::string x74(74, 'x');
  std::string nine_plus = "$1/1$ lang\r\n";
  V long_verse = {"1|1|$1/1$ lang"};
  for (int i = 2; i <= 12; ++i) {
    nine_plus += "Zeile " + std::to_string(i) + "\r\n";
    if (i <= 9) long_verse[0] += "|Zeile " + std::to_string(i);
  }
  long_verse.push_back("1|2|$1/2$ danach");
  // Some limits show only in the expected values: verse 176 comes out as "17" while its line keeps
  // the full marker. The blank before a second marker is dropped in a line that starts with a
  // marker, but kept in a continuation line ("weiter "). In the case of more than four markers it
  // is the $ signs that count: the first four delimit 1/1 and 1/2, and $1/3$ stays as text.
  const struct {
    const char* what;
    std::string book;
    V want;
  } cases[] = {
      {"title, marker lines and a continuation line",
       "1. Mose\r\n$1/1$ Am Anfang\r\nschuf Gott\r\n$1/2$ Und die Erde\r\n",
       {"1|1|$1/1$ Am Anfang|schuf Gott", "1|2|$1/2$ Und die Erde"}},
      {"chapter and verse texts",
       "$119/1$ a\r\n$3/16$ b\r\n$12/5$ c\r\n$119/176$ d\r\n",
       {"119|1|$119/1$ a", "3|16|$3/16$ b", "12|5|$12/5$ c", "119|17|$119/176$ d"}},
      {"a two-verse line: the blank before the second marker belongs to neither",
       "$1/1$ A. $1/2$ B\r\nweiter\r\n$1/3$ C\r\n",
       {"1|1|$1/1$ A.", "1|2|$1/2$ B|weiter", "1|3|$1/3$ C"}},
      {"a marker inside a continuation line ends the verse there",
       "$2/6$ Text\r\nweiter $2/7$ Rest\r\nnoch\r\n",
       {"2|6|$2/6$ Text|weiter ", "2|7|$2/7$ Rest|noch"}},
      {"a dot line is left out; a dot line of one character ends the verse",
       "$1/1$ a\r\nbb\r\n.Anmerkung\r\ncc\r\n.\r\ndd\r\n$1/2$ e\r\n",
       {"1|1|$1/1$ a|bb|cc", "1|2|$1/2$ e"}},
      {"an empty line ends the verse; what follows belongs to none",
       "$1/1$ a\r\n\r\nwaise\r\n$1/2$ b", {"1|1|$1/1$ a", "1|2|$1/2$ b"}},
      {"a one-character line is kept and ends the verse",
       "$1/1$ a\r\nbb\r\nx\r\ncc\r\n$1/2$ d\r\n", {"1|1|$1/1$ a|bb|x", "1|2|$1/2$ d"}},
      {"a marker line that is the last line", "$1/1$ a\r\n$1/2$ b", {"1|1|$1/1$ a", "1|2|$1/2$ b"}},
      {"a book without markers", "Titel\r\nText ohne Vers\r\n", {}},
      {"80 characters of a line; a marker behind them is not seen",
       "$1/1$ " + x74 + "yyyy $1/2$ z\r\n", {"1|1|$1/1$ " + x74}},
      {"a verse of more than 9 lines keeps 9 and the next verse follows", nine_plus + "$1/2$ danach\r\n",
       long_verse},
      {"overflow lines before a marker inside a line",
       nine_plus + "Text $1/2$ danach\r\n", long_verse},
      {"more than four markers: split by the first four",
       "$1/1$ a $1/2$ b $1/3$ c\r\ndd\r\n", {"1|1|$1/1$ a", "1|2|$1/2$ b $1/3$ c|dd"}},
      {"a two-verse line that follows a verse",
       "$1/1$ a\r\n$1/2$ b $1/3$ c\r\n$1/4$ d\r\n",
       {"1|1|$1/1$ a", "1|2|$1/2$ b", "1|3|$1/3$ c", "1|4|$1/4$ d"}},
      {"two two-verse lines in a row, the last one ends the file",
       "$1/1$ a $1/2$ b\r\n$1/3$ c $1/4$ d",
       {"1|1|$1/1$ a", "1|2|$1/2$ b", "1|3|$1/3$ c", "1|4|$1/4$ d"}},
      {"a two-verse line with text before it: the text stays with the verse before",
       "$1/1$ a\r\nbb $1/2$ c $1/3$ d\r\n",
       {"1|1|$1/1$ a|bb ", "1|2|$1/2$ c", "1|3|$1/3$ d"}},
      {"Unix and lone CR line ends; Ctrl-Z ends the book",
       "$1/1$ a\nbb\rcc\n$1/2$ c\x1a$1/3$ verloren\r\n", {"1|1|$1/1$ a|bb|cc", "1|2|$1/2$ c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Verses(c.book), c.want) << c.what;
}

TEST_F(VerseReaderTest, ResetStartsAfreshInTheMiddleOfATwoVerseLine) {
  WriteHostFile(dir_ / "A.TXT", "$1/1$ a $1/2$ b\r\n");
  WriteHostFile(dir_ / "B.TXT", "$5/5$ x\r\n");
  TextFile a, b;
  ASSERT_EQ(TextOpen(a, "A.TXT", FileMode::read), 0);
  ASSERT_EQ(TextOpen(b, "B.TXT", FileMode::read), 0);
  VerseReader r;
  ResetVerseReader(r, a);
  // After this read the half with $1/2$ is still waiting in the reader.
  ASSERT_TRUE(ReadNextVerse(r));
  EXPECT_EQ(Show(r), "1|1|$1/1$ a");
  // The reset must drop that half; otherwise the next verse would be 1/2 of the first book.
  ResetVerseReader(r, b);
  ASSERT_TRUE(ReadNextVerse(r));
  EXPECT_EQ(Show(r), "5|5|$5/5$ x");
  EXPECT_FALSE(ReadNextVerse(r));
  EXPECT_FALSE(ReadNextVerse(r));  // and stays at the end
  TextClose(a);
  TextClose(b);
}

}  // namespace
