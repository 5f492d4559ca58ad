/*
 * Feeds command lines to the interpreter and checks the level it returns, the console text and the
 * files left on the host. The global interp is pointed at two strings of the fixture, one
 * collecting the output and one supplying the typed keys. The table test rebuilds the drives for
 * each line, while the other fixture tests let lines build on what earlier ones left, such as the
 * current directory or variables. The file size limit is tested on an interpreter in a process of
 * its own; word splitting, name patterns, device names and the line editor are called directly.
 */
#include "command/command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "command/lineedit.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keydecode.h"

namespace {

namespace fs = std::filesystem;

// A line of console output.
std::string L(std::string_view cp437) { return std::string(cp437) + "\r\n"; }
// The eight blanks are fixed, which suits the one-digit counts used here.
std::string Copied(int n) { return "        " + std::to_string(n) + " Datei(en) kopiert\r\n"; }

// The leading control byte keeps this apart from the bytes the tests expect in files. An empty
// string could not serve, because it already stands for an empty file or a directory.
constexpr std::string_view kNone = "\x01<none>";  // a file that must not exist

// Drive C: holds three text files (B.TXT ends in Ctrl-Z), a binary file with a Ctrl-Z inside, a
// read-only file and the directory TEXTE; drive D: is empty. Host programs of the test lie in a
// host directory on PATH: show (its arguments one a line, then its directory), status (exits
// with its argument), setter (hands an environment back).
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTree();
    WriteHostFile(bin_ / "show", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\npwd\n");
    WriteHostFile(bin_ / "status", "#!/bin/sh\nexit \"$1\"\n");
    // The backslash is unescaped twice: C++ turns four into two, and the shell's double quotes
    // turn two into one, so printf is handed C:\BIBEL.
    WriteHostFile(bin_ / "setter", "#!/bin/sh\nprintf \"export LW='A'\\nexport BPF='C:\\\\BIBEL'\\n\" > \"$KELM_ENVFILE\"\n");
    for (const char* p : {"show", "status", "setter"}) fs::permissions(bin_ / p, fs::perms::owner_all);
    tmp_.Enter();
    MapTestDrives(c_, d_);
    InitInterpreter();
    interp.captured = &out_;
    interp.typed = &typed_;
    // The DOS PATH starts empty, so a bare PATH answers "Kein Pfad". The host programs are found
    // through host_path instead, with the test's own directory first.
    SetVariable("PATH", "");
    interp.host_path = bin_.string() + ":/usr/bin:/bin";
  }
  void TearDown() override {
    // Throws if NUR.TXT is gone, so a test must leave that file in place under its name.
    fs::permissions(c_ / "NUR.TXT", fs::perms::owner_all, fs::perm_options::add);
    // interp outlives the fixture, so its pointers must be cleared before out_ and typed_ are
    // destroyed.
    interp.captured = nullptr;
    interp.typed = nullptr;
  }
  // Called by SetUp and again before each row of the table test. Both drives are deleted whole, so
  // a file made by one row cannot satisfy or spoil the next. The sizes of the five files, 6 + 7 +
  // 4 + 5 + 4, give the 26 bytes that the DIR test expects.
  void MakeTree() {
    if (fs::exists(c_)) {
      fs::permissions(c_ / "NUR.TXT", fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(c_);
      fs::remove_all(d_);
    }
    WriteHostFile(c_ / "A.TXT", "eins\r\n");
    WriteHostFile(c_ / "B.TXT", "zwei\r\n\x1a");
    WriteHostFile(c_ / "C.TXT", "drei");
    // The length is given because the data contains a NUL, at which a plain literal would end.
    WriteHostFile(c_ / "BIN.DAT", std::string("x\x1ay\0z", 5));
    WriteHostFile(c_ / "NUR.TXT", "fest");
    fs::permissions(c_ / "NUR.TXT", fs::perms::owner_read);
    fs::create_directories(c_ / "TEXTE");
    WriteHostFile(c_ / "TEXTE" / "BRIEF.TXT", "Brief");
    fs::create_directories(d_);
    // A row such as CD TEXTE moves the current directory, so drive and directory are set back
    // along with the files.
    DosChDir("C:\\");
    DosSetCurrentDrive('C');
  }
  // Empties the output first, so out_ holds the text of the latest line only. Keys left in typed_
  // stay for the next line.
  int Run(std::string_view line) {
    out_.clear();
    return RunCommandLine(line);
  }
  // The three paths below are built from this member, so it must be declared before them.
  TempDir tmp_{"command"};
  fs::path c_ = tmp_.path / "c", d_ = tmp_.path / "d", bin_ = tmp_.path / "bin";
  std::string out_, typed_;
};

TEST_F(CommandTest, BuiltinsLeaveTheirFilesAndOutput) {
  struct Case {
    std::string_view line;
    // kLevelUnchanged marks commands that must leave the previous error level alone.
    int status;
    std::string console;
    // A path starting with ../d/ reaches drive D:, whose host directory lies beside that of C:.
    std::vector<std::pair<std::string, std::string_view>> files;  // host path below C:, bytes
    std::string typed = {};
  };
  // B.TXT loses its own Ctrl-Z and one is added after the last file: 6 + 6 + 4 + 1 = 17 bytes.
  const std::string joined = "eins\r\nzwei\r\ndrei\x1a";
  // Less obvious rows: joining without a target writes into the first source. Several sources into
  // one plain name are joined and count as one file, while the target *.BAK gives three. Appending
  // to B.TXT replaces its closing Ctrl-Z, so the new text stays readable. A failing command still
  // leaves an empty redirection target, and its message goes to the console. With DEL *.* < A.TXT
  // the answers are the letters of "eins": e and i make it ask again, n declines.
  const Case cases[] = {
      // COPY: + joins in ASCII mode (up to each Ctrl-Z, one at the end); /B every byte.
      {"COPY A.TXT+B.TXT+C.TXT ALLE.TXT", 0, "A.TXT\r\nB.TXT\r\nC.TXT\r\n" + Copied(1), {{"ALLE.TXT", joined}}},
      {"copy a.txt + b.txt+c.txt texte", 0, "A.TXT\r\nB.TXT\r\nC.TXT\r\n" + Copied(1), {{"TEXTE/A.TXT", joined}}},
      {"COPY /B A.TXT+BIN.DAT X.DAT", 0, "A.TXT\r\nBIN.DAT\r\n" + Copied(1), {{"X.DAT", std::string_view("eins\r\nx\x1ay\0z", 11)}}},
      {"COPY A.TXT+B.TXT", 0, "A.TXT\r\nB.TXT\r\n" + Copied(1), {{"A.TXT", "eins\r\nzwei\r\n\x1a"}}},
      {"COPY BIN.DAT D:\\", 0, Copied(1), {{"../d/BIN.DAT", std::string_view("x\x1ay\0z", 5)}}},
      {"COPY /A B.TXT D:KOPIE.TXT", 0, Copied(1), {{"../d/KOPIE.TXT", "zwei\r\n\x1a"}}},
      {"COPY *.TXT TEXTE", 0, "A.TXT\r\nB.TXT\r\nC.TXT\r\nNUR.TXT\r\n" + Copied(4), {{"TEXTE/C.TXT", "drei"}, {"TEXTE/NUR.TXT", "fest"}}},
      {"COPY ?.TXT *.BAK", 0, "A.TXT\r\nB.TXT\r\nC.TXT\r\n" + Copied(3), {{"B.BAK", "zwei\r\n\x1a"}, {"A.TXT", "eins\r\n"}}},
      {"COPY ?.TXT ALLE.TXT", 0, "A.TXT\r\nB.TXT\r\nC.TXT\r\n" + Copied(1), {{"ALLE.TXT", joined}}},
      {"COPY A.TXT", 1, L("Datei kann nicht auf sich selbst kopiert werden") + Copied(0), {{"A.TXT", "eins\r\n"}}},
      {"COPY a.txt C:\\TEXTE\\..\\A.TXT", 1, L("Datei kann nicht auf sich selbst kopiert werden") + Copied(0), {{"A.TXT", "eins\r\n"}}},
      {"COPY FEHLT.TXT X.TXT", 1, L("Datei nicht gefunden - FEHLT.TXT") + Copied(0), {{"X.TXT", kNone}}},
      {"COPY *.XYZ TEXTE", 1, L("Datei nicht gefunden - *.XYZ") + Copied(0), {}},
      {"COPY A.TXT NUR.TXT", 1, L("Zugriff verweigert") + Copied(0), {{"NUR.TXT", "fest"}}},
      {"COPY A.TXT /Q", 1, L("Ungültiger Parameter"_cp), {}},
      {"COPY A.TXT NUL", 0, Copied(1), {}},
      {"COPY A.TXT CON", 0, "eins\r\n" + Copied(1), {}},
      {"COPY CON NEU.TXT", 0, "ab\r\nc^Z\r\n" + Copied(1), {{"NEU.TXT", "ab\r\nc"}}, "ab\rc\x1a"},
      // DEL and ERASE: wildcards, *.* asks, read-only files stay.
      {"DEL A.TXT", 0, "", {{"A.TXT", kNone}, {"B.TXT", "zwei\r\n\x1a"}}},
      {"ERASE ?.TXT", 0, "", {{"A.TXT", kNone}, {"C.TXT", kNone}, {"NUR.TXT", "fest"}}},
      {"DEL NUR.TXT", 1, L("Zugriff verweigert"), {{"NUR.TXT", "fest"}}},
      {"DEL *.XYZ", 1, L("Datei nicht gefunden"), {}},
      {"DEL", 1, L("Erforderlicher Parameter fehlt"), {}},
      {"DEL *.*", 0, L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?n"_cp), {{"A.TXT", "eins\r\n"}}, "n"},
      {"DEL TEXTE", 0, L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?x"_cp) + L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?j"_cp), {{"TEXTE/BRIEF.TXT", kNone}}, "xj"},
      // TYPE stops at Ctrl-Z; what cannot be typed says why.
      {"TYPE B.TXT", 0, "zwei\r\n", {}},
      {"TYPE FEHLT.TXT", 1, L("Datei nicht gefunden - FEHLT.TXT"), {}},
      {"TYPE TEXTE", 1, L("Zugriff verweigert"), {}},
      {"TYPE C:\\..\\..\\etc\\passwd", 1, L("Datei nicht gefunden - C:\\..\\..\\etc\\passwd"), {}},
      {"TYPE E:\\A.TXT", 1, L("Ungültiges Laufwerk angegeben"_cp), {}},
      // Redirection: > creates or empties, >> appends, < feeds; NUL with any extension.
      {"TYPE A.TXT > NUL", 0, "", {}},
      {"ECHO hallo > nul.txt", kLevelUnchanged, "", {{"NUL.TXT", kNone}}},
      {"ECHO hallo>E.TXT", kLevelUnchanged, "", {{"E.TXT", "hallo\r\n"}}},
      {"TYPE A.TXT >> B.TXT", 0, "", {{"B.TXT", "zwei\r\neins\r\n"}}},
      {"TYPE FEHLT.TXT > OUT.TXT", 1, L("Datei nicht gefunden - FEHLT.TXT"), {{"OUT.TXT", ""}}},
      {"REM > LEER.TXT", kLevelUnchanged, "", {{"LEER.TXT", ""}}},
      {"ECHO x > C:\\FEHLT\\X.TXT", 1, L("Datei kann nicht erstellt werden"), {}},
      {"DEL *.* < A.TXT", 0, L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?e"_cp) + L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?i"_cp) + L("Alle Dateien im Verzeichnis werden gelöscht! Sind Sie sicher (J/N)?n"_cp), {{"A.TXT", "eins\r\n"}}},
      {"ECHO x >", 1, L("Syntaxfehler"), {}},
      // Directories, names, drives.
      {"MD NEU", 0, "", {{"NEU", ""}}},
      {"MD TEXTE", 1, L("Verzeichnis kann nicht erstellt werden"), {}},
      {"RD TEXTE", 1, L("Ungültiger Pfad, kein Verzeichnis oder Verzeichnis nicht leer"_cp), {{"TEXTE/BRIEF.TXT", "Brief"}}},
      {"REN A.TXT Z.TXT", 0, "", {{"A.TXT", kNone}, {"Z.TXT", "eins\r\n"}}},
      {"REN A.TXT B.TXT", 1, L("Doppelter Dateiname oder Datei nicht gefunden"), {{"A.TXT", "eins\r\n"}}},
      {"RENAME FEHLT.TXT Y.TXT", 1, L("Doppelter Dateiname oder Datei nicht gefunden"), {}},
      {"REN ?.TXT *.ALT", 0, "", {{"A.ALT", "eins\r\n"}, {"C.ALT", "drei"}}},
      {"CD NIRGENDS", 1, L("Ungültiges Verzeichnis"_cp), {}},
      {"CD TEXTE", 0, "", {}},
      {"CD E:", 1, L("Ungültiges Laufwerk angegeben"_cp), {}},
      {"E:", 1, L("Ungültiges Laufwerk angegeben"_cp), {}},
      {"FOO", 1, L("Befehl oder Dateiname nicht gefunden."), {}},
      // ECHO, SET, PATH, VER.
      {"ECHO.", kLevelUnchanged, "\r\n", {}},
      {"ECHO", kLevelUnchanged, L("ECHO ist eingeschaltet"), {}},
      {"ECHO   zwei  Blanks", kLevelUnchanged, L("  zwei  Blanks"), {}},
      {"PATH", kLevelUnchanged, L("Kein Pfad"), {}},
      {"SET =x", 1, L("Syntaxfehler"), {}},
      {"VER", kLevelUnchanged, "\r\n" + L("KELM Befehlsinterpreter Version 4.0") + "\r\n", {}},
      {"PAUSE", kLevelUnchanged, L("Eine beliebige Taste drücken, um fortzusetzen . . ."_cp), {}, "x"},
      {"PAUSE > NUL", kLevelUnchanged, "", {}, "x"},
  };
  for (const Case& c : cases) {
    MakeTree();
    // The table expects 0 or 1 from commands that set the level, so a 7 coming back shows that the
    // command did not touch it.
    interp.errorlevel = 7;
    typed_ = c.typed;
    const int status = Run(c.line);
    EXPECT_EQ(status, c.status == kLevelUnchanged ? 7 : c.status) << c.line;
    EXPECT_EQ(out_, c.console) << c.line;
    for (const auto& [path, bytes] : c.files) {
      // Three meanings of the expected bytes: kNone demands that the path is absent, an empty
      // string is met by a directory being there, and anything else must equal the file's content.
      // An empty string for a path that is no directory demands an empty file.
      if (bytes == kNone)
        EXPECT_FALSE(fs::exists(c_ / path)) << c.line << ": " << path;
      else if (bytes.empty() && fs::is_directory(c_ / path))
        continue;
      else
        EXPECT_EQ(Slurp(c_ / path), bytes) << c.line << ": " << path;
    }
  }
}

