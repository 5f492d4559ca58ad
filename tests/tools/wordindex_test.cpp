/*
 * Tests the word list from its scanner up to its dialog. ReadWord turns the bytes of a file into
 * words, Insert counts them in the tree held by the global word_index, WalkWords hands the nodes
 * back in order, and CountWords reads and counts a whole open file in one call. MakeWordIndex asks
 * its questions on the screen and writes the index file. Since the tree is global, a test that
 * builds a second one calls ReleaseWordTree first. The dialog tests give Run one step per wait for
 * a key, so an added or dropped question makes the test fail.
 */
#include "tools/wordindex.h"

#include <algorithm>
#include <memory>
#include <random>

#include "tool_fixture.h"

namespace {

using WordIndexTest = ToolTest;
using Words = std::vector<std::string>;

// Every word ReadWord finds in a file of the given bytes.
Words WordsOf(ToolTest& t, const std::string& body) {
  // The file lies in the working directory C:\TEXTE, so the bare name W.TXT opens it.
  t.Put("TEXTE/W.TXT", body);
  TextFile f;
  EXPECT_EQ(TextOpen(f, "W.TXT", FileMode::read), 0);
  Words words;
  // An empty word means the end of the file. The cap of 1000 words ends the loop even if the
  // scanner never reports that end, so a fault shows as a wrong list and not as a hang.
  for (std::string_view w; !(w = ReadWord(f)).empty() && words.size() < 1000;) words.emplace_back(w);
  TextClose(f);
  return words;
}

// The hyphen is the hard case: what follows it, after any blanks and line ends, decides. A capital
// keeps it, a small letter joins the parts without it, and anything else ends the word there. ß
// counts as "anything else", since it can continue a word but not start one: "Mu-ße" gives "Mu",
// then ß is skipped and "e" is left.
TEST_F(WordIndexTest, WordsLettersHyphensAndSharpS) {
  const struct {
    const char* what;
    std::string text;
    Words words;
  } cases[] = {
      {"a hyphen before a capital stays", U("Wüsten-Sand."), {U("Wüsten-Sand")}},
      {"divided at a line end and joined", "Ge-\r\nschlecht", {"Geschlecht"}},
      {"blanks and tabs after the hyphen", "Ge-  \t\r\n  schlecht ist", {"Geschlecht", "ist"}},
      {"a hyphen before a digit ends the word", "Vers-5 und", {"Vers", "und"}},
      {"blanks after a hyphen are skipped within a line too", "Ost- und West", {"Ostund", "West"}},
      {"a hyphen before anything else", "Ost-, West", {"Ost", "West"}},
      {"a hyphen at the end of the file", "Wort-", {"Wort"}},
      {"a hyphen before ß", "Mu-ße", {"Mu", "e"}},
      {"ß never starts a word", U("ßigkeit ß aß Straße"), {"igkeit", U("aß"), U("Straße")}},
      {"umlauts are letters", U("Äpfel öl Über äußern"), {U("Äpfel"), U("öl"), U("Über"), U("äußern")}},
      {"other accented letters divide", U("Café Noël"), {"Caf", "No", "l"}},
      {"digits and punctuation divide", "3,16ff:Gott$1/1$ja", {"ff", "Gott", "ja"}},
      {"the last character of the file", "Amen", {"Amen"}},
      {"Ctrl-Z ends the file", "Amen\x1a" "danach", {"Amen"}},
      {"nothing but separators", " 1. 2. - ß\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WordsOf(*this, c.text), c.words);
  }
}

TEST_F(WordIndexTest, EveryByteInEveryPlaceOfALongLine) {
  // The scanner measures runs 16 bytes at a time: each byte value is tried inside a word and at
  // its start, at each of 17 offsets, in a line long enough for whole chunks.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x84\x8E\x94\x99\x81\x9A";
  // Forty blanks after the word keep the line going well past it, so the scan does not meet the
  // end of the line or file within its first chunks.
  const std::string pad(40, ' ');
  for (int b = 1; b < 256; ++b) {
    if (b == 0x1A) continue;  // Ctrl-Z ends the file
    const char c = static_cast<char>(b);
    // A char holds the bytes above 127 in the same form on both sides of this search, so the
    // umlauts are found whether char is signed or not.
    const bool letter = letters.find(c) != std::string::npos;
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    Words inside, at_start;
    if (letter || b == 0xE1) {
      inside = {"Wort" + std::string(1, c) + "wort"};
    } else if (c == '-') {
      inside = {"Wortwort"};  // a small letter after the hyphen joins the parts
    } else {
      // Any other byte, blanks and line ends included, only divides.
      inside = {"Wort", "wort"};
    }
    at_start = letter ? Words{std::string(1, c) + "ab"} : Words{"ab"};  // ß starts no word
    std::string text;
    Words want;
    // Offsets 0 to 16 move the word by one whole chunk of 16 and back to the same alignment.
    for (int offset = 0; offset <= 16; ++offset) {
      const std::string lead(static_cast<std::size_t>(offset), ' ');
      text += lead + "Wort" + c + "wort" + pad + "\r\n";
      want.insert(want.end(), inside.begin(), inside.end());
      // A blank in front of "ab" would only lengthen the lead, so the second line is left out.
      if (space) continue;
      text += lead + c + "ab" + pad + "\r\n";
      want.insert(want.end(), at_start.begin(), at_start.end());
    }
    // An assertion, so that the first failing byte stops the loop and is named, with no flood of
    // failures from the bytes after it.
    ASSERT_EQ(WordsOf(*this, text), want) << "byte " << b;
  }
}

TEST_F(WordIndexTest, WordsAcrossTheBlocksOfTheFile) {
  // Three bytes short of a block: "Wüs" ends the first block and "tensand" opens the second. With
  // "Ge-" the block ends right after the hyphen, so the decision about it needs the next block.
  const std::string gap(kTextBlock - 3, ' ');
  EXPECT_EQ(WordsOf(*this, gap + U("Wüstensand Ende")), (Words{U("Wüstensand"), "Ende"}));
  EXPECT_EQ(WordsOf(*this, gap + "Ge-\r\nschlecht"), (Words{"Geschlecht"}));
  // Here the block ends between the W and its hyphen. The capital after the line end keeps the
  // hyphen, but the line end and the blanks still vanish.
  EXPECT_EQ(WordsOf(*this, std::string(kTextBlock - 1, ' ') + "W-\r\n  Sand"), (Words{"W-Sand"}));
  // The letters past 255 are dropped, not returned as a second word: the next word is "y".
  const std::string run(kTextBlock + 100, 'x');  // longer than a block: cut at 255
  EXPECT_EQ(WordsOf(*this, run + " y"), (Words{std::string(255, 'x'), "y"}));
}

TEST_F(WordIndexTest, LongWordsAreCutAt255) {
  const std::string run(300, 'a');
  // 254 letters and the hyphen make 255, so the limit falls right behind the hyphen and "Cc" is
  // lost.
  const Words words = WordsOf(*this, run + " Ende " + std::string(254, 'b') + "-Cc");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], std::string(255, 'a'));
  EXPECT_EQ(words[1], "Ende");
  EXPECT_EQ(words[2], std::string(254, 'b') + "-");
  // A word of the greatest length must also pass through a node uncut.
  ASSERT_TRUE(Insert(words[0]));
  EXPECT_EQ(NodeWord(*word_index.root).size(), 255u);
}

