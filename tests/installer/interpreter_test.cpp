#include "installer/interpreter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "installer/commands.h"
#include "installer_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// The screen's rows from the first, up to the last that holds something.
Rows ScreenText() {
  Rows rows;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string s = ScreenRow(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    rows.push_back(s);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

class InterpreterTest : public InstallerTest {};

TEST_F(InterpreterTest, ExpandLine) {
  image_ = CompiledScript({});
  StartInterpreter(image_, "C:\\INSTALL.EXE", "a b , ,c");
  InitMasterEnvironment({"PATH=C:\\BIN", "ZEIGER=ZIEL", "ZIEL=wert", "klein=nie"}, 256);
  SetReg('A', 0x0105);
  const struct {
    std::string_view raw, expanded;
  } cases[] = {
      {"@%%", "@%"},                       // no loop: one percent sign
      {"@100%% sicher", "@100% sicher"},
      {"@%0 %1-%2-%3", "@INSTALL a-b-c"},
      {"@[%7]", "@[]"},                    // fewer arguments: empty
      {"@[%NICHT%]rest", "@[]rest"},        // unset: nothing, the rest stays
      {"@%path%", "@C:\\BIN"},             // the name taken in capitals
      {"@%klein%", "@"},                   // a stored name in small letters is never found
      {"@%!ZEIGER%", "@wert"},             // two lookups
      {"@%\xF8" "A%", "@261"},             // a register, unsigned decimal
      {"@%?@%", "@5"},                     // register A's low byte
      {"@%?A% %?B% %?G%", "@C  C"},        // current drive, directory, drive list
      {"@%?E%", "@INSTALL.EXE"},
      {"@100%", "@100%"},                  // no closing %: as written
      {"%1", "%1"},                        // the command code is copied unchanged
  };
  for (const auto& c : cases) {
    ExpandLine(c.raw);
    EXPECT_EQ(inst.expanded, c.expanded) << c.raw;
  }
  ExpandLine("@%?F%");
  EXPECT_TRUE(std::regex_match(inst.expanded, std::regex(R"(@\d\d\.\d\d\.\d\d)"))) << inst.expanded;
  ExpandLine("@" + std::string(300, 'x'));
  EXPECT_EQ(inst.expanded.size(), kLineMax);
}

TEST_F(InterpreterTest, Expressions) {
  image_ = CompiledScript({});
  StartInterpreter(image_, "INSTALL", "");
  SetReg('A', 4);
  const struct {
    std::string_view text;
    uint16_t base, fallback, value;
    bool given;
  } cases[] = {
      {"2+3*4", 0, 0, 14, true},
      {"10-3-2", 0, 0, 5, true},           // left to right within a level
      {"7\xE3" "0", 0, 0, 0, true},        // MOD 0
      {"7/0", 0, 0, 0, true},
      {"7 \xE3 3", 0, 0, 1, true},
      {"6 \xE0 3", 0, 0, 2, true},         // AND
      {"2+3 \xE1 4", 0, 0, 5, true},       // OR after the sum
      {"65535+2", 0, 0, 1, true},          // 16 bits
      {"300*300", 0, 0, 24464, true},
      {"65535*65535", 0, 0, 1, true},
      {"+1", 5, 5, 6, true},               // applied to the base
      {"-2", 5, 5, 3, true},
      {"*3", 5, 5, 15, true},
      {"", 5, 9, 9, false},                // no value: the default
      {"  ", 5, 9, 9, false},
      {"+", 5, 9, 9, false},
      {"\xF8" "A+1", 0, 0, 5, true},
      {"\xFE" "abc\x1C", 0, 0, 3, true},
      {"\xF5" "12ab\x1C", 0, 0, 12, true},
      {"\xF4" "A\x1C", 0, 0, 65, true},
      {"\xFD" "Bib\x1C" "die bibel\x1C", 0, 0, 5, true},  // without regard to case
      {"\xFD\x1C" "x\x1C", 0, 0, 0, true},                 // an empty text is not found
      {"\xFD" "zz\x1C" "abc\x1C", 0, 0, 0, true},
      {"3 4", 0, 0, 3, true},              // two operands: the list ends at the first
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    bool given = !c.given;
    EXPECT_EQ(EvaluateExpression(c.text, pos, c.base, c.fallback, &given), c.value) << cp437::ToUtf8(c.text);
    EXPECT_EQ(given, c.given) << cp437::ToUtf8(c.text);
  }
  // A comma ends one expression; the next follows.
  std::size_t pos = 0;
  EXPECT_EQ(EvaluateExpression("1+1,,7", pos, 0, 0), 2);
  bool given = true;
  EXPECT_EQ(EvaluateExpression("1+1,,7", pos, 0, 9, &given), 9);
  EXPECT_FALSE(given);
  EXPECT_EQ(EvaluateExpression("1+1,,7", pos, 0, 0), 7);
}

TEST_F(InterpreterTest, StringFunctions) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"\xF9\x1C" "abc\x1C", "ABC"},
      {"\xF9\x1C\x84\x94\x81" "e\x1C", "\x8E\x99\x9A" "E"},   // umlauts too
      {"\xFA\x1C\x8E" "BC\x1C", "\x84" "bc"},
      {"\xFB\x1C  x y  \x1C", "x y"},
      {"\xF6" "65", "A"},
      {"\xF6" "65,\xF6" "66", "AB"},
      {"\xFC\x1C" "abcdef\x1C" "2,3", "bcd"},
      {"\xFC\x1C" "abcdef\x1C" "3", "cdef"},                   // no length: the rest
      {"\xFC\x1C" "abc\x1C" "5,1", ""},                        // a start behind the text
      {"\"a b\"\xF9\x1C" "c\x1C", "a bC"},                     // quoted, then a function
      {"  'x'", "  x"},                                        // leading blanks stay
      {"\x1C" "q\x1C" "rest", "qrest"},
      {"\"offen", "offen"},                                    // no closing quote
      {"x\xF9\x1C" "a\x1C", "x\xF9\x1C" "a\x1C"},              // only at the start
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string v(c.in);
    ApplyStringFunctions(v);
    EXPECT_EQ(v, c.out) << cp437::ToUtf8(c.in);
  }
}

