/*
 * Checks the path of a verse from module text to book file with literal inputs and exact bytes.
 * VerseText and ToCodePage437 clean and recode the text, WrapVerse breaks it into lines behind a
 * $chapter/verse$ marker, and AppendVerse collects the lines in a BookText. BookFileBytes turns
 * that into the file's bytes, which CheckBookFile accepts with an empty string or rejects with a
 * message.
 */
#include "importer/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace importer {
namespace {

TEST(Conversion, CodePage437WithTransliteration) {
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: in "\x9A" "bel" the b and e would otherwise belong to the number.
  const struct {
    std::string utf8, want;
  } cases[] = {
      {"„Gott“ sprach: ‚Licht‘ – und — es ward’s.", "\"Gott\" sprach: 'Licht' - und - es ward's."},
      {"¶ Äpfel, Öl, Übel, ähnlich, öd, über, groß, Æsop, æ", " \x8E" "pfel, \x99l, \x9A" "bel, \x84hnlich, \x94" "d, \x81" "ber, gro\xE1, \x92sop, \x91"},
      {"«Amen» … §1", "\xAE" "Amen\xAF ... Par.1"},
      {"ő Œuvre Ø e\u0301 a\u00A0b soft\u00ADhyphen", "o OEuvre O e a b softhyphen"},
      {"日本", "??"},
      {std::string("bad \xFF byte"), "bad ? byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToCodePage437(c.utf8), c.want) << c.utf8;

  std::string cp, error;
  EXPECT_TRUE(ToCodePage437Exactly("Wählen [<┘]\n", cp, error));
  EXPECT_EQ(cp, "W\x84hlen [<\xD9]\n");
  EXPECT_FALSE(ToCodePage437Exactly("eins\nzwei „drei“\n", cp, error));
  EXPECT_NE(error.find("Zeile 2"), std::string::npos) << error;
}

TEST(Conversion, VerseTextIsOneCleanLine) {
  EXPECT_EQ(VerseText("A Psalm of David.\n   LORD, how are they increased! \n"),
            "A Psalm of David. LORD, how are they increased!");
  // Dollar signs are dropped because they delimit the verse markers; CheckBookFile rejects one
  // inside the text.
  EXPECT_EQ(VerseText("  \t¶ It cost $30 and  $5\r\n"), "It cost 30 and 5");
  EXPECT_EQ(VerseText(" ¶ "), "");
  // Markup escapes left in a module's text go, with the blank that ended them.
  EXPECT_EQ(VerseText("And the \\nd LORD called Samuel"), "And the LORD called Samuel");
  // An opening escape takes its blank along, but a closing one with a star does not, so "my\+wj*
  // word" keeps the gap between its words. A backslash on its own goes too.
  EXPECT_EQ(VerseText("the \\nd LORD\\nd*'s oath, \\+wj my\\+wj* word \\ end\\"), "the LORD's oath, my word end");
}

TEST(Conversion, OsisBookEnd) {
  const std::string verse = "saints. Amen. <chapter eID=\"Rev.22\"/><div eID=\"gen1\" type=\"x-p\"/> ";
  const std::string end = "<div canonical=\"true\" eID=\"gen2\" osisID=\"Rev\" type=\"book\"/>";
  // The result is the offset where the book's closing tag begins, so everything before it belongs
  // to the verse. The chapter and paragraph ends inside the verse must not stop the search.
  EXPECT_EQ(OsisBookEnd(verse + end + " <div sID=\"gen3\" type=\"glossary\"/> Abaddon ..."), verse.size());
  EXPECT_EQ(OsisBookEnd(verse), std::string::npos);
  EXPECT_EQ(OsisBookEnd("<div sID=\"gen2\" osisID=\"Rev\" type=\"book\"/>text"), std::string::npos);  // its start
  // The type has to match as a whole; "bookGroup" merely starts with "book".
  EXPECT_EQ(OsisBookEnd("<div eID=\"g\" type=\"bookGroup\"/>text"), std::string::npos);
  EXPECT_EQ(OsisBookEnd("text <div eID=\"g\" type=\"book\""), std::string::npos);  // not closed
}

TEST(Conversion, WrapVerse) {
  using L = std::vector<std::string>;
  EXPECT_EQ(WrapVerse(3, 16, "For God so loved"), (L{"$3/16$ For God so loved"}));
  // "$1/1$ aaaa" has 10 characters and " bbbb" would make 15, one more than the width of 14, so
  // the line breaks there.
  EXPECT_EQ(WrapVerse(1, 1, "aaaa bbbb cccc", 14), (L{"$1/1$ aaaa", "bbbb cccc"}));
  // A continuation line never starts with "." (it would be a dot line).
  EXPECT_EQ(WrapVerse(1, 1, "aaaa ...und so", 12), (L{"$1/1$ aaaa", " ...und so"}));
  // A word longer than a line is cut; no line in the middle of a verse is one character long.
  EXPECT_EQ(WrapVerse(1, 1, "a " + std::string(20, 'x'), 10),
            (L{"$1/1$ a xx", "xxxxxxxxxx", "xxxxxxxx"}));
  // The nine y do not fit beside "b " in 10 columns, but breaking before them would leave "b"
  // alone on its line. So the word is cut: eight y stay with b, and the ninth goes on to the next
  // line.
  EXPECT_EQ(WrapVerse(1, 1, "aaaa b " + std::string(9, 'y') + " c", 10),
            (L{"$1/1$ aaaa", "b yyyyyyyy", "y c"}));
  // The marker never stands alone: a first word too wide to go beside it is cut.
  EXPECT_EQ(WrapVerse(1, 2, std::string(8, 'x') + " y", 10), (L{"$1/2$ xxxx", "xxxx y"}));
  // The default width is 78: the marker and its blank take 6 columns, 72 letters fill the rest,
  // and 4 of the 76 are left over.
  EXPECT_EQ(WrapVerse(1, 2, std::string(76, 'a')), (L{"$1/2$ " + std::string(72, 'a'), "aaaa"}));
  // The real width: every line fits, and the words come back in order.
  std::string text;
  // Word lengths run from 1 to 11, far below the width, so no word is cut and joining the lines
  // with single blanks must give the text back.
  for (int i = 0; i < 60; ++i) text += (i ? " " : "") + std::string(1 + i % 11, static_cast<char>('a' + i % 26));
  const L lines = WrapVerse(119, 176, text);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), kWrapWidth);
    EXPECT_GE(l.size(), 2u);
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, "$119/176$ " + text);
}

