// The installer on a real pseudo-terminal with the shipped script: seven Bible diskettes and the
// program diskette as directories, each "inserted" into drive A: between prompts by renaming it
// to the directory that A: is mapped to; pkunzip and kelm4-command beside the installer do the
// unpacking and the joining.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/zip_files.h"
#include "harness.h"
#include "steps.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The books that the diskettes carry in parts, with their last part letter.
constexpr std::pair<const char*, char> kSplitBooks[] = {
    {"1MOSE", 'D'},  {"2MOSE", 'C'},   {"3MOSE", 'C'},  {"4MOSE", 'C'},   {"5MOSE", 'C'},   {"JOSUA", 'B'},
    {"RICHTER", 'B'}, {"1SAMUEL", 'C'}, {"2SAMUEL", 'B'}, {"1KOENIG", 'C'}, {"2KOENIG", 'C'}, {"1CHRON", 'B'},
    {"2CHRON", 'C'}, {"HIOB", 'B'},    {"PSALM", 'E'},  {"SPRUCH", 'B'},  {"JESAJA", 'D'},  {"JEREMIA", 'E'},
    {"HESKIEL", 'D'}, {"DANIEL", 'B'},  {"MATTH", 'C'},  {"MARKUS", 'B'},  {"LUKAS", 'C'},   {"JOHANN", 'B'},
    {"APOSTEL", 'C'}, {"OFFEN", 'B'},
};
constexpr const char* kWholeBooks[] = {"RUTH", "JUDAS"};

// A small book file: verse lines in code page 437, the last one ending with Ctrl-Z.
std::string Book(const std::string& name, int verses) {
  std::string text;
  for (int v = 1; v <= verses; ++v)
    text += "$1/" + std::to_string(v) + "$ " + name + " Vers " + std::to_string(v) + " Gr\x94\xE1" "e und G\x81te\r\n";
  return text + "\x1A";
}

// The diskettes, the books as they must come out, and drive C:.
struct Diskettes {
  TempDir tmp{"install"};
  fs::path drive_a = tmp.path / "A";  // what drive A: is mapped to: the diskette inserted
  fs::path c = tmp.path / "C";
  std::map<std::string, std::string> books;  // whole book file name -> bytes
  std::string inserted;                      // name of the diskette now in drive A: ("" none)

  Diskettes() {
    fs::create_directories(c);
    fs::create_directories(drive_a);  // an empty drive at first
    std::vector<std::vector<ZipEntry>> disk(7);
    int next = 0;
    for (const auto& [name, last] : kSplitBooks) {
      const int parts = last - 'A' + 1;
      const std::string whole = Book(name, 3 * parts);
      books[std::string(name) + ".TXT"] = whole;
      // Split at line ends; only the last part keeps the Ctrl-Z.
      std::vector<std::size_t> cuts{0};
      std::size_t at = 0;
      for (int p = 1; p < parts; ++p) {
        for (int l = 0; l < 3; ++l) at = whole.find("\r\n", at) + 2;
        cuts.push_back(at);
      }
      cuts.push_back(whole.size());
      for (int p = 0; p < parts; ++p)
        disk[next++ % 7].push_back({std::string(name) + static_cast<char>('A' + p) + ".TXT",
                                    whole.substr(cuts[p], cuts[p + 1] - cuts[p])});
    }
    for (const char* name : kWholeBooks) {
      books[std::string(name) + ".TXT"] = Book(name, 5);
      disk[next++ % 7].push_back({std::string(name) + ".TXT", Book(name, 5)});
    }
    for (int n = 1; n <= 7; ++n) {
      const fs::path dir = tmp.path / ("BIBEL" + std::to_string(n));
      fs::create_directories(dir);
      EXPECT_TRUE(MakeZip((dir / ("BIBEL" + std::to_string(n) + ".ZIP")).string(), disk[n - 1]));
    }
    WriteHostFile(tmp.path / "KELM" / "KELM4.EXE", std::string("\x7F" "ELF kelm4\x00\x1A", 12));
    WriteHostFile(tmp.path / "KELM" / "KELM4.HLP", "Hilfe\r\n");
    WriteHostFile(tmp.path / "KELM" / "KELM4.ABK", "1Mo 1MOSE\r\n");
  }
  // Takes the diskette out of drive A: and puts another one in (its directory's name).
  void Insert(const std::string& name) {
    fs::rename(drive_a, tmp.path / (inserted.empty() ? std::string("LEER") : inserted));
    fs::rename(tmp.path / name, drive_a);
    inserted = name;
  }
  Options SessionOptions(std::vector<std::string> args) const {
    Options o;
    o.workdir = c.string();
    o.env = {{"KELM_DRIVE_C", c.string()}, {"KELM_DRIVE_A", drive_a.string()},
             {"KELM_ENVFILE", (tmp.path / "env.sh").string()}};
    o.args = std::move(args);
    o.timeout_ms = 120000;  // the joining starts the command interpreter about a hundred times
    return o;
  }
  // The variables of the environment file the installer handed back.
  std::map<std::string, std::string> HandedBack() const {
    std::map<std::string, std::string> vars;
    const std::string text = Slurp(tmp.path / "env.sh");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t nl = text.find('\n', at);
      const std::string line = text.substr(at, nl - at);
      at = nl == std::string::npos ? text.size() : nl + 1;
      const std::size_t eq = line.find('=');
      if (line.rfind("export ", 0) != 0 || eq == std::string::npos || line.back() != '\'') continue;
      vars[line.substr(7, eq - 7)] = line.substr(eq + 2, line.size() - eq - 3);
    }
    return vars;
  }
};

