// The program's own data files as the build makes them (KELM4.ABK and KELM4.HLP).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bible/books.h"
#include "importer/convert.h"
#include "platform/dos.h"

namespace {

std::vector<std::string> Lines(const std::string& name) {
  std::ifstream in(std::filesystem::path(KELM_DATA_DIR) / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string body = s.str();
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

TEST(DataFiles, HelpTopicsZeroToTenInTheirForm) {
  const std::vector<std::string> lines = Lines("KELM4.HLP");
  for (int topic = 0; topic <= 10; ++topic) {
    const std::string marker = "#" + std::to_string(topic);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != marker) ++at;
    ASSERT_LT(at + 2, lines.size()) << marker << " is missing";
    std::size_t end = at + 2;  // the line after the marker is not shown
    while (end < lines.size() && lines[end] != "#") {
      EXPECT_LE(lines[end].size(), 68u) << marker << ": too wide for the help window: " << lines[end];
      EXPECT_NE(lines[end][0], '#') << marker;
      ++end;
    }
    ASSERT_LT(end, lines.size()) << marker << " has no end line";
    EXPECT_GE(end - at - 2, 3u) << marker << " says almost nothing";
  }
}

}  // namespace
