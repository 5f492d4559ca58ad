#include "filemgr/filemanager.h"

#include <sys/stat.h>

#include "bible/lister.h"
#include "filemgr_fixture.h"
#include "shell/screen.h"

namespace {

const std::string kFooter(kFileManagerFooter);

std::string Title(const std::string& dir) { return U(" KELM Datei-Manager │ Verzeichnis: ") + dir; }

// The grid shows the directory; the step then presses the key.
Step Shows(const std::string& dir, std::vector<std::string> grid, uint16_t raw) {
  return [=] {
    EXPECT_EQ(RowText(1), Title(dir)) << ScreenDump();
    EXPECT_EQ(FileManagerTest::Grid(static_cast<int>(grid.size())), grid) << ScreenDump();
    EXPECT_EQ(RowText(25), kFooter);
    PushKey(raw);
  };
}

TEST_F(FileManagerTest, TheScreenAndHowItIsLeft) {
  fs::create_directories(c_ / "TEXTE");
  Put("BRIEF.TXT", "x");
  Run({
      [] {
        EXPECT_EQ(RowText(1), Title("C:\\"));
        EXPECT_EQ(VideoCell(1, 1).attr, FooterColour());
        EXPECT_EQ(VideoCell(80, 1).attr, FooterColour());
        EXPECT_EQ(RowText(25), kFooter);
        EXPECT_EQ(VideoCell(1, 25).attr, FooterColour());
        // one row of three entries from column 4 of row 3, 14 columns apart, "[Laufw.]" chosen
        EXPECT_EQ(RowText(3), "      [Laufw.]       \x10TEXTE      BRIEF.TXT");  // centred in 14
        EXPECT_EQ(VideoCell(4, 3).attr, BarColour());
        EXPECT_EQ(VideoCell(17, 3).attr, BarColour());
        EXPECT_EQ(VideoCell(18, 3).attr, MenuColour());
        EXPECT_EQ(VideoCell(1, 2).attr, MenuColour());
        PushKey(kEsc);  // ignored in a single row of several entries
      },
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "BRIEF.TXT"}, kUp),  // sideways out of the row: nothing
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "BRIEF.TXT"}, kF10),
  });
  EXPECT_TRUE(shell.main_screen_flag);
  EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar) << "the main screen again";

  // Esc leaves a grid of more than one row; F10 leaves any grid.
  for (const char* f : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) Put(f, "");
  Run({Key(kEsc)});
  EXPECT_TRUE(shell.main_screen_flag);
  ClearSortList();  // the names of the last grid stay in the sort list until the next one
  EXPECT_EQ(memory.blocks, blocks_);
}

// In a grid of one row the cursor keys only move the highlight: a key that leaves the row (Up
// and Down, and beside a single entry Left and Right too) starts, asks and changes nothing.
TEST_F(FileManagerTest, CursorKeysInASingleRowNeverAct) {
  Put("RUN.BAT", "@echo x\r\n");
  Put("SETUP.EXE", "");
  // The grid of n entries with entry i highlighted and the footer; then the key.
  const auto at = [](int i, int n, uint16_t key) -> Step {
    return [=] {
      for (int e = 1; e <= n; ++e)
        EXPECT_EQ(VideoCell(kGridX + (e - 1) * kGridWidth, kGridY).attr, e == i ? BarColour() : MenuColour())
            << "entry " << e << "\n" << ScreenDump();
      EXPECT_EQ(RowText(25), kFooter);
      PushKey(key);
    };
  };
  Run({
      at(1, 3, kUp), at(1, 3, kDown), at(1, 3, kLeft), at(1, 3, kRight),  // "[Laufw.]"
      at(2, 3, kUp), at(2, 3, kDown), at(2, 3, kRight),                    // RUN.BAT
      at(3, 3, kUp), at(3, 3, kDown), at(3, 3, kRight), at(3, 3, kLeft),  // SETUP.EXE, the row's end
      at(2, 3, kLeft), at(1, 3, kF10),
  });
  EXPECT_EQ(Calls(), "") << "no program started";
  EXPECT_EQ(DosCurrentDirectory(), "C:\\");
  // "[Laufw.]" alone: every cursor key leaves the menu, and no drive is asked for.
  ASSERT_EQ(DosSetCurrentDrive('D'), 0);
  Run({at(1, 1, kUp), at(1, 1, kDown), at(1, 1, kLeft), at(1, 1, kRight), at(1, 1, kF10)});
  EXPECT_EQ(DosCurrentDirectory(), "D:\\");
  DosSetCurrentDrive('C');
}

