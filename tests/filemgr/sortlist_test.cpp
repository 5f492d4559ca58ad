/*
 * Checks the sort list against the standard library's sort, and checks its memory accounting.
 * Items go in through AddSortItem, SortList orders them with a given comparison, and ReadSortItem
 * hands them back one by one until SortListAtEnd. All of this works on the one global sort_list,
 * whose counters and flag the tests read directly, so the list is cleared before each fill and
 * after each test. Besides the order, the tests fix the number of passes and reversals for simple
 * inputs, bound the nesting depth, and show that a refused item costs no memory.
 */
#include "filemgr/sortlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "filemgr/dirtable.h"
#include "platform/cp437.h"
#include "filemgr_fixture.h"
#include "platform/headless.h"
#include "platform/memory.h"

namespace {

bool ByteLess(std::string_view a, std::string_view b) { return a < b; }
// Compares the first character only, so that items with the same first character are equal.
bool FirstCharLess(std::string_view a, std::string_view b) { return a.substr(0, 1) < b.substr(0, 1); }

class SortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    InitSortList();
  }
  void TearDown() override { ClearSortList(); }

  // Clears first, so a test can fill repeatedly without items of the last round staying in the
  // list. Items are passed with their length, which has to fit in 16 bits.
  static void Fill(const std::vector<std::string>& items) {
    ClearSortList();
    for (const std::string& s : items) AddSortItem(s.data(), static_cast<uint16_t>(s.size()));
  }
  // Reading moves the list on, so a second call without a new fill finds nothing. The buffer of 64
  // bytes is ample: the longest item in these tests has 13.
  static std::vector<std::string> ReadAll() {
    std::vector<std::string> out;
    while (!SortListAtEnd()) {
      char buf[64];
      const uint16_t n = ReadSortItem(buf, sizeof buf);
      out.emplace_back(buf, n);
    }
    return out;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> v, SortLess less) {
    std::stable_sort(v.begin(), v.end(), [less](const std::string& a, const std::string& b) { return less(a, b); });
    return v;
  }
};

TEST_F(SortListTest, OrdersEveryShapeOfInputAndCountsItsPasses) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    SortLess less;
    int passes;     // -1: not fixed
    int reversals;  // -1: not fixed
  };
  // Strictly ordered input fixes both counts: ascending takes one pass, descending one pass and
  // one reversal, and fewer than two items take none. Equal neighbours, as in D C C A, must not
  // break a descending run. For all-equal items the reversals are left open.
  const Case cases[] = {
      {"empty", {}, ByteLess, 0, 0},
      {"one", {"A"}, ByteLess, 0, 0},
      {"sorted", {"A", "B", "C", "D", "E", "F"}, ByteLess, 1, 0},
      {"descending", {"F", "E", "D", "C", "B", "A"}, ByteLess, 1, 1},
      {"two descending", {"B", "A"}, ByteLess, 1, 1},
      {"descending with equal neighbours", {"D", "C", "C", "A"}, ByteLess, 1, 1},
      {"sawtooth", {"C", "D", "E", "A", "B", "C", "A", "E", "B"}, ByteLess, -1, -1},
      {"sorted, then one smaller", {"B", "C", "D", "E", "A"}, ByteLess, -1, -1},
      {"a run of two then smaller", {"B", "D", "A", "C", "A"}, ByteLess, -1, -1},
      {"all equal", {"X1", "X2", "X3", "X4"}, FirstCharLess, 1, -1},
      {"equal keys among others", {"B1", "A1", "B2", "C1", "A2", "B3"}, FirstCharLess, -1, -1},
      {"umlaut neighbours", {"\x10ZZ", U("ÄPFEL.TXT"), "BIRNE.TXT", "APFEL.TXT", "AEPFEL.TXT", "APFEL"},
       EntryLess, -1, -1},
  };
  for (const Case& c : cases) {
    Fill(c.items);
    SortList(c.less);
    const std::string tail = sort_list.tail == nullptr ? "" : std::string(reinterpret_cast<const char*>(sort_list.tail->item), sort_list.tail->size);
    std::vector<std::string> got = ReadAll();
    std::vector<std::string> want = Sorted(c.items, c.less);
    // Compared before the items are cut to their keys below, since the tail holds the whole item.
    EXPECT_EQ(tail, got.empty() ? "" : got.back()) << c.what << ": the tail is the last item";
    if (c.less == FirstCharLess) {  // equal items may come in any order: compare the keys only
      for (std::string& s : got) s.resize(1);
      for (std::string& s : want) s.resize(1);
    }
    EXPECT_EQ(got, want) << c.what;
    // The counters are read after ReadAll, so reading must leave them alone, and they must not add
    // up from one case to the next.
    if (c.passes >= 0) {
      EXPECT_EQ(sort_list.passes, c.passes) << c.what;
    }
    if (c.reversals >= 0) {
      EXPECT_EQ(sort_list.reversals, c.reversals) << c.what;
    }
  }
  // Accent folding puts the umlaut beside its base letter, a directory's mark before every name.
  Fill({"BIRNE.TXT", U("ÄPFEL.TXT"), "APFEL.TXT", "\x10ZZ", "AQUA.TXT"});
  SortList(EntryLess);
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"\x10ZZ", "APFEL.TXT", U("ÄPFEL.TXT"), "AQUA.TXT", "BIRNE.TXT"}));
}

