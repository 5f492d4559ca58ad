#include "bible/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bible_fixture.h"
#include "platform/cp437.h"
#include "shell/screen.h"

namespace {

using namespace bibletest;

// Line k of the help window's inside (rows 4 to 20, from column 6).
std::string HelpLine(int k) { return RowText(3 + k, 6, 74); }

std::string Topic(int number, int lines, const std::string& prefix = "Text ") {
  return "#" + std::to_string(number) + "\r\nverborgen\r\n" + Numbered(lines, prefix) + "#\r\n";
}

class HelpTest : public BibleTest {
 protected:
  void Show(int16_t topic, std::vector<Step> steps) {
    RunAllSteps([&] { ShowHelp(topic); }, std::move(steps));
    EXPECT_EQ(dialogs.window_count, 0);
  }
};

TEST_F(HelpTest, AShortTopicWithoutItsHiddenLine) {
  Write("KELM/KELM4.HLP", "Vorspann\r\n" + Topic(4, 2, "Vier ") +
                               "#5\r\nX\r\nErste\r\n#Anmerkung\r\nZweite\r\nDritte\r\n#\r\n" +
                               Topic(6, 3, "Sechs "));
  FillPattern();
  const std::vector<Cell> before = Snapshot();
  Show(5, {[] {
    EXPECT_EQ(ScreenRow(3, 5, 75), "\xC9" + std::string(32, '\xCD') + "HILFE" + std::string(32, '\xCD') + "\xBB");
    EXPECT_EQ(VideoCell(5, 3).attr, kHelp);
    EXPECT_EQ(VideoCell(76, 4).attr, 0);  // the shadow
    EXPECT_EQ(RowText(25), "Bitte Taste drücken."_cp);
    EXPECT_EQ(HelpLine(1), "Erste");
    EXPECT_EQ(HelpLine(2), "Zweite");
    EXPECT_EQ(HelpLine(3), "Dritte");
    EXPECT_EQ(HelpLine(4), "");
    EXPECT_EQ(VideoCell(6, 4).attr, kHelp);
    PushKey(0x4700);  // Home: neither half reaches the caller
  }});
  EXPECT_TRUE(keyboard.macro_queue.empty());
  EXPECT_EQ(ChangedRows(before, 1, 24), std::vector<int>{});
  EXPECT_EQ(ScreenRow(25, 1, 78), kFunctionKeyBar);
}

TEST_F(HelpTest, FourteenLinesWaitTwice) {
  Write("KELM/KELM4.HLP", Topic(1, 14));
  Show(1, {
      [] {
        EXPECT_EQ(HelpLine(1), "Text 1");
        EXPECT_EQ(HelpLine(14), "Text 14");
        PushKey(' ');
      },
      [] {  // the cleared window
        for (int k = 1; k <= 17; ++k) EXPECT_EQ(HelpLine(k), "") << k;
        EXPECT_EQ(VideoCell(5, 3).ch, 0xC9);
        PushKey(' ');
      },
  });
}

TEST_F(HelpTest, TwentyLinesMakeTwoPages) {
  Write("KELM/KELM4.HLP", Topic(10, 20) + Topic(11, 2, "Elf "));
  Show(10, {
      [] {
        EXPECT_EQ(HelpLine(14), "Text 14");
        EXPECT_EQ(HelpLine(15), "");
        PushKey(' ');
      },
      [] {
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(HelpLine(k), "Text " + std::to_string(14 + k));
        EXPECT_EQ(HelpLine(7), "");
        PushKey(' ');
      },
  });
}

TEST_F(HelpTest, PagesOfFourteenLinesReadWithTheEndLine) {
  // The pages of a topic of n lines "Text 1" .. "Text n", each as the first and the last line it
  // shows ({0, 0}: an empty page). A page is 14 lines read, the end line "#" counted among them.
  const struct {
    int lines;
    std::vector<std::pair<int, int>> pages;
  } cases[] = {
      {3, {{1, 3}}},
      {12, {{1, 12}}},
      {13, {{1, 13}, {0, 0}}},  // the end line is the 14th line read: an empty page follows
      {15, {{1, 14}, {15, 15}}},
      {27, {{1, 14}, {15, 27}, {0, 0}}},
      {28, {{1, 14}, {15, 28}, {0, 0}}},
      {29, {{1, 14}, {15, 28}, {29, 29}}},
  };
  std::string file;
  for (std::size_t i = 0; i < std::size(cases); ++i) file += Topic(static_cast<int>(i), cases[i].lines);
  Write("KELM/KELM4.HLP", file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::to_string(cases[i].lines) + " lines");
    using Page = std::vector<std::string>;  // the 17 lines inside the window
    std::vector<Page> shown, want;
    for (const auto& [first, last] : cases[i].pages) {
      Page page(17);
      for (int n = first; first > 0 && n <= last; ++n) page[n - first] = "Text " + std::to_string(n);
      want.push_back(page);
    }
    headless.on_wait = [&] {
      ASSERT_LT(shown.size(), 5u) << "the topic does not end";
      Page page;
      for (int k = 1; k <= 17; ++k) page.push_back(HelpLine(k));
      shown.push_back(page);
      PushKey(' ');
    };
    ShowHelp(static_cast<int16_t>(i));
    headless.on_wait = nullptr;
    EXPECT_EQ(shown, want);
    EXPECT_EQ(dialogs.window_count, 0);
  }
}

TEST_F(HelpTest, TopicsThatAreNotThere) {
  // The marker must be the whole line: #30 is not #3.
  Write("KELM/KELM4.HLP", Topic(30, 3) + "#3 \r\nX\r\nY\r\n#\r\n");
  const std::vector<Cell> before = Snapshot();
  Show(3, {});
  EXPECT_EQ(ChangedRows(before, 1, 24), std::vector<int>{});
  // A marker on the file's last line shows nothing either.
  Write("KELM/KELM4.HLP", Topic(1, 2) + "#2");
  Show(2, {});
}

TEST_F(HelpTest, ALongLineWrapsAndAFileWithoutEndLine) {
  Write("KELM/KELM4.HLP", "#0\r\nX\r\n" + std::string(75, 'a') + "\r\nletzte");
  Show(0, {[] {
    EXPECT_EQ(HelpLine(1), std::string(69, 'a'));
    EXPECT_EQ(HelpLine(2), std::string(6, 'a'));
    EXPECT_EQ(HelpLine(3), "letzte");
    PushKey(' ');
  }});
}

TEST_F(HelpTest, MissingHelpFileIsErrorOne) {
  Show(0, {[] {
    EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
    PushKey(' ');
  }});
}

}  // namespace