TEST_F(CommandTest, PrinterTakesBuiltinAndProgramOutput) {
  const fs::path printed = tmp_.path / "lpt1.out";
  // Names the host file that receives printer output. The setting holds for the whole process, so
  // it is removed again before the checks.
  setenv("KELM_LPT1", printed.c_str(), 1);
  EXPECT_EQ(Run("TYPE A.TXT > PRN"), 0);
  EXPECT_EQ(Run("show x > lpt1.txt"), 0);
  EXPECT_EQ(Run("COPY C.TXT PRN"), 0);
  unsetenv("KELM_LPT1");
  // The three lines add to one file in turn, and the program's bare line feeds arrive unchanged.
  // The path is canonical because it is compared with what pwd printed.
  EXPECT_EQ(Slurp(printed), "eins\r\n[x]\n" + fs::canonical(c_).string() + "\ndrei");
  EXPECT_FALSE(fs::exists(c_ / "LPT1.TXT"));
}

TEST_F(CommandTest, PromptUntilExit) {
  // Enter may arrive as CR or LF. The lone CR is an empty line, after which the prompt returns
  // without the blank line that follows a command. At the prompt %PATH% stays as typed, unlike in
  // a batch file. The loop must stop at exit and leave the rest unread.
  typed_ = "cd texte\r\recho %PATH%\nexit\rECHO nie\r";
  EXPECT_EQ(InteractiveLoop(), 0);
  EXPECT_EQ(out_, "C:\\>cd texte\r\n\r\nC:\\TEXTE>\r\nC:\\TEXTE>echo %PATH%\r\n%PATH%\r\n\r\nC:\\TEXTE>exit\r\n");
  EXPECT_EQ(typed_, "ECHO nie\r");
}

