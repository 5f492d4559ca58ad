/*
 * Builds directory tables from real host directories and checks their order, their limit of 100
 * entries and the overflow mark. Each test writes files and calls BuildDirectoryTable, which takes
 * no path and lists the current DOS directory, so a subdirectory has to be entered with DosChDir
 * first. The last test also narrows the memory budget, because the names pass through the sort
 * list and can run out of room there.
 */
#include "filemgr/dirtable.h"

#include <sys/stat.h>

#include <algorithm>

#include "filemgr_fixture.h"

namespace {

using DirectoryTableTest = FileManagerTest;

std::vector<std::string> Entries(const DirectoryTable& t) {
  return {t.entries.begin(), t.entries.begin() + t.count};
}

std::string Name(int i) {
  std::string n = std::to_string(i);
  // Pads to three digits so that name order is number order: 7 gives NAME007.TXT. i must stay
  // below 1000, as 3 - n.size() is unsigned and would wrap.
  return "NAME" + std::string(3 - n.size(), '0') + n + ".TXT";
}

// n files NAME000.TXT ... in the host directory dir.
void ManyFiles(const fs::path& dir, int n) {
  for (int i = 0; i < n; ++i) WriteHostFile(dir / Name(i), "");
}

TEST_F(DirectoryTableTest, TheRootAndASubdirectory) {
  DirectoryTable t;
  BuildDirectoryTable(t);
  EXPECT_EQ(Entries(t), std::vector<std::string>{"[Laufw.]"}) << "an empty root";
  EXPECT_FALSE(t.overflow);

  // Directories before files, each group in folded order, "." before ".."; hidden files left out;
  // a directory the host lets nobody write is a directory all the same.
  fs::create_directories(c_ / "TEXTE" / "ZETTEL");
  fs::create_directories(c_ / "TEXTE" / "ALT");
  fs::create_directories(c_ / "TEXTE" / "NUR");
  chmod((c_ / "TEXTE" / "NUR").c_str(), 0555);
  for (const char* f : {"brief.txt", "ZEBRA.DAT", "\xc3\x84PFEL.TXT", "APFEL.TXT", "AQUA.BAT", ".versteckt"})
    WriteHostFile(c_ / "TEXTE" / f, "x");
  ASSERT_EQ(DosChDir("C:\\TEXTE"), 0);
  BuildDirectoryTable(t);
  chmod((c_ / "TEXTE" / "NUR").c_str(), 0755);
  // "\x10" "ALT" is split because A is a hex digit and would be read as part of the escape; N and
  // Z are not.
  EXPECT_EQ(Entries(t), (std::vector<std::string>{"[Laufw.]", "\x10.", "\x10..", "\x10" "ALT", "\x10NUR",
                                                  "\x10ZETTEL", "APFEL.TXT", U("ÄPFEL.TXT"), "AQUA.BAT",
                                                  "BRIEF.TXT", "ZEBRA.DAT"}));
  EXPECT_FALSE(t.overflow);
}

TEST_F(DirectoryTableTest, NamesBeyondTheGridEndItWithOverflow) {
  struct Case {
    int files;
    int count;         // entries of the table
    bool overflow;
  };
  // In a subdirectory: "[Laufw.]", ".", "..", then the files.
  for (const Case& c : {Case{96, 99, false}, Case{97, 100, false}, Case{98, 100, true}, Case{150, 100, true}}) {
    fs::remove_all(c_ / "VIELE");
    ManyFiles(c_ / "VIELE", c.files);
    ASSERT_EQ(DosChDir("C:\\VIELE"), 0);
    DirectoryTable t;
    BuildDirectoryTable(t);
    ASSERT_EQ(t.count, c.count) << c.files;
    EXPECT_EQ(t.overflow, c.overflow) << c.files;
    // With 98 files, three leading entries and 96 names fill slots 0 to 98 and the overflow entry
    // takes slot 99, so two names are dropped. With 97 the last name itself takes slot 99.
    const int names = c.overflow ? c.count - 4 : c.count - 3;
    for (int i = 0; i < names; ++i) EXPECT_EQ(t.entries[3 + i], Name(i)) << c.files;
    EXPECT_EQ(t.entries[c.count - 1], c.overflow ? std::string(kOverflowEntry) : Name(c.files - 1)) << c.files;
  }
}

TEST_F(DirectoryTableTest, MemoryNearlyExhaustedStopsTheListingAndSaysSo) {
  ManyFiles(c_, 150);
  struct Case {
    int64_t room;  // bytes above the sort list's reserve
    bool full;     // the table is full all the same
  };
  for (const Case& c : {Case{2000, false}, Case{7000, true}}) {
    // Frees the previous case's items first, so that memory.in_use is the bare baseline the budget
    // is added to.
    ClearSortList();
    SetMemoryBudget(memory.in_use + kSortListReserve + c.room);
    DirectoryTable t;
    BuildDirectoryTable(t);
    EXPECT_TRUE(sort_list.memory_short) << c.room;
    EXPECT_TRUE(t.overflow) << c.room;
    EXPECT_EQ(t.entries[t.count - 1], kOverflowEntry) << c.room;
    if (c.full) {
      EXPECT_EQ(t.count, 100);
    } else {
      EXPECT_GT(t.count, 2);
      EXPECT_LT(t.count, 100);
    }
    // Leaves out "[Laufw.]" in front and the overflow entry at the end, which have fixed places
    // outside the sorted order.
    EXPECT_TRUE(std::is_sorted(t.entries.begin() + 1, t.entries.begin() + t.count - 1,
                               [](const std::string& a, const std::string& b) { return EntryLess(a, b); }));
    SetMemoryBudget(kDefaultMemoryBudget);
  }
}

}  // namespace
