// The installation script's screens and its ways to the end, headless (the whole installation
// with the unpacker and the command interpreter runs end to end in tests/e2e).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "installer/commands.h"
#include "installer_fixture.h"

namespace {

namespace fs = std::filesystem;

using Step = std::function<void()>;

// Drive A: (the diskette drive, a directory) and drive C:.
class ScriptTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    a_ = dir_ / "a";
    fs::create_directories(a_);
    setenv("KELM_DRIVE_A", a_.c_str(), 1);
    InitDos();
    unsetenv("KELM_DRIVE_A");
  }
  // Runs the shipped script; at each key wait the next step looks at the screen and types.
  int Install(const std::string& command_line, std::vector<Step> steps) {
    steps_ = std::deque<Step>(steps.begin(), steps.end());
    headless.on_wait = [this] {
      ASSERT_FALSE(steps_.empty()) << "one more key wait than steps:\n" << ScreenDump();
      const Step s = steps_.front();
      steps_.pop_front();
      s();
    };
    StartInterpreter(InstallScript(), "INSTALLER", command_line);
    InitMasterEnvironment({"PATH=C:\\BIN"}, 512);
    const int code = RunScript();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left";
    return code;
  }
  static std::string Env(const char* name) {
    std::string v;
    return LookupEnv(name, v) ? v : "(nicht gesetzt)";
  }
  static void Key(RawKey k) { PushKey(k); }
  fs::path a_;
  std::deque<Step> steps_;
};

constexpr RawKey kEsc = 27, kEnter = 13;

// The rows of a screen area from row `first` on.
void ExpectRows(int first, const std::vector<std::string_view>& rows, uint8_t attr) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = first + static_cast<int>(i);
    std::string s = ScreenRow(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    EXPECT_EQ(cp437::ToUtf8(s), cp437::ToUtf8(rows[i])) << "row " << r << "\n" << ScreenDump();
    EXPECT_EQ(VideoCell(2, r).attr, attr) << "row " << r;
  }
}

void ExpectDiskettePicture(int n) {
  const std::string d = std::to_string(n);
  ExpectRows(5,
             {" ┌─┬───────────┬─┐"_cp, std::string(" │▀│ BIBEL "_cp) + d + std::string("   │▀│    Bitte"_cp),
              " │ │           │ │"_cp, std::string(" │ └───────────┘ │    Bibel-Diskette "_cp) + d,
              " │  ▄▄▄▄▄▄▄▄▄▄▄  │"_cp, " │  █  ████████  │    in Laufwerk A einlegen ..."_cp,
              " │  █  ████████  │"_cp, " └──▀▀▀▀▀▀▀▀▀▀▀──┘    (ESC = Abbruch)"_cp, "\xFF"},
             0x70);
}

void ExpectErrorBox(int first) {
  ExpectRows(first,
             {" ┌───────────────────────────────────────────────────────────────┐"_cp,
              " │ FEHLER: Falsche Diskette eingelegt!  [W]iederholen [A]bbruch  │"_cp,
              " └───────────────────────────────────────────────────────────────┘"_cp},
             0x70);
}

TEST_F(ScriptTest, AFirstArgumentOtherThanBIInstallsNothing) {
  EXPECT_EQ(Install("XY IN A C C:\\BIBEL C:\\KELM", {}), 0);
  EXPECT_EQ(VideoCell(1, 1).attr, 0x1E);
  EXPECT_EQ(VideoCell(80, 25).attr, 0x1E);
  EXPECT_EQ(Env("OPTION"), "(nicht gesetzt)");
  EXPECT_FALSE(fs::exists(c_ / "BIBEL"));
}

TEST_F(ScriptTest, TheCheckScreenAndEscape) {
  const int code = Install("bi IN a C C:\\BIBEL C:\\KELM", {[] {
    ExpectRows(5,
               {"     Bitte kontrollieren:", "     --------------------", "\xFF", "     Quell-LW:          a:",
                "     Ziel-LW:           C:", "     Bibel-Verz.:       C:\\BIBEL", "     Kelm-Verz.:        C:\\KELM",
                "\xFF", "     Alles klar? Bitte eine Taste drücken -"_cp, "     wenn nicht: [ESC] Abbruch"},
               0x1E);
    EXPECT_NE(video.cursor_start & 0x20, 0);  // the cursor hidden while waiting
    Key(kEsc);
  }});
  EXPECT_EQ(code, 1);  // Escape's scan code
  EXPECT_EQ(Env("OPTION"), "1");
  EXPECT_EQ(Env("LW"), "a");
  EXPECT_EQ(Env("HD"), "C");
  EXPECT_EQ(Env("BPF"), "C:\\BIBEL");
  EXPECT_EQ(Env("KPF"), "C:\\KELM");
  EXPECT_EQ(Env("KEINST"), "(nicht gesetzt)");
  EXPECT_TRUE(fs::is_directory(c_ / "BIBEL"));
  EXPECT_TRUE(fs::is_directory(c_ / "KELM"));
  EXPECT_EQ(DosCurrentDrive(), 'A');
  EXPECT_EQ(video.cursor_start, 6);  // the end shows a cursor of size 1
}