TEST(Installer, SevenBibleDiskettesJoinedThenTheProgramDiskette) {
  Diskettes d;
  Session k;
  ASSERT_TRUE(k.Prepare(d.SessionOptions({"BI", "IN", "A", "C", "C:\\BIBEL", "C:\\KELM"}))) << k.error;
  ASSERT_TRUE(k.Start(INSTALLER_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  // The check screen, yellow on blue.
  EXPECT_TRUE(TextAt(k, 1, 5, "     Bitte kontrollieren:"));
  EXPECT_TRUE(TextAt(k, 1, 8, "     Quell-LW:          A:"));
  EXPECT_TRUE(TextAt(k, 1, 10, "     Bibel-Verz.:       C:\\BIBEL"));
  EXPECT_TRUE(TextAt(k, 1, 11, "     Kelm-Verz.:        C:\\KELM"));
  EXPECT_TRUE(TextAt(k, 1, 13, "     Alles klar? Bitte eine Taste drücken -"));
  EXPECT_TRUE(CellIs(k, 6, 5, 'B', 0x1E));
  EXPECT_FALSE(k.cursor_visible);
  // It takes no mouse input, so it asks for no mouse reports: the terminal's own selection works.
  EXPECT_EQ(k.mouse, MouseMode::kOff) << k.Dump();
  for (const int mode : {1000, 1002, 1003, 1006}) EXPECT_FALSE(k.PrivateMode(mode)) << mode;
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));

  // Diskette 1 asked for; with the drive empty it is asked for again after W.
  EXPECT_TRUE(TextAt(k, 1, 6, " │▀│ BIBEL 1   │▀│    Bitte"));
  EXPECT_TRUE(TextAt(k, 1, 10, " │  █  ████████  │    in Laufwerk A einlegen ..."));
  EXPECT_TRUE(CellIs(k, 2, 5, -1, 0x70));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 1, 15, " │ FEHLER: Falsche Diskette eingelegt!  [W]iederholen [A]bbruch  │"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "w"));
  EXPECT_TRUE(TextAt(k, 1, 6, " │▀│ BIBEL 1   │▀│    Bitte"));
  for (int n = 1; n <= 7; ++n) {
    EXPECT_TRUE(TextAt(k, 1, 6, " │▀│ BIBEL " + std::to_string(n) + "   │▀│    Bitte")) << n;
    d.Insert("BIBEL" + std::to_string(n));
    ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  }
  // All seven unpacked: the join box.
  EXPECT_TRUE(TextAt(k, 1, 2, " │  ≡INSTALL≡"));
  EXPECT_TRUE(TextAt(k, 1, 7, "  Bitte eine Taste drücken ..."));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  // The program diskette; the last Bible diskette is still in the drive.
  EXPECT_TRUE(TextAt(k, 1, 8, " │ └───────────┘ │    KELM-Diskette"));
  EXPECT_TRUE(TextAt(k, 1, 10, " │  █  ████████  │    in A einlegen ..."));
  d.Insert("KELM");
  k.SendKey(Key::kEnter);
  ASSERT_TRUE(k.WaitExit()) << k.Dump();
  EXPECT_TRUE(k.status.exited);
  EXPECT_EQ(k.status.code, 0);
  // The last screen stays readable after the end.
  EXPECT_TRUE(TextAt(k, 1, 1, "*** INSTALLATION BEENDET")) << k.Dump();
  EXPECT_TRUE(TextAt(k, 1, 2, "*** Bitte KELM starten und im SETUP einstellen."));

  // Every book whole, byte for byte; no part file left; the program files copied.
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(d.c / "BIBEL")) found[e.path().filename().string()] = Slurp(e.path());
  EXPECT_EQ(found.size(), d.books.size());
  for (const auto& [name, bytes] : d.books) EXPECT_EQ(found[name], bytes) << name;
  EXPECT_EQ(Slurp(d.c / "KELM" / "KELM4.EXE"), Slurp(d.drive_a / "KELM4.EXE"));
  EXPECT_EQ(Slurp(d.c / "KELM" / "KELM4.HLP"), "Hilfe\r\n");
  EXPECT_EQ(Slurp(d.c / "KELM" / "KELM4.ABK"), "1Mo 1MOSE\r\n");
  const std::map<std::string, std::string> env = d.HandedBack();
  EXPECT_EQ(env.at("OPTION"), "1");
  EXPECT_EQ(env.at("LW"), "A");
  EXPECT_EQ(env.at("HD"), "C");
  EXPECT_EQ(env.at("BPF"), "C:\\BIBEL");
  EXPECT_EQ(env.at("KPF"), "C:\\KELM");
  EXPECT_EQ(env.count("KEINST"), 0u);
  EXPECT_EQ(k.StderrLog(), "");
}