// The entries of the tree in order, as "word count".
Words Entries() {
  Words out;
  WalkWords([&](const WordNode& n) { out.push_back(std::string(NodeWord(n)) + " " + std::to_string(n.count)); });
  return out;
}

// Ignoring case folds A to Z only: the four spellings of "Licht" share one entry, which keeps the
// spelling that came first, while "äpfel" and "Äpfel" stay two. Both orders put ä before Ä and
// after the plain letters, as their codes 0x84 and 0x8E do. With the flag off, the plain capitals
// come before the small letters.
TEST_F(WordIndexTest, TreeOrderAndTheCaseFlag) {
  const Words input = {"Licht", "LICHT", "licht", U("Äpfel"), U("äpfel"), "abc", "ABD", "Licht"};
  word_index.ignore_case = true;
  for (const std::string& w : input) ASSERT_TRUE(Insert(w));
  EXPECT_EQ(Entries(), (Words{"abc 1", "ABD 1", "Licht 4", U("äpfel 1"), U("Äpfel 1")}));
  EXPECT_EQ(word_index.distinct_words, 5u);

  // The flag decides the order of the tree, so the old tree goes before the flag changes. The 7
  // below also shows that the release sets the number of distinct words back to zero.
  ReleaseWordTree();
  word_index.ignore_case = false;
  for (const std::string& w : input) ASSERT_TRUE(Insert(w));
  EXPECT_EQ(Entries(), (Words{"ABD 1", "LICHT 1", "Licht 2", "abc 1", "licht 1", U("äpfel 1"), U("Äpfel 1")}));
  EXPECT_EQ(word_index.distinct_words, 7u);
}