TEST_F(CommandTest, DriveAndDirectoryStayBetweenLines) {
  EXPECT_EQ(Run("CD TEXTE"), 0);
  EXPECT_EQ(Run("CD"), 0);
  EXPECT_EQ(out_, "C:\\TEXTE\r\n");
  EXPECT_EQ(PromptText(), "C:\\TEXTE>");
  EXPECT_EQ(Run("D:"), 0);
  EXPECT_EQ(PromptText(), "D:\\>");
  EXPECT_EQ(Run("TYPE C:BRIEF.TXT"), 0);  // drive C: kept its directory
  EXPECT_EQ(out_, "Brief");
  // A drive without a path makes CD report that drive's directory; it neither changes it nor
  // switches drives.
  EXPECT_EQ(Run("CD C:"), 0);
  EXPECT_EQ(out_, "C:\\TEXTE\r\n");
  EXPECT_EQ(Run("C:"), 0);
  EXPECT_EQ(Run("CD.."), 0);
  EXPECT_EQ(PromptText(), "C:\\>");
  // $N gives the drive letter, $G the > sign and $$ a single dollar.
  Run("PROMPT $N$G$$");
  EXPECT_EQ(PromptText(), "C>$");
}

TEST_F(CommandTest, DirShowsTheDosLayout) {
  fs::last_write_time(c_ / "A.TXT", fs::file_time_type::clock::now());
  EXPECT_EQ(Run("DIR"), 0);
  const std::vector<std::string> want_start = {
      "", " Datentr\x84ger in Laufwerk C hat keine Bezeichnung", " Verzeichnis von C:\\", ""};
  std::vector<std::string> lines;
  // Cuts at each CR LF; text after the last one would be left out.
  for (std::size_t at = 0, nl; (nl = out_.find("\r\n", at)) != std::string::npos; at = nl + 2)
    lines.push_back(out_.substr(at, nl - at));
  // Guards the fixed indexes below: four heading lines, six entries, the totals and the free
  // space.
  ASSERT_GE(lines.size(), 12u) << out_;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), want_start);
  // Name and extension fill 12 columns, the size is right-aligned in the next 10 and a blank makes
  // 23. The other 15 of the 38 columns depend on the file's time, so only the length is checked.
  EXPECT_EQ(lines[4].substr(0, 23), "A        TXT         6 ");
  EXPECT_EQ(lines[4].size(), 38u) << lines[4];
  EXPECT_EQ(lines[9].substr(0, 23), "TEXTE        <DIR>     ");
  // The count of 6 includes the directory TEXTE, which adds nothing to the bytes.
  EXPECT_EQ(lines[10], "        6 Datei(en)            26 Byte");
  EXPECT_TRUE(lines[11].ends_with(" Byte frei")) << lines[11];
  EXPECT_EQ(Run("DIR TEXTE /W"), 0);
  EXPECT_NE(out_.find(" Verzeichnis von C:\\TEXTE\r\n\r\n[.]             [..]            BRIEF.TXT\r\n"), std::string::npos) << out_;
  EXPECT_EQ(Run("DIR *.XYZ"), 1);
  EXPECT_TRUE(out_.ends_with("Datei nicht gefunden\r\n")) << out_;
  EXPECT_EQ(Run("DIR /X"), 1);
  EXPECT_EQ(out_, L("Ungültiger Parameter"_cp));
}

