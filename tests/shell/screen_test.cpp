#include "shell/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "platform/video.h"
#include "../common/program_state.h"
#include "shell/config.h"

namespace {

// Every value of the status panel ends at the box's inner edge (column 75), however long the
// configuration allows it to be; a shorter value drawn later leaves nothing of a longer one.
TEST(StatusPanel, ValuesEndAtTheBoxEdge) {
  ResetHeadless();
  ResetProgramState();
  config.book_file = "ABCDEFGH.TXT";
  config.first_search_word = std::string(30, 'w');
  config.second_search_word = "zweites";
  shell.expected_book_size = "123456789012";
  DrawMainScreen();
  EXPECT_EQ(ScreenRow(10, 40, 76), "Buch:       ABCDEFGH.TXT" + std::string(12, ' ') + "\xB3");
  EXPECT_EQ(ScreenRow(13, 40, 76), "1.Suchwort: " + std::string(24, 'w') + "\xB3");
  EXPECT_EQ(ScreenRow(14, 38, 76), "  2.Suchwort: zweites" + std::string(17, ' ') + "\xB3");
  EXPECT_EQ(VideoCell(1, 14).ch, 0xB0);  // nothing wrapped to the next row
  for (int row = 10; row <= 15; ++row) EXPECT_EQ(VideoCell(75, row).attr, WindowColour()) << row;

  config.first_search_word = "kurz";
  DrawStatusPanel();
  EXPECT_EQ(ScreenRow(13, 40, 76), "1.Suchwort: kurz" + std::string(20, ' ') + "\xB3");
}

}  // namespace