// UM joins the parts already in the Bible directory and ends without the program diskette;
// UP replaces the program files of a directory (KELM*.* there first deleted) by those of the
// directory the installer starts in.
TEST(Installer, JoinOnlyAndUpdate) {
  Diskettes d;
  fs::create_directories(d.c / "BIBEL");
  WriteHostFile(d.c / "BIBEL" / "MATTHA.TXT", "$1/1$ eins\r\n");
  WriteHostFile(d.c / "BIBEL" / "MATTHB.TXT", "$1/2$ zwei\r\n");
  WriteHostFile(d.c / "BIBEL" / "MATTHC.TXT", "$1/3$ drei\r\n\x1A");
  {
    Session k;
    ASSERT_TRUE(k.Prepare(d.SessionOptions({"BI", "UM", "A", "C", "C:\\BIBEL"}))) << k.error;
    ASSERT_TRUE(k.Start(INSTALLER_BINARY)) << k.error;
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
    EXPECT_TRUE(TextAt(k, 1, 2, " │  ≡INSTALL≡"));
    k.SendKey(Key::kEnter);
    ASSERT_TRUE(k.WaitExit()) << k.Dump();
    EXPECT_EQ(k.status.code, 0);  // books whose parts are not there are passed over
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d.c / "BIBEL")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"MATTH.TXT"});
  EXPECT_EQ(Slurp(d.c / "BIBEL" / "MATTH.TXT"), "$1/1$ eins\r\n$1/2$ zwei\r\n$1/3$ drei\r\n\x1A");
  std::map<std::string, std::string> env = d.HandedBack();
  EXPECT_EQ(env.at("OPTION"), "2");
  EXPECT_EQ(env.at("KEINST"), "NO");

  WriteHostFile(d.c / "KELM" / "KELM4.EXE", "alt");
  WriteHostFile(d.c / "KELM" / "KELMALT.DAT", "weg");
  WriteHostFile(d.c / "KELM" / "EIGENES.TXT", "bleibt");
  WriteHostFile(d.c / "NEU" / "KELM4.EXE", "neu");
  WriteHostFile(d.c / "NEU" / "KELM4.HLP", "Hilfe neu");
  {
    Session k;
    Options o = d.SessionOptions({"BI", "UP", "C:\\KELM"});
    o.workdir = (d.c / "NEU").string();
    ASSERT_TRUE(k.Prepare(o)) << k.error;
    ASSERT_TRUE(k.Start(INSTALLER_BINARY)) << k.error;
    ASSERT_TRUE(k.WaitExit()) << k.Dump();
    EXPECT_EQ(k.status.code, 0);
  }
  EXPECT_EQ(Slurp(d.c / "KELM" / "KELM4.EXE"), "neu");
  EXPECT_EQ(Slurp(d.c / "KELM" / "KELM4.HLP"), "Hilfe neu");
  EXPECT_FALSE(fs::exists(d.c / "KELM" / "KELMALT.DAT"));
  EXPECT_EQ(Slurp(d.c / "KELM" / "EIGENES.TXT"), "bleibt");
  EXPECT_EQ(d.HandedBack().at("OPTION"), "3");
}

