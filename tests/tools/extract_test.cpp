#include "tools/extract.h"

#include "tool_fixture.h"

namespace {

using ExtractTest = ToolTest;

// Keys for start chapter, start verse, end chapter, end verse (empty: Enter alone, 0) and the file.
std::string Keys(const std::string& sc, const std::string& sv, const std::string& ec,
                 const std::string& ev, const std::string& file) {
  return sc + "\r" + sv + "\r" + ec + "\r" + ev + "\r" + file + "\r";
}

TEST_F(ExtractTest, PromptsAndFieldsInTheWindow) {
  Run(ExtractPassage, {
      [] {
        EXPECT_EQ(RowText(25, 1, 80), "Kapitel und Versangaben dem Buch entsprechend eingeben, [ESC] Abbruch");
        EXPECT_EQ(VideoCell(20, 8).ch, 0xDA);   // the frame
        EXPECT_EQ(VideoCell(60, 20).ch, 0xD9);
        EXPECT_EQ(VideoCell(61, 21).attr, 0);   // the shadow
        EXPECT_EQ(RowText(10, 22, 59), "TEXTAUSSCHNITT ERSTELLEN");
        EXPECT_EQ(VideoCell(22, 10).attr, BrightWindowColour());
        EXPECT_EQ(RowText(12, 22, 59), "Anfangskapitel:     0");  // the field at column 19
        EXPECT_EQ(VideoCell(22, 12).attr, WindowColour());
        QueueText("3\r16\r4\r");
      },
      [] {
        EXPECT_EQ(RowText(13, 22, 59), "Anfangsvers:       16");
        EXPECT_EQ(RowText(14, 22, 59), "Endkapitel:         4");
        EXPECT_EQ(RowText(15, 22, 59), "Endvers:            0");
        QueueText("1\r");
      },
      [] {
        EXPECT_EQ(RowText(16, 22, 59), "Datei: AUSSCHN.TXT_");
        QueueText("\r");
      },
  });
  EXPECT_EQ(Get("TEXTE/AUSSCHN.TXT"), Data("extract_3_16-4_1.golden"));
  EXPECT_EQ(RowText(25, 1, 80), std::string(kFunctionKeyBar));
}

// Extracts from a fresh dialog each; the file is named "x" (X.TXT).
struct RangeCase {
  const char* what;
  std::string keys;    // the four numbers
  std::string golden;  // expected X.TXT
};

TEST_F(ExtractTest, RangesIntoTheFile) {
  const RangeCase cases[] = {
      {"end 0/0 is the start verse; the next marker ends it", Keys("1", "1", "", "", ""), "extract_1_1.golden"},
      {"over a chapter end; a dot line is left out", Keys("3", "16", "4", "1", ""), "extract_3_16-4_1.golden"},
      {"the last verse of a chapter: up to the first line of the next", Keys("2", "1", "", "2", ""),
       "extract_2_1-2_2.golden"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string keys = c.keys;
    keys.replace(keys.size() - 1, 1, "x\r");
    std::vector<Step> steps = {Type(keys)};
    if (c.golden == "extract_2_1-2_2.golden") steps.push_back(Type(" "));  // its message waits
    Run(ExtractPassage, steps);
    EXPECT_EQ(Get("TEXTE/X.TXT"), Data(c.golden));
  }
}

// A message of the copy stays in the window until a key; an extract without one closes at once
// (the tests above).
TEST_F(ExtractTest, AMessageOfTheCopyWaitsForAKey) {
  const struct {
    std::string keys;
    const char* message;
  } cases[] = {{Keys("9", "9", "", "", "x"), "Fehler! Versangabe nicht gefunden"},
               {Keys("2", "1", "", "2", "x"), "Endmarke nicht gefunden!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Run(ExtractPassage, {
        Type(c.keys),
        [&] {
          EXPECT_EQ(RowText(12, 22, 59), c.message) << ScreenDump();
          EXPECT_EQ(RowText(13, 22, 59), U("Bitte Taste drücken."));
          EXPECT_EQ(VideoCell(22, 13).attr, WindowColour());
          EXPECT_EQ(dialogs.window_count, 2);
          QueueText(" ");
        },
    });
    EXPECT_EQ(dialogs.window_count, 0);
    EXPECT_EQ(RowText(25, 1, 80), std::string(kFunctionKeyBar));
  }
  EXPECT_EQ(Get("TEXTE/X.TXT"), Data("extract_2_1-2_2.golden"));
}

TEST_F(ExtractTest, MemoryRunShortInAnEarlierToolDoesNotCutTheExtract) {
  dialogs.memory_full_flag = true;  // left so by the tool before: its queued lines were dropped
  Run(ExtractPassage, {Type(Keys("3", "16", "4", "1", "x"))});
  EXPECT_EQ(Get("TEXTE/X.TXT"), Data("extract_3_16-4_1.golden"));
}

TEST_F(ExtractTest, VerseBeforeStartInTheSameChapterIsRefused) {
  Run(ExtractPassage, {
      Type("3\r16\r\r15\r"),
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Falsche Eingabe");
        QueueText(" ");
      },
  });
  EXPECT_FALSE(Exists("TEXTE/AUSSCHN.TXT"));
  Run(ExtractPassage, {
      Type("3\r16\r2\r"),  // an end chapter before the start chapter
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Falsche Eingabe");
        QueueText(" ");
      },
  });
  EXPECT_FALSE(Exists("TEXTE/AUSSCHN.TXT"));
}