TEST(Conversion, AppendVerseSkipsEmptyVersesAndCutsAtNineLines) {
  BookText b;
  b.title = "Johannes";
  EXPECT_TRUE(AppendVerse(b, 1, 1, "Im Anfang war das Wort"));
  EXPECT_TRUE(AppendVerse(b, 1, 2, " ¶ "));  // a missing verse
  std::string long_text;
  for (int i = 0; i < 120; ++i) long_text += "Wort" + std::to_string(i) + " ";
  // False reports the cut, yet the verse is kept and counted: verses becomes 2, while the empty
  // verse 2 before it returned true and added nothing.
  EXPECT_FALSE(AppendVerse(b, 1, 3, long_text));
  EXPECT_EQ(b.verses, 2);
  EXPECT_EQ(b.cut_verses, 1);
  EXPECT_EQ(b.lines.size(), 1u + 9u);
  EXPECT_EQ(CheckBookFile(BookFileBytes(b), "Johannes", 2), "");
  // Verse 3 follows verse 1 directly. The check above accepts such a gap, since it wants rising
  // numbers and the right count, not consecutive ones.
  EXPECT_EQ(BookFileBytes(b).substr(0, 45), "Johannes\r\n$1/1$ Im Anfang war das Wort\r\n$1/3$");
}

TEST(Conversion, CheckBookFileFindsEveryFault) {
  // Holds what a valid file may contain: a continuation line, a verse of one letter beside its
  // marker, and a verse number that starts again at 1 in a new chapter.
  const std::string good = "Titel\r\n$1/1$ Am Anfang\r\nweiter\r\n$1/2$ x\r\n$2/1$ y\r\n";
  EXPECT_EQ(CheckBookFile(good, "Titel", 3), "");
  const struct {
    std::string bytes;
    int verses;
    std::string_view fault;
  } cases[] = {
      {"Anderer\r\n$1/1$ a\r\n", 1, "Titel"},
      {"Titel\n$1/1$ a\r\n", 1, "CR LF"},
      {"Titel\r\n$1/1$ a\r\nb", 1, "CR LF"},
      {"Titel\r\n$1/1$ " + std::string(73, 'x') + "\r\n", 1, "78"},
      {"Titel\r\n$1/2$ a\r\n$1/1$ b\r\n", 2, "Reihenfolge"},
      {"Titel\r\n$1/1$ a\r\n$1/1$ b\r\n", 2, "Reihenfolge"},
      {"Titel\r\n$1/1$ a $5\r\n", 1, "Versmarke"},
      {"Titel\r\n$1/1$ a\r\nkostet $5\r\n", 1, "Versmarke"},
      {"Titel\r\n$01/1$ a\r\n", 1, "Versmarke"},
      {"Titel\r\n$1000/1$ a\r\n", 1, "Versmarke"},
      {"Titel\r\n$1/1$a\r\n", 1, "Versmarke"},
      {"Titel\r\n$1/1$ a\r\n.Punkt\r\n", 1, "Punktzeile"},
      {"Titel\r\n$1/1$ a\r\n\r\n", 1, "Punktzeile"},
      {"Titel\r\n$1/1$ a\r\nb\r\nc c\r\n", 1, "kurz"},
      {"Titel\r\nVorrede\r\n$1/1$ a\r\n", 1, "vor dem ersten"},
      {"Titel\r\n$1/1$ a\tb\r\n", 1, "Steuerzeichen"},
      {"Titel\r\n$1/1$ a\r\n", 2, "1 Verse statt 2"},
      {"Titel\r\n$1/1$ a\r\n" + [] {
         // Nine lines after the marker line make ten for the verse, one more than AppendVerse
         // would store.
         std::string s;
         for (int i = 0; i < 9; ++i) s += "zeile\r\n";
         return s;
       }(),
       1, "9 Zeilen"},
  };
  for (const auto& c : cases) {
    const std::string why = CheckBookFile(c.bytes, "Titel", c.verses);
    EXPECT_NE(why.find(c.fault), std::string::npos) << c.bytes << " -> " << why;
  }
}

TEST(Conversion, SizeListNamesEveryBookWithItsSize) {
  std::array<int64_t, kBookCount> sizes{};
  // Each size gives away its index: HEBR.TXT at 62 must show 1062, and the last book at 65 must
  // show 1065.
  for (int i = 0; i < kBookCount; ++i) sizes[i] = 1000 + i;
  const std::string s = SizeListText(sizes);
  EXPECT_EQ(s.substr(0, 24), "1MOSE.TXT\r\n1000\r\n2MOSE.T");
  EXPECT_NE(s.find("HEBR.TXT\r\n1062\r\n"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 17), "OFFEN.TXT\r\n1065\r\n");
}

}  // namespace
}  // namespace importer
