#include "tools/concordance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/program_state.h"
#include "../common/screen_script.h"
#include "../common/test_drives.h"
#include "search_list_reference.h"
#include "bible/bookchoice.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "shell/config.h"
#include "shell/dialog.h"
#include "ui/keyboard.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

TEST(PrepareWordTest, BlanksBeforeAndAfterAskForWordBoundaries) {
  struct Case {
    std::string typed, text;
    bool start, end;
  };
  const Case cases[] = {
      {"Gott", "Gott", false, false},
      {" Gott", "Gott", true, false},
      {"Gott ", "Gott", false, true},
      {" Gott ", "Gott", true, true},
      {"  Gott", " Gott", true, false},  // only one blank is taken away
      {" ", "", true, false},
      {"   ", " ", true, true},
      {"abcdefghijklmnopqrst ", "abcdefghijklmnopqrst", false, false},  // cut to 20 first
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    const PreparedWord w = PrepareWord(c.typed);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.word_start, c.start);
    EXPECT_EQ(w.word_end, c.end);
    EXPECT_EQ(Boundary(w), c.start || c.end);
  }
}

TEST(TestLineTest, FirstOccurrenceAndTheThreeBoundarySets) {
  struct Case {
    std::string_view line, typed;
    bool ignore_case, hit;
  };
  const Case cases[] = {
      // no boundary: anywhere, also inside longer words
      {"Und Gott sprach", "Gott", false, true},
      {"Gottes Wort", "Gott", false, true},
      {"und GOTT sprach", "Gott", false, false},
      {"und GOTT sprach", "Gott", true, true},
      {"der gottlose", "Gott", true, true},
      {"der gottlose", "Gott", false, false},
      {"", "Gott", true, false},
      // whole word
      {"Gott sprach", " Gott ", false, true},        // at the start, blank after
      {"Gott", " Gott ", false, true},               // the whole line
      {"Gott, der Herr", " Gott ", false, true},     // at the start, comma after
      {"Gottes Sohn", " Gott ", false, false},       // the start of a longer word
      {"der Gott, der", " Gott ", false, true},
      {"(Gott sprach", " Gott ", false, true},
      {"[Gott sprach", " Gott ", false, true},
      {"zu Gott] und", " Gott ", false, true},       // "]" after, inside the line
      {"Gott] und", " Gott ", false, false},         // "]" after, at the start of the line
      {"zu Gott]", " Gott ", false, true},
      {"der Gott\" sprach", " Gott ", false, true},
      {"zu Gott!", " Gott ", false, true},
      {"zu Gott?", " Gott ", false, true},
      {"zu Gott: und", " Gott ", false, true},
      {"zu Gott; und", " Gott ", false, true},
      {"zu Gott) und", " Gott ", false, true},
      {"zu Gott- und", " Gott ", false, false},
      {"zu \"Gott und", " Gott ", false, false},     // a quote is not in the set before
      {"Abgott Gott", " Gott ", true, false},        // only the first occurrence counts
      {"Gottes und Gott", " Gott ", false, false},
      {"$1/1$ Gott schuf", " Gott ", false, true},
      // word start only
      {"Gottes Sohn", " Gott", false, true},
      {"der Gottlose", " Gott", false, true},
      {"(Gottes", " Gott", false, true},
      {"Abgott", " Gott", true, false},
      {"\"Gottes", " Gott", false, false},
      // word end only
      {"der Herr.", "Herr ", false, true},
      {"der Herr", "Herr ", false, true},            // at the end of the line
      {"Herrlichkeit", "Herr ", false, false},
      {"Herr] und", "Herr ", false, true},           // "]" after counts here
      {"Herr-gott", "Herr ", false, false},
      // umlauts under case folding (ß has no capital)
      {"ÄRGER und", "ärger", true, true},
      {"Ärger und", "ärger", false, false},
      {"GRÜN ist", " grün ", true, true},
      {"ÖL", "öl", true, true},
      {"STRASSE", "straße", true, false},
      {"straße", "STRASSE", true, false},
      // a word of blanks finds nothing in verse text
      {"$1/1$ Am Anfang schuf", " ", true, false},
      {"$1/1$ Am Anfang schuf", "   ", true, false},
  };
  for (const Case& c : cases) {
    const std::string line = cp437::FromUtf8(c.line), typed = cp437::FromUtf8(c.typed);
    SCOPED_TRACE(std::string(c.line) + " / \"" + std::string(c.typed) + "\"" + (c.ignore_case ? " (egal)" : ""));
    EXPECT_EQ(TestLine(line, PrepareWord(typed), c.ignore_case), c.hit);
  }
}