TEST_F(CommandTest, HostProgramsGetTheirArgumentsAndGiveTheirStatus) {
  const std::string c = fs::canonical(c_).string();
  EXPECT_EQ(Run("CD TEXTE"), 0);
  // Names of existing files reach the program as absolute host paths, also relative ones like
  // ..\B.TXT. A missing file, a switch and an option pass unchanged, commas and semicolons
  // included. The quoted words arrive as one argument without the quotes. The last line printed
  // shows that the program runs in the current DOS directory.
  EXPECT_EQ(Run("show C:\\A.TXT BRIEF.TXT fehlt.txt ..\\B.TXT /x \"zwei Worte\" --satz=a,b;c > ARGS.TXT"), 0);
  EXPECT_EQ(Slurp(c_ / "TEXTE" / "ARGS.TXT"), "[" + c + "/A.TXT]\n[" + c + "/TEXTE/BRIEF.TXT]\n[fehlt.txt]\n[" + c +
                                                  "/B.TXT]\n[/x]\n[zwei Worte]\n[--satz=a,b;c]\n" + c + "/TEXTE\n");
  EXPECT_EQ(Run("status 3"), 3);
  EXPECT_EQ(Run("STATUS 0"), 0) << "a name in capitals finds the host program in small letters";
  // Without arguments show prints only its directory, so the appended file must end with that line
  // twice.
  EXPECT_EQ(Run("show >> ARGS.TXT"), 0);
  EXPECT_TRUE(Slurp(c_ / "TEXTE" / "ARGS.TXT").ends_with("/TEXTE\n" + c + "/TEXTE\n"));
  // What a program hands back through KELM_ENVFILE is set afterwards.
  EXPECT_EQ(Run("setter"), 0);
  std::string v;
  // Found although the program exported it as BPF: variable names ignore case.
  ASSERT_TRUE(GetVariable("bpf", v));
  EXPECT_EQ(v, "C:\\BIBEL");
  // A DOS program file gets a message and an error status.
  WriteHostFile(c_ / "SPIEL.EXE", "MZ\x90");
  WriteHostFile(c_ / "FORMAT.COM", "\xcd\x20");
  // The extension is left out, so the file found is SPIEL.EXE; the message repeats the name as
  // typed.
  EXPECT_EQ(Run("C:\\SPIEL"), 1);
  EXPECT_EQ(out_, L("C:\\SPIEL: DOS-Programme können hier nicht ausgeführt werden"_cp));
  // FORMAT.COM lies in the root, and with an empty DOS PATH it is found only from there.
  EXPECT_EQ(Run("CD \\"), 0);
  EXPECT_EQ(Run("format a:"), 1);
  EXPECT_EQ(out_, L("format: DOS-Programme können hier nicht ausgeführt werden"_cp));
  // Along a DOS PATH: a program and a batch file on a drive.
  fs::create_directories(c_ / "TOOLS");
  WriteHostFile(c_ / "TOOLS" / "hallo", "#!/bin/sh\necho hallo $1\n");
  // The script needs execute permission to run as a host program; GRUSS.BAT is read by the
  // interpreter and gets none.
  fs::permissions(c_ / "TOOLS" / "hallo", fs::perms::owner_all);
  WriteHostFile(c_ / "TOOLS" / "GRUSS.BAT", "@ECHO Gruss %1\r\n");
  Run("PATH C:\\TOOLS");
  EXPECT_EQ(Run("HALLO welt > H.TXT"), 0);
  EXPECT_EQ(Slurp(c_ / "H.TXT"), "hallo welt\n");
  EXPECT_EQ(Run("gruss dich"), 0);
  EXPECT_EQ(out_, L("Gruss dich"));
  EXPECT_EQ(Run("status 4"), 4) << "the host PATH is still searched";
  // A program hands back its whole environment: what it removed is gone, what it set is there,
  // and PATH, which it got in the host's form and left alone, keeps its DOS form.
  WriteHostFile(bin_ / "remover", "#!/bin/sh\nunset LW\nexport NEU='a'\"'\"'b\nzwei'\nexport -p > \"$KELM_ENVFILE\"\n");
  fs::permissions(bin_ / "remover", fs::perms::owner_all);
  // LW has to exist beforehand, or its absence afterwards would prove nothing.
  ASSERT_TRUE(GetVariable("LW", v));
  EXPECT_EQ(Run("remover"), 0);
  EXPECT_FALSE(GetVariable("LW", v)) << v;
  ASSERT_TRUE(GetVariable("BPF", v));
  EXPECT_EQ(v, "C:\\BIBEL");
  ASSERT_TRUE(GetVariable("NEU", v));
  EXPECT_EQ(v, "a'b\nzwei");
  ASSERT_TRUE(GetVariable("PATH", v));
  EXPECT_EQ(v, "C:\\TOOLS");
}

