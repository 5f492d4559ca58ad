#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "platform/cp437.h"
#include "platform/dospath.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& p, const std::string& body = "x") { WriteHostFile(p, body); }

// A host tree with lower-case, long, colliding, hidden and non-CP437 names, two links and a
// directory beside drive C: that no DOS path may reach.
class DosWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    c_ = base_ / "c";
    d_ = base_ / "d";
    fs::create_directories(c_ / "KELM");
    Touch(c_ / "bibel" / "1mose.txt", "12345");
    Touch(c_ / "Texte" / "Offenbarung des Johannes.txt", "0123456789");
    Touch(c_ / "Texte" / "readme.txt");
    Touch(c_ / "Texte" / "README.TXT");
    Touch(c_ / "Texte" / ".hidden");
    Touch(c_ / "Texte" / "Über.txt");
    Touch(c_ / "Texte" / "日本.txt");
    fs::create_directories(c_ / "Texte" / "sub");
    Touch(d_ / "DATA.TXT");
    Touch(base_ / "outside" / "secret.txt");
    fs::create_directory_symlink("../outside", c_ / "link");
    fs::create_directory_symlink("KELM", c_ / "inlink");
    tmp_.Enter();
    MapTestDrives(c_, d_);
  }
  // The host path a DOS path names, relative to the test's base directory, or "error N".
  std::string Resolve(std::string_view dos_path, PathUse use = PathUse::existing) {
    HostTarget t;
    const uint16_t err = ResolveDosPath(dos_path, use, t);
    if (err != 0) return "error " + std::to_string(err);
    return fs::path(t.path).lexically_relative(fs::canonical(base_)).string();
  }
  std::vector<std::string> Find(std::string_view pattern, uint8_t attr) {
    std::vector<std::string> names;
    SearchRec rec;
    for (DosFindFirst(pattern, attr, rec); dos.dos_error == 0; DosFindNext(rec)) names.push_back(rec.name);
    return names;
  }
  TempDir tmp_{"dos"};
  const fs::path base_ = tmp_.path;
  fs::path c_, d_;
};