TEST_F(FileManagerTest, DirectoriesAndDrivesStayChanged) {
  fs::create_directories(c_ / "TEXTE");
  Put("BRIEF.TXT", "x");
  Run({
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "BRIEF.TXT"}, kRight),
      Key(kEnter),
      // the choice stays at entry 2: "." (nothing happens), then ".." back up
      Shows("C:\\TEXTE", {"[Laufw.]", "\x10.", "\x10.."}, kEnter),
      Shows("C:\\TEXTE", {"[Laufw.]", "\x10.", "\x10.."}, kRight),
      Key(kEnter),
      [&] {  // the directory vanishes before Enter
        fs::remove_all(c_ / "TEXTE");
        PushKey(kLeft);
        PushKey(kEnter);
      },
      Message("Fehler: Falsches Verzeichnis!"),
      // the drive: G is asked again, Esc ends it; D changes; E is no drive; C goes back
      Shows("C:\\", {"[Laufw.]", "BRIEF.TXT"}, kLeft),
      Key(kEnter),
      Footer("Laufwerk:", "g"),
      Footer("Laufwerk:", "\x1b"),
      Shows("C:\\", {"[Laufw.]", "BRIEF.TXT"}, kEnter),
      Footer("Laufwerk:", "d"),
      Shows("D:\\", {"[Laufw.]"}, kEnter),
      Footer("Laufwerk:", "e"),
      Message("Fehler: Falsche Laufwerksangabe!"),
      Shows("D:\\", {"[Laufw.]"}, kEnter),
      Footer("Laufwerk:", "c"),
      [] {
        EXPECT_EQ(RowText(1), Title("C:\\"));
        PushKey(kRight);
        PushKey(kF10);
      },
  });
  EXPECT_EQ(DosCurrentDirectory(), "C:\\");

  fs::create_directories(c_ / "TEXTE");
  Run({Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "BRIEF.TXT"}, kRight), Key(kEnter), Key(kF10)});
  EXPECT_EQ(DosCurrentDirectory(), "C:\\TEXTE") << "the directory stays changed";
}

TEST_F(FileManagerTest, NewFileIsCreatedEditedAndNeverEmptiedUnasked) {
  const auto editor = [](const std::string& keys) {
    return [=] {
      EXPECT_EQ(RowText(1).substr(0, 17), "K E L M  Editor \xb3") << ScreenDump();
      QueueText(keys);
    };
  };
  const auto save = [](const std::string& answer) {
    return [=] {
      EXPECT_EQ(RowText(2), "Speichern ? (J/N)") << ScreenDump();
      QueueText(answer);
    };
  };
  Run({
      Key(kF4),
      Footer("Neue Datei:", "TEST\r"),
      editor("Hallo\x1b"),
      save("j"),
      Shows("C:\\", {"[Laufw.]", "TEST.TXT"}, kF4),
      Footer("Neue Datei: TEST.TXT", "\r"),  // the name typed before, with its extension
      Footer(U("Datei existiert. Überschreiben (J/N)?"), "n"),
      [&] {
        EXPECT_EQ(Get("TEST.TXT"), "Hallo");
        PushKey(kF4);
      },
      Keys("\r"),
      Footer(U("Datei existiert. Überschreiben (J/N)?"), "j"),
      [&] {
        EXPECT_EQ(Get("TEST.TXT"), "") << "emptied only after the yes";
        QueueText("\x1b");
      },
      save("n"),
      Key(kF4),
      Keys("\x1b"),  // Esc at the prompt: nothing
      Key(kF4),
      Keys("\x19\r"),  // an empty field: nothing
      Shows("C:\\", {"[Laufw.]", "TEST.TXT"}, kF10),
  });
  EXPECT_EQ(Get("TEST.TXT"), "");
}

TEST_F(FileManagerTest, EnterRunsProgramsAndTheFileBatchAndEntersDirectories) {
  config.file_batch = "D:\\DATEI.JOB";
  WriteHostFile(d_ / "DATEI.JOB", "TYPE <DATEI>\r\n");
  fs::create_directories(c_ / "OLD.TXT");
  for (const char* f : {"SETUP.EXE", "RUN.BAT", "REPORT.LST", "BILD.PCX"}) Put(f, "");
  Run({
      Keys("S\r"),   // SETUP.EXE
      Keys("R\r"),   // REPORT.LST: the file batch, then its key
      [] {
        EXPECT_EQ(RowText(1), U("Bitte Taste drücken."));
        QueueText(" ");
      },
      Keys("R\r"),   // RUN.BAT
      Keys("B\r"),   // BILD.PCX: nothing
      [] {
        PushKey(kUp);  // the directory OLD.TXT is entered, not taken for a text
        PushKey(kEnter);
      },
      [] {
        EXPECT_EQ(RowText(1), Title("C:\\OLD.TXT"));
        PushKey(kF10);
      },
  });
  EXPECT_EQ(Calls(), "2|[/C][SETUP.EXE]\n"
                     "2|[/C][TYPE C:\\\\REPORT.LST]\n"
                     "2|[/C][RUN.BAT]\n");
}