TEST_F(CommandTest, BatchFilesWithArgumentsLabelsAndConditions) {
  // Run as "T a b". SHIFT moves b into %1, so the jump is taken; the label matches by its first
  // word, whatever the case. IF ERRORLEVEL n holds from n upwards: at level 5 the test for 6 fails
  // and the one for 5 succeeds. In the FOR list ?.TXT expands to matching files, while X has no
  // wildcard and passes as it is.
  WriteHostFile(c_ / "T.BAT",
                "@ECHO OFF\r\n"
                "ECHO %0 hat %1 und %2%%\r\n"
                "SHIFT\r\n"
                "IF \"%1\"==\"b\" GOTO weiter\r\n"
                "ECHO nicht gesprungen\r\n"
                ":WEITER ist die Marke\r\n"
                "status 5\r\n"
                "IF ERRORLEVEL 6 ECHO zu hoch\r\n"
                "IF ERRORLEVEL 5 ECHO Stufe 5\r\n"
                "IF NOT ERRORLEVEL 5 ECHO falsch\r\n"
                "IF EXIST A.TXT ECHO A da\r\n"
                "IF NOT EXIST FEHLT.TXT ECHO FEHLT weg\r\n"
                "IF EXIST TEXTE\\NUL ECHO TEXTE ist ein Verzeichnis\r\n"
                "SET name=Wert mit Blanks\r\n"
                "ECHO [%NAME%] [%UNGESETZT%]\r\n"
                "FOR %%f IN (?.TXT X) DO ECHO f=%%f\r\n"
                "CALL U.BAT eins\r\n"
                "ECHO zurueck\r\n"
                "GOTO fehlt\r\n"
                "ECHO nie\r\n");
  WriteHostFile(c_ / "U.BAT", "@ECHO in U mit %1\r\n@status 2\r\n");
  // The 2 comes from status in U.BAT; neither the ECHO after it nor the missing label changes the
  // level.
  EXPECT_EQ(Run("T a b"), 2);
  EXPECT_EQ(out_, L("T hat a und b%") + L("Stufe 5") + L("A da") + L("FEHLT weg") + L("TEXTE ist ein Verzeichnis") +
                      L("[Wert mit Blanks] []") + L("f=A.TXT") + L("f=B.TXT") + L("f=C.TXT") + L("f=X") +
                      L("in U mit eins") + L("zurueck") + L("Sprungmarke nicht gefunden"));
  // With ECHO on each line is shown after the prompt; @ hides one; a batch started from a batch
  // without CALL does not come back.
  WriteHostFile(c_ / "V.BAT", "ECHO eins\r\n@ECHO zwei\r\nW\r\nECHO nie\r\n");
  WriteHostFile(c_ / "W.BAT", "@ECHO in W\r\n");
  // T.BAT left the level at 2 and ECHO does not set it, so without this V would return 2.
  interp.errorlevel = 0;
  EXPECT_EQ(Run("V"), 0);
  EXPECT_EQ(out_, "\r\nC:\\>ECHO eins\r\neins\r\nzwei\r\n\r\nC:\\>W\r\nin W\r\n");
  // A batch file that is a directory, or binary, runs nothing harmful.
  fs::create_directories(c_ / "LISTE.BAT");
  EXPECT_EQ(Run("LISTE"), 1);
  EXPECT_EQ(out_, L("Befehl oder Dateiname nicht gefunden."));
  // The explicit length carries the NUL into the file. The message is expected twice because the
  // batch goes on to its second line after the first fails.
  WriteHostFile(c_ / "BIN.BAT", std::string("@\x01\x02\0rm -rf /\r\n@\xff\xfe\r\n", 16));
  EXPECT_EQ(Run("BIN"), 1);
  EXPECT_EQ(out_, L("Befehl oder Dateiname nicht gefunden.") + L("Befehl oder Dateiname nicht gefunden."));
}

