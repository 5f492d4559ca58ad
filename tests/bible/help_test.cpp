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
std::string HelpLine(int k) {
  std::string s = ScreenRow(3 + k, 6, 74);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Topic(int number, int lines, const std::string& prefix = "Text ") {
  return "#" + std::to_string(number) + "\r\nverborgen\r\n" + Numbered(lines, prefix) + "#\r\n";
}

class HelpTest : public BibleTest {
 protected:
  void Show(int16_t topic, std::vector<Step> steps) {
    const std::size_t expected = steps.size();
    EXPECT_EQ(RunScript([&] { ShowHelp(topic); }, std::move(steps)), expected);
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
    EXPECT_EQ(Trimmed(25), "Bitte Taste drücken."_cp);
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

TEST_F(HelpTest, EveryTopicOfTheShippedHelpFile) {
  fs::copy_file(fs::path(KELM_DATA_DIR) / "KELM4.HLP", dir_ / "KELM" / "KELM4.HLP");
  std::ifstream in(dir_ / "KELM" / "KELM4.HLP", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  for (int16_t topic = 0; topic <= 10; ++topic) {
    SCOPED_TRACE(topic);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "#" + std::to_string(topic)) ++at;
    ASSERT_LT(at + 2, lines.size());
    std::size_t text_lines = 0;
    while (at + 2 + text_lines < lines.size() && lines[at + 2 + text_lines] != "#") ++text_lines;
    const std::string first = lines[at + 2];
    int waits = 0;
    headless.on_wait = [&] {
      if (++waits == 1) {
        EXPECT_EQ(ScreenRow(3, 38, 42), "HILFE");
        EXPECT_EQ(HelpLine(1), first.substr(0, first.find_last_not_of(' ') + 1));
      }
      PushKey(' ');
    };
    ShowHelp(topic);
    headless.on_wait = nullptr;
    // A page is 14 lines read, the end line included; no shipped topic ends on an empty page.
    EXPECT_NE((text_lines + 1) % kHelpPageLines, 0u) << "the last page would be empty";
    EXPECT_EQ(waits, static_cast<int>((text_lines + 1) / kHelpPageLines) + 1);
    EXPECT_EQ(dialogs.window_count, 0);
  }
}

TEST_F(HelpTest, MissingHelpFileIsErrorOne) {
  Show(0, {[] {
    EXPECT_EQ(ScreenRow(21, 4, 32), "Fehler: Datei nicht gefunden!");
    PushKey(' ');
  }});
}

}  // namespace