TEST_F(FileManagerTest, CopyCommandLines) {
  Put("BRIEF.TXT", "");
  Put("it's.txt", "");
  struct Case {
    std::string comspec;  // empty: the stand-in interpreter
    std::string name, target, want;
  };
  const std::string host = fs::canonical(c_).string();
  const Case cases[] = {
      // a DOS name holds no character the DOS interpreter reads as syntax
      {"", "BRIEF.TXT", "A:\\", "copy BRIEF.TXT A:\\"},
      {"", "A&RM-R~1.TXT", "A:\\", "copy A&RM-R~1.TXT A:\\"},
      {"", U("ÄRGER$.TXT"), "D:", U("copy ÄRGER$.TXT D:")},
      // a POSIX shell gets the host path in single quotes
      {"/bin/sh", "BRIEF.TXT", "ZIEL", "copy '" + host + "/BRIEF.TXT' ZIEL"},
      {"/bin/sh", "IT'S.TXT", "ZIEL", "copy '" + host + "/it'\\''s.txt' ZIEL"},
  };
  for (const Case& c : cases) {
    setenv("COMSPEC", c.comspec.empty() ? comspec_.c_str() : c.comspec.c_str(), 1);
    EXPECT_EQ(CopyCommand(c.name, c.target), c.want) << c.name;
  }
  setenv("COMSPEC", comspec_.c_str(), 1);
  EXPECT_EQ(ProgramCommand("SETUP.EXE"), "SETUP.EXE");
  setenv("COMSPEC", "/bin/bash", 1);
  EXPECT_EQ(ProgramCommand("BRIEF.TXT"), "'" + host + "/BRIEF.TXT'");
  setenv("COMSPEC", comspec_.c_str(), 1);
}

TEST_F(FileManagerTest, F5CopiesThroughTheInterpreter) {
  fs::create_directories(c_ / "TEXTE");
  Put("BRIEF.TXT", "x");
  Run({
      Keys("B"),
      Key(kF5),
      Footer("Zielverzeichnis:", "A:\\\r"),
      Key(kF5),
      Footer("Zielverzeichnis: A:\\", "\x1b"),  // Esc: no copy
      [] {
        PushKey(kLeft);  // the directory: F5 does nothing
        PushKey(kF5);
      },
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "BRIEF.TXT"}, kF10),
  });
  EXPECT_EQ(Calls(), "2|[/C][copy BRIEF.TXT A:\\]\n");
}