TEST_F(CommandTest, CopyToAFullDiskLeavesNoTarget) {
  WriteHostFile(c_ / "GROSS.DAT", std::string(200000, 'g'));
  WriteHostFile(c_ / "ALT.DAT", "alt");
  {
    // Works until the end of this block, so the checks after it read the drive under normal
    // conditions. The 200000 bytes of GROSS.DAT are well over the 65536 allowed.
    DiskFullAfter full(65536);
    EXPECT_EQ(Run("COPY GROSS.DAT NEU.DAT"), 1);
    EXPECT_EQ(out_, L("Nicht genügend Speicherplatz auf dem Datenträger"_cp) + Copied(0));
    // The target already exists here and must keep its old content, which is checked after the
    // block.
    EXPECT_EQ(Run("COPY GROSS.DAT+A.TXT ALT.DAT"), 1);
    EXPECT_EQ(Run("TYPE GROSS.DAT > UMLEIT.TXT"), 1);
    EXPECT_EQ(out_, L("Nicht genügend Speicherplatz auf dem Datenträger"_cp));
  }
  EXPECT_FALSE(fs::exists(c_ / "NEU.DAT"));
  EXPECT_FALSE(fs::exists(c_ / "UMLEIT.TXT"));
  EXPECT_EQ(Slurp(c_ / "ALT.DAT"), "alt");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(c_)) left.push_back(e.path().filename().string());
  // The tree's five files and TEXTE, plus GROSS.DAT and ALT.DAT.
  EXPECT_EQ(left.size(), 8u) << "no temporary file stays behind";
}