// A request and its prepared words, as the dialog hands them to the search.
bool Examine(const std::vector<std::string>& block, std::string first, std::string second, char op,
             bool ignore_case = false) {
  const SearchRequest r{first, second, op, ignore_case};
  std::vector<std::string> lines = block;
  lines.resize(kVerseLines);
  return ExamineVerse(lines, r, PrepareWord(first), PrepareWord(second));
}

TEST(ExamineVerseTest, AndOrAndTheLinesOfABlock) {
  const std::vector<std::string> verse = {"$3/16$ Also hat Gott die Welt geliebt,", "dass er seinen",
                                          "eingeborenen Sohn gab."};
  EXPECT_TRUE(Examine(verse, "Gott", "Sohn", searchop::kAnd));  // lines 1 and 3
  EXPECT_TRUE(Examine(verse, "Sohn", "Gott", searchop::kAnd));
  EXPECT_FALSE(Examine(verse, "Gott", "Tochter", searchop::kAnd));
  EXPECT_FALSE(Examine(verse, "Tochter", "Gott", searchop::kAnd));
  EXPECT_TRUE(Examine(verse, "Tochter", "Sohn", searchop::kOr));
  EXPECT_TRUE(Examine(verse, "Gott", "Tochter", searchop::kOr));
  EXPECT_FALSE(Examine(verse, "Tochter", "Vater", searchop::kOr));
  // OR with an empty second word is the first word alone; without operator the second is ignored
  EXPECT_FALSE(Examine(verse, "Tochter", "", searchop::kOr));
  EXPECT_TRUE(Examine(verse, "Gott", "", searchop::kOr));
  EXPECT_TRUE(Examine(verse, "Gott", "", searchop::kAnd));
  EXPECT_FALSE(Examine(verse, "Tochter", "Sohn", searchop::kNone));
  EXPECT_TRUE(Examine(verse, "Gott", "Tochter", searchop::kNone));
  // a second word of one blank is not empty: prepared, it is found nowhere
  EXPECT_FALSE(Examine(verse, "Gott", " ", searchop::kAnd));
  // each line on its own: a word broken over two lines is not found
  EXPECT_FALSE(Examine(verse, "Welt geliebt, dass", "", searchop::kNone));
  EXPECT_FALSE(Examine(verse, "seineneingeborenen", "", searchop::kNone));
  // the block ends at its first empty line
  EXPECT_FALSE(Examine({"$1/1$ A", "", "Gott"}, "Gott", "", searchop::kNone));
  EXPECT_TRUE(Examine({"$1/1$ A", "b", "c", "d", "e", "f", "g", "h", "Gott"}, "Gott", "", searchop::kNone));
  EXPECT_TRUE(Examine(verse, "GOTT", "sohn", searchop::kAnd, true));
}

const fs::path kGospels = fs::path(KELM_TOOLS_DATA) / "gospels";

// A run over book files in C:\BIBEL, writing C:\SUCH.DAT with its header and trailer as the
// dialog does.
class SearchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    fs::create_directories(dir_ / "BIBEL");
    tmp_.Enter();
    MapTestDrives(dir_);
    ResetProgramState();
    config.bible_directory = "C:\\BIBEL";
    blocks_ = memory.blocks;
  }
  void TearDown() override {
    headless.on_wait = nullptr;
    EXPECT_EQ(memory.blocks, blocks_) << "memory left held";
    CloseAllWindows();
  }

  void CopyGospels() {
    for (const char* name : {"MATTH.TXT", "MARKUS.TXT", "LUKAS.TXT", "JOHANN.TXT"})
      fs::copy_file(kGospels / name, dir_ / "BIBEL" / name);
  }

  // Runs the search; at each wait for a key the next step looks at the screen and queues keys.
  void Run(const SearchRequest& request, SearchScope& scope, std::vector<Step> steps = {}) {
    RunAllSteps([&] {
      TextFile list;
      ASSERT_EQ(TextOpen(list, "SUCH.DAT", FileMode::create), 0);
      ASSERT_TRUE(WriteSearchListHeader(list, request));
      RunConcordance(request, scope, list);
      ASSERT_TRUE(WriteSearchListTrailer(list, concordance.hit_count));
      ASSERT_EQ(TextClose(list), 0);
    }, std::move(steps));
  }

  std::string SearchList() const { return Slurp(dir_ / "SUCH.DAT"); }

  TempDir tmp_{"search"};
  const fs::path dir_ = tmp_.path;
  int64_t blocks_ = 0;
};