// Five-letter words in ascending order: "aaaaa", "aaaab", ...
std::string SortedWord(int i) {
  // Writes i in base 26 with a as zero, last letter first: 27 leaves 1 and carries 1, giving
  // "aaabb". Words stay distinct and ascending up to 26^5 numbers.
  std::string w(5, 'a');
  for (int k = 4; k >= 0; --k, i /= 26) w[k] = static_cast<char>('a' + i % 26);
  return w;
}

TEST_F(WordIndexTest, SortedInputOf100000WordsAndWideCounters) {
  constexpr int kWords = 100000;
  for (int i = 0; i < kWords; ++i) ASSERT_TRUE(Insert(SortedWord(i)));
  // Going down in threes from 99,999 counts every third word a second time. These words are in the
  // tree already, so the number of distinct words must not grow.
  for (int i = kWords - 1; i >= 0; i -= 3) ASSERT_TRUE(Insert(SortedWord(i)));  // and backwards
  // 40,000 is more than a signed 16-bit counter can hold.
  for (int i = 0; i < 40000; ++i) ASSERT_TRUE(Insert("und"));
  EXPECT_EQ(word_index.distinct_words, static_cast<uint32_t>(kWords + 1));
  int seen = 0;
  bool ordered = true;
  std::string last;
  WalkWords([&](const WordNode& n) {
    const std::string w(NodeWord(n));
    if (w == "und") {
      EXPECT_EQ(n.count, 40000u);
    } else {
      // Turns the place in the walk back into the number given to SortedWord, allowing for the
      // place "und" takes. Word 99,999 is "afryd", so the sorted words all come before "und".
      // Numbers a multiple of 3 below 99,999 were inserted twice.
      const int i = seen - (w > "und" ? 1 : 0);
      EXPECT_EQ(n.count, (kWords - 1 - i) % 3 == 0 ? 2u : 1u) << w;
    }
    // Strictly less, so a word that turns up in two nodes fails as well as one out of order.
    ordered = ordered && (seen == 0 || last < w);
    last = w;
    ++seen;
  });
  EXPECT_EQ(seen, kWords + 1);
  EXPECT_TRUE(ordered);
  // The tree stays shallow: a list of 100,000 would cost 5 * 10^9 comparisons to build.
  int depth = 0;
  for (const WordNode* n = word_index.root; n != nullptr; n = n->left) ++depth;
  EXPECT_LE(depth, 25);
}