TEST_F(DosWorldTest, PathResolution) {
  struct Case {
    std::string_view dos_path;
    PathUse use;
    std::string want;
  };
  const Case cases[] = {
      {"C:\\KELM", PathUse::existing, "c/KELM"},
      {"c:\\kelm", PathUse::existing, "c/KELM"},
      {"C:\\BIBEL\\1MOSE.TXT", PathUse::existing, "c/bibel/1mose.txt"},
      {"\\bibel\\1Mose.Txt", PathUse::existing, "c/bibel/1mose.txt"},  // the current drive
      {"..\\bibel\\..\\KELM\\.", PathUse::existing, "c/KELM"},       // from C:\KELM
      {"C:/bibel/1mose.txt", PathUse::existing, "c/bibel/1mose.txt"},
      {"C:\\BIBEL\\1MOSE.TXT.", PathUse::existing, "c/bibel/1mose.txt"},  // "NAME." is NAME
      {"D:DATA.TXT", PathUse::existing, "d/DATA.TXT"},
      {"C:\\TEXTE\\OFFENB~1.TXT", PathUse::existing, "c/Texte/Offenbarung des Johannes.txt"},
      {"C:\\texte\\offenbarung des johannes.TXT", PathUse::existing, "c/Texte/Offenbarung des Johannes.txt"},
      {"C:\\TEXTE\\README.TXT", PathUse::existing, "c/Texte/README.TXT"},  // exact first
      {"C:\\TEXTE\\readme.txt", PathUse::existing, "c/Texte/readme.txt"},
      {"C:\\TEXTE\\README~1.TXT", PathUse::existing, "c/Texte/readme.txt"},
      {"C:\\TEXTE\\ÜBER.TXT"_cp, PathUse::existing, "c/Texte/Über.txt"},
      {"C:\\TEXTE\\__~1.TXT", PathUse::existing, "c/Texte/日本.txt"},
      {"C:\\INLINK", PathUse::existing, "c/inlink"},
      // Escape attempts: the root's parent is the root, and links may not lead outside.
      {"C:\\..\\..\\outside\\secret.txt", PathUse::existing, "error 3"},
      {"C:\\..\\D\\DATA.TXT", PathUse::existing, "error 3"},
      {"..\\..\\..", PathUse::existing, "c"},
      {"C:\\LINK\\secret.txt", PathUse::existing, "error 5"},
      {"C:\\LINK\\NEU.TXT", PathUse::create, "error 5"},
      // Missing things and bad names.
      {"E:\\X.TXT", PathUse::existing, "error 3"},
      {"C:\\NOPE\\X.TXT", PathUse::create, "error 3"},
      {"C:\\KELM\\NEU.TXT", PathUse::existing, "error 2"},
      {"C:\\BIBEL\\1MOSE.TXT\\X", PathUse::create, "error 3"},
      {"C:\\BIBEL\\1MOSE.TXT\\", PathUse::existing, "error 3"},  // a trailing "\" names a directory
      {"C:\\KELM\\NEU.TXT\\", PathUse::create, "error 3"},
      {"C:\\KELM\\", PathUse::existing, "c/KELM"},
      {"C:\\KELM\\A*.TXT", PathUse::create, "error 3"},
      {"C:\\KELM\\neu datei.txt", PathUse::create, "error 3"},
      // Created names are DOS names in capitals.
      {"C:\\kelm\\neu.txt", PathUse::create, "c/KELM/NEU.TXT"},
      {"C:\\kelm\\langername.text", PathUse::create, "c/KELM/LANGERNA.TEX"},
      {"C:\\kelm\\müll"_cp, PathUse::create, "c/KELM/MÜLL"},
      {"C:\\bibel\\1MOSE.TXT", PathUse::create, "c/bibel/1mose.txt"},  // an existing file keeps its name
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.dos_path, c.use), c.want) << c.dos_path;
}

TEST_F(DosWorldTest, StartDirectoryAndDirectoryNames) {
  EXPECT_EQ(DosCurrentDirectory(), "C:\\KELM");  // started outside every drive, C:\KELM exists
  fs::current_path(c_ / "Texte" / "sub");
  InitDos();
  EXPECT_EQ(DosCurrentDirectory(), "C:\\TEXTE\\SUB");
  fs::create_directories(c_ / "Meine Texte");
  fs::current_path(c_ / "Meine Texte");
  InitDos();
  EXPECT_EQ(DosCurrentDirectory(), "C:\\MEINET~1");  // a long name shows its alias
  EXPECT_EQ(Resolve("."), "c/Meine Texte");
  fs::current_path(d_);
  InitDos();
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(DosCurrentDirectory(), "D:\\");
  std::string other;
  EXPECT_EQ(DosDriveDirectory('c', other), 0);
  EXPECT_EQ(other, "C:\\");
  EXPECT_EQ(DosDriveDirectory('E', other), doserr::kInvalidDrive);
  fs::current_path(base_);
  fs::remove(c_ / "KELM");
  InitDos();
  EXPECT_EQ(DosCurrentDirectory(), "C:\\");
  // Without a mapping C: lies in the user's data directory, made at the first start.
  unsetenv("KELM_DRIVE_C");
  setenv("XDG_DATA_HOME", (base_ / "xdg").c_str(), 1);
  InitDos();
  unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(fs::is_directory(base_ / "xdg" / "kelm4" / "c"));
  EXPECT_EQ(dos.root[2], fs::canonical(base_ / "xdg" / "kelm4" / "c").string());
  EXPECT_FALSE(DosDriveExists('D') && DosDriveExists('E'));
}

