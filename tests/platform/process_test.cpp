/*
 * Runs small shell scripts through RunProcess and checks exit status, redirection, output
 * callbacks, stopping and the environment handed back. The fixture builds a temporary tree with a
 * DOS drive C: and a host directory of scripts, then makes C:\TEXTE the DOS directory. A test
 * fills a ProcessStart through Start, adjusts its streams or callbacks, runs it and compares the
 * ProcessResult and the files left on the host. Working directory and environment variables belong
 * to the whole test process, so whatever is changed there is put back before the next test. The
 * later tests call the path, program lookup and environment helpers directly.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/program_state.h"
#include "../common/test_drives.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "../common/host_files.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the file is complete before its mode
// changes or a program reads it. An existing file is truncated and replaced.
void WriteFile(const fs::path& p, const std::string& body, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << body;
  // fs::permissions replaces the whole mode here: 0744, so only the owner may execute the script.
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Drive C: with C:\TEXTE, and a host directory bin/ beside it holding the test programs.
class ProcessTest : public ::testing::Test {
 protected:
  // The order matters: C:\TEXTE must exist on the host and C: must be mapped before DosChDir can
  // enter it. The host working directory is base_, not Texte, so a script that reports Texte got
  // it from the DOS directory and did not merely inherit it.
  void SetUp() override {
    ResetHeadless();
    base_ = MakeTempDir("process");
    c_ = base_ / "c";
    bin_ = base_ / "bin";
    fs::create_directories(c_ / "Texte");
    // The host name is lower case while tests also ask for EINGABE.TXT, which exercises the lookup
    // without regard to case.
    WriteFile(c_ / "Texte" / "eingabe.txt", "erste\r\nzweite\r\n");
    // Shows its arguments one a line in brackets, its directory and $FOO.
    WriteFile(bin_ / "show", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\npwd\necho \"FOO=$FOO\"\n", true);
    WriteFile(bin_ / "status", "#!/bin/sh\nexit \"$1\"\n", true);
    // $$ is the shell's own process number, so the script dies by a signal instead of exiting with
    // a status.
    WriteFile(bin_ / "kill-self", "#!/bin/sh\nkill -TERM $$\n", true);
    WriteFile(bin_ / "upper", "#!/bin/sh\ntr a-z A-Z\n", true);
    WriteFile(bin_ / "noshebang", "echo hello\n", true);
    WriteFile(bin_ / "plain", "#!/bin/sh\necho x\n", false);
    old_ = fs::current_path();
    fs::current_path(base_);
    MapTestDrives(c_);
    DosChDir("C:\\TEXTE");
  }
  // The working directory must leave base_ before the tree is removed; otherwise the next test
  // would start in a directory that no longer exists.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(base_);
  }
  // The program gets exactly this environment, not the one of the test process. bin_ comes first
  // in PATH so that a bare name finds the test script, and /usr/bin:/bin supplies tools such as tr
  // and sleep.
  ProcessStart Start(const std::string& program, std::vector<ProcessArg> args = {}) {
    ProcessStart s;
    s.program = program;
    s.args = std::move(args);
    s.own_environment = false;
    s.env = {"PATH=" + bin_.string() + ":/usr/bin:/bin", "FOO=bar"};
    return s;
  }
  fs::path base_, c_, bin_, old_;
};

TEST_F(ProcessTest, ArgumentsGoAsAVectorToAProgramInTheDosDirectory) {
  // Blanks, quotes and shell syntax stay inside their argument and run nothing.
  ProcessStart s = Start("show", {{"ein wort"}, {"$(touch boom); 'x' \"y\" > z"}, {"C:\\TEXTE\\EINGABE.TXT", true},
                                  {"C:\\TEXTE\\NEU.TXT", true}, {"D:\\NIRGENDS", true}, {std::string("Grüße"_cp)}});
  // A relative output name is resolved against the DOS directory, so the file appears in Texte
  // although the host working directory is base_.
  s.out = Stream::file;
  s.out_path = "AUSGABE.TXT";
  const ProcessResult r = RunProcess(s);
  ASSERT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.exit_code, 0);
  // Canonical, because the temporary directory may be reached through a symbolic link while the
  // translated paths and pwd give the resolved one.
  const std::string host_dir = fs::canonical(c_ / "Texte").string();
  // An argument marked true is translated as a DOS path. An existing file gets its real host
  // spelling, eingabe.txt; a new one keeps NEU.TXT below the resolved directory; D:\NIRGENDS
  // arrives unchanged.
  EXPECT_EQ(Slurp(c_ / "Texte" / "AUSGABE.TXT"),
            "[ein wort]\n[$(touch boom); 'x' \"y\" > z]\n[" + host_dir + "/eingabe.txt]\n[" + host_dir +
                "/NEU.TXT]\n[D:\\NIRGENDS]\n[Grüße]\n" + host_dir + "\nFOO=bar\n");
  // Had a shell read the second argument, touch would have made boom and the redirection z, both
  // in the program's directory.
  EXPECT_FALSE(fs::exists(c_ / "Texte" / "boom"));
  EXPECT_FALSE(fs::exists(c_ / "Texte" / "z"));
}

TEST_F(ProcessTest, ExitStatusAndWhatCannotStart) {
  EXPECT_EQ(RunProcess(Start("status", {{"7"}})).exit_code, 7);
  const ProcessResult killed = RunProcess(Start("kill-self"));
  // Dying by a signal is no start error: dos_error stays 0, and the exit code follows the shell
  // convention, 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(killed.dos_error, 0);
  EXPECT_EQ(killed.signal, SIGTERM);
  EXPECT_EQ(killed.exit_code, 128 + SIGTERM);

  struct Case {
    std::string program;
    std::string directory;
    uint16_t want;
  };
  // A name with a slash is tried as it stands, so the file without execute permission gives access
  // denied. The bare name "plain" is searched along PATH, where such a file is passed over, and
  // ends as not found.
  const Case cases[] = {
      {"gibtsnicht", "", doserr::kFileNotFound},
      {(base_ / "bin" / "gibtsnicht").string(), "", doserr::kFileNotFound},
      {(bin_ / "plain").string(), "", doserr::kAccessDenied},  // not executable
      {"plain", "", doserr::kFileNotFound},                    // not a program along PATH
      {"noshebang", "", doserr::kBadFormat},                   // never handed to a shell
      {"show", "C:\\NIRGENDS", doserr::kPathNotFound},
      {"show", "E:\\", doserr::kPathNotFound},
  };
  // The output file exists beforehand so that truncating it too early, before the start is known
  // to succeed, would show.
  WriteFile(c_ / "Texte" / "ALT.TXT", "alt");
  for (const Case& c : cases) {
    ProcessStart s = Start(c.program);
    s.directory = c.directory;
    s.out = Stream::file;
    s.out_path = "C:\\TEXTE\\ALT.TXT";
    EXPECT_EQ(RunProcess(s).dos_error, c.want) << c.program << " in " << c.directory;
    EXPECT_EQ(Slurp(c_ / "Texte" / "ALT.TXT"), "alt") << "an output of a program that did not start stays";
  }
  // A program is looked up along the PATH of the environment it gets, never in the directory.
  ProcessStart s = Start("show");
  // The script still lies in bin_, but this PATH no longer leads there.
  s.env = {"PATH=/nowhere"};
  EXPECT_EQ(RunProcess(s).dos_error, doserr::kFileNotFound);
}

TEST_F(ProcessTest, ArgumentsBeyondTheHostLimitAreRefusedNotCut) {
  // One byte over the limit must fail before the output file is created; the second run below, one
  // byte under it, must pass whole.
  ProcessStart s = Start("show", {{std::string(HostArgumentLimit() + 1, 'x')}});
  s.out = Stream::file;
  s.out_path = "C:\\LANG.TXT";
  EXPECT_EQ(RunProcess(s).dos_error, doserr::kBadEnvironment);
  EXPECT_FALSE(fs::exists(c_ / "LANG.TXT"));
  s.args = {{std::string(HostArgumentLimit() - 1, 'x')}};
  const ProcessResult r = RunProcess(s);
  EXPECT_EQ(r.dos_error, 0);
  // The size proves nothing was cut: the argument, 3 for its brackets and line end, the directory
  // with its line end, and 8 for "FOO=bar" with its line end.
  EXPECT_EQ(fs::file_size(c_ / "LANG.TXT"), HostArgumentLimit() - 1 + 3 + (fs::canonical(c_ / "Texte").string().size() + 1) + 8);
}

TEST_F(ProcessTest, Redirection) {
  // Input from a DOS file, output created, then appended to; NUL on both sides.
  ProcessStart s = Start("upper");
  s.in = Stream::file;
  s.in_path = "eingabe.txt";
  s.out = Stream::file;
  s.out_path = "c:\\gross.txt";
  ASSERT_EQ(RunProcess(s).dos_error, 0);
  // Only the output mode changes, so the same input is converted again and added after the first
  // result.
  s.out = Stream::append;
  ASSERT_EQ(RunProcess(s).dos_error, 0);
  EXPECT_EQ(Slurp(c_ / "GROSS.TXT"), "ERSTE\r\nZWEITE\r\nERSTE\r\nZWEITE\r\n");
  // With empty input tr writes nothing, yet Stream::file still truncates, so the earlier text must
  // be gone.
  s.in = Stream::null;
  s.out = Stream::file;
  ASSERT_EQ(RunProcess(s).dos_error, 0);
  EXPECT_EQ(Slurp(c_ / "GROSS.TXT"), "");
  // An input that is not there: nothing runs, the output is not touched.
  WriteFile(c_ / "GROSS.TXT", "alt");
  // This holds only if the input is opened before the output is truncated.
  s.in = Stream::file;
  s.in_path = "fehlt.txt";
  EXPECT_EQ(RunProcess(s).dos_error, doserr::kFileNotFound);
  EXPECT_EQ(Slurp(c_ / "GROSS.TXT"), "alt");
  // The printer gets what the program writes.
  const fs::path printed = base_ / "lpt1.out";
  // KELM_LPT1 names the host file that receives printer output. It is removed right after the run
  // so that later tests do not print there.
  setenv("KELM_LPT1", printed.c_str(), 1);
  s = Start("upper");
  s.in = Stream::file;
  s.in_path = "eingabe.txt";
  s.out = Stream::printer;
  const ProcessResult r = RunProcess(s);
  unsetenv("KELM_LPT1");
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_FALSE(r.output_failed);
  EXPECT_EQ(Slurp(printed), "ERSTE\r\nZWEITE\r\n");
}

TEST_F(ProcessTest, OutputShownByTheCallerAndAStopEndsTheProgram) {
  // With standard input at its end, read fails and the && skips the "gelesen" line, so its absence
  // shows that nothing was read.
  WriteFile(bin_ / "talk", "#!/bin/sh\necho eins\necho zwei >&2\nread x && echo \"gelesen $x\"\nexit 3\n", true);
  std::string shown;
  ProcessStart s = Start("talk");
  // Both output streams reach this callback unless redirected. It holds shown by reference, so
  // clearing the string is enough to reuse it for the next run.
  s.show = [&](std::string_view bytes) { shown += bytes; };
  ProcessResult r = RunProcess(s);
  ASSERT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(shown, "eins\nzwei\n");  // standard input is NUL: nothing read
  // Standard output redirected, standard error still shown.
  shown.clear();
  s.out = Stream::file;
  s.out_path = "TALK.TXT";
  r = RunProcess(s);
  EXPECT_EQ(shown, "zwei\n");
  EXPECT_EQ(Slurp(c_ / "Texte" / "TALK.TXT"), "eins\n");
  // A stop ends the program and what it started, soon, and says so.
  WriteFile(bin_ / "slow", "#!/bin/sh\necho los\nsleep 30 &\nsleep 30\n", true);
  s = Start("slow");
  shown.clear();
  s.show = [&](std::string_view bytes) { shown += bytes; };
  // Turns false once "los" has been shown, so the stop comes while the script is certainly
  // running.
  s.keep_going = [&] { return shown.empty(); };
  const auto t0 = std::chrono::steady_clock::now();
  r = RunProcess(s);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(shown, "los\n");
}

TEST_F(ProcessTest, EnvironmentHandedBack) {
  // The script notes the path of its environment file in "where", then fills that file. The quoted
  // 'E' keeps the shell from expanding the text, so the quoting reaches the reader as written:
  // 'it'\''s "so"' must become it's "so", and the line without export is skipped.
  WriteFile(bin_ / "setter", "#!/bin/sh\necho \"$KELM_ENVFILE\" > where\ncat > \"$KELM_ENVFILE\" <<'E'\nexport LW='A'\nexport BPF='C:\\BIBEL'\n"
                             "export SATZ='it'\\''s \"so\"'\nnonsense line\nE\n", true);
  ProcessStart s = Start("setter");
  s.collect_environment = true;
  ProcessResult r = RunProcess(s);
  ASSERT_EQ(r.dos_error, 0);
  ASSERT_TRUE(r.environment_returned);
  EXPECT_EQ(r.environment, (std::vector<std::string>{"LW=A", "BPF=C:\\BIBEL", "SATZ=it's \"so\""}));
  // The file was temporary; a program that writes nothing hands nothing back.
  std::string where = Slurp(c_ / "Texte" / "where");
  // Must not be empty, since pop_back then removes the line end written by echo.
  ASSERT_FALSE(where.empty());
  where.pop_back();
  EXPECT_FALSE(fs::exists(where));
  s = Start("status", {{"0"}});
  s.collect_environment = true;
  r = RunProcess(s);
  EXPECT_FALSE(r.environment_returned);

  // The writing side, read back, and as a POSIX shell sources it.
  const fs::path file = base_ / "env.sh";
  // HandBackEnvironment finds its target through this variable of the current process, so the test
  // plays the started program here.
  setenv("KELM_ENVFILE", file.c_str(), 1);
  // NICHT-SHELL has a hyphen, which no shell variable name may contain, so it is left out of the
  // file; the empty LEER is kept. The second line of ZEILEN looks like an export of its own and
  // must stay part of the value.
  const std::vector<std::string> env = {"KEINST=NO", "PFAD=C:\\KELM", "Q=a'b\"c $HOME", "NICHT-SHELL=x", "LEER=",
                                        "ZEILEN=eins\nexport X='zwei'"};
  EXPECT_TRUE(HandBackEnvironment(env));
  unsetenv("KELM_ENVFILE");
  std::vector<std::string> back;
  ASSERT_TRUE(ReadEnvironmentFile(file.string(), back));
  EXPECT_EQ(back, (std::vector<std::string>{"KEINST=NO", "PFAD=C:\\KELM", "Q=a'b\"c $HOME", "LEER=",
                                            "ZEILEN=eins\nexport X='zwei'"}))
      << "a value with a line end is one variable";
  // A real shell is the judge of the quoting: $HOME must come out unexpanded, and printf %s adds
  // no line end.
  const std::string cmd = "sh -c '. \"" + file.string() + "\" && printf %s \"$Q\"' > \"" + (base_ / "q").string() + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(Slurp(base_ / "q"), "a'b\"c $HOME");
  EXPECT_FALSE(HandBackEnvironment(env)) << "no KELM_ENVFILE, nothing to write";
  WriteFile(file, "declare -x A=\"b\"\n");
  EXPECT_FALSE(ReadEnvironmentFile(file.string(), back)) << "a file without export lines is no environment";
  // A program that exports a name twice leaves its last value, as a shell sourcing the file has.
  WriteFile(file, "export X='1'\nexport Y=a\nexport X='2'\n");
  ASSERT_TRUE(ReadEnvironmentFile(file.string(), back));
  // X stands at the place of its last export, after Y.
  EXPECT_EQ(back, (std::vector<std::string>{"Y=a", "X=2"}));
  std::vector<std::string> own = {"X=0"};
  ApplyReturnedEnvironment(own, {"X=0"}, back);
  EXPECT_EQ(own, (std::vector<std::string>{"X=2", "Y=a"}));
}

TEST_F(ProcessTest, AReturnedEnvironmentIsTheNewEnvironment) {
  // The caller's own environment, what the program got (PATH translated, KELM_ENVFILE its own
  // file), and what it handed back: LW changed, BPF removed, NEU added.
  std::vector<std::string> own = {"PATH=C:\\TOOLS", "LW=A", "BPF=C:\\BIBEL", "NICHT-SHELL=x",
                                  "KELM_ENVFILE=/tmp/aussen", "HD=C"};
  const std::vector<std::string> given = {"PATH=/c/tools:/usr/bin", "LW=A", "BPF=C:\\BIBEL", "NICHT-SHELL=x",
                                          "KELM_ENVFILE=/tmp/aussen", "HD=C"};
  const std::vector<std::string> returned = {"HD=C", "PATH=/c/tools:/usr/bin", "LW=B", "NEU=1",
                                             "KELM_ENVFILE=/tmp/kelm-env-1"};
  // Changes are found by comparing returned with given, not with own. PATH is equal in both, so
  // own keeps its DOS form. KELM_ENVFILE differs but keeps the caller's value, and NICHT-SHELL
  // stays although absent, because a shell could not have exported it.
  ApplyReturnedEnvironment(own, given, returned);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<std::string>{"HD=C", "KELM_ENVFILE=/tmp/aussen", "LW=B", "NEU=1", "NICHT-SHELL=x",
                                           "PATH=C:\\TOOLS"}));
}

TEST_F(ProcessTest, ProgramFilesAndPathValues) {
  WriteFile(c_ / "Texte" / "spiel.exe", "MZ\x90\x00rest");
  WriteFile(c_ / "Texte" / "format.com", "\xb4\x4c\xcd\x21");
  // Host content and execute permission outweigh the .exe ending.
  WriteFile(c_ / "Texte" / "linux.exe", "#!/bin/sh\n", true);
  WriteFile(c_ / "Texte" / "text.txt", "hallo");
  EXPECT_EQ(ExamineProgram("SPIEL.EXE", true), ProgramFile::dos);
  EXPECT_EQ(ExamineProgram("C:\\TEXTE\\FORMAT.COM", true), ProgramFile::dos);
  EXPECT_EQ(ExamineProgram("LINUX.EXE", true), ProgramFile::host);
  EXPECT_EQ(ExamineProgram("TEXT.TXT", true), ProgramFile::none);
  EXPECT_EQ(ExamineProgram("FEHLT.EXE", true), ProgramFile::none);
  EXPECT_EQ(ExamineProgram((bin_ / "show").string(), false), ProgramFile::host);

  // The missing directory and the empty entry between the colons are passed over, and the search
  // goes on to bin_.
  EXPECT_EQ(FindHostProgram("show", "/nowhere::" + bin_.string()), bin_.string() + "/show");
  EXPECT_EQ(FindHostProgram("plain", bin_.string()), "");
  fs::create_directories(c_ / "Tools");
  const std::string tools = fs::canonical(c_ / "Tools").string();
  struct Case {
    std::string value;
    std::vector<std::string> entries;
    std::string host;
  };
  // PathEntries only splits: at semicolons or colons, not at the colon of a drive letter, with
  // blanks trimmed and empty entries dropped. HostPathList also translates and leaves out DOS
  // directories that do not exist, so C:\FEHLT is in the entries but not in the host list. A path
  // without a drive, such as \tools, is taken on the current drive.
  const Case cases[] = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}, "/usr/bin:/bin"},
      {"C:\\TOOLS;/usr/bin; C:\\FEHLT ;", {"C:\\TOOLS", "/usr/bin", "C:\\FEHLT"}, tools + ":/usr/bin"},
      {"C:\\TOOLS", {"C:\\TOOLS"}, tools},
      {"\\tools", {"\\tools"}, tools},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathEntries(c.value), c.entries) << c.value;
    EXPECT_EQ(HostPathList(c.value), c.host) << c.value;
  }
  EXPECT_TRUE(IsPosixShell("/bin/sh"));
  EXPECT_TRUE(IsPosixShell("bash"));
  EXPECT_FALSE(IsPosixShell("/usr/bin/kelm4-command"));
  // The file does not exist, so its name comes out in upper case below the real directory. Inside
  // single quotes an apostrophe is written by closing them, adding \' and opening them again.
  EXPECT_EQ(HostShellWord("C:\\TEXTE\\it's.txt"), "'" + fs::canonical(c_ / "Texte").string() + "/IT'\\''S.TXT'");
}

TEST(ProcessEnvironment, ValuesSetAndRemoved) {
  std::vector<std::string> env = {"PATH=/bin", "comspec=klein", "COMSPEC=/x/kelm4-command"};
  std::string v;
  // Names match in full and by case: "comspec=klein" comes first but is not taken, and the shorter
  // COMSPE finds nothing.
  EXPECT_TRUE(EnvironmentValue(env, "COMSPEC", v));
  EXPECT_EQ(v, "/x/kelm4-command");
  EXPECT_FALSE(EnvironmentValue(env, "COMSPE", v));
  SetEnvironmentValue(env, "PATH", "C:\\DOS");
  // An empty value removes the variable, here only the lower-case one. The result also shows that
  // setting PATH moved it to the end.
  SetEnvironmentValue(env, "comspec", "");
  EXPECT_EQ(env, (std::vector<std::string>{"COMSPEC=/x/kelm4-command", "PATH=C:\\DOS"}));
  // The headless backend has no terminal to hand over.
  ResetHeadless();
  EXPECT_FALSE(HandOverTerminal());
  EXPECT_FALSE(TerminalHandedOver());
}

}  // namespace