TEST_F(WordIndexTest, WalkAndReleaseOfADegenerateTreeUseNoStack) {
  // A chain of 300,000 nodes down the left links, then one down the right: deeper than any stack
  // a recursive walk could use.
  constexpr int kNodes = 300000;
  WordNode* nodes = nullptr;
  // Each new node takes the chain so far as its left child. The last node made becomes the root
  // and the first, with count 0, lies leftmost, so a walk in order must meet the counts 0, 1, 2
  // and so on.
  for (int i = 0; i < kNodes; ++i) {
    WordNode* n = NewWordNode("a");
    ASSERT_NE(n, nullptr);
    n->left = nodes;
    n->count = static_cast<uint32_t>(i);
    nodes = n;
  }
  // From here the tree owns the hand-made nodes, and ReleaseWordTree frees them.
  word_index.root = nodes;
  uint32_t expect = 0;
  bool in_order = true;
  // After the first mismatch the comparison is skipped and expect stops rising, so the check of
  // the total fails too.
  WalkWords([&](const WordNode& n) { in_order = in_order && n.count == expect++; });
  EXPECT_TRUE(in_order);
  EXPECT_EQ(expect, static_cast<uint32_t>(kNodes));
  EXPECT_EQ(word_index.root, nodes);  // the walk leaves the tree as it found it
  ReleaseWordTree();
  EXPECT_EQ(memory.blocks, blocks_);
}

TEST_F(WordIndexTest, InsertStopsWhenMemoryRunsOut) {
  // The budget is set relative to what is held now, leaving 1000 bytes for nodes whatever the
  // fixture has taken.
  SetMemoryBudget(memory.in_use + 1000);
  int inserted = 0;
  while (Insert(SortedWord(inserted)) && inserted < 1000) ++inserted;
  EXPECT_LT(inserted, 1000);
  // A few words must fit, or the test would pass with an Insert that always fails.
  EXPECT_GT(inserted, 5);
  EXPECT_TRUE(word_index.memory_exhausted);
  // The word that found no memory is not counted.
  EXPECT_EQ(word_index.distinct_words, static_cast<uint32_t>(inserted));
  EXPECT_TRUE(Insert(SortedWord(0)));  // a word already counted needs no memory
  ReleaseWordTree();
  EXPECT_EQ(memory.blocks, blocks_);
  EXPECT_FALSE(word_index.memory_exhausted);
}

// A text of every kind of word the scanner knows: runs of letters of any length (past a scan
// window of 64 and past 255), umlauts, ß inside and in front, hyphens before capitals, small
// letters, blanks, line ends and digits, words that differ only in case; larger than a read
// block, so that words lie across the blocks of the file.
std::string RandomText(unsigned seed) {
  // The standard fixes the sequence of mt19937 for a seed, and a plain remainder is used because
  // the library's distributions may differ between implementations. A failing seed can thus be run
  // again anywhere.
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\x84\x8E\x94\x99\x81\x9A\xE1";
  const char* gaps[] = {" ", " ", " ", ", ", ".\r\n", "-", "- ", "-\r\n", "-5", " 3:16 ", "\xE1", "\t", "(", "\x82"};
  const char* common[] = {"und", "Und", "UND", "der", "die", "das", "Licht", "licht", "Gott", "Stra\xE1" "e"};
  std::string text;
  while (text.size() < 3 * kTextBlock) {
    const std::size_t kind = pick(20);
    // Of 20 kinds, 12 take a common word, so that counts rise well above one; 7 make a run of 1 to
    // 12 letters, and the last one a run of 60 to 309.
    if (kind < 12) {
      text += common[pick(std::size(common))];
    } else {
      const std::size_t length = kind == 19 ? 60 + pick(250) : 1 + pick(12);
      for (std::size_t i = 0; i < length; ++i) text += letters[pick(letters.size())];
    }
    text += gaps[pick(std::size(gaps))];
  }
  return text;
}

