/*
 * Runs the unpacker on archives built for the purpose and checks its result code, its messages and
 * the files left on disk. SetUp maps two host directories as drives A: and C: before InitDos. Each
 * test then writes an archive, unpacks it through Unpack, which sorts the messages into normal
 * lines and errors, and reads the result back with Slurp and Tree. Most cases compare what was
 * there before with what is there afterwards, since a failed or refused entry must leave the old
 * file untouched.
 */
#include "pkunzip/unzip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "../common/zip_files.h"

namespace {

namespace fs = std::filesystem;

// Drive A: holds the archives, drive C: the targets.
class UnzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    // Clears mappings inherited from the caller's environment; B: in particular has to stay
    // unmapped for the case of the drive without a diskette.
    for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("KELM_DRIVE_") + d).c_str());
    a_ = tmp_.path / "a";
    c_ = tmp_.path / "c";
    fs::create_directories(a_);
    fs::create_directories(c_ / "BIBEL");
    setenv("KELM_DRIVE_A", a_.c_str(), 1);
    setenv("KELM_DRIVE_C", c_.c_str(), 1);
    tmp_.Enter("c");
    InitDos();
  }
  // Both lists are emptied first, so they hold the messages of the latest call only. The messages
  // arrive in code page 437 and are kept as UTF-8, so they compare directly with the literals in
  // this source.
  int Unpack(const std::string& archive, const std::string& target = "C:\\BIBEL",
             const std::vector<std::string>& specs = {"*.*"}) {
    lines_.clear();
    errors_.clear();
    return Unzip(archive, target, specs, [this](std::string_view line, bool error) {
      (error ? errors_ : lines_).push_back(cp437::ToUtf8(line));
    });
  }
  // The names in a host directory and below, sorted.
  std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> names;
    // Directories are listed as well as files, so a directory created for a refused entry would
    // show up too.
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir tmp_{"unzip"};
  fs::path a_, c_;
  std::vector<std::string> lines_, errors_;
};

TEST_F(UnzipTest, UnpacksEveryEntryUnderItsDosName) {
  // The length is given because the data starts with a zero byte, which would end a plain C string
  // at once. The 1Ah, CR LF and FFh bytes would expose any text-mode handling.
  const std::string binary("\x00\x1A\r\n\xFF z", 7);
  // Daten/ and daten/bin.dat have to meet in the one directory DATEN, while TIEF\UNTEN has no
  // entry of its own and must be created from the file's path.
  ASSERT_TRUE(MakeZip((a_ / "BIBEL1.ZIP").string(),
                      {{"1MoseA.txt", "$1/1$ Am Anfang\r\n\x1A"}, {"Daten/", ""}, {"daten/bin.dat", binary},
                       {"tief/unten/x.txt", "x"}}));
  EXPECT_EQ(Unpack("a:\\bibel1"), unzip::kOk);  // .ZIP added to a name without extension
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "1MOSEA.TXT"), "$1/1$ Am Anfang\r\n\x1A");
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "DATEN" / "BIN.DAT"), binary);
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "TIEF" / "UNTEN" / "X.TXT"), "x");
  // Four entries but a count of 3: the directory entry gets neither a line nor a place in the
  // count.
  EXPECT_EQ(lines_, (std::vector<std::string>{"Archiv: A:\\BIBEL1.ZIP", "  Entpacke: C:\\BIBEL\\1MOSEA.TXT",
                                              "  Entpacke: C:\\BIBEL\\DATEN\\BIN.DAT",
                                              "  Entpacke: C:\\BIBEL\\TIEF\\UNTEN\\X.TXT", "3 Datei(en) entpackt"}));
  EXPECT_TRUE(errors_.empty());
  // Only the names that match; an existing file is replaced.
  WriteHostFile(c_ / "BIBEL" / "1MOSEA.TXT", "alt");
  // The pattern is matched without regard to case and also below the top directory: 1MoseA.txt and
  // tief/unten/x.txt make 2, bin.dat is left out. The target may end in a backslash.
  EXPECT_EQ(Unpack("A:\\BIBEL1.ZIP", "C:\\BIBEL\\", {"*.TXT"}), unzip::kOk);
  EXPECT_EQ(lines_.back(), "2 Datei(en) entpackt");
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "1MOSEA.TXT"), "$1/1$ Am Anfang\r\n\x1A");
}