TEST_F(CommandTest, AFileSizeLimitFailsTheCopyAndEndsNoInterpreter) {
  WriteHostFile(c_ / "GROSS.DAT", std::string(200000, 'g'));
  WriteHostFile(c_ / "ALT.DAT", "alt");
  // A separate process, because the limit would otherwise hold for the test program as well. It
  // has no fixture behind it and gets its drive and PATH from the environment.
  const auto Interpreter = [&](const std::string& line) {
    return RunUnderFileSizeLimit({KELM4_COMMAND, "/C", line}, c_,
                                 {{"KELM_DRIVE_C", c_.string()}, {"PATH", bin_.string() + ":/usr/bin:/bin"}}, 65536);
  };
  for (const char* line : {"COPY GROSS.DAT NEU.DAT", "COPY A.TXT+GROSS.DAT ALT.DAT"}) {
    const auto [status, out] = Interpreter(line);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. A normal exit
    // shows that the interpreter survived it and could report the failed write itself.
    ASSERT_TRUE(WIFEXITED(status)) << line << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << line;
    EXPECT_NE(out.find("Nicht genügend Speicherplatz auf dem Datenträger"_cp), std::string::npos) << line << ": " << out;
  }
  EXPECT_FALSE(fs::exists(c_ / "NEU.DAT"));
  EXPECT_EQ(Slurp(c_ / "ALT.DAT"), "alt");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(c_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 8u) << "no temporary file stays behind";
  // A program it starts meets the limit's signal at its default.
  WriteHostFile(bin_ / "schreib", "#!/bin/sh\nhead -c 200000 /dev/zero > GROSS.BIN\necho \"head: $?\"\n");
  fs::permissions(bin_ / "schreib", fs::perms::owner_all);
  const auto [status, out] = Interpreter("schreib");
  // This status is the script's own: its last command is echo, so it is 0 although head was
  // killed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(out.ends_with("head: 153\n")) << out;  // 128 + SIGXFSZ: ended by it, not told EFBIG
  fs::remove(c_ / "GROSS.BIN");
}

