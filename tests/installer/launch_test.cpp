// Programs and command lines started by the installer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/commands.h"
#include "installer_fixture.h"

namespace {

namespace fs = std::filesystem;

void WriteProgram(const fs::path& p, const std::string& body) {
  WriteHostFile(p, "#!/bin/sh\n" + body);
  fs::permissions(p, fs::perms::owner_all);
}

// Drive C: with C:\BIN on the DOS PATH, a host directory on it too, and a command interpreter
// that shows what it was given.
class LaunchTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    host_ = dir_ / "host";
    WriteProgram(host_ / "fakecmd", "printf '[%s]' \"$@\"; echo\nexit 4\n");
    WriteProgram(host_ / "hostprog", "echo \"host $*\"\n");
    WriteProgram(c_ / "BIN" / "ZEIGE.EXE", "for a in \"$@\"; do printf '<%s>' \"$a\"; done; echo; exit 7\n");
    WriteProgram(c_ / "BIN" / "ZEIGE", "echo ohne Endung\n");
    WriteProgram(c_ / "BIN" / "TOOL", "echo tool in bin\n");
    WriteProgram(c_ / "BIN" / "FOO", "echo \"FOO=$FOO\"\n");
    WriteProgram(c_ / "BIN" / "SELBST", "kill -TERM $$\n");
    WriteProgram(c_ / "BIN" / "UMLAUT", "printf 'Gr\\303\\274\\303\\237e\\n\\033[1mfett\\033[0m\\n'\n");
    // The command interpreter writes code page 437 when its output is no terminal.
    WriteProgram(c_ / "BIN" / "DOSAUS", "printf 'gen\\201gend Datentr\\204ger\\n'\n");
    WriteHostFile(c_ / "BIN" / "STAPEL.BAT", "echo x\r\n");
  }
  std::vector<std::string> Env() {
    return {"PATH=C:\\LEER;C:\\BIN;" + host_.string(), "COMSPEC=" + (host_ / "fakecmd").string(), "LW=A",
            "BPF=C:\\BIBEL", "KPF=C:\\KELM"};
  }
  int RunWith(const std::vector<std::string>& lines) {
    image_ = CompiledScript(lines);
    StartInterpreter(image_, "INSTALL", "");
    InitMasterEnvironment(Env(), 512);
    RunScript();
    return Reg('A');
  }
  fs::path host_;
};

TEST_F(LaunchTest, SearchOrder) {
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"1AZEIGE eins", "<eins>"},                 // .EXE before the name as written
      {"8Ahostprog x", "host x"},                 // a host directory of PATH, as a host path
      {"FAHOSTPROG y", "host y"},                 // a name in capitals found in small letters
      {"1ASTAPEL a b", "[/C][STAPEL a b]"},       // a batch file runs through COMSPEC
      {"1AC:\\NIRGENDS\\TOOL", "Ung\x81ltiger Befehl"},  // a path: PATH is not searched
      {"1AT*", "Ung\x81ltiger Befehl"},          // a wildcard cannot be started
      {"1AFEHLT", "Ung\x81ltiger Befehl"},
      {"1ABIN\\TOOL", "tool in bin"},             // relative to the current directory
  };
  for (const auto& c : cases) {
    ResetHeadless();
    MapTestDrives(c_);
    RunWith({c.line});
    EXPECT_EQ(Row(1), c.shown) << c.line;
  }
}

TEST_F(LaunchTest, ThePkunzipLineAndExitCodes) {
  // The tail starts with the character that ended the name; register A takes the exit code.
  EXPECT_EQ(RunWith({"1Azeige %LW%:\\bibel1.zip %BPF% *.*"}), 7);
  EXPECT_EQ(Row(1), "<A:\\bibel1.zip><C:\\BIBEL><*.*>");
  ResetHeadless();
  MapTestDrives(c_);
  EXPECT_EQ(RunWith({"1Azeige/x,y=z"}), 7);  // the name ends at / , = too
  EXPECT_EQ(Row(1), "</x,y=z>");
  // A program ended by a signal leaves register A as it was; so does one that cannot start.
  ResetHeadless();
  MapTestDrives(c_);
  EXPECT_EQ(RunWith({"1Azeige", "1ASELBST"}), 7);
  EXPECT_EQ(RunWith({"1Azeige", "1AFEHLT"}), 7);
}