// A missing archive, a damaged one and a missing target share one result code; only the message
// tells them apart.
TEST_F(UnzipTest, MissingOrDamagedArchivesAndTargets) {
  EXPECT_EQ(Unpack("A:\\FEHLT.ZIP"), unzip::kNoArchive);
  EXPECT_EQ(errors_, std::vector<std::string>{"Archiv nicht gefunden: A:\\FEHLT.ZIP"});
  WriteHostFile(a_ / "KAPUTT.ZIP", "PK\x03\x04 das ist kein Archiv");
  EXPECT_EQ(Unpack("A:\\KAPUTT.ZIP"), unzip::kNoArchive);
  EXPECT_EQ(errors_, std::vector<std::string>{"Archiv beschädigt: A:\\KAPUTT.ZIP"});
  ASSERT_TRUE(MakeZip((a_ / "GUT.ZIP").string(), {{"A.TXT", "a"}}));
  EXPECT_EQ(Unpack("A:\\GUT.ZIP", "C:\\NIRGENDS"), unzip::kNoArchive);
  EXPECT_EQ(errors_, std::vector<std::string>{"Zielverzeichnis nicht gefunden: C:\\NIRGENDS"});
  // A drive without diskette.
  EXPECT_EQ(Unpack("B:\\BIBEL1.ZIP"), unzip::kNoArchive);
  EXPECT_EQ(Tree(c_ / "BIBEL"), std::vector<std::string>{});
}

TEST_F(UnzipTest, ADamagedEntryLeavesNoFileAndTheOthersAreUnpacked) {
  const std::string body(5000, 'k');
  // The body must lie uncompressed in the archive, or the search below could not find it.
  ASSERT_TRUE(MakeZip((a_ / "BIBEL2.ZIP").string(), {{"KAPUTT.TXT", body}, {"GANZ.TXT", "ganz"}}, true));
  std::string bytes = Slurp(a_ / "BIBEL2.ZIP");
  const std::size_t at = bytes.find(body);
  ASSERT_NE(at, std::string::npos);
  // Only one data byte changes and the headers stay intact, so the damage shows only once the
  // entry's data has been checked against the CRC.
  bytes[at + 4000] = 'X';  // the stored data no longer matches its CRC
  WriteHostFile(a_ / "BIBEL2.ZIP", bytes);
  WriteHostFile(c_ / "BIBEL" / "KAPUTT.TXT", "alt");
  EXPECT_EQ(Unpack("A:\\BIBEL2.ZIP"), unzip::kSkipped);
  EXPECT_EQ(errors_, std::vector<std::string>{"Eintrag beschädigt, nicht entpackt: KAPUTT.TXT"});
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "KAPUTT.TXT"), "alt");
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "GANZ.TXT"), "ganz");
  EXPECT_EQ(Tree(c_ / "BIBEL"), (std::vector<std::string>{"GANZ.TXT", "KAPUTT.TXT"}));
}