TEST(CommandHelpers, WordsPatternsAndDevices) {
  EXPECT_EQ(SplitWords(" a,b;c=d \"e f\"  g"), (std::vector<std::string>{"a", "b", "c", "d", "e f", "g"}));
  struct Pattern {
    std::string_view pattern, name, want;
  };
  // In "?X*.*" the ? keeps B, X replaces R and * takes the rest, giving BXIEF.TXT. A pattern
  // without a dot drops the extension, and a name without one gets no trailing dot.
  constexpr Pattern patterns[] = {
      {"*.BAK", "BRIEF.TXT", "BRIEF.BAK"}, {"?X*.*", "BRIEF.TXT", "BXIEF.TXT"},
      {"*", "BRIEF.TXT", "BRIEF"},         {"NEU.*", "A", "NEU"},
      {"*.?", "A.TXT", "A.T"},
  };
  for (const Pattern& p : patterns) EXPECT_EQ(ApplyPattern(p.pattern, p.name), p.want) << p.pattern;
  // The last part of the path decides, without its extension and ignoring case. The whole name
  // must match, so NULL.TXT is an ordinary file.
  EXPECT_EQ(DeviceOf("nul.txt"), Device::null);
  EXPECT_EQ(DeviceOf("C:\\TEXTE\\PRN"), Device::printer);
  EXPECT_EQ(DeviceOf("lpt1"), Device::printer);
  EXPECT_EQ(DeviceOf("CON"), Device::console);
  EXPECT_EQ(DeviceOf("NULL.TXT"), Device::file);
}

TEST(CommandLineEditor, KeysEditTheLineAndWalkTheHistory) {
  const std::vector<std::string> history = {"DIR", "TYPE A.TXT"};
  const unsigned up = ScanKey(scan::kUp), down = ScanKey(scan::kDown), left = ScanKey(scan::kLeft);
  const unsigned home = ScanKey(scan::kHome), del = ScanKey(scan::kDel), ins = ScanKey(scan::kIns);
  struct Case {
    std::vector<unsigned> keys;
    std::string line;
    std::size_t cursor;
    EditResult last;
  };
  // A Backspace on an empty line does nothing. After Ins a typed key replaces the character under
  // the cursor, so Z takes the place of b. The third Up stays on the oldest entry, and going down
  // past the newest one brings back the typed x. Code 27 empties the line, 3 cancels but leaves
  // the text, and 4 on an empty line ends the input.
  const Case cases[] = {
      {{'a', 'b', 'c', left, 'X', 13}, "abXc", 3, EditResult::done},
      {{'a', 'b', 8, 8, 8, 'c'}, "c", 1, EditResult::more},
      {{'a', 'b', home, del, ins, 'Z'}, "Z", 1, EditResult::more},
      {{up}, "TYPE A.TXT", 10, EditResult::more},
      {{'x', up, up, up, down, down}, "x", 1, EditResult::more},
      {{ScanKey(scan::kF1 + 2)}, "TYPE A.TXT", 10, EditResult::more},
      {{'a', 27}, "", 0, EditResult::more},
      {{'a', 3}, "a", 1, EditResult::cancelled},
      {{4}, "", 0, EditResult::end_of_input},
  };
  for (const Case& c : cases) {
    LineEditor e;
    // One past the last entry means that nothing is recalled yet, so the first Up gives the newest
    // line.
    e.recalled = history.size();
    EditResult r = EditResult::more;
    // Keeps the result of the last key only, which is what the table lists.
    for (unsigned k : c.keys) r = EditKey(e, k, history);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.cursor, c.cursor) << c.line;
    EXPECT_EQ(r, c.last) << c.line;
  }
}

}  // namespace
