// The program's own data files as the build makes them (KELM4.ABK and KELM4.HLP).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bible/books.h"
#include "bible/help.h"
#include "bible_fixture.h"
#include "importer/convert.h"
#include "platform/dos.h"

namespace {

std::vector<std::string> Lines(const std::string& name) {
  const std::string body = Slurp(std::filesystem::path(KELM_DATA_DIR) / name);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < body.size()) {
    const std::size_t end = body.find("\r\n", from);
    EXPECT_NE(end, std::string::npos) << name << ": the last line has no CR LF";
    if (end == std::string::npos) break;
    lines.push_back(body.substr(from, end - from));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos) << name << " line " << lines.size();
    from = end + 2;
  }
  return lines;
}

TEST(DataFiles, AbbreviationsNameEachBookOnItsLineAndOnlyThere) {
  const std::vector<std::string> lines = Lines("KELM4.ABK");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kBookCount));
  std::map<std::string, int> owner;  // upper-cased abbreviation -> book
  for (int n = 1; n <= kBookCount; ++n) {
    const std::string& line = lines[n - 1];
    std::vector<std::string> abbreviations;
    for (std::size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q + 1)) {
      const std::size_t end = line.find('"', q + 1);
      ASSERT_NE(end, std::string::npos) << "line " << n << ": a quote is not closed";
      abbreviations.push_back(DosUpper(line.substr(q + 1, end - q - 1)));
      q = end;
    }
    ASSERT_FALSE(abbreviations.empty()) << "line " << n;
    // The OSIS id is there, since the default text is English.
    EXPECT_NE(DosUpper(line).find("\"" + DosUpper(std::string(importer::kOsisIds[n - 1])) + "\""), std::string::npos)
        << kBookTable[n - 1].file_name;
    for (const std::string& a : abbreviations) {
      EXPECT_FALSE(a.empty() || a.find('/') != std::string::npos || a.find('$') != std::string::npos) << a;
      const auto [it, fresh] = owner.emplace(a, n);
      EXPECT_TRUE(fresh) << a << " names book " << it->second << " and book " << n;
    }
  }
  EXPECT_EQ(owner.at("1MO"), 1);
  EXPECT_EQ(owner.at("1.MO"), 1);
  EXPECT_EQ(owner.at("GEN"), 1);
  EXPECT_EQ(owner.at("R\x99M"), 45);  // RÖM
  EXPECT_EQ(owner.at("HEBR"), 63);
  EXPECT_EQ(owner.at("JOH"), 43);
}

using ShippedHelpTest = bibletest::BibleTest;

TEST_F(ShippedHelpTest, TopicsZeroToTenInTheirFormAndWholeInTheViewer) {
  const std::vector<std::string> lines = Lines("KELM4.HLP");
  std::filesystem::copy_file(std::filesystem::path(KELM_DATA_DIR) / "KELM4.HLP", dir_ / "KELM" / "KELM4.HLP");
  for (int16_t topic = 0; topic <= 10; ++topic) {
    const std::string marker = "#" + std::to_string(topic);
    SCOPED_TRACE(marker);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != marker) ++at;
    ASSERT_LT(at + 2, lines.size()) << marker << " is missing";
    std::size_t end = at + 2;  // the line after the marker is not shown
    std::vector<std::string> text;  // the lines the viewer must show, without their end blanks
    while (end < lines.size() && lines[end] != "#") {
      EXPECT_LE(lines[end].size(), 68u) << marker << ": too wide for the help window: " << lines[end];
      EXPECT_NE(lines[end][0], '#') << marker;
      std::string line = lines[end];
      line.erase(line.find_last_not_of(' ') + 1);
      if (!line.empty()) text.push_back(line);
      ++end;
    }
    ASSERT_LT(end, lines.size()) << marker << " has no end line";
    EXPECT_GE(end - at - 2, 3u) << marker << " says almost nothing";

    // Page after page, every line of the topic reaches the help window (rows 4 to 17 inside it,
    // from column 6), in order, and the viewer closes its window at the end.
    std::vector<std::string> shown;
    int waits = 0;
    headless.on_wait = [&] {
      ASSERT_LT(++waits, 10) << "the topic does not end";
      EXPECT_EQ(ScreenRow(3, 38, 42), "HILFE");
      for (int row = 4; row < 4 + kHelpPageLines; ++row)
        if (const std::string l = RowText(row, 6, 74); !l.empty()) shown.push_back(l);
      PushKey(' ');
    };
    ShowHelp(topic);
    headless.on_wait = nullptr;
    EXPECT_EQ(shown, text);
    // One page and one key: the viewer reads 14 lines a page, the end line included, so a topic
    // of 13 lines or more would end on a short or empty second page.
    EXPECT_EQ(waits, 1) << marker << " does not fit one page of the help window";
    EXPECT_EQ(dialogs.window_count, 0);
  }
}

}  // namespace