TEST_F(DosWorldTest, DirectoriesPerDriveAndChangeOfDrive) {
  EXPECT_EQ(DosChDir("\\texte\\SUB"), 0);
  EXPECT_EQ(DosCurrentDirectory(), "C:\\TEXTE\\SUB");
  EXPECT_EQ(DosChDir(".."), 0);
  EXPECT_EQ(Resolve("readme.txt"), "c/Texte/readme.txt");
  EXPECT_EQ(DosChDir("D:\\"), 0);  // D:'s own directory; the current drive stays C:
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(DosChDir("C:\\NOPE"), doserr::kPathNotFound);
  EXPECT_EQ(DosChDir("C:\\BIBEL\\1MOSE.TXT"), doserr::kPathNotFound);
  EXPECT_EQ(DosChDir("C:\\LINK"), doserr::kAccessDenied);
  EXPECT_EQ(DosCurrentDirectory(), "C:\\TEXTE");
  EXPECT_EQ(DosSetCurrentDrive('E'), doserr::kInvalidDrive);
  EXPECT_EQ(DosSetCurrentDrive('d'), 0);
  EXPECT_EQ(DosCurrentDirectory(), "D:\\");
  EXPECT_EQ(Resolve("C:readme.txt"), "c/Texte/readme.txt");  // C: kept its directory

  EXPECT_EQ(DosMkDir("C:\\texte\\neu"), 0);
  EXPECT_TRUE(fs::is_directory(c_ / "Texte" / "NEU"));
  EXPECT_EQ(DosMkDir("C:\\TEXTE\\Neu"), doserr::kAccessDenied);
  EXPECT_EQ(DosMkDir("C:\\NOPE\\NEU"), doserr::kPathNotFound);
  Touch(c_ / "Texte" / "NEU" / "A.TXT");
  EXPECT_EQ(DosRmDir("C:\\TEXTE\\NEU"), doserr::kAccessDenied);  // not empty
  fs::remove(c_ / "Texte" / "NEU" / "A.TXT");
  EXPECT_EQ(DosRmDir("C:\\TEXTE"), doserr::kCurrentDirectory);
  EXPECT_EQ(DosRmDir("C:\\"), doserr::kAccessDenied);
  EXPECT_EQ(DosRmDir("C:\\TEXTE\\NEU"), 0);
  EXPECT_FALSE(fs::exists(c_ / "Texte" / "NEU"));
}

TEST_F(DosWorldTest, RenameAndDelete) {
  EXPECT_EQ(DosRename("C:\\TEXTE\\README~1.TXT", "C:\\KELM\\liesmich.txt"), 0);
  EXPECT_TRUE(fs::exists(c_ / "KELM" / "LIESMICH.TXT"));
  EXPECT_FALSE(fs::exists(c_ / "Texte" / "readme.txt"));
  // A name in use is refused and both files stay as they were.
  Touch(c_ / "KELM" / "ALT.TXT", "alt");
  EXPECT_EQ(DosRename("C:\\KELM\\LIESMICH.TXT", "C:\\KELM\\alt.txt"), doserr::kAccessDenied);
  EXPECT_EQ(fs::file_size(c_ / "KELM" / "ALT.TXT"), 3u);
  EXPECT_EQ(DosRename("C:\\KELM\\ALT.TXT", "D:\\ALT.TXT"), doserr::kNotSameDevice);
  EXPECT_EQ(DosRename("C:\\KELM\\FEHLT.TXT", "C:\\KELM\\B.TXT"), doserr::kFileNotFound);
  // A new spelling of the same name is a rename, not a clash.
  EXPECT_EQ(DosRename("C:\\BIBEL\\1mose.txt", "C:\\BIBEL\\1MOSE.TXT"), 0);
  EXPECT_TRUE(fs::exists(c_ / "bibel" / "1MOSE.TXT"));
  EXPECT_FALSE(fs::exists(c_ / "bibel" / "1mose.txt"));
  EXPECT_EQ(DosRename("C:\\bibel", "C:\\BIBLE"), 0);  // directories within their parent
  EXPECT_TRUE(fs::is_directory(c_ / "BIBLE"));
  EXPECT_EQ(DosRename("C:\\KELM", "C:\\BIBLE\\KELM"), doserr::kAccessDenied);
  EXPECT_EQ(DosRename("C:\\KELM", "C:\\PROG"), doserr::kAccessDenied);  // the current directory

  EXPECT_EQ(DosDelete("C:\\KELM\\ALT.TXT"), 0);
  EXPECT_FALSE(fs::exists(c_ / "KELM" / "ALT.TXT"));
  EXPECT_EQ(DosDelete("C:\\KELM\\ALT.TXT"), doserr::kFileNotFound);
  EXPECT_EQ(DosDelete("C:\\TEXTE\\SUB"), doserr::kAccessDenied);
  chmod((c_ / "KELM" / "LIESMICH.TXT").c_str(), 0444);
  EXPECT_EQ(DosDelete("C:\\KELM\\LIESMICH.TXT"), doserr::kAccessDenied);
  EXPECT_TRUE(fs::exists(c_ / "KELM" / "LIESMICH.TXT"));
}