TEST_F(SearchRunTest, TheGospelsGiveTheSearchListByteForByte) {
  CopyGospels();
  SearchScope scope{Scope::gospels, {}};
  Run({"Jesus", " Gott ", searchop::kOr, true}, scope);
  EXPECT_EQ(SearchList(), Slurp(kGospels / "SUCH.DAT"));
  EXPECT_EQ(concordance.hit_count, 5);
  EXPECT_FALSE(concordance.abort);
  // the progress fields, in the whole screen here
  EXPECT_EQ(ScreenRow(8, 14, 26), "JOHANN.TXT   ");
  EXPECT_EQ(VideoCell(14, 8).attr, BrightWindowColour());
  EXPECT_EQ(ScreenRow(8, 42, 47), "3     ");
  EXPECT_EQ(ScreenRow(10, 17, 17), "5");
}

TEST_F(SearchRunTest, HeaderWithoutOperatorAndTheCurrentBook) {
  CopyGospels();
  config.book_file = "LUKAS.TXT";
  SearchScope scope{Scope::book, {}};
  Run({"sich ", "Jesus", searchop::kNone, false}, scope);
  const std::string list = SearchList();
  EXPECT_EQ(list.substr(0, list.find("---- ")),
            "Gefundene Textstellen mit \"sich \"\r\n" + std::string(60, '-') + "\r\n\r\n\r\n");
  EXPECT_EQ(list.find("LUKAS.TXT 1, 1"), std::string::npos);  // "sich's": the first "sich" counts
  EXPECT_NE(list.find("LUKAS.TXT 10, 21\r\n"), std::string::npos);
  EXPECT_NE(list.find("LUKAS.TXT 10, 22\r\n$10/22$ Und er wandte sich\r\nzu seinen J\x81ngern.\r\n"),
            std::string::npos);  // at the end of its line
  EXPECT_EQ(concordance.hit_count, 2);
}

TEST_F(SearchRunTest, AKeyDuringABookAsksAfterIt) {
  CopyGospels();
  SearchScope scope{Scope::gospels, {}};
  PushKey('j');  // pressed while the first book is searched: it answers the question at once
  keyboard.macro_queue = "x";
  Run({"Jesus", "", searchop::kNone, true}, scope);
  EXPECT_TRUE(concordance.abort);
  EXPECT_EQ(ScreenRow(12, 1, 24), "Vorgang abbrechen (J/N)?");
  EXPECT_TRUE(keyboard.macro_queue.empty());
  const std::string list = SearchList();
  EXPECT_NE(list.find("---- Durchsucht: MATTH.TXT"), std::string::npos);
  EXPECT_EQ(list.find("---- Durchsucht: MARKUS.TXT"), std::string::npos);
  EXPECT_EQ(concordance.hit_count, 1);

  // any other key asks; only J or N answer; N goes on with the next book
  PushKey(' ');
  Run({"Jesus", "", searchop::kNone, true}, scope, {
      [] {
        EXPECT_EQ(ScreenRow(12, 1, 24), "Vorgang abbrechen (J/N)?");
        QueueText("xn");
      },
  });
  EXPECT_FALSE(concordance.abort);
  EXPECT_EQ(ScreenRow(12, 1, 25), std::string(25, ' '));
  EXPECT_EQ(VideoCell(1, 12).attr, WindowColour());
  EXPECT_NE(SearchList().find("---- Durchsucht: JOHANN.TXT"), std::string::npos);
  EXPECT_EQ(concordance.hit_count, 2);
}