// Takes the slow way, ReadWord and Insert word by word, as the reference for CountWords on the
// same file. Entries, number of words, total length and distinct words must all agree, with and
// without case.
TEST_F(WordIndexTest, CountingAFileCountsWhatReadWordReads) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    for (const bool ignore_case : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (ignore_case ? ", case does not matter" : ""));
      Put("TEXTE/W.TXT", RandomText(seed));
      // word by word, each into the tree at once
      ReleaseWordTree();
      word_index.ignore_case = ignore_case;
      TextFile f;
      ASSERT_EQ(TextOpen(f, "W.TXT", FileMode::read), 0);
      uint64_t words = 0, length = 0;
      for (std::string_view w; !(w = ReadWord(f)).empty(); ++words, length += w.size()) ASSERT_TRUE(Insert(w));
      TextClose(f);
      // Entries copies the words into strings, so the list outlives the release of the tree.
      const Words expected = Entries();
      const uint32_t distinct = word_index.distinct_words;
      // the whole file at once
      ReleaseWordTree();
      word_index.ignore_case = ignore_case;
      // Opened anew, since the first pass has read the file to its end.
      ASSERT_EQ(TextOpen(f, "W.TXT", FileMode::read), 0);
      ASSERT_TRUE(CountWords(f));
      TextClose(f);
      EXPECT_EQ(word_index.words_read, words);
      EXPECT_EQ(word_index.total_length, length);
      EXPECT_EQ(word_index.distinct_words, distinct);
      ASSERT_EQ(Entries(), expected);
      // the tree it leaves takes further words as any other
      ASSERT_TRUE(Insert("Zwischenwort"));
      ASSERT_TRUE(Insert("und"));
      EXPECT_EQ(word_index.distinct_words, distinct + 1);
      ReleaseWordTree();
    }
  }
  EXPECT_EQ(memory.blocks, blocks_);
}

TEST_F(WordIndexTest, AskFileNameRefusesEmptyBlankAndCon) {
  // SetUp switches the sound off, but this test counts tones.
  config.sound_switch = true;
  ConsoleGotoXY(5, 3);
  // The first round expects an empty field of twelve places, so the old value "alt" is not offered
  // for editing.
  std::string result = "alt";
  // The last character of each entry is the key that ends the round. Esc ends it like Enter, and
  // is refused just the same for an empty field or "Con".
  const std::vector<std::string> typed = {"\r", "\x1b", " \r", "con\r", "Con\x1b", "liste.txt\r"};
  std::size_t rounds = 0;
  std::string shown;  // what the field holds when a round begins
  headless.on_wait = [&] {
    ASSERT_TRUE(line_input.first_key_flag) << "one wait per round";
    ASSERT_LT(rounds, typed.size());
    // Every round edits the field where the first one began.
    EXPECT_EQ(ScreenRow(3, 5, 16), shown + std::string(12 - shown.size(), '_'));
    QueueText(typed[rounds]);
    // A refused text stays in the field for the next round without its closing key. The first key
    // typed then replaces it: "liste.txt" follows "Con" and comes out alone.
    shown = typed[rounds].substr(0, typed[rounds].size() - 1);
    ++rounds;
  };
  AskFileName(result, "", 12);
  // The callback refers to local variables of this test, so it must be gone before they are.
  headless.on_wait = nullptr;
  EXPECT_EQ(rounds, typed.size());
  EXPECT_EQ(result, "liste.txt");
  // One tone for each of the six rounds, the accepted one included.
  EXPECT_EQ(std::count(headless.tones.begin(), headless.tones.end(), 575u), 6);
}


// Text rows of the dialog window (columns 12..69 of rows 9..21).
std::string IndexRow(int n) { return RowText(8 + n, 12, 69); }

// The keys are copied into the step, which runs only at a later wait.
Step Press(const std::string& keys) { return [keys] { QueueText(keys); }; }