TEST_F(LaunchTest, OutputOnTheScreenAndRedirected) {
  // What a program writes appears at the cursor in code page 437, line ends as CR LF, terminal
  // control sequences left out.
  RunWith({"=A14,1", "=C", "1AUMLAUT", "@danach"});
  EXPECT_EQ(Row(1), "Gr\x81\xE1" "e");
  EXPECT_EQ(Row(2), "fett");
  EXPECT_EQ(Row(3), "danach");
  EXPECT_EQ(VideoCell(1, 1).attr, 0x1E);
  // A byte that begins no UTF-8 character is taken as the code page 437 character it is.
  ResetHeadless();
  MapTestDrives(c_);
  RunWith({"1ADOSAUS", "1AUMLAUT"});
  EXPECT_EQ(Row(1), "gen\x81gend Datentr\x84ger");
  EXPECT_EQ(Row(2), "Gr\x81\xE1" "e");
  // > creates or empties, >> appends; NUL swallows; an output that cannot be made: no redirection.
  ResetHeadless();
  MapTestDrives(c_);
  WriteHostFile(c_ / "AUS.TXT", "alt\n");
  RunWith({"1Azeige a > aus.txt", "1Azeige b >>AUS.TXT", "1Azeige c >> neu.txt", "1Azeige d > nul",
           "1Azeige e > C:\\NIRGENDS\\X.TXT"});
  EXPECT_EQ(Slurp(c_ / "AUS.TXT"), "<a>\n<b>\n");
  EXPECT_EQ(Slurp(c_ / "NEU.TXT"), "<c>\n");
  EXPECT_EQ(Row(1), "<e>");
  EXPECT_EQ(Row(2), "");
}

TEST_F(LaunchTest, CommandLinesThroughComspec) {
  // The redirection stays in the line for the command interpreter; A takes its exit code.
  EXPECT_EQ(RunWith({"Zcopy %LW%:\\*.* %KPF% > nul"}), 4);
  EXPECT_EQ(Row(1), "[/C][copy A:\\*.* C:\\KELM > nul]");
  // A POSIX shell as COMSPEC gets -c.
  ResetHeadless();
  MapTestDrives(c_);
  RunWith({"YCOMSPEC=/bin/sh", "Zecho von sh; exit 9", "@%\xF8" "A%"});
  EXPECT_EQ(Row(1), "von sh");
  EXPECT_EQ(Row(2), "9");
  ResetHeadless();
  MapTestDrives(c_);
  RunWith({"YCOMSPEC=", "Zdir"});
  EXPECT_EQ(Row(1), "Ung\x81ltiger Befehl");
}

TEST_F(LaunchTest, ProgramsSeeTheMasterEnvironment) {
  RunWith({"1AFOO", "Yfoo=bar", "1AFOO"});
  EXPECT_EQ(Row(1), "FOO=");
  EXPECT_EQ(Row(2), "FOO=bar");
}

TEST_F(LaunchTest, TheHostEnvironmentAndItsHandBack) {
  const fs::path file = dir_ / "env.sh";
  setenv("KELM_ENVFILE", file.c_str(), 1);
  // Strings code page 437 holds go into the block; others stay host strings, handed on
  // unchanged until a SET of the same name replaces them.
  InitMasterEnvironment({"PATH=" + (c_ / "BIN").string(), "GRUSS=Grüße", "EURO=5€", "ZEICHEN=€",
                         "KELM_ENVFILE=" + file.string(), "ALT=weg"});
  std::string v;
  EXPECT_TRUE(LookupEnv("GRUSS", v));
  EXPECT_EQ(v, "Gr\x81\xE1" "e");
  EXPECT_FALSE(LookupEnv("EURO", v));
  EXPECT_FALSE(LookupEnv("KELM_ENVFILE", v));
  EXPECT_EQ(EnvRoom(), inst.env.size - EnvUsed() - 3);
  EXPECT_GE(EnvRoom(), 500);
  SetEnv("ZEICHEN", "neu");
  SetEnv("KEINST", "NO");
  SetEnv("ALT", "");
  const std::vector<std::string> programs = HostEnvironmentForPrograms();
  EXPECT_EQ(programs, (std::vector<std::string>{"PATH=" + (c_ / "BIN").string(), "GRUSS=Grüße", "ZEICHEN=neu",
                                                "KEINST=NO", "EURO=5€"}));
  HandBackMasterEnvironment();
  unsetenv("KELM_ENVFILE");
  EXPECT_EQ(Slurp(file), "export PATH='" + (c_ / "BIN").string() +
                             "'\nexport GRUSS='Grüße'\nexport ZEICHEN='neu'\nexport KEINST='NO'\nexport EURO='5€'\n");
}

}  // namespace