// A join that fails keeps the book's parts, says so and ends the run with the interpreter's exit
// code: a read-only MATTH.TXT in the way, or a file-size limit (ulimit -f) below MATTH's size.
// 1MOSE before it is joined; MARKUS after it is left in its parts.
TEST(Installer, AJoinThatFailsKeepsThePartsAndSaysSo) {
  for (const bool size_limit : {false, true}) {
    Diskettes d;
    const fs::path bibel = d.c / "BIBEL";
    std::map<std::string, std::string> parts;
    for (const char p : {'A', 'B', 'C', 'D'}) parts[std::string("1MOSE") + p + ".TXT"] = Book("1MOSE" + std::string(1, p), 2);
    for (const char p : {'A', 'B', 'C'}) parts[std::string("MATTH") + p + ".TXT"] = std::string(40000, p) + "\r\n";
    for (const char p : {'A', 'B'}) parts[std::string("MARKUS") + p + ".TXT"] = Book("MARKUS" + std::string(1, p), 2);
    for (const auto& [name, bytes] : parts) WriteHostFile(bibel / name, bytes);
    if (!size_limit) {
      WriteHostFile(bibel / "MATTH.TXT", "alt");
      fs::permissions(bibel / "MATTH.TXT", fs::perms::owner_read);
    }
    Session k;
    ASSERT_TRUE(k.Prepare(d.SessionOptions({"BI", "UM", "A", "C", "C:\\BIBEL"}))) << k.error;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    if (size_limit) {
      rlimit small = old;
      small.rlim_cur = 100000;  // each part fits, the whole MATTH.TXT does not
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool started = k.Start(INSTALLER_BINARY);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(started) << k.error;
    ASSERT_TRUE(k.WaitIdle()) << k.Dump();
    k.SendKey(Key::kEnter);
    ASSERT_TRUE(k.WaitExit()) << k.Dump();
    EXPECT_EQ(k.status.code, 1) << size_limit;
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
      std::string r = k.Row(row);
      rows.push_back(r.erase(r.find_last_not_of(' ') + 1));
    }
    auto shown = [&](const std::string& text) { return std::find(rows.begin(), rows.end(), text) != rows.end(); };
    EXPECT_TRUE(shown("   FEHLER! MATTH.TXT konnte nicht zusammengefügt werden.")) << k.Dump();
    EXPECT_TRUE(shown("   Die Teildateien bleiben erhalten; die Installation ist nicht beendet.")) << k.Dump();
    EXPECT_TRUE(shown("   fügt \"INSTALLER BI UM A C C:\\BIBEL\" die übrigen Bücher zusammen.")) << k.Dump();
    std::string joined;  // each part up to its Ctrl-Z, one at the end
    for (const char p : {'A', 'B', 'C', 'D'}) {
      const std::string& part = parts[std::string("1MOSE") + p + ".TXT"];
      joined += part.substr(0, part.size() - 1);
    }
    EXPECT_EQ(Slurp(bibel / "1MOSE.TXT"), joined + "\x1A");
    for (const auto& [name, bytes] : parts) {
      if (name.rfind("1MOSE", 0) == 0)
        EXPECT_FALSE(fs::exists(bibel / name)) << name;
      else
        EXPECT_EQ(Slurp(bibel / name), bytes) << name << " " << size_limit;
    }
    EXPECT_FALSE(fs::exists(bibel / "MARKUS.TXT"));
    if (size_limit) {
      EXPECT_FALSE(fs::exists(bibel / "MATTH.TXT"));
    } else {
      EXPECT_EQ(Slurp(bibel / "MATTH.TXT"), "alt");
      fs::permissions(bibel / "MATTH.TXT", fs::perms::owner_all);
    }
  }
}