TEST_F(SearchRunTest, AMissingBookOfAPickListStopsWithErrorOne) {
  CopyGospels();
  book_choice.pick_count = 0;
  for (const char* name : {"MATTH.TXT", "FEHLT.TXT", "JOHANN.TXT"})
    book_choice.pick_list[book_choice.pick_count++] = NewText(name);
  SearchScope scope{Scope::pick_list, {}};
  Run({"Jesus", "", searchop::kNone, true}, scope, {
      [] {
        EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
        PushKey(' ');
      },
  });
  EXPECT_TRUE(concordance.abort);
  const std::string list = SearchList();
  EXPECT_NE(list.find("---- Durchsucht: MATTH.TXT"), std::string::npos);
  EXPECT_EQ(list.find("FEHLT.TXT"), std::string::npos);  // nothing written for it
  EXPECT_EQ(list.find("JOHANN.TXT"), std::string::npos);
  EXPECT_NE(list.find("   Gefundene Verse: 1\r\n"), std::string::npos);
  EXPECT_EQ(book_choice.pick_count, 0);  // every entry released (TearDown counts the blocks)
}

TEST_F(SearchRunTest, APickListFileSkipsEmptyLinesAndIsClosed) {
  CopyGospels();
  std::ofstream(dir_ / "EVANG.PIK", std::ios::binary) << "JOHANN.TXT\r\n\r\nMATTH.TXT\r\n";
  SearchScope scope{Scope::pick_file, {}};
  ASSERT_EQ(TextOpen(scope.pick_file, "EVANG.PIK", FileMode::read), 0);
  Run({" Gott ", "", searchop::kNone, false}, scope);
  const std::string list = SearchList();
  const std::size_t john = list.find("---- Durchsucht: JOHANN.TXT"), matth = list.find("---- Durchsucht: MATTH.TXT");
  ASSERT_NE(john, std::string::npos);
  ASSERT_NE(matth, std::string::npos);
  EXPECT_LT(john, matth);
  EXPECT_EQ(concordance.hit_count, 3);
  EXPECT_EQ(scope.pick_file.fd, -1);
}

TEST_F(SearchRunTest, HitCountsPastThe16BitRangeAreCountedAndShownInFull) {
  std::string book;
  for (int i = 1; i <= 40000; ++i) book += "$1/1$ Amen\r\n";
  std::ofstream(dir_ / "BIBEL" / "PSALM.TXT", std::ios::binary) << book;
  config.book_file = "PSALM.TXT";
  SearchScope scope{Scope::book, {}};
  Run({"amen", "", searchop::kNone, true}, scope);
  EXPECT_EQ(concordance.hit_count, 40000);
  EXPECT_EQ(ScreenRow(10, 17, 21), "40000");
  const std::string list = SearchList();
  EXPECT_NE(list.find("\r\n\r\n   Gefundene Verse: 40000\r\n"), std::string::npos);
}

// A book with every shape of line the format allows, and some it does not expect: titles, markers
// inside lines, two-verse lines, lines with more than four "$", dot lines, short lines, lines past
// 80 characters, verses of more than 9 lines, CR LF, lone LF and lone CR, and no line end at the
// very end. Larger than a read block, so verses lie across the blocks of the file.
std::string RandomBook(unsigned seed, std::size_t size = 150000) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* filler[] = {"und", "es", "ward", "Licht", "der", "Tag", "Abend", "Morgen", "Wasser",
                          "Erde", "Himmel", "sah", "dass", "es", "gut", "war", "schied", "Finsternis"};
  const char* rare[] = {"Gott", "GOTT", "gott", "Gottes", "Abgott", "Herr", "HERR", "herrlich", "sprach",
                        "\x8Arger", "(Gott)", "[Gott]", "Gott,", "Gott.", "Gott\"", "$", "--"};
  auto text = [&](int n) {
    std::string t;
    for (int i = 0; i < n; ++i)
      t += std::string(i > 0 ? " " : "") + (pick(30) == 0 ? rare[pick(std::size(rare))] : filler[pick(std::size(filler))]);
    return t;
  };
  const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
  std::string book = "TITEL Gott\r\n";
  int chapter = 1, verse = 1;
  auto marker = [&] {
    if (pick(20) == 0) ++chapter, verse = 1;
    return "$" + std::to_string(chapter) + "/" + std::to_string(verse++) + "$";
  };
  while (book.size() < size) {
    std::string line;
    switch (pick(12)) {
      case 0: line = marker() + " " + text(2) + " " + marker() + " " + text(2); break;  // two verses
      case 1: line = text(2) + " " + marker() + " " + text(3); break;                    // marker inside
      case 2: line = "." + text(3); break;                                                // dot line
      case 3: line = pick(2) ? "" : "x"; break;                                           // short line
      case 4: line = text(14) + " " + marker() + " " + text(3); break;                    // long line
      case 5: line = "$$ " + text(2) + " $ $" + text(1) + "$"; break;                     // stray "$"
      case 6: line = marker() + std::string(pick(3), ' ') + text(1 + pick(12)); break;
      default: line = text(1 + pick(8)); break;
    }
    book += line + ends[pick(std::size(ends))];
  }
  return book + marker() + " " + text(3);  // the last line without line end
}

