// The real program on real modules: the King James Bible of the Debian package when it is
// installed (CI installs it), and a module library of the test's own for the error messages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../common/host_files.h"
#include "../common/test_drives.h"
#include "bible/books.h"
#include "bible/versereader.h"
#include "platform/cp437.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

// Runs kelm4-import with the arguments; its exit code, and its output and messages in `out`.
int Import(const std::string& args, std::string& out) {
  std::string env;
#if defined(__SANITIZE_ADDRESS__)
  // The importer spends its time in libsword's allocations, which the sanitizer cannot look
  // into: it keeps no allocation stacks and no quarantine for them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env = "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":malloc_context_size=0:quarantine_size_mb=0' ";
#endif
  const std::string cmd = env + KELM4_IMPORT + " " + args + " 2>&1";
  out.clear();
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The book files of a directory that hold a backslash, each with its first line that does.
std::string Backslashes(const fs::path& dir) {
  std::string found;
  for (const BookRow& row : kBookTable) {
    const std::string text = Slurp(dir / std::string(row.file_name));
    const std::size_t at = text.find('\\');
    if (at == std::string::npos) continue;
    const std::size_t from = text.rfind('\n', at) + 1;  // npos + 1 is 0
    found += std::string(row.file_name) + ": " + text.substr(from, text.find('\r', at) - from) + "\n";
  }
  return found;
}

class ImportTest : public ::testing::Test {
 protected:
  TempDir tmp_{"import"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(ImportTest, UnknownModuleAndModuleThatIsNoBible) {
  // A dictionary module: SWORD knows it from its configuration alone.
  fs::create_directories(dir_ / "lib" / "mods.d");
  fs::create_directories(dir_ / "lib" / "modules" / "lexdict" / "rawld" / "testdict");
  std::ofstream(dir_ / "lib" / "mods.d" / "testdict.conf")
      << "[TestDict]\nDescription=Test\nDataPath=./modules/lexdict/rawld/testdict/testdict\nModDrv=RawLD\n"
         "Abbreviation=TD\n";
  std::ofstream(dir_ / "lib" / "modules" / "lexdict" / "rawld" / "testdict" / "testdict.dat");
  std::ofstream(dir_ / "lib" / "modules" / "lexdict" / "rawld" / "testdict" / "testdict.idx");
  const std::string lib = "--sword-path " + (dir_ / "lib").string() + " ";
  std::string out;
  EXPECT_EQ(Import(lib + "-m td " + (dir_ / "B").string(), out), 1);
  EXPECT_NE(out.find("TestDict ist keine Bibel"), std::string::npos) << out;
  EXPECT_EQ(Import(lib + "--module GibtEsNicht " + (dir_ / "B").string(), out), 1);
  EXPECT_NE(out.find("\"GibtEsNicht\" gibt es nicht"), std::string::npos) << out;
  EXPECT_EQ(Import("--sword-path " + dir_.string() + " " + (dir_ / "B").string(), out), 1);
  EXPECT_NE(out.find("keine SWORD-Modulbibliothek"), std::string::npos) << out;
  EXPECT_EQ(Import("", out), 2);
  EXPECT_NE(out.find("Aufruf"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "B"));
}

TEST_F(ImportTest, KingJamesBibleEndToEnd) {
  std::string out;
  Import("--list", out);
  if (out.find("engKJV2006eb") == std::string::npos) GTEST_SKIP() << "sword-text-kjv is not installed";
  // The module's own name, found through its abbreviation as the import finds it.
  ASSERT_EQ(Import("-m kjv --which", out), 0) << out;
  EXPECT_EQ(out, "engKJV2006eb\n");
  const fs::path bibel = dir_ / "c" / "BIBEL";
  ASSERT_EQ(Import("-m KJV --sze " + (dir_ / "c" / "KELM" / "KELM4.SZE").string() + " " + bibel.string(), out), 0)
      << out;
  EXPECT_NE(out.find("31102 Verse"), std::string::npos) << out;
  int files = 0;
  for (const auto& e : fs::directory_iterator(bibel)) files += e.is_regular_file();
  EXPECT_EQ(files, kBookCount);
  const std::string john = Slurp(bibel / "JOHANN.TXT");
  EXPECT_EQ(john.substr(0, 10), "Johannes\r\n");
  EXPECT_NE(john.find("\r\n$3/16$ For God so loved the world, that he gave his only begotten Son"), std::string::npos);
  const std::string hebrews = Slurp(bibel / "HEBR.TXT");
  EXPECT_EQ(hebrews.substr(0, 9), std::string("Hebräer\r\n"_cp));
  EXPECT_NE(hebrews.find("\r\n$1/1$ God, who at sundry times"), std::string::npos);
  EXPECT_NE(hebrews.find("\r\n$13/25$ Grace be with you all. Amen."), std::string::npos);
  EXPECT_NE(Slurp(bibel / "PSALM.TXT").find("\r\n$3/1$ A Psalm of David, when he fled from Absalom his son. LORD,"),
            std::string::npos);
  EXPECT_EQ(Slurp(bibel / "1KOENIG.TXT").substr(0, 11), std::string("1. Könige\r\n"_cp));
  EXPECT_EQ(Slurp(bibel / "2MOSE.TXT").find('\xB6'), std::string::npos);  // no pilcrows left
  // The module's stray "\nd " escapes are gone: those verses read as the others do.
  EXPECT_NE(Slurp(bibel / "1SAMUEL.TXT").find("\r\n$3/8$ And the LORD called Samuel again the third time."),
            std::string::npos);
  EXPECT_NE(Slurp(bibel / "2MOSE.TXT").find("by my name JEHOVAH was I not known"), std::string::npos);
  EXPECT_EQ(Backslashes(bibel), "");
  // The size list names the real sizes.
  const std::string first = "1MOSE.TXT\r\n" + std::to_string(fs::file_size(bibel / "1MOSE.TXT")) + "\r\n";
  EXPECT_EQ(Slurp(dir_ / "c" / "KELM" / "KELM4.SZE").substr(0, first.size()), first);

  // The verse reader through the DOS world finds every verse, and so does a plain count of the
  // marker lines.
  ResetHeadless();
  MapTestDrives(dir_ / "c");
  int read = 0, markers = 0;
  for (const BookRow& row : kBookTable) {
    TextFile f;
    ASSERT_EQ(TextOpen(f, "C:\\BIBEL\\" + std::string(row.file_name), FileMode::read), 0) << row.file_name;
    VerseReader r;
    ResetVerseReader(r, f);
    while (ReadNextVerse(r)) ++read;
    TextClose(f);
    const std::string text = Slurp(bibel / std::string(row.file_name));
    for (std::size_t at = text.find("\r\n$"); at != std::string::npos; at = text.find("\r\n$", at + 1)) ++markers;
  }
  EXPECT_EQ(markers, 31102);
  EXPECT_EQ(read, markers);
}

// The World English Bible has its glossary in the entry of Revelation's last verse: the book
// ends with the verse.
TEST_F(ImportTest, WorldEnglishBibleEndsEachBookAtItsLastVerse) {
  std::string out;
  Import("--list", out);
  if (out.find("engWEB2015eb") == std::string::npos) GTEST_SKIP() << "sword-text-web is not installed";
  const fs::path bibel = dir_ / "BIBEL";
  ASSERT_EQ(Import("-m WEB " + bibel.string(), out), 0) << out;
  const std::string revelation = Slurp(bibel / "OFFEN.TXT");
  const std::string last = "\r\n$22/21$ The grace of the Lord Jesus Christ be with all the saints. Amen.\r\n";
  ASSERT_GE(revelation.size(), last.size());
  EXPECT_EQ(revelation.substr(revelation.size() - last.size()), last);
  EXPECT_EQ(Backslashes(bibel), "");
}

}  // namespace