// A file whose host name holds a command is copied by the real interpreters, never run: by
// kelm4-command and by a POSIX shell (with a copy command of its own on PATH).
TEST_F(FileManagerTest, ANameThatLooksLikeACommandIsOnlyCopied) {
  const fs::path bin = tmp_.path / "bin";
  WriteHostFile(bin / "copy", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
  fs::permissions(bin / "copy", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  fs::create_directories(c_ / "ZIEL");
  Put("a & rm -rf x.txt", "Inhalt");
  Put("x.txt", "bleibt");
  for (const char* interpreter : {KELM4_COMMAND, "/bin/sh"}) {
    setenv("COMSPEC", interpreter, 1);
    fs::remove(c_ / "ZIEL" / "a & rm -rf x.txt");
    fs::remove(c_ / "ZIEL" / "A&RM-R~1.TXT");
    Run({
        Shows("C:\\", {"[Laufw.]", "\x10ZIEL", "A&RM-R~1.TXT", "X.TXT"}, kRight),
        Key(kRight),
        Key(kF5),
        Footer("Zielverzeichnis:", "ZIEL\r"),
        Key(kF10),
    });
    const std::string copied = fs::exists(c_ / "ZIEL" / "A&RM-R~1.TXT") ? "ZIEL/A&RM-R~1.TXT" : "ZIEL/a & rm -rf x.txt";
    EXPECT_EQ(Get(copied), "Inhalt") << interpreter;
    EXPECT_EQ(Get("x.txt"), "bleibt") << interpreter;
    EXPECT_EQ(Get("a & rm -rf x.txt"), "Inhalt") << interpreter;
  }
  setenv("PATH", old_path.c_str(), 1);
}

TEST_F(FileManagerTest, RenameAndDeleteNeverReplaceOrLoseAFile) {
  fs::create_directories(c_ / "TEXTE");
  Put("ALT.TXT", "alt");
  Put("BRIEF.TXT", "brief");
  Put("NUR.TXT", "geschützt");
  chmod((c_ / "NUR.TXT").c_str(), 0444);
  const std::vector<std::string> start = {"[Laufw.]", "\x10TEXTE", "ALT.TXT", "BRIEF.TXT", "NUR.TXT"};
  Run({
      Keys("B"),
      Key(kF6),
      Footer("Neuer Name:", "NEU\r"),  // BRIEF.TXT becomes NEU.TXT
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "ALT.TXT", "NEU.TXT", "NUR.TXT"}, kF6),
      Footer("Neuer Name: NEU.TXT", "ALT.TXT\r"),  // onto a name in use: refused
      Message("Fehler: Falsche Eingabe"),
      [] {  // the directory: refused too
        PushKey(kLeft);
        PushKey(kLeft);
        PushKey(kF6);
      },
      Footer("Neuer Name: ALT.TXT", "X\r"),
      Message("Fehler: Falsche Eingabe"),
      Keys("A"),
      Key(kF8),
      Footer(U("ALT.TXT löschen (J/N)"), "n"),
      Key(kF8),
      Footer(U("ALT.TXT löschen (J/N)"), "j"),
      Keys("N"),  // the read-only file: the delete is refused and says so
      Key(kF8),
      Footer(U("NUR.TXT löschen (J/N)"), "j"),
      Message(U("Fehler: Datei kann nicht gelöscht werden: Zugriff verweigert!")),
      Shows("C:\\", {"[Laufw.]", "\x10TEXTE", "NEU.TXT", "NUR.TXT"}, kF10),
  });
  EXPECT_FALSE(Exists("ALT.TXT"));
  EXPECT_FALSE(Exists("BRIEF.TXT"));
  EXPECT_EQ(Get("NEU.TXT"), "brief");
  EXPECT_EQ(Get("NUR.TXT"), "geschützt");
  EXPECT_TRUE(fs::is_directory(c_ / "TEXTE"));
  EXPECT_FALSE(Exists("X.TXT"));
}

TEST_F(FileManagerTest, F9WritesACleanedCopy) {
  const std::string long_line(300, 'w');
  Put("QUELLE.TXT", "$3/16$ Also hat\tGott die Welt \\geliebt\r\n" + long_line + "\nCR\rletzte Zeile\x1a" "danach");
  Put("ALT.TXT", "alt");
  const std::string cleaned = "3/16 Also hat        Gott die Welt geliebt\r\n" + long_line + "\r\nCR\r\nletzte Zeile\r\n";
  Run({
      Keys("Q"),
      Key(kF9),
      Footer("Neue Datei:", "KLAR\r"),
      [&] {
        EXPECT_EQ(Get("KLAR.TXT"), cleaned);
        QueueText("Q");  // the choice stays at entry 3, now KLAR.TXT
        PushKey(kF9);
      },
      Footer("Neue Datei: KLAR.TXT", "quelle.txt\r"),  // onto its own source: refused
      Message("Fehler: Ziel und Quelle sind dieselbe Datei!"),
      Keys("Q"),
      Key(kF9),
      Footer("Neue Datei: quelle.txt", "ALT\r"),
      Footer(U("Datei existiert. Überschreiben (J/N)?"), "n"),
      [&] {
        EXPECT_EQ(Get("ALT.TXT"), "alt");
        QueueText("Q");
        PushKey(kF9);
      },
      Footer("Neue Datei: ALT.TXT", "\r"),
      Footer(U("Datei existiert. Überschreiben (J/N)?"), "j"),
      Key(kF10),
  });
  EXPECT_EQ(Get("ALT.TXT"), cleaned);
  EXPECT_EQ(Get("QUELLE.TXT").substr(0, 6), "$3/16$");
}