TEST_F(SearchRunTest, ReadingAroundThePlacesOfAWordListsWhatReadingEveryVerseLists) {
  const SearchRequest requests[] = {
      {"Gott", "", searchop::kNone, false},
      {" Gott ", "", searchop::kNone, true},
      {"gott ", "", searchop::kNone, false},
      {" Herr", "sprach", searchop::kAnd, true},
      {"herrlich", " Gott ", searchop::kOr, false},
      {"\x8Arger", "", searchop::kNone, true},       // found as the capital of itself only
      {"$", "", searchop::kNone, false},             // in every verse: read from the start
      {" und ", "Abgott", searchop::kAnd, false},
      {"Gott.", "--", searchop::kOr, false},
  };
  const struct {
    unsigned seed;
    std::size_t size;
    int64_t free;  // the memory the search may take, 0 for the default budget
  } books[] = {
      {1, 150000, 0}, {2, 150000, 0}, {3, 150000, 0}, {4, 150000, 0}, {5, 150000, 0}, {6, 150000, 0},
      {7, 1300000, 0},       // larger than a mebibyte: read whole all the same
      {8, 300000, 100000},   // more than the memory left: verse by verse from the file
  };
  config.book_file = "PSALM.TXT";
  const int64_t budget = memory.budget;
  for (const auto& b : books) {
    std::ofstream(dir_ / "BIBEL" / "PSALM.TXT", std::ios::binary) << RandomBook(b.seed, b.size);
    for (const SearchRequest& request : requests) {
      SCOPED_TRACE("seed " + std::to_string(b.seed) + " \"" + request.first_word + "\" " + request.op + " \"" +
                   request.second_word + "\"");
      SearchScope scope{Scope::book, {}};
      if (b.free > 0) SetMemoryBudget(memory.in_use + b.free);
      memory.peak = memory.in_use;
      Run(request, scope);
      SetMemoryBudget(budget);
      if (b.free > 0) EXPECT_LT(memory.peak - memory.in_use, b.free);
      else EXPECT_GT(memory.peak - memory.in_use, static_cast<int64_t>(b.size));  // the book, whole
      const std::string expected = VerseByVerseSearchList("PSALM.TXT", request, "C:\\BIBEL\\EXPECTED.DAT");
      ASSERT_EQ(SearchList(), expected);
      EXPECT_GT(concordance.hit_count, 0);
    }
  }
}

TEST_F(SearchRunTest, TheChapterFieldEndsOnTheLastVerseOfABookWithoutHits) {
  // the last verse is the second of a two-verse line; a "$" past column 80 begins no verse
  std::ofstream(dir_ / "BIBEL" / "PSALM.TXT", std::ios::binary)
      << "$1/1$ A\r\n$7/3$ B $7/4$ C\r\n" + std::string(100, 'x') + " $9/9$\r\n$12/1$ D $12/2$ E\r\n";
  // a dot line with a marker begins a verse; nothing after Ctrl-Z counts
  std::ofstream(dir_ / "BIBEL" / "JONA.TXT", std::ios::binary) << "$1/1$ A\r\n$4/11$ Z\r\n.$9/9$\x1a$5/1$ X\r\n";
  for (const char* book : {"PSALM.TXT", "JONA.TXT"}) {
    config.book_file = book;
    SearchScope scope{Scope::book, {}};
    Run({"Gott", "", searchop::kNone, false}, scope);
  }
  EXPECT_EQ(ScreenRow(8, 42, 47), "9     ");
  config.book_file = "PSALM.TXT";
  SearchScope scope{Scope::book, {}};
  Run({"Gott", "", searchop::kNone, false}, scope);
  EXPECT_EQ(ScreenRow(8, 42, 47), "12    ");
  EXPECT_EQ(concordance.hit_count, 0);
}

}  // namespace