TEST_F(DosWorldTest, SameFileThroughAnySpellingPathOrLink) {
  fs::create_hard_link(c_ / "bibel" / "1mose.txt", c_ / "KELM" / "ZWEIT.TXT");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\BIBEL\\1MOSE.TXT", "c:\\bibel\\1mose.txt", true},
      {"C:\\BIBEL\\1MOSE.TXT", "C:\\KELM\\..\\BIBEL\\.\\1MOSE.TXT", true},
      {"C:\\BIBEL\\1MOSE.TXT", "\\bibel\\1mose.txt", true},
      {"C:\\BIBEL\\1MOSE.TXT", "C:\\KELM\\ZWEIT.TXT", true},        // a second link
      {"C:\\INLINK\\ZWEIT.TXT", "C:\\KELM\\ZWEIT.TXT", true},       // a linked directory
      {"C:\\TEXTE\\OFFENB~1.TXT", "C:\\TEXTE\\OFFENB~1.TXT", true},
      {"C:\\TEXTE\\README~1.TXT", "C:\\TEXTE\\README.TXT", false},  // two host files
      {"C:\\BIBEL\\1MOSE.TXT", "C:\\BIBEL\\2MOSE.TXT", false},      // one does not exist
      {"C:\\FEHLT.TXT", "C:\\FEHLT.TXT", false},
      {"C:\\BIBEL", "C:\\BIBEL\\1MOSE.TXT", false},
      {"D:\\DATA.TXT", "C:\\BIBEL\\1MOSE.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DosSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

// DOS cuts a name to 8.3 before it looks it up, so an over-long spelling names the existing file
// for reading, for creating and for the same-file test alike.
TEST_F(DosWorldTest, OverLongNamesAreTheFileDosCutsThemTo) {
  Touch(c_ / "Texte" / "TEXT1234.TXT", "t");
  Touch(c_ / "PROGRAMM" / "X.TXT");
  const struct {
    const char* existing;
    const char* over_long;
    const char* host;
  } cases[] = {
      {"C:\\BIBEL\\1MOSE.TXT", "C:\\BIBEL\\1MOSE.TXTX", "c/bibel/1mose.txt"},
      {"C:\\TEXTE\\TEXT1234.TXT", "C:\\TEXTE\\TEXT12345.TXT", "c/Texte/TEXT1234.TXT"},
      {"C:\\TEXTE\\TEXT1234.TXT", "C:\\texte\\text12345.txtneu", "c/Texte/TEXT1234.TXT"},
      {"C:\\PROGRAMM\\X.TXT", "C:\\PROGRAMMDATEN\\X.TXT", "c/PROGRAMM/X.TXT"},  // directories too
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(DosSameFile(c.existing, c.over_long)) << c.over_long;
    EXPECT_TRUE(DosSameFile(c.over_long, c.existing)) << c.over_long;
    EXPECT_EQ(Resolve(c.over_long), c.host);
    EXPECT_EQ(Resolve(c.over_long, PathUse::create), c.host);
  }
  // A long host name is still found by its own name, and a new over-long name is created cut.
  EXPECT_EQ(Resolve("C:\\TEXTE\\Offenbarung des Johannes.txt"), "c/Texte/Offenbarung des Johannes.txt");
  EXPECT_EQ(Resolve("C:\\TEXTE\\NEUERTEXT9.TXTX", PathUse::create), "c/Texte/NEUERTEX.TXT");
  EXPECT_FALSE(DosSameFile("C:\\TEXTE\\NEUERTEX.TXT", "C:\\TEXTE\\NEUERTEXT9.TXTX"));
}

TEST_F(DosWorldTest, FindFirstAndNext) {
  // Directories on request, hidden files only on request, "." and ".." first in a subdirectory.
  const std::vector<std::string> listing = {".", "..", "OFFENB~1.TXT", "README.TXT", "README~1.TXT",
                                            "SUB", std::string("ÜBER.TXT"_cp), "__~1.TXT"};
  EXPECT_EQ(Find("C:\\TEXTE\\*.*", dosattr::kDirectory), listing);
  EXPECT_EQ(Find("C:\\TEXTE\\*.*", 0),
            (std::vector<std::string>{"OFFENB~1.TXT", "README.TXT", "README~1.TXT", std::string("ÜBER.TXT"_cp), "__~1.TXT"}));
  EXPECT_EQ(Find("C:\\TEXTE\\*.*", dosattr::kHidden).front(), "HIDDEN~1");
  EXPECT_EQ(Find("C:\\TEXTE\\R*.*", 0), (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
  EXPECT_EQ(Find("C:\\TEXTE\\R*", 0), std::vector<std::string>{});  // "*" alone: no extension
  EXPECT_EQ(Find("C:\\TEXTE\\s?b", dosattr::kDirectory), std::vector<std::string>{"SUB"});
  // Never "." or ".." in a drive's root; a link that leads outside the drive is not shown.
  EXPECT_EQ(Find("C:\\*.*", dosattr::kAnyFile), (std::vector<std::string>{"KELM", "TEXTE", "BIBEL", "INLINK"}));

  SearchRec rec;
  DosFindFirst("C:\\texte\\offenbarung des johannes.txt", dosattr::kAnyFile, rec);
  ASSERT_EQ(dos.dos_error, 0);
  EXPECT_EQ(rec.name, "OFFENB~1.TXT");
  EXPECT_EQ(rec.size, 10);
  EXPECT_EQ(rec.attr, dosattr::kArchive);
  EXPECT_GE((rec.time >> 25) + 1980, 2024u);
  DosFindNext(rec);
  EXPECT_EQ(dos.dos_error, doserr::kNoMoreFiles);
  chmod((c_ / "bibel" / "1mose.txt").c_str(), 0444);
  DosFindFirst("\\BIBEL\\1MOSE.TXT", dosattr::kAnyFile, rec);
  EXPECT_EQ(rec.attr, dosattr::kArchive | dosattr::kReadOnly);
  EXPECT_EQ(rec.size, 5);
  DosFindFirst("C:\\TEXTE\\SUB", 0, rec);  // a directory only when asked for
  EXPECT_EQ(dos.dos_error, doserr::kNoMoreFiles);
  DosFindFirst("C:\\TEXTE\\SUB", dosattr::kDirectory, rec);
  EXPECT_EQ(rec.attr, dosattr::kDirectory);
  DosFindFirst("C:\\TEXTE\\*.BAK", dosattr::kAnyFile, rec);
  EXPECT_EQ(dos.dos_error, doserr::kNoMoreFiles);
  DosFindFirst("C:\\NOPE\\*.*", dosattr::kAnyFile, rec);
  EXPECT_EQ(dos.dos_error, doserr::kPathNotFound);
  DosFindFirst("E:\\*.*", dosattr::kAnyFile, rec);
  EXPECT_EQ(dos.dos_error, doserr::kPathNotFound);
}

// The search for names and kinds finds what the full search finds, with the same directory,
// archive, hidden and system bits: a link in full, every other entry without its read-only bit,
// size and time.
TEST_F(DosWorldTest, FindByKindsFindsWhatTheFullSearchFinds) {
  const fs::path texte = c_ / "Texte";
  fs::create_symlink("readme.txt", texte / "zeiger.txt");
  fs::create_symlink("fehlt.txt", texte / "kaputt.txt");
  fs::create_symlink("../../outside/secret.txt", texte / "hinaus.txt");
  ASSERT_EQ(mkfifo((texte / "rohr").c_str(), 0644), 0);
  fs::create_directories(texte / "fest");
  chmod((texte / "README.TXT").c_str(), 0444);
  chmod((texte / "fest").c_str(), 0555);
  struct Entry {
    std::string name;
    uint8_t attr;
    int32_t size;
    bool operator==(const Entry&) const = default;
  };
  const auto find = [](std::string_view pattern, uint8_t attr, SearchDetail detail) {
    std::vector<Entry> found;
    SearchRec rec;
    for (DosFindFirst(pattern, attr, rec, detail); dos.dos_error == 0; DosFindNext(rec)) {
      found.push_back({rec.name, rec.attr, rec.size});
      if (detail == SearchDetail::kinds && rec.name != "ZEIGER.TXT") {
        EXPECT_EQ(rec.time, 0u) << rec.name;
      }
    }
    return found;
  };
  for (const uint8_t attr : {uint8_t{0}, dosattr::kDirectory, dosattr::kHidden, dosattr::kAnyFile}) {
    SCOPED_TRACE("attr " + std::to_string(attr));
    std::vector<Entry> want = find("C:\\TEXTE\\*.*", attr, SearchDetail::full);
    for (Entry& e : want) {
      if (e.name != "ZEIGER.TXT") e = {e.name, static_cast<uint8_t>(e.attr & ~dosattr::kReadOnly), 0};
    }
    EXPECT_EQ(find("C:\\TEXTE\\*.*", attr, SearchDetail::kinds), want);
    EXPECT_FALSE(want.empty());
  }
  // the read-only file and directory do show read-only in full, the link its target's size
  const std::vector<Entry> full = find("C:\\TEXTE\\*.*", dosattr::kAnyFile, SearchDetail::full);
  const auto has = [&](const Entry& e) { return std::find(full.begin(), full.end(), e) != full.end(); };
  EXPECT_TRUE(has({"README.TXT", dosattr::kArchive | dosattr::kReadOnly, 1}));
  EXPECT_TRUE(has({"FEST", dosattr::kDirectory | dosattr::kReadOnly, 0}) || geteuid() == 0);
  EXPECT_TRUE(has({"ZEIGER.TXT", dosattr::kArchive, 1}));
  EXPECT_TRUE(has({"ROHR", dosattr::kSystem, 0}));
  chmod((texte / "fest").c_str(), 0755);
}

TEST(DosNames, ShortNamesAndCapitals) {
  EXPECT_TRUE(IsValidShortName("1MOSE.TXT"));
  EXPECT_TRUE(IsValidShortName("readme.txt"));
  EXPECT_TRUE(IsValidShortName("K$LM_4~1.A"));
  EXPECT_FALSE(IsValidShortName("OFFENBARUNG.TXT"));
  EXPECT_FALSE(IsValidShortName("A.TEXT"));
  EXPECT_FALSE(IsValidShortName("A.B.C"));
  EXPECT_FALSE(IsValidShortName(".PROFILE"));
  EXPECT_FALSE(IsValidShortName("MY FILE"));
  EXPECT_FALSE(IsValidShortName("NAME."));
  EXPECT_EQ(DosUpper("wählen ß"_cp), "WÄHLEN ß"_cp);
}

}  // namespace
