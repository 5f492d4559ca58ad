/*
 * Compiles short script sources and compares the result byte by byte. A compiled script is a
 * marker followed by lines that each end in a NUL, the last being QUIT; in each line a short code
 * replaces the command word and its argument follows. Lines checks that frame and splits it, and
 * Compiled uses it to fetch one line of a small source. The last test takes the built-in
 * installation script apart in the same way.
 */
#include "installer/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/script.h"
#include "platform/cp437.h"

namespace {

// The compiled lines between the marker and the end line.
std::vector<std::string> Lines(const CompileResult& r) {
  std::vector<std::string> lines;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
  // only in a void function.
  EXPECT_EQ(r.bytes.substr(0, script::kMarker.size()), script::kMarker);
  std::size_t at = script::kMarker.size();
  while (at < r.bytes.size()) {
    // Relies on a NUL after every line, the last one included; the next line starts right behind
    // it.
    const std::size_t nul = r.bytes.find('\0', at);
    lines.push_back(r.bytes.substr(at, nul - at));
    at = nul + 1;
  }
  // The compiler adds this line itself; a QUIT in the source becomes "Q" instead. It is removed so
  // that callers see just the lines their source produced.
  EXPECT_EQ(lines.back(), "QUIT");
  lines.pop_back();
  return lines;
}

// A compiled line of a source text, with the labels it may jump to behind it.
std::string Compiled(std::string_view source, std::size_t line) {
  // GOTO, GOSUB and ONERROR compile only if their label exists. The labels come after the source
  // so that they do not shift the index of the line asked for.
  const CompileResult r = CompileScript(std::string(source) + "\n:ende\n:Unter\n:fehler\n");
  EXPECT_EQ(r.error_line, 0) << source << ": " << r.error;
  const std::vector<std::string> lines = Lines(r);
  // A missing line comes back as an empty string, so the caller's comparison fails instead of
  // reading past the end.
  return line < lines.size() ? lines[line] : std::string();
}

TEST(ScriptCompiler, EachCommandTakesItsCodeAndVariant) {
  const struct {
    const char* source;
    std::string_view compiled;
    std::size_t line = 0;  // the line of the source asked for
  } cases[] = {
      {"ECHO      Bitte kontrollieren:", "@     Bitte kontrollieren:"},
      {"echo drücken", "@dr\x81" "cken"},
      {"ECHO {#FF}", "@\xFF"},
      {"ECHO", "@"},
      {"SET KEINST=NO", "YKEINST=NO"},
      {"SET X={UPPER}{Q}%1{Q}", "YX=\xF9\x1C%1\x1C"},
      {"SET", "Y"},
      {"PATH", "I"},
      {"GOTO ende", "BAende"},
      {"GOSUB Unter", "BBUnter"},
      {"ONERROR fehler", "BCfehler"},
      {"RETURN", "BD"},
      {"DONTRETURN", "BE"},
      {"IF TRUE\nELSE\nENDIF", "T", 1},
      {"IF TRUE\nENDIF", "O", 1},
      {"WHILE TRUE\nWEND", "VA", 1},
      {"WHILE TRUE\nLEAVE\nWEND", "VB", 1},
      {"SELECT\nENDSELECT", "\\A"},
      {"SELECT\nOTHERWISE\nENDSELECT", "X7", 1},
      {"SELECT\nENDSELECT", "\\B", 1},
      {"FOR %%a IN (x)\nNEXT", "n", 1},
      {"RUN pkunzip %LW%:\\bibel1.zip %BPF% *.*", "1Apkunzip %LW%:\\bibel1.zip %BPF% *.*"},
      {"COMMAND copy %LW%:\\*.* %KPF% > nul", "Zcopy %LW%:\\*.* %KPF% > nul"},
      {"DRIVE %HD%", "l%HD%"},
      {"CD %BPF%", "7A%BPF%"},
      {"MD %5", "7B%5"},
      {"RD X", "7CX"},
      {"COLOR 14,1", "=A14,1"},
      {"CLS", "=C"},
      {"CLS 14,1", "=C14,1"},
      {"RESETSCREEN", "=B"},
      {"COLOR2 4,0", "=D4,0"},
      {"CURSOR 0", ">10"},
      {"CURSOR 1,5", ">11,5"},
      {"LOCATE +1", ">2+1"},
      {"GETKEY 0", "AA0"},
      {"GETKEY", "AA"},
      {"GETUPPER 5", "AB5"},
      {"GETCHAR", "AC"},
      {"PAUSE", "J1"},
      {"WAITKEY", "J2"},
      {"CHOICE AW@", "9AW@"},
      {"BREAK ON", "W1"},
      {"BREAK off", "W0"},
      {"BREAK", "W2"},
      {"SOUND 1,20", "3A1,20"},
      {"SOUND3 2,1,5,8", "3B2,1,5,8"},
      {"TEMPO", "3C"},
      {"DELAY °K*2", "r\xF8K*2"},
      {"NOP {TRIM}{Q} x {Q}", "G\xFB\x1C x \x1C"},
      {"QUIT", "Q"},
      {":Marke", ":Marke"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compiled(c.source, c.line), c.compiled) << c.source;
}

TEST(ScriptCompiler, Conditions) {
  // NOT has no code of its own; it selects the opposite test. "[°A < 2]" gives 9, and with NOT in
  // front it gives D, the same as ">=". TRUE becomes a digit test with no argument, which holds
  // because there is no character to fail it.
  const struct {
    const char* condition;
    std::string_view compiled;
  } cases[] = {
      {"ERRORLEVEL 3", "13"},           {"NOT ERRORLEVEL 3", "23"},
      {"EXIST %LW%:\\Bibel1.zip", "3%LW%:\\Bibel1.zip"},
      {"NOT EXIST MATTHA.TXT", "4MATTHA.TXT"},
      {"/%2==/IN", "5/%2=/IN"},         {"NOT /%1==/BI", "6/%1=/BI"},
      {"%KPF%==C:\\KTEST", "5%KPF%=C:\\KTEST"},
      {"DIGITS %1", "7%1"},             {"NOT DIGITS %1", "8%1"},
      {"TRUE", "7"},
      {"[°A = 1]", "C\xF8" "A,1"},      {"[°A >= 2]", "D\xF8" "A,2"},
      {"[°A < 2]", "9\xF8" "A,2"},      {"[°A <= 2]", "B\xF8" "A,2"},
      {"[°A > 2]", "E\xF8" "A,2"},      {"[°A <> 2]", "F\xF8" "A,2"},
      {"NOT [°A < 2]", "D\xF8" "A,2"},  {"NOT [°A = 2]", "F\xF8" "A,2"},
      {"[{LEN}%1{Q} > 8]", "E\xFE%1\x1C,8"},
      {"[7 {MOD} 3 = 1]", "C7 \xE3 3,1"},
  };
  for (const auto& c : cases) {
    const CompileResult r = CompileScript(std::string("IF ") + c.condition + "\nENDIF\n");
    ASSERT_EQ(r.error_line, 0) << c.condition << ": " << r.error;
    const std::vector<std::string> lines = Lines(r);
    // The leading "D" is the code of IF; the condition's own code and operands follow, so
    // "ERRORLEVEL 3" gives "D13".
    EXPECT_EQ(lines[0], "D" + std::string(c.compiled)) << c.condition;
  }
  // WHILE and CASE put their own codes, U and X, before the same condition codes: "X11" is CASE,
  // errorlevel test, value 1.
  EXPECT_EQ(Lines(CompileScript("WHILE [°I < 5]\nWEND\n"))[0], "U9\xF8I,5");
  EXPECT_EQ(Lines(CompileScript("SELECT\nCASE ERRORLEVEL 1\nOTHERWISE\nENDSELECT\n"))[1], "X11");
  // The loop variable is stored as a capital right behind the code, and the double blank in the
  // list stays as written.
  EXPECT_EQ(Lines(CompileScript("FOR %%a IN (A.TXT  B.TXT)\nNEXT\n"))[0], "mAA.TXT  B.TXT");
}

TEST(ScriptCompiler, CommentsIndentationAndLineEnds) {
  // Mixes both kinds of line end and leaves the last line without one. Comments and blank lines
  // produce no output and indentation is dropped, but the trailing blank of the ECHO text is kept.
  const CompileResult r = CompileScript("; a comment\r\nREM another\n\n   IF TRUE\r\n\tECHO  x \nENDIF");
  ASSERT_EQ(r.error_line, 0) << r.error;
  EXPECT_EQ(Lines(r), (std::vector<std::string>{"D7", "@ x ", "O"}));
}

TEST(ScriptCompiler, ErrorsNameTheirLine) {
  // A block left open is reported at the line that opened it, not at the end of the source; a
  // wrong closing word is reported at its own line.
  const struct {
    const char* source;
    int line;
  } cases[] = {
      {"ECHO a\nFROB x\n", 2},                 // unknown command
      {"IF TRUE\nECHO a\n", 1},                // a block never closed
      {"ENDIF\n", 1},                          // closed without opening
      {"IF TRUE\nWEND\n", 2},                  // closed by the wrong kind
      {"ELSE\n", 1},
      {"CASE TRUE\n", 1},                      // outside SELECT
      {"GOTO nirgends\n", 1},                  // no such label
      {":a\n:A\n", 2},                         // a label twice, in any case
      {"ECHO €\n", 1},                         // not in code page 437
      {"ECHO {#00}\n", 1},                     // a NUL would end the line
      {"IF %1==A B\nENDIF\n", 1},              // compared only up to the blank
      {"IF [°A ~ 1]\nENDIF\n", 1},
      {"RUN\n", 1},                            // needs an argument
      {"RETURN 5\n", 1},                       // takes nothing
      {"FOR %%1 IN (x)\nNEXT\n", 1},
      {"BREAK maybe\n", 1},
  };
  for (const auto& c : cases) {
    const CompileResult r = CompileScript(c.source);
    EXPECT_EQ(r.error_line, c.line) << c.source;
    EXPECT_FALSE(r.error.empty());
    // A failed compilation hands out no bytes, so a caller cannot run the part before the error by
    // mistake.
    EXPECT_TRUE(r.bytes.empty());
  }
  // A GOTO to a label that a variable names is not checked.
  EXPECT_EQ(CompileScript("GOTO %1\n").error_line, 0);
  // With 260 characters the text is too long for one compiled line. The source has no line end, so
  // the last line must be checked as well.
  std::string long_line = "ECHO " + std::string(260, 'x');
  EXPECT_EQ(CompileScript(long_line).error_line, 1);
}

TEST(ScriptCompiler, TheInstallationScriptCarriesTheShippedLines) {
  const std::string_view image = InstallScript();
  ASSERT_EQ(image.substr(0, script::kMarker.size()), script::kMarker);
  std::vector<std::string> lines;
  for (std::size_t at = script::kMarker.size(); at < image.size();) {
    const std::size_t nul = image.find('\0', at);
    lines.emplace_back(image.substr(at, nul - at));
    at = nul + 1;
  }
  EXPECT_EQ(lines.back(), "QUIT");
  // Only the opening is compared in order: colour, clear, cursor off, then the test that the first
  // argument is not /BI. "D6" is IF with the code for "not equal".
  EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 4)),
            (std::vector<std::string>{"=A14,1", "=C", ">10", "D6/%1=/BI"}));
  // Compares whole lines, so a match inside a longer line does not count, and neither position nor
  // number of matches matters.
  auto has = [&](std::string_view line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (std::string_view l : {"DC\xF8" "A,1", "D5%KPF%=C:\\KTEST", "D3%LW%:\\Bibel7.zip", "3A1,20", "9AW@",
                             "1Apkunzip %LW%:\\bibel7.zip %BPF% *.*",
                             "Zcopy 1MOSEA.TXT+1MOSEB.TXT+1MOSEC.TXT+1MOSED.TXT 1MOSE.TXT",
                             "mAJEREMIAA.TXT JEREMIAB.TXT JEREMIAC.TXT JEREMIAD.TXT JEREMIAE.TXT", "Zdel %%a",
                             "D5%KEINST%=NO", "J2", "Zcopy %LW%:\\*.* %KPF% > nul", "Zdel %3\\kelm*.*",
                             "Zcopy *.* %3", "YKEINST=NO", ">11", "Q"})
    EXPECT_TRUE(has(l)) << cp437::ToUtf8(l);
  // The text is expected in code page 437 bytes, where B3 is the vertical frame line. The blank
  // after "@" belongs to the text, since the separator after ECHO is already gone.
  EXPECT_TRUE(has("@ \xB3\xDF\xB3 BIBEL 4   \xB3\xDF\xB3    Bitte"));
  EXPECT_TRUE(has("@" + std::string(77, '=')));
}

}  // namespace