TEST_F(WordIndexTest, DialogCaseIgnoredAllWordsWithCounts) {
  Put("TEXTE/WORTE.TXT", Data("WORTE.TXT"));
  Run(MakeWordIndex, {
      [] {
        EXPECT_EQ(RowText(25, 1, 80), U("Bitte Optionen für die Wortliste eingeben"));
        EXPECT_EQ(VideoCell(10, 8).ch, 0xDA);
        EXPECT_EQ(VideoCell(70, 22).ch, 0xD9);
        EXPECT_EQ(IndexRow(1), "Anfertigung einer Wortliste");
        EXPECT_EQ(VideoCell(12, 9).attr, BrightWindowColour());
        EXPECT_EQ(IndexRow(2), "");
        EXPECT_EQ(IndexRow(3), U("Datei [<┘]=Buch: ") + std::string(25, '_'));
        QueueText("worte.txt\r");
      },
      [] {
        EXPECT_EQ(IndexRow(4), U("Groß/Kleischreibung egal (J/N)? [ESC] Abbruch"));
        QueueText("j");
      },
      [] {
        // The small j is shown as a capital.
        EXPECT_EQ(IndexRow(4), U("Groß/Kleischreibung egal (J/N)? [ESC] Abbruch J"));
        EXPECT_EQ(IndexRow(5), U("16 Wörter gelesen."));
        EXPECT_EQ(IndexRow(6), "Davon 12 verschiedene.");
        EXPECT_EQ(IndexRow(7), U("Mittlere Wortlänge:  5.44"));  // 87 letters in 16 words
        EXPECT_EQ(IndexRow(8), "");
        EXPECT_EQ(IndexRow(9), "Bitte geben Sie die Ausgabedatei an: INDEX.TXT___");
        QueueText("\r");
      },
      [] {
        EXPECT_EQ(IndexRow(10), "Aufnahme bis wieviele Vorkommen:   0");
        QueueText("\r");
      },
      [] {
        EXPECT_EQ(IndexRow(11), "Angabe der jeweiligen Anzahl (J/N) ?");
        QueueText("\r");  // Enter counts as J
      },
      [] {
        EXPECT_EQ(IndexRow(11), "Angabe der jeweiligen Anzahl (J/N) ?J");
        EXPECT_EQ(IndexRow(12), U("Index erstellt. Bitte Taste drücken."));
        QueueText(" ");
      },
  });
  EXPECT_EQ(Get("TEXTE/INDEX.TXT"), Data("index_all.golden"));
  EXPECT_EQ(tool_fields.output_file_name, "INDEX.TXT");
  // The prompt in row 25 has given way to the key bar again.
  EXPECT_EQ(RowText(25, 1, 80), std::string(kFunctionKeyBar));
}

// With case kept, the same text has 14 distinct words where the test before found 12. A limit of 1
// takes only words that occur once, and the closing message moves up to row 11, the place of the
// question left out.
TEST_F(WordIndexTest, DialogCaseMattersRareWordsWithoutCounts) {
  Put("TEXTE/WORTE.TXT", Data("WORTE.TXT"));
  Run(MakeWordIndex, {
      Press("worte.txt\r"), Press("n"), Press("selten.txt\r"),
      [] {
        EXPECT_EQ(IndexRow(6), "Davon 14 verschiedene.");
        QueueText("1\r");  // below 2: no question about counts
      },
      [] {
        EXPECT_EQ(IndexRow(10), "Aufnahme bis wieviele Vorkommen:   1");
        EXPECT_EQ(IndexRow(11), U("Index erstellt. Bitte Taste drücken."));
        QueueText(" ");
      },
  });
  EXPECT_EQ(Get("TEXTE/SELTEN.TXT"), Data("index_rare.golden"));
  // The field keeps the name as typed, though the file on the disk is SELTEN.TXT.
  EXPECT_EQ(tool_fields.output_file_name, "selten.txt");
}