TEST_F(ExtractTest, SdCollectsExtractsOtherNamesAreReplaced) {
  Put("TEXTE/SD.TXT", "Meine Sammlung\r\n");
  Run(ExtractPassage, {Type(Keys("1", "1", "", "", "sd"))});
  Run(ExtractPassage, {Type(Keys("2", "1", "", "2", "sd.txt")), Type(" ")});
  EXPECT_EQ(Get("TEXTE/SD.TXT"), Data("extract_sd.golden"));
  EXPECT_EQ(tool_fields.extract_file_name, "SD.TXT");  // the field keeps the name as used

  Put("TEXTE/SD.DAT", "alter Inhalt\r\n");
  Run(ExtractPassage, {Type(Keys("1", "1", "", "", "sd.dat"))});
  EXPECT_EQ(Get("TEXTE/SD.DAT"), Data("extract_1_1.golden"));

  fs::remove(root_ / "TEXTE/SD.TXT");  // a missing SD.TXT is created
  Run(ExtractPassage, {Type(Keys("1", "1", "", "", "SD"))});
  EXPECT_EQ(Get("TEXTE/SD.TXT"), Data("extract_1_1.golden"));
}

TEST_F(ExtractTest, ZeroOrEscEndsWithoutFile) {
  const char* keys[] = {"\r", "3\r\r", "\x1b", "3\r16\r\x1b", "3\r16\r\r\x1b", "3\r16\r\r\r\x19\r",
                        "3\r16\r\r\r\x1b"};
  for (const char* k : keys) {
    SCOPED_TRACE(k);
    Run(ExtractPassage, {Type(k)});
    EXPECT_EQ(dialogs.window_count, 0);
  }
  EXPECT_TRUE(fs::is_empty(root_ / "TEXTE"));
}

TEST_F(ExtractTest, MissingBookAndUnwritableOutput) {
  config.book_file = "HIOB.TXT";
  Run(ExtractPassage, {
      Type(Keys("1", "1", "", "", "x")),
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Datei nicht gefunden!");
        QueueText(" ");
      },
  });
  config.book_file = "1MOSE.TXT";
  Run(ExtractPassage, {
      Type(Keys("1", "1", "", "", "C:\\NIRGENDS\\X")),
      [] {
        EXPECT_EQ(MessageBoxText(), U("Fehler: Datei kann nicht geöffnet werden!"));
        QueueText(" ");
      },
  });
  EXPECT_TRUE(fs::is_empty(root_ / "TEXTE"));
}

// A disk that fills up: the file replaced is as it was, SD.TXT is back to its old size.
TEST_F(ExtractTest, ExtractThatCannotBeWrittenWholeIsReported) {
  for (const char* name : {"X.TXT", "SD.TXT"}) {
    SCOPED_TRACE(name);
    const std::string old = std::string(name) + " wie vorher\r\n\x1a";
    Put("TEXTE/" + std::string(name), old);
    {
      DiskFullAfter full(100);
      Run(ExtractPassage, {
          Type(Keys("3", "16", "4", "1", name)),
          [] {
            EXPECT_EQ(MessageBoxText(), U("Fehler: Datenträger voll! Datei nicht gespeichert."));
            QueueText(" ");
          },
      });
    }
    EXPECT_EQ(Get("TEXTE/" + std::string(name)), old);
    fs::remove(root_ / "TEXTE" / name);
    EXPECT_TRUE(fs::is_empty(root_ / "TEXTE"));  // and no temporary file is left
  }
}

TEST_F(ExtractTest, StartVerseNotInTheBookGivesHeaderOnly) {
  Run(ExtractPassage, {Type(Keys("9", "9", "", "", "x")), Type(" ")});
  EXPECT_EQ(Get("TEXTE/X.TXT"), "1MOSE.TXT 9,9ff:\r\n" + std::string(60, '-') + "\r\n");
}

TEST_F(ExtractTest, TheBookItselfIsNeverTheOutput) {
  // Another spelling of the book's path, and the name alone while the Bible directory is current.
  const std::string book = Data("1MOSE.TXT");
  Put("TEXTE/1MOSE.TXT", book);
  fs::create_symlink("../KELM/KELM4.ABK", root_ / "TEXTE" / "ABK.TXT");
  const struct {
    const char* bible_directory;
    const char* name;
  } cases[] = {{"C:\\BIBEL", "\\bibel\\1mose"},
               {"C:\\TEXTE", "\x19" "1mose.txt"},  // Ctrl-Y empties the field the first one filled
               {"C:\\TEXTE", "\x19" "1mose.txtx"},  // DOS cuts it to 1MOSE.TXT
               {"C:\\BIBEL", "\x19" "abk.txt"}};  // a data file of the program, through a link
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config.bible_directory = c.bible_directory;
    Run(ExtractPassage, {
        Type(Keys("1", "1", "", "", c.name)),
        [] {
          EXPECT_EQ(MessageBoxText(), "Fehler: Ziel und Quelle sind dieselbe Datei!");
          QueueText(" ");
        },
    });
  }
  EXPECT_EQ(Get("BIBEL/1MOSE.TXT"), book);
  EXPECT_EQ(Get("TEXTE/1MOSE.TXT"), book);
  EXPECT_EQ(Get("KELM/KELM4.ABK"), Data("KELM4.ABK"));
}

}  // namespace
