#include "installer/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer_fixture.h"
#include "platform/keydecode.h"

namespace {

class CommandsTest : public InstallerTest {
 protected:
  void Fresh() {
    ResetHeadless();
    MapTestDrives(c_);
  }
};

constexpr RawKey kEsc = 27, kEnter = 13, kCtrlC = 3;

TEST_F(CommandsTest, Conditions) {
  WriteHostFile(c_ / "DA.TXT", "x");
  std::filesystem::create_directories(c_ / "ORDNER");
  image_ = CompiledScript({});
  StartInterpreter(image_, "INSTALL", "bi in");
  InitMasterEnvironment({}, 256);
  SetReg('A', 0x0103);
  const struct {
    std::string_view condition;
    bool result;
  } cases[] = {
      {"13", true},  {"14", false},  {"03", true},    // any code before "2" is an errorlevel test
      {"24", true},  {"23", false},
      {"3DA.TXT", true},  {"3da.txt", true},  {"3*.TXT", true},  {"3NICHT.TXT", false},
      {"3ORDNER", false},                              // directories do not count
      {"3A:\\BIBEL1.ZIP", false},                      // a drive without diskette: simply false
      {"4NICHT.TXT", true},  {"4DA.TXT", false},
      {"5/bi=/BI", true},    {"5/%2=/IN", false},     // % is expanded before, not here
      {"5abc=ABC rest", true},                         // the right side ends at a blank
      {"5a b=a b", false},
      {"6x=y", true},        {"6x=X", false},
      {"7", true},           {"70815", true},  {"712a", false},
      {"8", false},          {"8x", true},
      {"92,3", true},        {"A3,3", false},  {"B3,3", true},   {"C3,3", true},
      {"D2,3", false},       {"E4,3", true},   {"F4,3", true},   {"Z3,3", false},
      {"C\xF8" "A,259", true},                         // registers compare as 16 bits
  };
  for (const auto& c : cases) EXPECT_EQ(TestCondition(c.condition), c.result) << cp437::ToUtf8(c.condition);
}

TEST_F(CommandsTest, IfOnExpandedArguments) {
  Run({"D5/%2=/IN", "@ja", "T", "@nein", "O"}, "BI in");
  EXPECT_EQ(Row(1), "ja");
  Fresh();
  Run({"D5/%2=/IN", "@ja", "T", "@nein", "O"}, "BI");
  EXPECT_EQ(Row(1), "nein");
  // Escape at a key input leaves scan code 1: "DC°A,1" is true.
  Fresh();
  PushKey(kEsc);
  Run({"AA", "DC\xF8" "A,1", "@Abbruch", "O"});
  EXPECT_EQ(Row(1), "Abbruch");
}

TEST_F(CommandsTest, Choice) {
  const struct {
    std::vector<RawKey> keys;
    uint16_t a;
  } cases[] = {
      {{'a'}, 1}, {{'W'}, 2}, {{kEnter}, 3}, {{kEsc}, 0},
      {{'x', ScanKey(0x3B), ' ', 'w'}, 2},  // other keys are ignored
  };
  for (const auto& c : cases) {
    Fresh();
    for (RawKey k : c.keys) PushKey(k);
    Run({"9AW@"});
    EXPECT_EQ(Reg('A'), c.a);
    EXPECT_TRUE(input.keys.empty());
  }
  // Special keys and German letters by scan code; a quoted list.
  Fresh();
  PushKey(ScanKey(0x44));
  Run({"9$1$0"});
  EXPECT_EQ(Reg('A'), 2);
  Fresh();
  PushKey(0x8E);  // Ä typed with Shift: the Ä key
  Run({"9\"x\x84\""});
  EXPECT_EQ(Reg('A'), 2);
}

TEST_F(CommandsTest, KeyInput) {
  // A limit of 0 empties the buffer and leaves register A; the next wait has no limit.
  PushKey('x');
  PushKey('y');
  image_ = CompiledScript({"AA", "AA0", "@%\xF8" "A% %\xF8" "G%", "AA"});
  headless.on_wait = [] { PushKey('q'); };
  RunImage("", {}, 256);
  EXPECT_EQ(Row(1), "45 44");  // x (2Dh) still in A; y (2Ch) the last key removed
  EXPECT_EQ(Reg('A'), 0x10);  // q: scan code 10h, after waiting for it
  EXPECT_EQ(headless.waits, 1);
  // Capital and unchanged character.
  Fresh();
  PushKey(0x84);
  PushKey(0x84);
  Run({"AB", "@%\xF8" "A%", "AC", "@%\xF8" "A%"});
  EXPECT_EQ(Row(1), "142");  // Ä
  EXPECT_EQ(Row(2), "132");  // ä
  // A limit of two seconds without a key: register A is 0, two seconds have passed.
  Fresh();
  const uint64_t t0 = headless.clock_ms;
  SetReg('A', 5);
  Run({"AA2"});
  EXPECT_EQ(Reg('A'), 0);
  EXPECT_GE(headless.clock_ms - t0, 2000u);
  EXPECT_LT(headless.clock_ms - t0, 2100u);
}

TEST_F(CommandsTest, PauseLeavesRegisterA) {
  PushKey('x');
  PushKey('y');
  PushKey(0x2C79);
  Run({"AA", "E1", "J2", "@%\xF8" "A%"});
  EXPECT_EQ(Row(1), "Eine beliebige Taste dr\x81" "cken, um fortzusetzen");
  EXPECT_EQ(Row(2), "45");
}

TEST_F(CommandsTest, CtrlCAtAKeyWaitAsksToAbort) {
  // Declined: the Ctrl-C is the key; accepted: the run ends with 255.
  PushKey(kCtrlC);
  PushKey('n');
  EXPECT_EQ(Run({"AC", "@weiter %\xF8" "A%"}), 3);
  EXPECT_EQ(Row(2), "Programmverarbeitung abbrechen (J/N)?");
  EXPECT_EQ(Row(3), "weiter 3");
  EXPECT_EQ(headless.bells, 1);
  Fresh();
  PushKey(kCtrlC);
  PushKey('x');  // any other key asks again
  PushKey('J');
  EXPECT_EQ(Run({"9AW@", "@nie"}), 255);
  EXPECT_EQ(Reg('A'), 255);
  EXPECT_EQ(headless.bells, 2);
}

TEST_F(CommandsTest, CtrlCTypedAheadWithTheBreakFlag) {
  // Flag 0: DOS's check takes the Ctrl-C and the run goes on; flag 1: it ends the run.
  PushKey(kCtrlC);
  EXPECT_EQ(Run({"@eins", "@zwei"}), 0);
  EXPECT_EQ(Row(1), "^C");
  EXPECT_EQ(Row(2), "eins");
  Fresh();
  image_ = CompiledScript({"W1", "@eins", "@zwei"});
  headless.on_wait = nullptr;
  StartInterpreter(image_, "INSTALL", "");
  InitMasterEnvironment({}, 256);
  RunCommand('W', "1");
  PushKey(kCtrlC);
  RunCommand('@', "eins");
  EXPECT_TRUE(inst.stopped);
  EXPECT_EQ(inst.exit_code, 255);
  EXPECT_EQ(Row(2), "Strg_Untbr");
  // BREAK with 2 tells the state.
  Fresh();
  Run({"W2", "W1", "W2", "W0", "W2"});
  EXPECT_EQ(Row(1), "Break ist ausgeschaltet");
  EXPECT_EQ(Row(2), "Break ist eingeschaltet");
  EXPECT_EQ(Row(3), "Break ist ausgeschaltet");
}

TEST_F(CommandsTest, Directories) {
  std::filesystem::create_directories(c_ / "DA");
  Run({"7BDA", "@%\xF8" "A%", "7BNEU", "@%\xF8" "A%", "7ANEU", "7A", "7A\\NIRGENDS", "7BC:\\DA >nul", "@%\xF8" "A%",
       "7A\\", "7CNEU", "7CNEU", "lX", "7A"});
  EXPECT_EQ(Row(1), "Verzeichnis kann nicht neu angelegt werden");
  EXPECT_EQ(Row(2), "1");
  EXPECT_EQ(Row(3), "0");
  EXPECT_EQ(Row(4), "C:\\NEU");
  EXPECT_EQ(Row(5), "Ung\x81ltiges Verzeichnis");
  EXPECT_EQ(Row(6), "1");  // the message suppressed, the failure still in register A
  EXPECT_EQ(Row(7), "Verzeichnis kann nicht gel\x94scht werden");  // removed once, then gone
  EXPECT_EQ(Row(8), "C:\\");  // a drive that does not exist is not selected
  EXPECT_TRUE(std::filesystem::is_directory(c_ / "DA"));
  EXPECT_FALSE(std::filesystem::exists(c_ / "NEU"));
}

TEST_F(CommandsTest, ColoursAndClearing) {
  Run({"=A14,1", "=C", "@gelb"});
  EXPECT_EQ(Reg('I'), 0x1E);
  EXPECT_EQ(VideoCell(1, 1).attr, 0x1E);  // text takes the colour of its cells
  EXPECT_EQ(VideoCell(80, 25).attr, 0x1E);
  EXPECT_EQ(Row(1), "gelb");
  Fresh();
  Run({"=A14,1,4", "=A,2", "=C,,,3", "@x"});  // omitted values keep the setting
  EXPECT_EQ(Reg('I'), 0x2E);
  EXPECT_EQ(Reg('J'), 0x40);
  EXPECT_EQ(VideoCell(2, 1).attr, 0x2E);
  Fresh();
  Run({"=D5,6"});
  EXPECT_EQ(Reg('J'), 0x65);
  Fresh();
  Run({"=C9,9", ">12,20,30", "=B", "@oben"});
  EXPECT_EQ(VideoCell(40, 12).attr, 0x07);
  EXPECT_EQ(Row(1), "oben");
  EXPECT_EQ(video.cursor_row, 2);
}

TEST_F(CommandsTest, Cursor) {
  // ">10" hides the cursor where it is; ">11,5" shows one of size 1 in row 5, same column.
  image_ = CompiledScript({">22,7", ">10"});
  RunImage("", {}, 256);
  EXPECT_EQ(video.cursor_col, 7);
  EXPECT_EQ(video.cursor_row, 2);
  EXPECT_NE(video.cursor_start & 0x20, 0);
  Fresh();
  Run({">22,7", ">11,5", "Q"});
  EXPECT_EQ(video.cursor_row, 5);
  EXPECT_EQ(video.cursor_col, 7);
  EXPECT_EQ(video.cursor_start, 6);
  EXPECT_EQ(video.cursor_end, 7);
  EXPECT_EQ(Reg('F'), 5);
  Fresh();
  Run({">23,1", ">2+2,+3", "[2-1"});  // relative to the current position; one value keeps the column
  EXPECT_EQ(video.cursor_row, 4);
  EXPECT_EQ(video.cursor_col, 4);
  // At the end the cursor takes the size the script gave it last.
  Fresh();
  Run({">13"});
  EXPECT_EQ(video.cursor_start, 4);
  EXPECT_EQ(video.cursor_end, 7);
}

TEST_F(CommandsTest, Set) {
  Run({"Yname=wert", "Y b l a = x y", "YNAME=neu", "Y", "Ykein Gleich", "YLEER=", "YBLA=", "I"});
  EXPECT_EQ(Row(1), "PATH=C:\\BIN");
  EXPECT_EQ(Row(2), "BLA= x y");  // the name in capitals without its blanks
  EXPECT_EQ(Row(3), "NAME=neu");  // the old string removed, the new one at the end
  EXPECT_EQ(Row(4), "Syntax error");
  EXPECT_EQ(Row(5), "PATH=C:\\BIN");
  std::string v;
  EXPECT_FALSE(LookupEnv("BLA", v));  // an empty value only removes
  EXPECT_EQ(Reg('d'), 2);
  EXPECT_EQ(Reg('b'), 256);
  EXPECT_EQ(Reg('c'), 256 - (12 + 9) - 1);
  // String functions in the value; without PATH the path command says so.
  Fresh();
  Run({"Ygross=\xF9\x1C" "abc\x1C\x1C" "-d\x1C", "YPATH=", "I"});
  EXPECT_TRUE(LookupEnv("GROSS", v));
  EXPECT_EQ(v, "ABC-d");
  EXPECT_EQ(Row(1), "Kein Pfad");
}

TEST_F(CommandsTest, SetFillsTheRoomAndNoMore) {
  // A block of 32 bytes: room = 32 - used - 3. "A=1" (4 bytes with its NUL) fits 25 bytes of room.
  image_ = CompiledScript({"YB=" + std::string(20, 'x'), "YC=toolong"});
  StartInterpreter(image_, "INSTALL", "");
  InitMasterEnvironment({"A=1"}, 32);
  EXPECT_EQ(EnvRoom(), 25);
  RunScript();
  std::string v;
  EXPECT_TRUE(LookupEnv("B", v));  // 23 bytes with its NUL
  EXPECT_FALSE(LookupEnv("C", v));  // 11 bytes do not fit the 2 left
  // Replacing a string by a longer one that does not fit leaves it removed.
  image_ = CompiledScript({"YB=" + std::string(23, 'y')});
  StartInterpreter(image_, "INSTALL", "");
  RunScript();
  EXPECT_FALSE(LookupEnv("B", v));
  EXPECT_TRUE(LookupEnv("A", v));
}

TEST_F(CommandsTest, SoundAndWait) {
  const uint64_t t0 = headless.clock_ms;
  Run({"3A1,20,2,0,1,29", "r50"});
  // Note 20 is the A below the top octave's C, 29 the C two octaves and a third above it.
  ASSERT_EQ(headless.tones.size(), 2u);
  EXPECT_NEAR(headless.tones[0], 880, 10);
  EXPECT_NEAR(headless.tones[1], 2093, 10);
  const uint64_t unit = 312ULL * 210 * 1000 / 369726;
  EXPECT_NEAR(static_cast<double>(headless.tone_ms), 2.0 * unit, 2);
  EXPECT_NEAR(static_cast<double>(headless.clock_ms - t0), 4.0 * unit + 500, 4);
  // Twelve semitone steps in integers come out an octave, a little flat; lower octaves halve.
  EXPECT_NEAR(static_cast<double>(NoteFrequency(29)) / NoteFrequency(22), 2.0, 0.05);
  EXPECT_NEAR(NoteFrequency(15) * 2.0, NoteFrequency(22), 10);
  EXPECT_NEAR(NoteFrequency(1) * 8.0, NoteFrequency(22), 40);
  // A smaller speed factor plays higher and shorter.
  Fresh();
  Run({"3C105", "3A1,29", "3C1", "3C"});
  EXPECT_NEAR(headless.tones[0], 4186, 20);
  EXPECT_EQ(Reg('K'), 210);  // measured again
  Fresh();
  Run({"3B1,0,12,0"});  // three voices: the one that is no rest sounds
  ASSERT_EQ(headless.tones.size(), 1u);
  EXPECT_EQ(headless.tones[0], NoteFrequency(12));
}

TEST_F(CommandsTest, DriveSelection) {
  std::filesystem::create_directories(dir_ / "a");
  setenv("KELM_DRIVE_A", (dir_ / "a").c_str(), 1);
  InitDos();
  unsetenv("KELM_DRIVE_A");
  Run({"la", "@%?A%", "<c", "@%?A%", "lQ", "@%?A%"});
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(2), "C");
  EXPECT_EQ(Row(3), "C");
}

}  // namespace