// Without a terminal each program says so under its own name and ends with status 1.
TEST(Installer, WithoutATerminalItSaysSoUnderItsOwnName) {
  const struct {
    const char* binary;
    const char* name;
  } cases[] = {{INSTALLER_BINARY, "installer"}, {KELM4_BINARY, "kelm4"}};
  for (const auto& c : cases) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    char* argv[] = {const_cast<char*>(c.binary), const_cast<char*>("BI"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, c.binary, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(said, std::string(c.name) + ": Ein- und Ausgabe müssen ein Terminal sein.\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << " " << status;
  }
}

// Started at the DOS prompt of kelm4-command: Escape at the first diskette ends the run with
// exit code 1, and the variables the script set are there at the prompt afterwards.
TEST(Installer, EscapeEndsTheRunAndTheVariablesReachThePrompt) {
  Diskettes d;
  Session k;
  Options o = d.SessionOptions({});
  o.env.pop_back();  // the interpreter sets KELM_ENVFILE for the programs it starts
  o.env.push_back({"PATH", fs::path(INSTALLER_BINARY).parent_path().string() + ":/usr/bin:/bin"});
  ASSERT_TRUE(k.Prepare(o)) << k.error;
  ASSERT_TRUE(k.Start(COMMAND_BINARY)) << k.error;
  ASSERT_TRUE(k.WaitIdle()) << k.Dump();
  ASSERT_NO_FATAL_FAILURE(Type(k, "installer BI IN A C C:\\BIBEL\r"));
  EXPECT_TRUE(TextAt(k, 1, 11, "     Kelm-Verz.:        "));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEnter));
  EXPECT_TRUE(TextAt(k, 1, 6, " │▀│ BIBEL 1   │▀│    Bitte"));
  ASSERT_NO_FATAL_FAILURE(Press(k, Key::kEsc));
  ASSERT_NO_FATAL_FAILURE(Type(k, "if errorlevel 1 echo Abbruch\r"));
  ASSERT_NO_FATAL_FAILURE(Type(k, "set\r"));
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(k.Row(row));
  auto shown = [&](const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(text, 0) == 0; });
  };
  EXPECT_TRUE(shown("Abbruch")) << k.Dump();
  for (const char* var : {"OPTION=1", "LW=A", "HD=C", "BPF=C:\\BIBEL", "KEINST=NO"}) EXPECT_TRUE(shown(var)) << var << "\n" << k.Dump();
  EXPECT_FALSE(shown("KPF=")) << k.Dump();
  EXPECT_TRUE(fs::is_directory(d.c / "BIBEL"));
  EXPECT_FALSE(fs::exists(d.c / "BIBEL" / "MATTH.TXT"));
}

}  // namespace