TEST_F(UnzipTest, EntriesLeavingTheTargetAreRefused) {
  // a/../../b.txt goes down one level and up two, ending one above the target, so looking only at
  // the start of a name is not enough.
  ASSERT_TRUE(MakeZip((a_ / "BOESE.ZIP").string(), {{"../raus.txt", "x"}, {"/absolut.txt", "x"},
                                                    {"C:\\laufwerk.txt", "x"}, {"a/../../b.txt", "x"},
                                                    {"..\\dos.txt", "x"}, {"fra?ge.txt", "x"},
                                                    // names DOS cannot create: passed over, and
                                                    // the entries after them still unpacked
                                                    {"Lies mich.txt", "x"}, {"__MACOSX/._ok.txt", "x"},
                                                    {"a.b.txt", "x"}, {"langername.text", "l"},
                                                    {"ok.txt", "ok"}}));
  EXPECT_EQ(Unpack("A:\\BOESE.ZIP"), unzip::kSkipped);
  // Nine of the eleven entries are refused; langername.text and ok.txt remain.
  EXPECT_EQ(errors_.size(), 9u);
  // An over-long name is cut to 8.3, as DOS creates it.
  EXPECT_EQ(Tree(c_), (std::vector<std::string>{"BIBEL", "BIBEL/LANGERNA.TEX", "BIBEL/OK.TXT"}));
  EXPECT_EQ(Tree(a_), std::vector<std::string>{"BOESE.ZIP"});
  // Entries the file names do not ask for are passed over, the refused ones too.
  EXPECT_EQ(Unpack("A:\\BOESE.ZIP", "C:\\BIBEL", {"OK.TXT"}), unzip::kOk);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(UnzipTest, AFullDiskOrAnUnwritableTargetKeepsTheOldFile) {
  ASSERT_TRUE(MakeZip((a_ / "GROSS.ZIP").string(), {{"GROSS.TXT", std::string(200000, 'g')}, {"DANACH.TXT", "d"}}));
  WriteHostFile(c_ / "BIBEL" / "GROSS.TXT", "alt");
  {
    DiskFullAfter limit(100000);
    EXPECT_EQ(Unpack("A:\\GROSS.ZIP"), unzip::kNotWritten);
  }
  EXPECT_EQ(errors_, std::vector<std::string>{"C:\\BIBEL\\GROSS.TXT: Datenträger voll"});
  // DANACH.TXT is absent too: a failed write ends the run, whereas a damaged entry is merely
  // skipped.
  EXPECT_EQ(Tree(c_ / "BIBEL"), std::vector<std::string>{"GROSS.TXT"});  // no half file, no temporary
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "GROSS.TXT"), "alt");
  // The program under ulimit -f, the limit's signal at its default: the same failed write, and
  // no signal ending it.
  const auto [status, out] = RunUnderFileSizeLimit({PKUNZIP, "A:\\GROSS.ZIP", "C:\\BIBEL", "*.*"}, c_,
                                                   {{"KELM_DRIVE_A", a_.string()}, {"KELM_DRIVE_C", c_.string()}}, 100000);
  // The exit status has a meaning only if the process ended normally.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), unzip::kNotWritten);
  EXPECT_NE(out.find("C:\\BIBEL\\GROSS.TXT: Datenträger voll"), std::string::npos) << out;
  EXPECT_EQ(Tree(c_ / "BIBEL"), std::vector<std::string>{"GROSS.TXT"});
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "GROSS.TXT"), "alt");
  // A read-only file in the way.
  chmod((c_ / "BIBEL" / "GROSS.TXT").c_str(), 0444);
  // POSIX lets a rename replace a read-only file in a writable directory, so the refusal has to
  // depend on the old file itself.
  EXPECT_EQ(Unpack("A:\\GROSS.ZIP"), unzip::kNotWritten);
  EXPECT_EQ(errors_, std::vector<std::string>{"C:\\BIBEL\\GROSS.TXT: Zugriff verweigert"});
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "GROSS.TXT"), "alt");
}

TEST_F(UnzipTest, TheArchiveIsNotItsOwnTarget) {
  // In capitals the first entry's name is that of the archive being read; writing it would destroy
  // the source while x.txt is still to come.
  ASSERT_TRUE(MakeZip((c_ / "BIBEL" / "SELBST.ZIP").string(), {{"selbst.zip", "klein"}, {"x.txt", "x"}}));
  const std::string before = Slurp(c_ / "BIBEL" / "SELBST.ZIP");
  EXPECT_EQ(Unpack("C:\\BIBEL\\SELBST.ZIP"), unzip::kSkipped);
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "SELBST.ZIP"), before);
  EXPECT_EQ(Slurp(c_ / "BIBEL" / "X.TXT"), "x");
}

}  // namespace