TEST_F(InterpreterTest, EndsAtTheEndLineWithRegisterAAsExitCode) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(ScreenText().empty());
  // Escape at a key wait leaves its scan code 1 in register A.
  PushKey(27);
  EXPECT_EQ(Run({"AA", "@danach"}), 1);
  EXPECT_EQ(ScreenText(), Rows{"danach"});
  // The quit command ends at once.
  EXPECT_EQ(Run({"Q", "@nie"}), 0);
  // A line whose first bytes are QU ends the run as the end line does.
  EXPECT_EQ(Run({"QUATSCH", "@nie"}), 0);
  EXPECT_EQ(inst.line, script::kMarker.size());
}

TEST_F(InterpreterTest, LabelsGotoGosubAndTheErrorLabel) {
  Run({"BAende", "@nicht", ":ende", "@da"});  // labels compared without regard to case
  EXPECT_EQ(ScreenText(), Rows{"da"});
  ResetHeadless();
  MapTestDrives(c_);
  Run({"BBunter", "@zur\x81" "ck", "Q", ":UNTER", "@in unter %\xF8L%", "BD"});
  EXPECT_EQ(ScreenText(), (Rows{"in unter 1", "zur\x81" "ck"}));
  EXPECT_EQ(Reg('L'), 0);
  // A missing label: the error label when there is one, else the end with register A.
  ResetHeadless();
  MapTestDrives(c_);
  Run({"BCfehler", "BAnirgends", "@nicht", ":fehler", "@Fehlerweg"});
  EXPECT_EQ(ScreenText(), Rows{"Fehlerweg"});
  ResetHeadless();
  MapTestDrives(c_);
  PushKey(0x1E61);  // a: scan code 1Eh
  EXPECT_EQ(Run({"AA", "BAnirgends", "@nicht"}), 0x1E);
  EXPECT_TRUE(ScreenText().empty());
}

TEST_F(InterpreterTest, ReturnWithoutGosub) {
  EXPECT_EQ(Run({"BE", "@weiter", "BD", "@nie"}), 0);
  EXPECT_EQ(ScreenText(), (Rows{"weiter", "RETURN oder DONTRETURN ohne aufrufenden GOSUB-Befehl"}));
  EXPECT_EQ(headless.bells, 1);
}

TEST_F(InterpreterTest, TheReturnStackHolds111PendingGosubs) {
  // The subroutine calls itself while L is at most n: 111 pending returns fit, 112 do not.
  const auto recursion = [](int n) {
    return std::vector<std::string>{"BBrek", "@fertig", "Q", ":rek", "DB\xF8L," + std::to_string(n), "BBrek", "O", "BD"};
  };
  Run(recursion(110));
  EXPECT_EQ(ScreenText(), Rows{"fertig"});
  ResetHeadless();
  MapTestDrives(c_);
  Run(recursion(111));
  EXPECT_EQ(ScreenText(), Rows{"STACK-\x9A" "berlauf - Proze\xE1 abgebrochen"});
  EXPECT_EQ(Reg('L'), 112);
}

TEST_F(InterpreterTest, IfElseAndNesting) {
  const struct {
    std::vector<std::string> lines;
    Rows shown;
  } cases[] = {
      {{"D5a=A", "@ja", "T", "@nein", "O", "@weiter"}, {"ja", "weiter"}},
      {{"D6a=A", "@ja", "T", "@nein", "O", "@weiter"}, {"nein", "weiter"}},
      // A false IF skips nested blocks whole, their ELSE included.
      {{"D6a=a", "D7", "@1", "T", "@2", "O", "T", "@3", "O"}, {"3"}},
      {{"D7", "D8", "@1", "T", "@2", "O", "T", "@3", "O"}, {"2"}},
      // WHILE lines inside a skipped block count as blocks too.
      {{"D8", "U7", "@1", "VA", "T", "@2", "O"}, {"2"}},
  };
  for (const auto& c : cases) {
    ResetHeadless();
    MapTestDrives(c_);
    Run(c.lines);
    EXPECT_EQ(ScreenText(), c.shown) << c.lines[0];
  }
}

