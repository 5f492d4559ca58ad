/*
 * Runs the dialog that copies a text file while replacing its Bible reference lines with the
 * passages they name, and checks both the screen and the files left behind. A test puts its source
 * into TEXTE and passes Run a list of steps; a step looks at the screen at that point and then
 * queues the keys that carry the dialog on. Afterwards the target is compared byte for byte with a
 * golden file, or, where the dialog must refuse or fail, the files are checked to be as before.
 */
#include "tools/completion.h"

#include "tool_fixture.h"

namespace {

using CompletionTest = ToolTest;

// Text rows of the dialog window (columns 12..69 of rows 11..18).
std::string WindowRow(int n) { return RowText(10 + n, 12, 69); }

// Answers the final "... erstellt." with a key after checking the window's message rows.
Step Finish(std::vector<std::string> rows) {
  // Captures by value because the step runs long after this function has returned.
  return [rows] {
    // Only the rows given are compared, so an empty list just presses the key.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(WindowRow(static_cast<int>(i) + 1), rows[i]);
    QueueText(" ");
  };
}

TEST_F(CompletionTest, ReferenceLinesBecomeTheirPassages) {
  Put("TEXTE/BRIEF.TXT", Data("BRIEF.TXT"));
  Run(CompleteText, {
      [] {
        EXPECT_EQ(RowText(25, 1, 80), U("Bitte zu ergänzende ASCII-Datei angeben. [ESC] Abbruch"));
        // 0xDA and 0xD9 are the upper left and lower right corners of a single-line frame in code
        // page 437.
        EXPECT_EQ(VideoCell(10, 10).ch, 0xDA);
        EXPECT_EQ(VideoCell(70, 19).ch, 0xD9);
        EXPECT_EQ(WindowRow(1), U("TEXTDATEI MIT BIBELSTELLEN ERGÄNZEN"));
        EXPECT_EQ(VideoCell(12, 11).attr, BrightWindowColour());
        EXPECT_EQ(WindowRow(3), "Bitte Quelldatei angeben: " + std::string(25, '_'));
        QueueText("brief\r");
      },
      [] {
        EXPECT_EQ(WindowRow(4), "Bitte Zieldatei angeben:  " + std::string(25, '_'));
        QueueText("ziel\r");
      },
      Finish({"Datei wird bearbeitet...", "1MOSE.TXT 1,2...", "JOHANN.TXT 3,16...", "OFFEN.TXT 1,1...",
              "Fehler! Buch HIOB.TXT nicht gefunden", U("Datei ziel.TXT erstellt. Bitte Taste drücken.")}),
  });
  EXPECT_EQ(Get("TEXTE/ZIEL.TXT"), Data("brief.golden"));
  EXPECT_EQ(Get("TEXTE/BRIEF.TXT"), Data("BRIEF.TXT"));
  // The field keeps the name as typed plus the default extension, while the file on disk has its
  // name in capitals.
  EXPECT_EQ(tool_fields.source_name, "brief.TXT");
  EXPECT_EQ(tool_fields.target_name, "ziel.TXT");
}

TEST_F(CompletionTest, WithoutReferenceLinesTheTargetIsTheSourceCutTo80) {
  Put("TEXTE/PLAIN.TXT", Data("PLAIN.TXT"));
  Run(CompleteText, {Type("plain.txt\rplain.out\r"), Finish({"Datei wird bearbeitet..."})});
  EXPECT_EQ(Get("TEXTE/PLAIN.OUT"), Data("plain.golden"));
}

TEST_F(CompletionTest, MemoryRunShortInAnEarlierToolDoesNotCutTheTarget) {
  dialogs.memory_full_flag = true;  // left so by the tool before: its queued lines were dropped
  Put("TEXTE/PLAIN.TXT", Data("PLAIN.TXT"));
  Run(CompleteText, {Type("plain.txt\rplain.out\r"), Finish({"Datei wird bearbeitet..."})});
  EXPECT_EQ(Get("TEXTE/PLAIN.OUT"), Data("plain.golden"));
}

TEST_F(CompletionTest, WithoutAbbreviationFileOnlyFileNamesWork) {
  fs::remove(root_ / "KELM/KELM4.ABK");
  Put("TEXTE/BRIEF.TXT", Data("BRIEF.TXT"));
  // The error does not end the run: it is expected four times, and JOHANN.TXT 3,16 between them
  // still works because it names its book file directly.
  const std::string abk = "Fehler! KELM4.ABK nicht gefunden";
  Run(CompleteText, {Type("brief\rziel\r"),
                     Finish({"Datei wird bearbeitet...", abk, "JOHANN.TXT 3,16...", abk, abk, abk,
                             "Fehler! Buch HIOB.TXT nicht gefunden",
                             U("Datei ziel.TXT erstellt. Bitte Taste drücken.")})});
  EXPECT_EQ(Get("TEXTE/ZIEL.TXT"), Data("brief_noabk.golden"));
}

TEST_F(CompletionTest, AbbreviationLookUp) {
  const struct {
    const char* abbreviation;
    std::string_view book;
  } cases[] = {
      {"1MO", "1MOSE.TXT"},   // the file lists it in small letters
      {"GEN", "1MOSE.TXT"},   // listed on lines 1 and 5: the first wins
      {"5MO", "5MOSE.TXT"},
      {"JOHANNES", "JOHANN.TXT"},
      {"OFFB", "OFFEN.TXT"},  // line 66
      {"GENESIS", ""},        // outside the quotes
      {"JOH\" \"JOHANNES", "JOHANN.TXT"},
      {"SPÄT", ""},           // only line 67 lists it
      {"JO", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abbreviation);
    // The look-up compares code page 437 bytes, so the Ä of the UTF-8 literal has to be converted
    // first.
    EXPECT_EQ(LookUpAbbreviation(cp437::FromUtf8(c.abbreviation)), c.book);
  }
  // Line 66 as the last line of the file, without a line end.
  Put("KELM/KELM4.ABK", Data("KELM4_66.ABK"));
  EXPECT_EQ(LookUpAbbreviation("OFFB"), "OFFEN.TXT");
  EXPECT_EQ(LookUpAbbreviation(U("SPÄT")), "");
  fs::remove(root_ / "KELM/KELM4.ABK");
  EXPECT_EQ(LookUpAbbreviation("OFFB"), "");
  EXPECT_EQ(RowText(1, 1, 80), "Fehler! KELM4.ABK nicht gefunden");
}

TEST_F(CompletionTest, SourceAndTargetNamingOneFileAreRefused) {
  Put("TEXTE/BRIEF.TXT", Data("BRIEF.TXT"));
  // A hard link gives one file two unrelated names, so comparing paths alone would let "zweit"
  // through.
  fs::create_hard_link(root_ / "TEXTE/BRIEF.TXT", root_ / "TEXTE/ZWEIT.TXT");
  // Besides other spellings of the source, the list holds a book and the abbreviation file, which
  // the run itself reads. "brief.txtx" counts as brief.txt because DOS extensions end after three
  // characters.
  for (const char* target : {"brief", "BRIEF.TXT", "..\\texte\\brief.txt", "C:\\TEXTE\\BRIEF.TXT",
                             "C:brief.txt", "zweit", "\\bibel\\johann.txt", "brief.txtx",
                             "\\kelm\\kelm4.abk"}) {
    SCOPED_TRACE(target);
    Run(CompleteText, {
        Type("brief\r" + std::string(target) + "\r"),
        [] {
          EXPECT_EQ(MessageBoxText(), "Fehler: Ziel und Quelle sind dieselbe Datei!");
          QueueText(" ");
        },
    });
    EXPECT_EQ(Get("TEXTE/BRIEF.TXT"), Data("BRIEF.TXT"));
  }
  EXPECT_EQ(Get("BIBEL/JOHANN.TXT"), Data("JOHANN.TXT"));
  EXPECT_EQ(Get("KELM/KELM4.ABK"), Data("KELM4.ABK"));
}

TEST_F(CompletionTest, MissingSourceEmptyTargetAndUnwritableTarget) {
  // The error comes straight after the first Enter, before a target is asked for.
  Run(CompleteText, {
      Type("fehlt\r"),
      [] {
        EXPECT_EQ(MessageBoxText(), "Fehler: Datei nicht gefunden!");
        QueueText(" ");
      },
  });
  Put("TEXTE/BRIEF.TXT", Data("BRIEF.TXT"));
  Run(CompleteText, {Type("brief\r\r")});           // no target: nothing is created
  Run(CompleteText, {Type("brief\r\x19\x1b")});     // Esc ends too
  // The source field still holds the name from the run before, so Ctrl-Y (0x19) must empty it
  // first.
  Run(CompleteText, {Type("\x19\r")});              // no source
  Run(CompleteText, {
      Type("brief\rC:\\NIRGENDS\\ZIEL\r"),
      [] {
        EXPECT_EQ(MessageBoxText(), U("Fehler: Datei kann nicht geöffnet werden!"));
        QueueText(" ");
      },
  });
  // The one entry is BRIEF.TXT: neither the cancelled runs nor the failed one left a target.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "TEXTE"), fs::directory_iterator{}), 1);
}

TEST_F(CompletionTest, TargetThatCannotBeWrittenWholeIsReported) {
  Put("TEXTE/BRIEF.TXT", Data("BRIEF.TXT"));
  Put("TEXTE/ZIEL.TXT", "das alte Ziel\r\n");
  {
    DiskFullAfter full(100);
    Run(CompleteText, {
        Type("brief\rziel\r"),
        [] {
          EXPECT_EQ(MessageBoxText(), U("Fehler: Datenträger voll! Datei nicht gespeichert."));
          QueueText(" ");
        },
    });
  }
  // A failed write must leave the old target whole; the two entries counted next are source and
  // old target, so no partial file remains either.
  EXPECT_EQ(Get("TEXTE/ZIEL.TXT"), "das alte Ziel\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "TEXTE"), fs::directory_iterator{}), 2);
}

TEST_F(CompletionTest, FieldsKeepTheirTextBetweenUses) {
  Put("TEXTE/PLAIN.TXT", Data("PLAIN.TXT"));
  Run(CompleteText, {Type("plain\rneu\r"), Finish({})});
  Run(CompleteText, {
      [] {
        // The field is 25 wide: "plain.TXT" takes 9 characters and leaves 16 underscores.
        EXPECT_EQ(WindowRow(3), "Bitte Quelldatei angeben: plain.TXT" + std::string(16, '_'));
        QueueText("\r");
      },
      [] {
        EXPECT_EQ(WindowRow(4), "Bitte Zieldatei angeben:  neu.TXT" + std::string(18, '_'));
        QueueText("\x1b");
      },
  });
}

}  // namespace