// Limit 0 means no limit. Two words occur 33,000 times, above the largest signed 16-bit number,
// and must appear with their full counts.
TEST_F(WordIndexTest, LimitZeroTakesWordsMoreFrequentThan32767) {
  std::string text;
  for (int i = 0; i < 33000; ++i) text += "und Gott ";
  text += "sprach";
  Put("TEXTE/VIEL.TXT", text);
  Run(MakeWordIndex, {Press("viel.txt\r"), Press("n"), Press("\r"), Press("0\r"), Press("j"), Press(" ")});
  EXPECT_EQ(Get("TEXTE/INDEX.TXT"), "KELM-INDEX aus viel.txt\r\n" + std::string(60, '-') +
                                        "\r\n\r\nGott  33000\r\nsprach  1\r\nund  33000\r\n");
}

TEST_F(WordIndexTest, EmptySourceAndTheCurrentBook) {
  Put("TEXTE/LEER.TXT", "");
  Run(MakeWordIndex, {
      Press("leer.txt\r"), Press("n"),
      [] {
        EXPECT_EQ(IndexRow(5), U("0 Wörter gelesen."));
        EXPECT_EQ(IndexRow(6), "Davon 0 verschiedene.");
        // Without words there is no mean length to work out. Its row stays blank and the next
        // question stands one row higher than usual.
        EXPECT_EQ(IndexRow(7), "");
        EXPECT_EQ(IndexRow(8), "Bitte geben Sie die Ausgabedatei an: INDEX.TXT___");
        QueueText("\r");
      },
      Press("5\r"), Press("n"), Press(" "),
  });
  // An empty source still gives an index, with its heading and no entries.
  EXPECT_EQ(Get("TEXTE/INDEX.TXT"), "KELM-INDEX aus leer.txt\r\n" + std::string(60, '-') + "\r\n\r\n");

  Run(MakeWordIndex, {
      [] {
        QueueText("\r");  // Enter alone: the current book
      },
      [] {
        // The path is joined from the Bible directory and book file set in SetUp. Its 18
        // characters and 7 fillers make up the field of 25.
        EXPECT_EQ(IndexRow(3), U("Datei [<┘]=Buch: C:\\BIBEL\\1MOSE.TXT_______"));
        QueueText("n");
      },
      Press("buch.idx\r"), Press("\r"), Press("n"), Press(" "),
  });
  const std::string index = Get("TEXTE/BUCH.IDX");
  EXPECT_EQ(index.substr(0, index.find('\r')), "KELM-INDEX aus C:\\BIBEL\\1MOSE.TXT");
  // The line ends on both sides make this match a whole line, not a part of a longer word or an
  // entry with a count.
  EXPECT_NE(index.find("\r\nAdam\r\n"), std::string::npos);
  EXPECT_NE(index.find("\r\nLicht\r\n"), std::string::npos);
}

// Leaves the dialog in three ways: Esc in the file name, Esc at the case question, and a source
// that does not exist. No step is left after each, so a further question would fail the run, and
// no output file may appear.
TEST_F(WordIndexTest, EscAndMissingSource) {
  Run(MakeWordIndex, {Press("worte\x1b")});
  Put("TEXTE/WORTE.TXT", Data("WORTE.TXT"));
  Run(MakeWordIndex, {Press("worte.txt\r"), Press("\x1b")});  // at the case question
  Run(MakeWordIndex, {
      Press("fehlt.txt\r"),
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Datei nicht gefunden!");
        QueueText(" ");
      },
  });
  EXPECT_FALSE(Exists("TEXTE/INDEX.TXT"));
}

TEST_F(WordIndexTest, BookLargerThanFreeMemoryIsRefusedFirst) {
  // One byte more than is free. The message must come at the first wait, before the file name is
  // asked for.
  shell.book_file_size = static_cast<int32_t>(MemAvail() + 1);
  Run(MakeWordIndex, {[] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Speicher ist zu klein! Vorgang abgebrochen!");
        EXPECT_EQ(dialogs.window_count, 2);  // the message box alone
        QueueText(" ");
      }});
}