TEST_F(InterpreterTest, WhileLoops) {
  // The cursor row (register F) grows with every line written.
  Run({"U9\xF8" "F,4", "@x", "VA", "@danach"});
  EXPECT_EQ(ScreenText(), (Rows{"x", "x", "x", "danach"}));
  ResetHeadless();
  MapTestDrives(c_);
  Run({"UC1,2", "@nie", "VA", "@danach"});  // false at first: the body never runs
  EXPECT_EQ(ScreenText(), Rows{"danach"});
  ResetHeadless();
  MapTestDrives(c_);
  Run({"U7", "@einmal", "VB", "@nie", "VA", "@danach"});  // leaving the loop
  EXPECT_EQ(ScreenText(), (Rows{"einmal", "danach"}));
  EXPECT_EQ(inst.stack_used, 0);
  ResetHeadless();
  MapTestDrives(c_);
  Run({"U9\xF8" "F,3", "@erste Zeile", "VA"});  // a WHILE on the first line runs again too
  EXPECT_EQ(ScreenText(), (Rows{"erste Zeile", "erste Zeile"}));
}

TEST_F(InterpreterTest, BranchBlocks) {
  const struct {
    std::vector<std::string> lines;
    Rows shown;
  } cases[] = {
      {{"\\A", "X5a=b", "@eins", "XC1,1", "@zwei", "X7", "@drei", "\\B", "@nach"}, {"zwei", "nach"}},
      {{"\\A", "X8", "@eins", "X7", "@sonst", "\\B"}, {"sonst"}},
      // A block inside a skipped branch is skipped whole, whatever its conditions.
      {{"\\A", "X8", "\\A", "X7", "@innen", "\\B", "X7", "@aussen", "\\B"}, {"aussen"}},
      {{"\\A", "X7", "\\A", "X8", "@a", "X7", "@b", "\\B", "X7", "@c", "\\B"}, {"b"}},
  };
  for (const auto& c : cases) {
    ResetHeadless();
    MapTestDrives(c_);
    Run(c.lines);
    EXPECT_EQ(ScreenText(), c.shown) << c.lines[1];
    EXPECT_EQ(inst.branch_stack, 0);
  }
}

TEST_F(InterpreterTest, ListLoops) {
  WriteHostFile(c_ / "DIR" / "X1.DAT", "1");
  WriteHostFile(c_ / "DIR" / "x2.dat", "2");
  WriteHostFile(c_ / "DIR" / "Y.TXT", "3");
  Run({"mAA.TXT  B.TXT", "@%%a", "n", "mBC:\\DIR\\*.DAT", "@%%b", "n", "mCC:\\DIR\\*.NIX", "@nie", "n", "@ende"});
  EXPECT_EQ(ScreenText(), (Rows{"A.TXT", "B.TXT", "C:\\DIR\\X1.DAT", "C:\\DIR\\X2.DAT", "ende"}));
  // Nested loops, each with its letter; an inner loop without items is passed over to its own "n".
  ResetHeadless();
  MapTestDrives(c_);
  Run({"mA1 2", "mB", "@nie", "n", "mBx", "@%%a%%b", "n", "n", "@ende"});
  EXPECT_EQ(ScreenText(), (Rows{"1x", "2x", "ende"}));
  EXPECT_EQ(inst.loop_depth, 0);
  EXPECT_EQ(inst.stack_used, 0);
  for (const LoopSlot& s : inst.loops) EXPECT_EQ(s.letter, 0);
  // A list longer than 63 characters keeps its last item whole (the longest book of the
  // installation script has five parts of twelve characters).
  ResetHeadless();
  MapTestDrives(c_);
  Run({"mAJEREMIAA.TXT JEREMIAB.TXT JEREMIAC.TXT JEREMIAD.TXT JEREMIAE.TXT", "@%%a", "n"});
  EXPECT_EQ(ScreenText().back(), "JEREMIAE.TXT");
}

TEST_F(InterpreterTest, ArgumentList) {
  const struct {
    std::string_view line;
    std::vector<std::string> words;
  } cases[] = {
      {"BI IN A C C:\\BIBEL C:\\KELM", {"BI", "IN", "A", "C", "C:\\BIBEL", "C:\\KELM"}},
      {" ,\t,BI  a,b", {"BI", "a,b"}},  // separators before a word; a comma inside one stays
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> want{"INSTALL"};
    want.insert(want.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(ArgumentList("INSTALL", c.line), want) << c.line;
  }
  // The words that fit the 128 bytes of the argument list with the program name.
  const std::vector<std::string> args = ArgumentList("INSTALL", std::string(60, 'a') + " " + std::string(60, 'b') + " c");
  EXPECT_EQ(args.size(), 2u);
}

}  // namespace