// An output the disk cannot take whole says so and leaves the old file; a name that cannot be
// created says so.
TEST_F(FileManagerTest, FailedOutputsSaySoAndKeepTheOldFile) {
  Put("QUELLE.TXT", std::string(5000, 'q') + "\r\n");
  Put("ALT.TXT", "alt");
  fs::create_directories(c_ / "SUB.TXT");
  {
    DiskFullAfter full(1000);
    Run({
        Keys("Q"),
        Key(kF9),
        Keys("ALT\r"),
        Footer(U("Datei existiert. Überschreiben (J/N)?"), "j"),
        Message(U("Fehler: Datenträger voll! Datei nicht gespeichert.")),
        Key(kF4),
        Keys("SUB.TXT\r"),  // a directory of that name
        Message(U("Fehler: Datei kann nicht geöffnet werden!")),
        Key(kF10),
    });
  }
  EXPECT_EQ(Get("ALT.TXT"), "alt");
  int files = 0;
  for (const auto& e : fs::directory_iterator(c_)) files += e.is_regular_file();
  EXPECT_EQ(files, 2) << "no temporary file is left";
}

TEST_F(FileManagerTest, TheKeysOfAFileAndTheirRefusalOnADirectory) {
  fs::create_directories(c_ / "BIBEL");
  fs::create_directories(c_ / "KELM");
  const fs::path gospels = KELM_GOSPELS_DATA;
  for (const char* book : {"MATTH.TXT", "MARKUS.TXT", "LUKAS.TXT", "JOHANN.TXT"})
    Put(std::string("BIBEL/") + book, Slurp(gospels / book));
  Put("SUCH.DAT", Slurp(gospels / "SUCH.DAT"));
  Put("KELM/KELM4.HLP", "#9\r\nx\r\nDie Hilfe zum Datei-Manager\r\n#\r\n");
  const std::vector<std::string> grid = {"[Laufw.]", "\x10" "BIBEL", "\x10KELM", "SUCH.DAT"};
  std::vector<Step> steps;
  // On a directory F2, F3, F5, F7, F8 and F9 do nothing.
  steps.push_back(Key(kRight));
  for (uint16_t k : {kF2, kF3, kF5, kF7, kF8, kF9}) steps.push_back(Shows("C:\\", grid, k));
  steps.insert(steps.end(), {
      Shows("C:\\", grid, kF1),
      [] {
        EXPECT_NE(ScreenDump().find("Die Hilfe zum Datei-Manager"), std::string::npos) << ScreenDump();
        QueueText("\x1b");
      },
      Keys("S"),
      Key(kF2),  // the search list, a hit's verse and back
      [] {
        EXPECT_EQ(RowText(1), U("KELM Text-Lister  │  Text: SUCH.DAT"));
        PushKey(kDown);
        PushKey(kDown);
        PushKey(kF5);
      },
      [] {
        EXPECT_EQ(RowText(1), U("KELM Text-Lister  │  Text: C:\\BIBEL\\MATTH.TXT"));
        PushKey(kF5);
      },
      [] {
        EXPECT_EQ(RowText(1), U("KELM Text-Lister  │  Text: SUCH.DAT"));
        PushKey(kEsc);
      },
      Shows("C:\\", grid, kF3),
      [] {
        EXPECT_EQ(RowText(1).substr(0, 17), "K E L M  Editor \xb3") << ScreenDump();
        QueueText("\x1b");
      },
      [] {
        EXPECT_EQ(RowText(2), "Speichern ? (J/N)");
        QueueText("n");
      },
      Shows("C:\\", grid, kF7),
      [] {
        EXPECT_NE(ScreenDump().find("DATEI SUCH.DAT DRUCKEN"), std::string::npos) << ScreenDump();
        QueueText("\x1b");
      },
      Shows("C:\\", grid, kF10),
  });
  Run(std::move(steps));
  EXPECT_EQ(lister.swap_state, SwapState::ended);
}

TEST_F(FileManagerTest, TheOverflowEntryIsNoFile) {
  for (int i = 0; i < 150; ++i) Put("N" + std::to_string(1000 + i) + ".TXT", "");
  Put("N1000.TXT", "erste");
  Run({
      [] {
        EXPECT_EQ(GridEntry(2, 100), "N1000.TXT");
        EXPECT_EQ(GridEntry(99, 100), "N1097.TXT");
        EXPECT_EQ(GridEntry(100, 100), U("Überlauf!"));
        PushKey(kRight);  // entry 21: N1019.TXT
        PushKey(kF8);
      },
      Footer(U("N1019.TXT löschen (J/N)"), "n"),
      [] {
        PushKey(kPgDn);  // the last entry
        PushKey(kEnter);
      },
      Message(U("Überlauf! Kein Dateiname: weitere Namen passen nicht in die Liste.")),
      Key(kF8),
      Message(U("Überlauf! Kein Dateiname: weitere Namen passen nicht in die Liste.")),
      Key(kF10),
  });
  EXPECT_EQ(file_manager.selected_name, "N1019.TXT") << "the overflow entry is never selected";
}

}  // namespace