TEST_F(WordIndexTest, MemoryRunningOutWhileTheTreeGrowsLeavesNoIndex) {
  std::string text;
  // Steps of 7 give 3000 different words, so each one needs a node of its own.
  for (int i = 0; i < 3000; ++i) text += SortedWord(i * 7) + " ";
  Put("TEXTE/VIELE.TXT", text);
  Put("TEXTE/INDEX.TXT", "der alte Index\r\n");
  Run(MakeWordIndex, {
      Press("viele.txt\r"),
      [] {
        // Set only at this question, when the dialog's own windows are already paid for, so the
        // shortage strikes the growing tree.
        SetMemoryBudget(memory.in_use + 20000);  // room for a few hundred words
        QueueText("n");
      },
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Speicher ist zu klein! Vorgang abgebrochen!");
        EXPECT_EQ(word_index.root, nullptr);  // the tree is released before the message
        QueueText(" ");
      },
  });
  EXPECT_EQ(Get("TEXTE/INDEX.TXT"), "der alte Index\r\n");
  EXPECT_EQ(memory.blocks, blocks_);
}

TEST_F(WordIndexTest, OutputNamingTheSourceIsRefused) {
  Put("TEXTE/WORTE.TXT", Data("WORTE.TXT"));
  // The target of a symbolic link is read from the directory of the link, hence the way up and
  // into KELM.
  fs::create_symlink("../KELM/KELM4.ABK", root_ / "TEXTE" / "ABK.TXT");  // a data file
  // The same file under other spellings: with a drive but no directory, by way of the current
  // directory, and with an extension that DOS cuts to three characters. The last name leads to the
  // program's data file, which is refused with the same message.
  for (const char* name : {"WORTE.TXT", "c:worte.txt", ".\\Worte.Txt", "worte.txtx", "abk.txt"}) {
    SCOPED_TRACE(name);
    Run(MakeWordIndex, {
        Press("worte.txt\r"), Press("n"), Press(std::string(name) + "\r"),
        [] {
          EXPECT_EQ(MessageBoxText(), "Fehler: Ziel und Quelle sind dieselbe Datei!");
          QueueText(" ");
        },
    });
    EXPECT_EQ(Get("TEXTE/WORTE.TXT"), Data("WORTE.TXT"));
  }
  EXPECT_EQ(Get("KELM/KELM4.ABK"), Data("KELM4.ABK"));
}

TEST_F(WordIndexTest, OutputThatCannotBeWrittenIsReported) {
  Put("TEXTE/WORTE.TXT", Data("WORTE.TXT"));
  // The directory NIX does not exist. The failure is reported right after the name is entered,
  // before the limit is asked for.
  Run(MakeWordIndex, {
      Press("worte.txt\r"), Press("n"), Press("C:\\NIX\\I.TXT\r"),
      [] {
        EXPECT_EQ(MessageBoxText(), U("Fehler: Datei kann nicht geöffnet werden!"));
        QueueText(" ");
      },
  });
  // A disk that fills up while the index is written: the close reports it, not "erstellt", and
  // the old index stays.
  Put("TEXTE/INDEX.TXT", "der alte Index\r\n");
  // Lives outside the steps, because the full disk must last from the step that creates it until
  // the run is over.
  std::unique_ptr<DiskFullAfter> full;
  Run(MakeWordIndex, {
      Press("worte.txt\r"), Press("n"),
      [&] {
        full = std::make_unique<DiskFullAfter>(100);
        QueueText("\r");
      },
      Press("\r"), Press("j"),
      [] {
        EXPECT_EQ(MessageBoxText(), U("Fehler: Datenträger voll! Datei nicht gespeichert."));
        QueueText(" ");
      },
  });
  full.reset();
  EXPECT_EQ(Get("TEXTE/INDEX.TXT"), "der alte Index\r\n");
  // Only WORTE.TXT and the old INDEX.TXT remain: the failed writing leaves no partial file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "TEXTE"), fs::directory_iterator{}), 2);
}

}  // namespace