TEST_F(SortListTest, TenThousandNamesInAnyOrderWithTheNestingBounded) {
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "N%07d.TXT", i);
    names.push_back(buf);
  }
  // log2(10000) is about 13.3, so the bound is 13 + 1 = 14 levels. Nesting that grew with the
  // number of items instead would fail here.
  const int bound = static_cast<int>(std::log2(10000.0)) + 1;
  std::vector<std::string> descending(names.rbegin(), names.rend());
  std::vector<std::string> shuffled = names;
  // The fixed seed gives the same shuffle on every run, so a failure can be repeated.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(17));
  std::vector<std::string> organ_pipe;  // ascending to the middle, then descending
  for (int i = 0; i < 10000; i += 2) organ_pipe.push_back(names[i]);
  for (int i = 9999; i > 0; i -= 2) organ_pipe.push_back(names[i]);
  std::vector<std::string> pairs;  // every pair swapped: runs of two throughout
  for (int i = 0; i < 10000; i += 2) {
    pairs.push_back(names[i + 1]);
    pairs.push_back(names[i]);
  }
  struct Case {
    const char* what;
    const std::vector<std::string>* items;
  };
  for (const Case& c : {Case{"ascending", &names}, Case{"descending", &descending}, Case{"random", &shuffled},
                        Case{"organ pipe", &organ_pipe}, Case{"swapped pairs", &pairs}}) {
    Fill(*c.items);
    SortList(ByteLess);
    // The zero-padded numbers make names ascending already, so it is the expected result for all
    // five inputs.
    EXPECT_EQ(ReadAll(), names) << c.what;
    EXPECT_LE(sort_list.deepest, bound) << c.what;
  }
  Fill(descending);
  SortList(ByteLess);
  EXPECT_EQ(sort_list.passes, 1);
  EXPECT_EQ(sort_list.reversals, 1);
}

TEST_F(SortListTest, TheMemoryReserveAndReadingPastTheEnd) {
  // The baseline is taken after SetUp, so whatever InitSortList holds is not counted as a leak at
  // the end.
  const int64_t blocks = memory.blocks, in_use = memory.in_use;
  const std::string item(13, 'x');
  // Room for a few items above the reserve: they are stored, then the flag is set and nothing
  // more is taken, not even a node.
  SetMemoryBudget(memory.in_use + kSortListReserve + 200);
  int stored = 0;
  // The add that sets the flag is not counted as stored. The limit of 100 ends the loop should the
  // flag never come.
  while (!sort_list.memory_short && stored < 100) {
    AddSortItem(item.data(), 13);
    if (!sort_list.memory_short) ++stored;
  }
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, 10);
  EXPECT_GT(MaxAvail(), kSortListReserve) << "every item leaves the reserve free";
  const int64_t held = memory.blocks;
  AddSortItem(item.data(), 13);
  EXPECT_EQ(memory.blocks, held) << "a refused item takes no memory";
  // As stored leaves out the refused adds, this also shows that the add which set the flag kept
  // neither a node nor a copy.
  EXPECT_EQ(memory.blocks - blocks, 2 * stored);  // a node and a copy each

  SortList(ByteLess);
  // Cleared by hand, because the full budget has already set it; otherwise the check after the
  // read past the end would prove nothing.
  sort_list.memory_short = false;
  EXPECT_EQ(static_cast<int>(ReadAll().size()), stored);
  char buf[16] = "unchanged";
  EXPECT_EQ(ReadSortItem(buf, sizeof buf), 0);
  EXPECT_TRUE(sort_list.memory_short) << "a read past the end sets the flag";
  EXPECT_STREQ(buf, "unchanged");

  // Clearing must give back every block and byte, reset the flag that the last read set, and leave
  // an empty list that counts as at its end.
  ClearSortList();
  EXPECT_EQ(memory.blocks, blocks);
  EXPECT_EQ(memory.in_use, in_use);
  EXPECT_FALSE(sort_list.memory_short);
  EXPECT_TRUE(SortListAtEnd());
}

}  // namespace
