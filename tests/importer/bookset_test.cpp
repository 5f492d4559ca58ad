/*
 * Writes whole sets of books into temporary directories and looks at what WriteBookSet leaves
 * there: a full set with its size list, a refusal when book files already exist, or an unchanged
 * target when a book fails its check. SmallBible supplies valid input, which a test may then
 * spoil. An empty return value means success; otherwise it holds a message.
 */
#include "importer/bookset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/host_files.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

// The number in title and first verse is the index plus 1, so a file's text shows which entry it
// came from: index 62 must end up in HEBR.TXT as "Buch 63".
std::vector<BookText> SmallBible() {
  std::vector<BookText> books(kBookCount);
  for (int i = 0; i < kBookCount; ++i) {
    books[i].title = "Buch " + std::to_string(i + 1);
    AppendVerse(books[i], 1, 1, "Erster Vers von Buch " + std::to_string(i + 1));
    AppendVerse(books[i], 1, 2, "Zweiter Vers");
  }
  return books;
}

class BookSetTest : public ::testing::Test {
 protected:
  TempDir tmp_{"bookset"};
  // Must stay below tmp_: members are initialised in the order of their declaration, and this one
  // copies tmp_'s path.
  const fs::path dir_ = tmp_.path;
};

TEST_F(BookSetTest, WritesAllBooksAndTheirSizes) {
  const fs::path target = dir_ / "C" / "BIBEL";  // made when missing
  ASSERT_EQ(WriteBookSet(target, SmallBible(), dir_ / "KELM" / "KELM4.SZE", false), "");
  int files = 0;
  for (const auto& e : fs::directory_iterator(target)) {
    ++files;
    EXPECT_EQ(e.path().filename().string().find(".kelm4-import"), std::string::npos);
  }
  EXPECT_EQ(files, kBookCount);
  EXPECT_EQ(Slurp(target / "HEBR.TXT"), "Buch 63\r\n$1/1$ Erster Vers von Buch 63\r\n$1/2$ Zweiter Vers\r\n");
  const std::string sze = Slurp(dir_ / "KELM" / "KELM4.SZE");
  const std::string first = "1MOSE.TXT\r\n" + std::to_string(fs::file_size(target / "1MOSE.TXT")) + "\r\n2MOSE.TXT";
  EXPECT_EQ(sze.substr(0, first.size()), first);
  EXPECT_TRUE(HoldsBookFiles(target));
}

TEST_F(BookSetTest, KeepsExistingBooksUnlessToldToReplaceThem) {
  fs::create_directories(dir_ / "BIBEL");
  // The lower-case name must count as JOHANN.TXT on a host that tells the two apart. The unnamed
  // stream closes the file at the end of the statement, before WriteBookSet looks.
  std::ofstream(dir_ / "BIBEL" / "johann.txt") << "edited by the user";
  const std::string why = WriteBookSet(dir_ / "BIBEL", SmallBible(), dir_ / "KELM4.SZE", false);
  EXPECT_NE(why.find("Buchdateien"), std::string::npos) << why;
  EXPECT_EQ(Slurp(dir_ / "BIBEL" / "johann.txt"), "edited by the user");
  EXPECT_FALSE(fs::exists(dir_ / "BIBEL" / "1MOSE.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "KELM4.SZE"));
  // Replacing removes the other spelling too: only one JOHANN.TXT stays.
  ASSERT_EQ(WriteBookSet(dir_ / "BIBEL", SmallBible(), dir_ / "KELM4.SZE", true), "");
  EXPECT_FALSE(fs::exists(dir_ / "BIBEL" / "johann.txt"));
  EXPECT_EQ(Slurp(dir_ / "BIBEL" / "JOHANN.TXT").substr(0, 9), "Buch 43\r\n");
}

TEST_F(BookSetTest, ABookThatFailsItsCheckLeavesTheTargetAsItWas) {
  std::vector<BookText> books = SmallBible();
  // Index 42 is JOHANN.TXT, with 42 good books ahead of it, so a set written book by book straight
  // into the target would show up below.
  books[42].verses = 3;  // claims more verses than it holds
  fs::create_directories(dir_ / "BIBEL");
  std::ofstream(dir_ / "BIBEL" / "NOTIZ.TXT") << "x";
  const std::string why = WriteBookSet(dir_ / "BIBEL", books, dir_ / "KELM4.SZE", false);
  EXPECT_NE(why.find("JOHANN.TXT"), std::string::npos) << why;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_ / "BIBEL")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"NOTIZ.TXT"});
  EXPECT_FALSE(fs::exists(dir_ / "KELM4.SZE"));
  EXPECT_NE(WriteBookSet(dir_ / "BIBEL", std::vector<BookText>(3), dir_ / "KELM4.SZE", false), "");
}

}  // namespace
}  // namespace importer