TEST_F(ScriptTest, AWrongDisketteIsAskedForAgainAndAbortEnds) {
  fs::create_directories(c_ / "BIBEL");  // an existing directory only gives its message
  const int code = Install("BI IN A C C:\\BIBEL", {
      [] { Key(kEnter); },  // the check screen
      [] {
        ExpectDiskettePicture(1);
        Key('x');
      },
      [&] {  // the archive is not there: the error box, a beep and the choice
        ExpectErrorBox(14);
        EXPECT_EQ(headless.tones.size(), 1u);
        Key('w');
      },
      [&] {  // the same diskette again, the picture and the box still shown
        ExpectDiskettePicture(1);
        ExpectErrorBox(14);
        WriteHostFile(a_ / "BIBEL1.ZIP", "");
        Key(' ');
      },
      [&] {  // unpacked (no unpacker here: its message), then diskette 2
        ExpectDiskettePicture(2);
        Key(kEnter);
      },
      [] { Key('A'); },  // wrong again: abort
  });
  EXPECT_EQ(code, 1);  // the choice's A is entry 1
  EXPECT_EQ(Env("KEINST"), "NO");
  EXPECT_EQ(Env("KPF"), "(nicht gesetzt)");
}

TEST_F(ScriptTest, TheKtestDirectorySkipsTheBibleDiskettes) {
  const int code = Install("BI IN A C C:\\BIBEL C:\\KTEST", {
      [] { Key(kEnter); },
      [] {
        ExpectRows(5,
                   {" ┌─┬───────────┬─┐"_cp, " │▀│ KELM 4.5  │▀│    Bitte"_cp, " │ │           │ │"_cp,
                    " │ └───────────┘ │    KELM-Diskette"_cp, " │  ▄▄▄▄▄▄▄▄▄▄▄  │"_cp,
                    " │  █  ████████  │    in A einlegen ..."_cp, " │  █  ████████  │"_cp,
                    " └──▀▀▀▀▀▀▀▀▀▀▀──┘"_cp},
                   0x70);
        Key(kEnter);
      },
      [] {
        ExpectErrorBox(13);
        Key(kEsc);
      },
  });
  EXPECT_EQ(code, 0);  // Escape at the choice
}

TEST_F(ScriptTest, JoinOnlyWithoutThePartFiles) {
  fs::create_directories(c_ / "BIBEL");
  const int code = Install("BI UM A C C:\\BIBEL", {[] {
    ExpectRows(1,
               {" ┌────────────────────────────────────────────────────────────────────────────┐"_cp,
                " │  ≡INSTALL≡                                                                 │"_cp,
                " │  Die ASCII-Bibel wird jetzt in \"ganze Bücher\" umgeformt, wo diese in       │"_cp,
                " │  mehrere Dateien aufgeteilt waren.                                         │"_cp,
                " │  (z.B. 1MOSEA.TXT, 1MOSEB.TXT > 1MOSE.TXT usw.)                            │"_cp,
                " └────────────────────────────────────────────────────────────────────────────┘"_cp,
                "  Bitte eine Taste drücken ..."_cp},
               0x70);
    Key('x');
  }});
  EXPECT_EQ(code, 0);
  ExpectRows(8,
             {"   FEHLER!", "   Wechsel in das Bibelverzeichnis war nicht möglich oder"_cp,
              "   Datei(en) nicht vorhanden!"},
             0x70);
  EXPECT_EQ(Env("OPTION"), "2");
  EXPECT_EQ(Env("KEINST"), "NO");
  EXPECT_EQ(Env("BPF"), "C:\\BIBEL");
  EXPECT_EQ(DosCurrentDirectory(), "C:\\BIBEL");
}

}  // namespace
